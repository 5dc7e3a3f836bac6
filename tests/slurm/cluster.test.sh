#!/usr/bin/env bash
# The bundled example on a one-node Slurm cluster (cluster.sh beside this
# file), its simulator jobs run as job steps:
#   seq     one job after another on this machine, the reference;
#   own     -j 8 with a srun launcher outside any allocation: tarsel takes one
#           allocation for the run and gives it back at the end;
#   inside  -j 0 inside an allocation of 3 CPUs (salloc -n 3): its steps, at
#           most 3 at a time, and no allocation of tarsel's own.
# Then the requests and allocations that go otherwise (see the table below).
# Every run must write the same IBIS file ([Date] masked), the same decks and
# the same messages (the summary's elapsed time masked) as seq; every job of
# a Slurm run must have been a step of one Slurm job, with one thread for its
# simulator (OMP_THREAD_LIMIT=1), no more of them at a time than -j; and no
# Slurm job may be left once tarsel has ended, also when a signal ends it
# (SIGTERM, SIGKILL) or salloc refuses the request.
# Skips (77) when ngspice is absent or the cluster cannot be brought up.
# Arguments: tarsel binary, source tree, shared folder.
set -u
. "$(dirname "$0")/../demo/demo-run.sh"
adapter=$(dirname "$tarsel")/tools

. "$src/tests/slurm/cluster.sh"
slurm_start || { echo "skipped: the Slurm test found no cluster: $slurm_why"; exit 77; }
trap 'rm -rf "$work"; slurm_stop' EXIT

# The steps' own record: each simulator job, started through this script,
# appends "JOB STEP start|end NANOSECONDS THREADS" to $STEPLOG. With
# NOTE_SLEEP set it first sleeps that long (its pid noted in $STEPLOG.pids).
note=$work/note
cat >"$note" <<'EOF'
#!/bin/sh
echo "$SLURM_JOB_ID $SLURM_STEP_ID start $(date +%s%N) ${OMP_THREAD_LIMIT:-unset}" >>"$STEPLOG"
if [ -n "${NOTE_SLEEP:-}" ]; then
  sleep "$NOTE_SLEEP" & echo $! >>"$STEPLOG.pids"; wait $!
fi
"$@"; status=$?
echo "$SLURM_JOB_ID $SLURM_STEP_ID end $(date +%s%N)" >>"$STEPLOG"
exit $status
EOF
chmod +x "$note"
launcher="srun -n1 --exact --quiet $note"

fail=0
jobs_before=$(scontrol show jobs -o | grep -c '^JobId=')
rundemo seq 3
export STEPLOG=$work/own.steps
rundemo own 3 "" -j 8 --launcher "$launcher"
mkdir -p "$work/inside" && cd "$work/inside" && cp ../seq/demo.deck . || exit 1
STEPLOG=$work/inside.steps PATH="$adapter:$PATH" salloc -n 3 --quiet \
  "$tarsel" -j 0 --launcher "$launcher" demo.deck demo.ibs >stdout 2>stderr
echo $? >status

cd "$work" || exit 1
# A released allocation is still listed while slurmctld completes it: give
# it the few seconds Slurm takes, no more.
slurm_wait 10 slurm_no_jobs || { echo "FAIL: Slurm jobs left after the runs:"; squeue; fail=1; }
# The own run gave its allocation back by ending salloc's command, so that
# salloc completed the job; a salloc ended by a signal leaves it CANCELLED.
own_job=$(awk 'NR == 1 { print $1 }' "$work/own.steps")
scontrol show job "$own_job" -o 2>/dev/null | grep -q 'JobState=COMPLETED' ||
  { echo "FAIL: own: salloc did not complete Slurm job $own_job:"; scontrol show job "$own_job" -o; fail=1; }
jobs_after=$(scontrol show jobs -o | grep -c '^JobId=')
[ $((jobs_after - jobs_before)) = 2 ] ||
  { echo "FAIL: $((jobs_after - jobs_before)) Slurm jobs for two runs (one allocation each)"; fail=1; }

(cd seq && ls *.spi) >seq.decks
[ -s seq.decks ] || { echo "FAIL: no decks written"; fail=1; }
for run in seq own inside; do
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

  # One step per started job, all of one Slurm job, each with one thread.
  started=$(grep -c '^tarsel: Starting .* job' $run/stderr)
  steps=$(awk '$3 == "start" { print $1 "." $2 }' $run.steps | sort -u | wc -l)
  ids=$(awk '{ print $1 }' $run.steps | sort -u | wc -l)
  threads=$(awk '$3 == "start" { print $5 }' $run.steps | sort -u)
  [ "$started" -gt 0 ] && [ "$steps" = "$started" ] && [ "$ids" = 1 ] ||
    { echo "FAIL: $run: $started jobs started, $steps steps of $ids Slurm jobs"; fail=1; }
  [ "$threads" = 1 ] || { echo "FAIL: $run: the steps' OMP_THREAD_LIMIT: $threads"; fail=1; }
  most=$(sort -k4,4n $run.steps |
         awk '$3 == "start" { n++; if (n > m) m = n } $3 == "end" { n-- } END { print m }')
  limit=8; [ $run = inside ] && limit=3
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

# A signal in the middle of a run: the allocation and every step end.
# (SIGINT is handled as SIGTERM is, but a script's background job ignores it.)
for sig in TERM KILL; do
  cd "$work" && mkdir "sig$sig" && cd "sig$sig" && cp ../seq/demo.deck . || exit 1
  STEPLOG=$PWD/steps NOTE_SLEEP=60 PATH="$adapter:$PATH" \
    "$tarsel" -j 4 --launcher "$launcher" demo.deck demo.ibs >stdout 2>stderr &
  pid=$!
  for n in $(seq 1 150); do [ -s steps ] && break; sleep 0.1; done
  [ -s steps ] || { echo "FAIL: $sig: no step started"; fail=1; }
  kill -"$sig" "$pid"
  { wait "$pid"; } 2>/dev/null
  slurm_wait 15 slurm_no_jobs || { echo "FAIL: $sig: a Slurm job is left"; squeue; fail=1; }
  # salloc gave the job back itself (its command ended with the hold), not
  # ended by a signal of its own.
  job=$(awk 'NR == 1 { print $1 }' steps)
  scontrol show job "$job" -o 2>/dev/null | grep -q 'JobState=COMPLETED' ||
    { echo "FAIL: $sig: salloc did not complete Slurm job $job:"; scontrol show job "$job" -o; fail=1; }
  stepsgone || { echo "FAIL: $sig: step processes left:$left"; kill $left; fail=1; }
done

# Requests and allocations that do not go as planned, one row each:
#   pending-INT, pending-TERM  the node is full, so the request waits (tarsel
#              says so, with the job and Slurm's reason); the signal ends the
#              run and salloc withdraws the request
#   no-shell   salloc is granted a job and ends without running tarsel's
#              holder: the job is given back
#   help       salloc prints its help text instead: shown, then the message
#   scancel    the allocation is cancelled under the run: named once, and no
#              job starts after it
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

row scancel
STEPLOG=$PWD/steps NOTE_SLEEP=60 PATH="$adapter:$PATH" \
  "$tarsel" -j 4 --launcher "$launcher" demo.deck demo.ibs >stdout 2>stderr &
pid=$!
for n in $(seq 1 150); do [ "$(grep -c ' start ' steps 2>/dev/null)" = 4 ] && break; sleep 0.1; done
job=$(awk 'NR == 1 { print $1 }' steps 2>/dev/null)
[ -n "$job" ] && scancel "$job"
wait "$pid"
status=$?
[ "$status" = 255 ] || rowfail scancel "status $status"
[ "$(grep -c "^tarsel: (slurmallocation) the run's Slurm allocation (job $job) ended under it" stderr)" = 1 ] ||
  rowfail scancel "the allocation's end is not named once"
[ "$(grep -c ' start ' steps)" = 4 ] || rowfail scancel "$(grep -c ' start ' steps) steps started, not the 4 running when it ended"
slurm_wait 15 slurm_no_jobs || { rowfail scancel "a Slurm job is left"; squeue; }
stepsgone || { rowfail scancel "step processes left:$left"; kill $left; }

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
