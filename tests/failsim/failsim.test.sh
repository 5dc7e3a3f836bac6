#!/usr/bin/env bash
# Failing simulators: a simulator that is missing ends the run before its
# first deck; every job of a run meets a simulator that ends at once, dies of a signal, prints nothing, prints a table without its
# end, prints 100,000 rows (more than a DC sweep gives), prints NaN, inf or 1e400 in place of a value, or
# prints garbage bytes; and single jobs that print a value that is not a
# number. In every case the run goes on to [End], each failed job is
# reported aborted and its corner shows NA (or the aborted form of its
# table), and no IBIS line carries nan or inf as a number. The exit status
# tells whether the file has its typical data: 1 with a closing message when
# a typical job failed, 0 (with a warning line when a minimum or maximum
# job failed) otherwise; the last line is the run's summary.
# Arguments: tarsel binary, source tree.
# The stand-in simulators make up their tables: no buffer gives them, and
# the IBIS rules find them wrong. These tests are about the run, so an
# error-grade rule finding only warns here.
export TARSEL_RULES=warn
set -u
tarsel=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
top=$(cd "$2" && pwd)
here=$top/tests/failsim
root=$(mktemp -d "${TMPDIR:-/tmp}/tarsel-failsim-XXXXXX")
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/results"
jobs_total=24   # in_buf (Input): 6 clamp jobs; io_buf (I/O): 18 jobs

fail() {  # CASE MESSAGE WORKDIR
  {
    echo "FAIL $1: $2"
    for f in status stderr; do
      [ -f "$3/$f" ] && { echo "  --- $f:"; head -c 1500 "$3/$f" | sed 's/^/  /'; echo; }
    done
    [ -f "$3/out.ibs" ] && { echo "  --- out.ibs (models):"; sed -n '/^\[Model\]/,$p' "$3/out.ibs" | head -n 60 | sed 's/^/  /'; }
  } >"$root/results/$1.fail"
}

# The rows of one table of out.ibs, without its comment lines.
rows() { awk -v t="$1" '$0 == t { on = 1; next } /^\[/ { on = 0 } on && !/^\|/' "$2"; }

# runcase NAME SIM MODE [ONLY]: SIM is the simulator the deck asks for.
runcase() {
  local name=$1 sim=$2 mode=$3 only=${4:-} w spice st n
  w=$root/$name
  mkdir -p "$w/bin"
  case $sim in spice) spice=2 ;; spice3) spice=3 ;; pspice) spice=P ;; hspice) spice=H ;; esac
  sed "s/^\*\[Spice\] 3\$/*[Spice] $spice/" "$here/deck.in" >"$w/deck.in"
  if [ "$mode" != missing ]; then
    printf '#!/bin/sh\nexec sh %s %s %s "$@"\n' "$here/standin" "$mode" "$sim" >"$w/bin/$sim"
    chmod +x "$w/bin/$sim"
  fi
  (cd "$w" && FAILSIM_ONLY="$only" PATH="$w/bin:/usr/bin:/bin" timeout 120 "$tarsel" deck.in out.ibs \
    >stdout 2>stderr; echo $? >status)
  st=$(cat "$w/status")
  if grep -qE 'Sanitizer|runtime error:' "$w/stderr"; then fail "$name" "sanitizer report" "$w"; return; fi
  # A simulator that is not on the search path fails every job alike: the
  # run ends before its first deck, naming the program, the [Spice] line
  # and the fix.
  if [ "$mode" = missing ]; then
    [ "$st" = 255 ] || { fail "$name" "status $st, not 255" "$w"; return; }
    grep -qxF "tarsel: (checksimulator) the simulator program $sim is not on the search path (PATH)." "$w/stderr" &&
      grep -qxF "*[Spice] $spice" "$w/stderr" && grep -qx 'deck.in:5:' "$w/stderr" &&
      grep -q '^tarsel: (checksimulator) .*tools/ folder first on PATH.*make install.*apt-get install ngspice\.$' "$w/stderr" ||
      { fail "$name" "no message naming the program, its [Spice] line and the fix" "$w"; return; }
    [ "$(grep -c . "$w/stderr")" -le 9 ] || { fail "$name" "more than one message" "$w"; return; }
    local left
    left=$(cd "$w" && ls | grep -vxE 'bin|deck\.in|stdout|stderr|status|tarsel\.lock')
    [ -z "$left" ] || { fail "$name" "files left: $left" "$w"; return; }
    rm -rf "$w"
    return
  fi
  local want=1 typical='^tarsel: [0-9]+ typical simulator jobs? failed: the IBIS file lacks typical data\. See the messages above\.$'
  case $mode:$only in ok:* | *:pdn6 | *:rux6) want=0 ;; esac
  [ "$st" = "$want" ] || { fail "$name" "status $st, not $want" "$w"; return; }
  if [ "$want" = 1 ]; then
    grep -qE "$typical" "$w/stderr" || { fail "$name" "no closing message on typical data" "$w"; return; }
  fi
  case $only in pdn6 | rux6)
    grep -qx 'tarsel: warning: 1 minimum or maximum simulator job failed; their columns show NA.' "$w/stderr" ||
      { fail "$name" "no warning on the failed corner job" "$w"; return; } ;;
  esac
  tail -n 1 "$w/stderr" | grep -qE '^tarsel: Summary: 2 models written, [0-9]+ simulator jobs? run, [0-9]+ jobs? aborted, [0-9]+\.[0-9] s elapsed\.$' ||
    { fail "$name" "the last line is not the summary" "$w"; return; }
  sh "$top/tests/ibis_check.sh" "$w/out.ibs" --complete 2>"$w/check" ||
    { fail "$name" "IBIS file not well formed: $(head -c 600 "$w/check")" "$w"; return; }
  n=$(grep -cE '^tarsel: SPICE job [^ ]+ aborted\. +Output in ' "$w/stderr")
  case $mode in
    ok)
      [ "$n" = 0 ] || { fail "$name" "$n jobs reported aborted" "$w"; return; }
      sed -n '/^\[Model\]/,$p' "$w/out.ibs" | grep -qw NA && { fail "$name" "NA in a run whose jobs all worked" "$w"; return; } ;;
    huge)
      # 100,000 rows are more than any DC sweep gives: each of the 18 DC jobs
      # is read as failed; a transient job may print that many.
      [ "$(grep -c '^tarsel: SPICE job [^ ]* printed more than the [0-9]* points its sweep can give; the job is read as failed\.$' "$w/stderr")" = 18 ] ||
        { fail "$name" "not every DC job read as failed for its 100,000 points" "$w"; return; }
      [ "$n" = 18 ] || { fail "$name" "$n jobs reported aborted, not the 18 DC jobs" "$w"; return; } ;;
    *)
      if [ -z "$only" ]; then
        [ "$n" = "$jobs_total" ] || { fail "$name" "$n of $jobs_total jobs reported aborted" "$w"; return; }
        for t in '\[Pulldown\]' '\[Pullup\]'; do
          grep -A1 "^$t\$" "$w/out.ibs" | grep -q '^| SPICE JOB ABORTED\. $' ||
            { fail "$name" "$t not in its aborted form" "$w"; return; }
        done
        grep -qE '^\[(GND|POWER)_clamp\]' "$w/out.ibs" && { fail "$name" "a clamp table from failed jobs" "$w"; return; }
        for e in r f; do
          grep -qE "^dV/dt_$e +NA +NA +NA\$" "$w/out.ibs" || { fail "$name" "dV/dt_$e not NA at every corner" "$w"; return; }
        done
      else
        [ "$n" = 1 ] || { fail "$name" "$n jobs reported aborted, not 1" "$w"; return; }
        case $only in
          pdn6)
            rows '[Pulldown]' "$w/out.ibs" | awk '$2 == "NA" || $3 != "NA" || $4 == "NA" { bad = 1 } END { exit bad }' ||
              { fail "$name" "[Pulldown] min column not NA alone" "$w"; return; } ;;
          rux6)
            grep -qE '^dV/dt_r +[0-9.]+/[-0-9.]+n +[0-9.]+/[-0-9.]+n +NA$' "$w/out.ibs" &&
            grep -qE '^dV/dt_f +[0-9.]+/[-0-9.]+n +[0-9.]+/[-0-9.]+n +[0-9.]+/[-0-9.]+n$' "$w/out.ibs" ||
              { fail "$name" "[Ramp] rising max corner not NA alone" "$w"; return; } ;;
          rdt6)
            grep -qE '^dV/dt_f +NA +[0-9.]+/[-0-9.]+n +[0-9.]+/[-0-9.]+n$' "$w/out.ibs" &&
            grep -q '^tarsel: Please Note: \[Ramp\] table will not meet IBIS specification\.$' "$w/stderr" ||
              { fail "$name" "[Ramp] falling typ corner not NA alone, or no note" "$w"; return; } ;;
        esac
      fi ;;
  esac
  rm -rf "$w"
}

n=0
for sim in spice spice3 pspice hspice; do
  for mode in ok missing exit signal silent noend huge nan inf overflow garbage; do
    runcase "$sim-$mode" "$sim" "$mode" &
    n=$((n + 1))
    while [ "$(jobs -rp | wc -l)" -ge "${FAILSIM_JOBS:-4}" ]; do wait -n; done
  done
  runcase "$sim-nan-pdn" "$sim" nan pdn6 &
  runcase "$sim-inf-rux" "$sim" inf rux6 &
  runcase "$sim-overflow-rdt" "$sim" overflow rdt6 &
  n=$((n + 3))
  wait
done
wait
failed=$(ls "$root/results" | wc -l)
cat "$root/results"/*.fail 2>/dev/null | head -n 600
echo "$n cases, $failed failures"
[ "$failed" = 0 ]
