#!/usr/bin/env bash
# Simulator jobs run four at a time give what one job after another gives.
# Each case converts deck.in twice, with -j 1 and with -j 4, in two folders
# prepared alike; the stand-in simulator (tests/failsim/standin) first sleeps
# a few milliseconds that vary from job to job, so the parallel run sees its
# jobs end out of order, and then prints the checksum of the deck it was
# given on its standard error, which lands in the .msg file or, for SPICE2
# and PSPICE, among tarsel's own messages: a job run on another job's deck
# shows. Both runs must
# leave the same exit status, standard output, standard error (the summary's
# elapsed time masked), IBIS file ([Date] masked) and the same job files (.spi, .out, .msg) with the same
# bytes; every case must also start at least one job.
# Arguments: tarsel binary, source tree.
set -u
tarsel=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
top=$(cd "$2" && pwd)
here=$top/tests/parallel
root=$(mktemp -d "${TMPDIR:-/tmp}/tarsel-parallel-XXXXXX")
trap 'rm -rf "$root"' EXIT

# Cases: name | simulator | stand-in mode | jobs the mode is for ("" all) | deck | set-up
#   deck: base (deck.in) or iterate (with [Iterate])
#   set-up: none; outputs (a first sequential run, then every third .out
#     file removed, so [Iterate] reruns only those jobs); stdout (the IBIS
#     file on standard output, and standard error into the same file);
#     missing (no simulator on the search path: no job starts); launcher
#     (every simulator command run through --launcher 'launch --tag x', a
#     script that notes its arguments in launch.log, runs the rest and, as
#     srun does, adds a line of its own to the job's standard error when the
#     job fails: its messages must also be those of a run without it, but
#     for that line where the simulator itself said nothing);
#     timeout (the listed
#     jobs sleep 3 s first, and --job-timeout 1 ends them); folders (the
#     listed jobs' .msg files are folders, so those jobs cannot start)
# Jobs with the same file names cannot come from a deck (the pin list
# reader refuses two pins of one name); tests/exec/job_queue_test.cpp
# covers them.
cases='
spice3 all jobs work        | spice3 | ok     |                     | base    | none
spice2 writes among messages| spice  | ok     |                     | base    | stdout
simulators killed           | spice3 | signal | pdn6 rux6 gcn3 put8 | base    | none
outputs cut short           | spice  | noend  | gct5 pcx6 rdn7 run8 | base    | none
killed, printed output named| pspice | signal | gct6 pdx6           | base    | none
every job ends at once      | hspice | exit   |                     | base    | none
simulator missing           | spice3 | ok     |                     | base    | missing
iterate, some outputs there | spice3 | ok     |                     | iterate | outputs
through a launcher          | spice3 | signal | pdn6 rux6           | base    | launcher
launcher adds its own words| spice3 | chatter| gct5 pdn6           | base    | launcher
jobs past the time limit    | spice3 | ok     | gcn3 pdt6 rux7      | base    | timeout
a job file is a folder      | spice3 | ok     | pdn6 rux7           | base    | folders
'

# makedeck KIND FILE
makedeck() {
  case $1 in
    base) cp "$here/deck.in" "$2" ;;
    iterate) sed '5a *[Iterate]' "$here/deck.in" >"$2" ;;
  esac
}

# makebin DIR SIM MODE: the stand-in under the name SIM.
makebin() {
  mkdir -p "$1"
  cat >"$1/$2" <<EOF
#!/bin/sh
for a; do case \$a in *.spi) deck=\$a ;; esac; done
ms=\$(( (\$\$ * 7919) % 23 ))
sleep \$(printf '0.%03d' \$ms)
case " \${SLOW_JOBS:-} " in *" \$(basename "\$deck" .spi) "*) sleep 3 ;; esac
echo "stand-in: \$deck read, sum \$(cksum <"\$deck")" >&2
exec sh "$top/tests/failsim/standin" $3 $2 "\$@"
EOF
  chmod +x "$1/$2"
}

# runtarsel DIR JOBS SETUP ONLY
runtarsel() {
  local path="$root/bin-$2:/usr/bin:/bin"
  (
    cd "$1" || exit 1
    export FAILSIM_ONLY="$4" PATH="$path"
    [ "$3" = missing ] && PATH=/usr/bin:/bin
    if [ "$3" = stdout ]; then
      "$tarsel" -j "$2" deck.in >stdout 2>&1
    elif [ "$3" = timeout ]; then
      SLOW_JOBS="$4" FAILSIM_ONLY= "$tarsel" -j "$2" --job-timeout 1 deck.in out.ibs >stdout 2>stderr
    elif [ "$3" = launcher ]; then
      printf '#!/bin/sh\necho "$*" >>launch.log\nshift 2\n"$@"\ns=$?\n[ $s = 0 ] || echo "launch: error: task 0: Exited with exit code $s" >&2\nexit $s\n' >"$root/bin-$2/launch"
      chmod +x "$root/bin-$2/launch"
      "$tarsel" -j "$2" --launcher 'launch --tag x' deck.in out.ibs >stdout 2>stderr
    else
      "$tarsel" -j "$2" deck.in out.ibs >stdout 2>stderr
    fi
    echo $? >status
  )
}

# The run-dependent parts: the [Date] line and the summary's elapsed time.
mask() { sed -e 's/^\[Date\].*$/[Date]\t\t(masked)/' -e 's/, [0-9.]* s elapsed\.$/, (masked) s elapsed./'; }

fail=0
while IFS='|' read -r name sim mode only deck setup; do
  name=$(echo $name) sim=$(echo $sim) mode=$(echo $mode) only=$(echo $only)
  deck=$(echo $deck) setup=$(echo $setup)
  [ -n "$name" ] || continue
  w=$root/$(echo "$name" | tr ' ,' '__')
  mkdir -p "$w/seed"
  makedeck "$deck" "$w/seed/deck.in"
  case $sim in spice) code=2 ;; spice3) code=3 ;; pspice) code=P ;; hspice) code=H ;; esac
  sed -i "s/^\*\[Spice\] 3\$/*[Spice] $code/" "$w/seed/deck.in"
  rm -rf "$root"/bin-*
  makebin "$root/bin-1" "$sim" "$mode"
  makebin "$root/bin-4" "$sim" "$mode"
  if [ "$setup" = folders ]; then
    for j in $only; do mkdir "$w/seed/$j.msg"; done
  fi
  if [ "$setup" = outputs ]; then
    runtarsel "$w/seed" 1 none "$only"
    (cd "$w/seed" && ls *.out | awk 'NR % 3 == 1' | xargs rm -f &&
      rm -f out.ibs stdout stderr status)
  fi
  cp -R "$w/seed" "$w/j1"
  cp -R "$w/seed" "$w/j4"
  runtarsel "$w/j1" 1 "$setup" "$only"
  runtarsel "$w/j4" 4 "$setup" "$only"

  bad=""
  for f in status stdout stderr; do
    [ -f "$w/j1/$f" ] || continue
    cmp -s <(mask <"$w/j1/$f") <(mask <"$w/j4/$f") || bad="$bad $f"
  done
  [ -f "$w/j1/out.ibs" ] &&
    { cmp -s <(mask <"$w/j1/out.ibs") <(mask <"$w/j4/out.ibs") || bad="$bad out.ibs"; }
  (cd "$w/j1" && ls -d *.spi *.out *.msg 2>/dev/null) >"$w/files1"
  (cd "$w/j4" && ls -d *.spi *.out *.msg 2>/dev/null) >"$w/files4"
  cmp -s "$w/files1" "$w/files4" || bad="$bad job-file-names"
  while read -r f; do
    [ -d "$w/j1/$f" ] || cmp -s "$w/j1/$f" "$w/j4/$f" || bad="$bad $f"
  done <"$w/files1"
  started=$(cat "$w/j1/stderr" "$w/j1/stdout" 2>/dev/null | grep -c '^tarsel: Starting ')
  # A missing simulator ends the run before its first job.
  if [ "$setup" = missing ]; then
    [ "$started" = 0 ] && [ "$(cat "$w/j1/status")" = 255 ] || bad="$bad jobs-without-simulator"
  else
    [ "$started" -gt 0 ] || bad="$bad no-job-started"
  fi
  if [ "$setup" = launcher ]; then
    cp -R "$w/seed" "$w/plain"
    runtarsel "$w/plain" 4 none "$only"
    # A job that dies silently (SIGSEGV, 139) may carry the launcher's line.
    cmp -s <(mask <"$w/plain/stderr") \
      <(mask <"$w/j4/stderr" | grep -v '^tarsel: [a-z0-9]*\.msg: launch: .* exit code 139$') ||
      bad="$bad stderr-of-a-run-without-it"
    for j in j1 j4; do
      n=$(grep -c '^--tag x spice3 -b [a-z]*[0-9]*\.spi$' "$w/$j/launch.log")
      [ "$n" = "$started" ] || bad="$bad $j-launched-$n-of-$started"
    done
  fi
  if grep -qE 'Sanitizer|runtime error:' "$w/j4/stderr" "$w/j4/stdout" 2>/dev/null; then
    bad="$bad sanitizer"
  fi

  if [ -n "$bad" ]; then
    echo "FAIL $name: -j 1 and -j 4 differ in:$bad"
    for f in stderr stdout; do
      [ -f "$w/j1/$f" ] && diff <(mask <"$w/j1/$f") <(mask <"$w/j4/$f") | head -8
    done
    fail=1
  else
    echo "ok   $name ($started jobs started)"
  fi
done <<<"$cases"
exit $fail
