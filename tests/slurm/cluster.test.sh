#!/usr/bin/env bash
# The bundled example on a one-node Slurm cluster (cluster.sh beside this
# file), its simulator jobs run in job steps:
#   seq      -j 1 on this machine, the reference;
#   own      -j 8 with a srun launcher (a step per job) outside any
#            allocation: tarsel takes one allocation for the run and gives it
#            back at the end;
#   inside   -j 0 with that launcher inside an allocation of 3 CPUs (salloc
#            -n 3): its steps, at most 3 at a time, and no allocation of
#            tarsel's own;
#   slots    -j 8 --slurm: one long-lived step per slot (tarsel-slot), fed
#            job after job, in an allocation of tarsel's own;
#   slotsin  --slurm at the default -j inside salloc -n 3: 3 slots.
# Then the requests and allocations that go otherwise (see the table below).
# Every run must write the same IBIS file ([Date] masked), the same decks and
# the same messages (the summary's elapsed time masked) as seq; every job of
# a Slurm run must have run in a step of one Slurm job, with one thread for
# its simulator (OMP_THREAD_LIMIT=1), no more of them at a time than -j, one
# step per job with the launcher and at most one per slot with --slurm; and
# no Slurm job or process may be left once tarsel has ended, also when a
# signal ends it (SIGTERM, SIGKILL), a slot is killed under a job, a slot
# cannot read the deck or salloc refuses the request.
# Skips (77) when ngspice is absent or the cluster cannot be brought up.
# Arguments: tarsel binary, source tree, shared folder.
set -u
. "$(dirname "$0")/../demo/demo-run.sh"
adapter=$(dirname "$tarsel")/tools

. "$src/tests/slurm/cluster.sh"
slurm_start || { echo "skipped: the Slurm test found no cluster: $slurm_why"; exit 77; }
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"; slurm_stop' EXIT

# The steps' own record: each simulator job, started through this script,
# appends "JOB STEP start|end NANOSECONDS THREADS" to $STEPLOG and the pid of
# the process that started it (a slot) to $STEPLOG.parents. With NOTE_SLEEP
# set (and the job's words holding NOTE_ONLY, if set) it first sleeps that
# long (its pid noted in $STEPLOG.pids).
note=$work/note
cat >"$note" <<'EOF'
#!/bin/sh
echo "$SLURM_JOB_ID $SLURM_STEP_ID start $(date +%s%N) ${OMP_THREAD_LIMIT:-unset}" >>"$STEPLOG"
echo "$PPID" >>"$STEPLOG.parents"
case "$*" in *"${NOTE_ONLY:-}"*)
  if [ -n "${NOTE_SLEEP:-}" ]; then
    sleep "$NOTE_SLEEP" & echo $! >>"$STEPLOG.pids"; wait $!
  fi ;;
esac
"$@"; status=$?
echo "$SLURM_JOB_ID $SLURM_STEP_ID end $(date +%s%N)" >>"$STEPLOG"
exit $status
EOF
chmod +x "$note"
launcher="srun -n1 --exact --quiet $note"
# The slots run spice3 from the search path: this one, through the note.
mkdir -p "$work/bin" || exit 1
printf '#!/bin/sh\nexec "%s" "%s/spice3" "$@"\n' "$note" "$adapter" >"$work/bin/spice3"
chmod +x "$work/bin/spice3"

fail=0
jobs_before=$(scontrol show jobs -o | grep -c '^JobId=')
rundemo seq 3 "" -j 1
export STEPLOG=$work/own.steps
rundemo own 3 "" -j 8 --launcher "$launcher"
STEPLOG=$work/slots.steps rundemo slots 3 "$work/bin" -j 8 --slurm
for run in inside slotsin; do
  mkdir -p "$work/$run" && cd "$work/$run" && cp ../seq/demo.deck . || exit 1
  how=(-j 0 --launcher "$launcher") bin=$adapter
  [ $run = slotsin ] && how=(--slurm) bin=$work/bin:$adapter
  STEPLOG=$work/$run.steps PATH="$bin:$PATH" salloc -n 3 --quiet \
    "$tarsel" "${how[@]}" demo.deck demo.ibs >stdout 2>stderr
  echo $? >status
done

cd "$work" || exit 1
# A released allocation is still listed while slurmctld completes it: give
# it the few seconds Slurm takes, no more.
slurm_wait 10 slurm_no_jobs || { echo "FAIL: Slurm jobs left after the runs:"; squeue; fail=1; }
# The own runs gave their allocations back by ending salloc's command, so
# that salloc completed the job; a salloc ended by a signal leaves it
# CANCELLED.
for run in own slots; do
  job=$(awk 'NR == 1 { print $1 }' "$work/$run.steps")
  scontrol show job "$job" -o 2>/dev/null | grep -q 'JobState=COMPLETED' ||
    { echo "FAIL: $run: salloc did not complete Slurm job $job:"; scontrol show job "$job" -o; fail=1; }
done
jobs_after=$(scontrol show jobs -o | grep -c '^JobId=')
[ $((jobs_after - jobs_before)) = 4 ] ||
  { echo "FAIL: $((jobs_after - jobs_before)) Slurm jobs for four runs (one allocation each)"; fail=1; }

(cd seq && ls *.spi) >seq.decks
[ -s seq.decks ] || { echo "FAIL: no decks written"; fail=1; }
for run in seq own inside slots slotsin; do
  [ "$(cat $run/status)" = 0 ] ||
    { echo "FAIL: the $run run ended with status $(cat $run/status)"; head -20 $run/stderr; exit 1; }
  mask $run/demo.ibs >$run/masked.ibs
  [ $run = seq ] && continue
  diff -u seq/masked.ibs $run/masked.ibs || { echo "FAIL: $run: the IBIS files differ"; fail=1; }
  diff -u <(maskelapsed seq/stderr) <(maskelapsed $run/stderr) ||
    { echo "FAIL: $run: the messages differ"; fail=1; }
  (cd $run && ls *.spi) >$run.decks
  diff seq.decks $run.decks || { echo "FAIL: $run wrote other decks"; fail=1; }
  while read -r deck; do
    cmp -s "seq/$deck" "$run/$deck" || { echo "FAIL: $run: $deck differs"; fail=1; }
  done <seq.decks

  # Every started job in a step, all of one Slurm job, each with one
  # thread: a step of its own with the launcher, one of at most -j slots
  # with --slurm.
  limit=8; case $run in inside|slotsin) limit=3 ;; esac
  started=$(grep -c '^tarsel: Starting .* job' $run/stderr)
  ran=$(awk '$3 == "start"' $run.steps | wc -l)
  steps=$(awk '$3 == "start" { print $1 "." $2 }' $run.steps | sort -u | wc -l)
  ids=$(awk '{ print $1 }' $run.steps | sort -u | wc -l)
  threads=$(awk '$3 == "start" { print $5 }' $run.steps | sort -u)
  case $run in
    slots*) [ "$steps" -ge 1 ] && [ "$steps" -le $limit ] ;;
    *) [ "$steps" = "$started" ] ;;
  esac && [ "$started" -gt 0 ] && [ "$ran" = "$started" ] && [ "$ids" = 1 ] ||
    { echo "FAIL: $run: $started jobs started, $ran ran in $steps steps of $ids Slurm jobs"; fail=1; }
  [ "$threads" = 1 ] || { echo "FAIL: $run: the steps' OMP_THREAD_LIMIT: $threads"; fail=1; }
  most=$(sort -k4,4n $run.steps |
         awk '$3 == "start" { n++; if (n > m) m = n } $3 == "end" { n-- } END { print m }')
  [ "$most" -le $limit ] || { echo "FAIL: $run: $most steps at a time, more than $limit"; fail=1; }
done

# A request salloc refuses: tarsel's message, no file, no job left.
cd "$work" && mkdir refused && cd refused && cp ../seq/demo.deck . || exit 1
PATH="$adapter:$PATH" "$tarsel" -j 4 --slurm --slurm-args '-p nosuchpartition' demo.deck demo.ibs \
  >stdout 2>stderr
status=$?
[ "$status" = 255 ] || { echo "FAIL: refused: status $status"; fail=1; }
grep -qxF 'tarsel: (slurmallocation) salloc gave the run no allocation (exit status 1); see its message above.' stderr ||
  { echo "FAIL: refused: no message"; cat stderr; fail=1; }
[ ! -e demo.ibs ] || { echo "FAIL: refused: an IBIS file was written"; fail=1; }
slurm_no_jobs || { echo "FAIL: refused: a Slurm job is left"; fail=1; }

# gone PIDFILE: waits up to 5 s until no process of PIDFILE runs; prints
# those left.
gone() {
  local n p left
  for n in $(seq 1 50); do
    left=""
    for p in $(sort -u "$1" 2>/dev/null); do kill -0 "$p" 2>/dev/null && left="$left $p"; done
    [ -z "$left" ] && return 0
    sleep 0.1
  done
  echo "$left"
  return 1
}

# stepsgone: true once no process of steps.pids (the steps' sleeps) is
# left (at most 5 s); else false, with them in $left.
stepsgone() {
  local n p
  for n in $(seq 1 50); do
    left=""
    for p in $(cat steps.pids 2>/dev/null); do kill -0 "$p" 2>/dev/null && left="$left $p"; done
    [ -z "$left" ] && return 0
    sleep 0.1
  done
  return 1
}

# A signal in the middle of a run, with a step per job and with slots: the
# allocation, every step and every process end.
# (SIGINT is handled as SIGTERM is, but a script's background job ignores it.)
for case in "TERM job" "KILL job" "TERM slot" "KILL slot"; do
  set -- $case; sig=$1 mode=$2
  cd "$work" && mkdir "sig$sig$mode" && cd "sig$sig$mode" && cp ../seq/demo.deck . || exit 1
  if [ $mode = job ]; then how=(--launcher "$launcher") bin=$adapter
  else how=(--slurm) bin=$work/bin:$adapter; fi
  STEPLOG=$PWD/steps NOTE_SLEEP=60 PATH="$bin:$PATH" \
    "$tarsel" -j 4 "${how[@]}" demo.deck demo.ibs >stdout 2>stderr &
  pid=$!
  for n in $(seq 1 150); do [ -s steps ] && break; sleep 0.1; done
  [ -s steps ] || { echo "FAIL: $case: no step started"; fail=1; }
  kill -"$sig" "$pid"
  { wait "$pid"; } 2>/dev/null
  slurm_wait 15 slurm_no_jobs || { echo "FAIL: $case: a Slurm job is left"; squeue; fail=1; }
  # salloc gave the job back itself (its command ended with the hold), not
  # ended by a signal of its own.
  job=$(awk 'NR == 1 { print $1 }' steps)
  scontrol show job "$job" -o 2>/dev/null | grep -q 'JobState=COMPLETED' ||
    { echo "FAIL: $case: salloc did not complete Slurm job $job:"; scontrol show job "$job" -o; fail=1; }
  # The jobs' processes, and with slots the slot programs too.
  cat steps.pids steps.parents >procs 2>/dev/null
  [ $mode = slot ] || cp steps.pids procs
  left=$(gone procs) || { echo "FAIL: $case: step processes left:$left"; kill $left; fail=1; }
done

# What a simulator prints on tarsel's own streams (SPICE2 prints its
# results to a file it names itself) comes back from the slots as it would
# from a local run, also without a final newline, with the streams apart and
# as one (2>&1): the standing SPICE2 stand-in behind a script that prints.
mkdir -p "$work/printing" && cd "$work/printing" || exit 1
printf '#!/bin/sh\necho "out of $1"; echo "err of $1" >&2; printf "no newline"\nexec "%s/tests/sims/as-ngspice/bin/spice" "$@"\n' \
  "$src" >spice
chmod +x spice
sed 's/^\*\[Spice\] .*/*[Spice] 2/' "$src/examples/demo.deck" >demo.deck
for run in local slots; do
  how=(); [ $run = slots ] && how=(--slurm)
  for streams in apart one; do
    rm -f ./*.spi ./*.out tarsel.tmp
    if [ $streams = apart ]; then
      PATH="$PWD:$src/tests/sims/as-ngspice/bin:$adapter:$PATH" "$tarsel" -j 3 "${how[@]}" demo.deck demo.ibs \
        >$run.$streams.stdout 2>$run.$streams.stderr
    else
      PATH="$PWD:$src/tests/sims/as-ngspice/bin:$adapter:$PATH" "$tarsel" -j 3 "${how[@]}" demo.deck demo.ibs \
        >$run.$streams.stdout 2>&1
    fi
    echo $? >>$run.$streams.stdout
  done
done
for streams in apart one; do
  for f in stdout stderr; do
    [ -e local.$streams.$f ] || continue
    # (the summary may follow a simulator's unended line: masked wherever it is)
    masked() { sed -E 's/, [0-9]+\.[0-9] s elapsed\.$/, (masked) s elapsed./' "$1"; }
    diff <(masked local.$streams.$f) <(masked slots.$streams.$f) >/dev/null ||
      { echo "FAIL: printing ($streams): the slots' $f differs"; fail=1; }
  done
done
grep -q 'no newlineout of ' slots.apart.stdout ||
  { echo "FAIL: printing: the simulators' own output is missing"; fail=1; }

# A slot killed under a job: that job fails, named; the slot is started
# again and the run goes on to its end; nothing is left.
cd "$work" && mkdir killed && cd killed && cp ../seq/demo.deck . || exit 1
STEPLOG=$PWD/steps NOTE_SLEEP=60 NOTE_ONLY=rdn11.spi PATH="$work/bin:$adapter:$PATH" \
  "$tarsel" -j 4 --slurm demo.deck demo.ibs >stdout 2>stderr &
pid=$!
for n in $(seq 1 600); do [ -s steps.pids ] && break; sleep 0.1; done
victim=$(ps -o ppid= -p "$(cat steps.pids)" 2>/dev/null | tr -d ' ')   # the note
slot=$(ps -o ppid= -p "$victim" 2>/dev/null | tr -d ' ')
[ "$(ps -o comm= -p "$slot" 2>/dev/null)" = tarsel-slot ] ||
  { echo "FAIL: killed: no slot found under the sleeping job"; ps -o pid,ppid,comm -p "$(cat steps.pids),$victim,$slot"; fail=1; }
kill -KILL $slot
wait "$pid"; status=$?
[ "$status" = 0 ] || { echo "FAIL: killed: status $status"; tail -5 stderr; fail=1; }
grep -qE '^tarsel: \(callspice\) SPICE job rdn11.spi failed: its Slurm slot step on node .* ended under it \(srun (exit status 137|signal 9)\); the slot was started again\.$' stderr ||
  { echo "FAIL: killed: the job's failure is not named"; cat stderr; fail=1; }
# (66 jobs and the refinements of the 24 [Ramp] edges less the killed one's)
grep -qxF 'tarsel: SPICE job rdn11.spi aborted.  Output in rdn11.out.' stderr &&
  grep -q '^tarsel: Summary: 5 models written, 89 simulator jobs run, 1 job aborted' stderr ||
  { echo "FAIL: killed: the job is not counted as failed"; cat stderr; fail=1; }
slurm_wait 15 slurm_no_jobs || { echo "FAIL: killed: a Slurm job is left"; squeue; fail=1; }
cat steps.pids steps.parents >procs
left=$(gone procs) || { echo "FAIL: killed: processes left:$left"; kill $left; fail=1; }

# A slot that cannot read the deck (its step works in another folder, as on
# a node that does not see the run's): one message, the run ends, no file.
cd "$work" && mkdir unseen && cd unseen && cp ../seq/demo.deck . || exit 1
SLURM_WORKING_DIR=/ PATH="$adapter:$PATH" "$tarsel" -j 2 --slurm demo.deck demo.ibs \
  >stdout 2>stderr
status=$?
[ "$status" = 255 ] || { echo "FAIL: unseen: status $status"; fail=1; }
[ "$(grep -c "^tarsel: (slotsteps) the slot step on node .* cannot read .*\.spi in the run's folder $PWD: a Slurm run needs a folder that every node of the allocation sees\.$" stderr)" = 1 ] ||
  { echo "FAIL: unseen: not one message"; cat stderr; fail=1; }
[ ! -e demo.ibs ] || { echo "FAIL: unseen: an IBIS file was written"; fail=1; }
slurm_wait 15 slurm_no_jobs || { echo "FAIL: unseen: a Slurm job is left"; squeue; fail=1; }

# Requests and allocations that do not go as planned, one row each:
#   pending-INT, pending-TERM  the node is full, so the request waits (tarsel
#              says so, with the job and Slurm's reason); the signal ends the
#              run and salloc withdraws the request
#   no-shell   salloc is granted a job and ends without running tarsel's
#              holder: the job is given back
#   help       salloc prints its help text instead: shown, then the message
#   scancel    the allocation is cancelled under the run (a step per job, and
#              slots): named once, and no job starts after it
#   cpus       in an allocation whose CPU count does not fit in a number
#              (SLURM_JOB_CPUS_PER_NODE='9223372036854775807(x2)'): the
#              tasks count instead (2 jobs at a time), the run works
# After each: no Slurm job of the row left, no step process left.
total=$(sinfo -h -o %C | awk -F/ '{ print $4 }')
row() {  # row NAME: a fresh folder with the example deck
  cd "$work" && mkdir "$1" && cd "$1" && cp ../seq/demo.deck . || exit 1
}
rowfail() {  # the row's messages that say what went wrong, else its first ones
  echo "FAIL: $1: $2"
  { grep -E 'aborted|\.msg:|error|salloc' stderr || head -n 12 stderr; } | head -n 20 | sed 's/^/  | /'
  fail=1
}

for sig in INT TERM; do
  row "pending-$sig"
  salloc --no-shell -n "$total" -c 1 --job-name=filler --quiet 2>/dev/null
  filler=$(squeue -h -n filler -o %i)
  PATH="$adapter:$PATH" env --default-signal=INT "$tarsel" -j 1 --slurm demo.deck demo.ibs \
    >stdout 2>stderr &
  pid=$!
  for n in $(seq 1 150); do grep -q '^tarsel: waiting for a Slurm allocation' stderr && break; sleep 0.1; done
  job=$(sed -n 's/^tarsel: waiting for a Slurm allocation (job \([0-9]*\): [A-Za-z]*)\.$/\1/p' stderr)
  [ -n "$job" ] || rowfail "pending-$sig" "no waiting message naming the job and its reason"
  kill -"$sig" "$pid"
  wait "$pid"
  status=$?
  [ "$status" = $((128 + $(kill -l "$sig"))) ] || rowfail "pending-$sig" "status $status"
  [ -n "$job" ] && ! slurm_wait 10 test -z "$(squeue -h -j "$job" -o %i 2>/dev/null)" &&
    { rowfail "pending-$sig" "the request (job $job) is left"; scancel "$job"; }
  scancel "$filler"
  slurm_wait 10 slurm_no_jobs || { rowfail "pending-$sig" "a Slurm job is left"; squeue; }
done

row no-shell
PATH="$adapter:$PATH" "$tarsel" -j 2 --slurm --slurm-args --no-shell demo.deck demo.ibs >stdout 2>stderr
status=$?
[ "$status" = 255 ] || rowfail no-shell "status $status"
grep -qE '^tarsel: \(slurmallocation\) salloc ended \(exit status 0\) without running the command that holds Slurm job [0-9]+ for the run; the job was given back \(scancel [0-9]+\)\.$' stderr ||
  rowfail no-shell "no message on the job given back"
slurm_wait 10 slurm_no_jobs || { rowfail no-shell "the granted job is left"; squeue; scancel --quiet --user=root; }

row help
PATH="$adapter:$PATH" "$tarsel" -j 2 --slurm --slurm-args --help demo.deck demo.ibs >stdout 2>stderr
status=$?
[ "$status" = 255 ] || rowfail help "status $status"
grep -q '^Usage: salloc' stderr || rowfail help "salloc's own help text is not shown"
grep -qxF 'tarsel: (slurmallocation) salloc gave the run no allocation (exit status 0); see its message above.' stderr ||
  rowfail help "no message"

for mode in job slot; do
row scancel-$mode
if [ $mode = job ]; then how=(--launcher "$launcher") bin=$adapter
else how=(--slurm) bin=$work/bin:$adapter; fi
STEPLOG=$PWD/steps NOTE_SLEEP=60 PATH="$bin:$PATH" \
  "$tarsel" -j 4 "${how[@]}" demo.deck demo.ibs >stdout 2>stderr &
pid=$!
for n in $(seq 1 150); do [ "$(grep -c ' start ' steps 2>/dev/null)" = 4 ] && break; sleep 0.1; done
job=$(awk 'NR == 1 { print $1 }' steps 2>/dev/null)
[ -n "$job" ] && scancel "$job"
wait "$pid"
status=$?
[ "$status" = 255 ] || rowfail scancel-$mode "status $status"
[ "$(grep -c "^tarsel: (slurmallocation) the run's Slurm allocation (job $job) ended under it" stderr)" = 1 ] ||
  rowfail scancel-$mode "the allocation's end is not named once"
[ "$(grep -c ' start ' steps)" = 4 ] || rowfail scancel-$mode "$(grep -c ' start ' steps) steps started, not the 4 running when it ended"
slurm_wait 15 slurm_no_jobs || { rowfail scancel-$mode "a Slurm job is left"; squeue; }
stepsgone || { rowfail scancel-$mode "step processes left:$left"; kill $left; }
done

# (the jobs run here, through a launcher that is not srun: only tarsel's
# reading of the variables is at stake)
row cpus
SLURM_JOB_ID=1 SLURM_NTASKS=2 SLURM_JOB_CPUS_PER_NODE='9223372036854775807(x2)' PATH="$adapter:$PATH" \
  "$tarsel" -j 0 --slurm --launcher env demo.deck demo.ibs >stdout 2>stderr
status=$?
[ "$status" = 0 ] || rowfail cpus "status $status"
grep -q 'runtime error' stderr && rowfail cpus "undefined behaviour"
diff <(maskelapsed "$work/seq/stderr") <(maskelapsed stderr) >/dev/null || rowfail cpus "the messages differ from seq's"
exit $fail
