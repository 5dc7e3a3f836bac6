#!/usr/bin/env bash
# Simulator results no file may carry, one row each, through the real
# program with the stand-in simulator of this folder failing single jobs:
# a value beyond the reader's limits, more DC points than the deck's sweep
# gives, a transient time that goes backwards, and failed jobs of the IBIS
# 2.1 waveform tables. Each such job is read as failed, with a message
# naming the fault, and counts as an aborted job: a typical one leaves the
# file without typical data (exit 1, closing message), a minimum or maximum
# one gives an NA column and the corners warning (exit 0). No table has
# more than 100 rows and no line more than 80 characters. So are a check
# job's waveform of more points than its run can need, and, for a job ended
# at the time limit, only the tail of its output is read for its words.
# Arguments: tarsel binary, source tree.
# The stand-in simulators make up their tables: no buffer gives them, and
# the IBIS rules find them wrong. These tests are about the run, so an
# error-grade rule finding only warns here.
export TARSEL_RULES=warn
set -u
tarsel=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
top=$(cd "$2" && pwd)
here=$top/tests/failsim
root=$(mktemp -d "${TMPDIR:-/tmp}/tarsel-results-XXXXXX")
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/results"

typical='tarsel: 1 typical simulator job failed: the IBIS file lacks typical data. See the messages above.'
corners='tarsel: warning: 1 minimum or maximum simulator job failed; their columns show NA.'
limit="beyond the reader's limit of 1e+06; the job is read as failed."

# Rows of the first table T (its keyword line) in FILE, comment and
# fixture lines left out.
rows() { awk -v t="$1" '$0 == t && !seen { on = seen = 1; next } /^\[/ { on = 0 } on && !/^\|/ && NF && $2 != "="' "$2"; }

# row NAME IBIS MODE JOB STATUS ABORTED TABLE AWK MESSAGE...
#   IBIS     1.1 or 2.1 (the deck asks for [IBIS Ver] 2.1)
#   MODE     the stand-in's mode (tests/failsim/standin) for job JOB alone
#   ABORTED  the jobs the summary counts aborted (a failed typical DC job
#            also fails its corners' jobs, whose points no longer match)
#   TABLE    a keyword line of out.ibs whose rows AWK (a program that exits
#            1 on a bad row) must pass; - for none
#   MESSAGE  a line standard error must hold, whole; ~REGEX: a line matching;
#            !TEXT: no line may hold TEXT
#   ARGS     (variable) options before the deck
row() {
  local name=$1 ibis=$2 mode=$3 job=$4 status=$5 aborted=$6 table=$7 prog=$8 w st m
  shift 8
  w=$root/$name
  mkdir -p "$w/bin"
  if [ "$ibis" = 2.1 ]; then sed '5a *[IBIS Ver] 2.1' "$here/deck.in" >"$w/deck.in"
  else cp "$here/deck.in" "$w/deck.in"; fi
  printf '#!/bin/sh\nexec sh %s %s spice3 "$@"\n' "$here/standin" "$mode" >"$w/bin/spice3"
  chmod +x "$w/bin/spice3"
  # shellcheck disable=SC2086
  (cd "$w" && FAILSIM_ONLY="$job" PATH="$w/bin:/usr/bin:/bin" timeout 120 "$tarsel" ${ARGS:-} \
    deck.in out.ibs >stdout 2>stderr; echo $? >status)
  fail() { { echo "FAIL $name: $*"; sed 's/^/  | /' "$w/stderr" | grep -v Starting | head -n 30; } >"$root/results/$name"; }
  st=$(cat "$w/status")
  grep -qE 'Sanitizer|runtime error:' "$w/stderr" && { fail "sanitizer report"; return; }
  [ "$st" = "$status" ] || { fail "exit status $st, not $status"; return; }
  for m in "$@"; do
    case $m in
      '~'*) grep -qE -- "${m#\~}" "$w/stderr" || { fail "no line matches: ${m#\~}"; return; } ;;
      '!'*) ! grep -qF -- "${m#!}" "$w/stderr" || { fail "a line holds: ${m#!}"; return; } ;;
      *) grep -qxF -- "$m" "$w/stderr" || { fail "no line: $m"; return; } ;;
    esac
  done
  local plural=s
  [ "$aborted" = 1 ] && plural=
  tail -n 1 "$w/stderr" | grep -qE "^tarsel: Summary: 2 models written, [0-9]+ simulator jobs run, $aborted job$plural aborted, " ||
    { fail "the last line is not a summary with $aborted job$plural aborted"; return; }
  sh "$top/tests/ibis_check.sh" "$w/out.ibs" --complete >"$w/check" 2>&1 ||
    { fail "IBIS file not well formed: $(head -c 400 "$w/check")"; return; }
  awk '/^\[/ { n = 0 } !/^\|/ && NF { if (++n > 101) { print FILENAME ": a table of over 100 rows"; exit 1 } }' \
    "$w/out.ibs" >"$w/long" || { fail "$(cat "$w/long")"; return; }
  if [ "$table" != - ]; then
    rows "$table" "$w/out.ibs" | awk "$prog" || { fail "a row of $table is wrong"; return; }
  fi
  rm -rf "$w"
}

# A [Pulldown] row of failed min corner: NA there alone. The aborted form of
# a table: no currents.
min_na='$2 == "NA" || $3 != "NA" || $4 == "NA" { bad = 1 } END { exit bad }'
aborted='NF != 2 || $2 != "NA" { bad = 1 } END { exit bad }'
row dc-value-beyond-limit 1.1 big pdt6 1 3 '[Pulldown]' "$aborted" \
  "tarsel: SPICE job pdt6.spi printed 1e+07 at point 51, $limit" "$typical" \
  'tarsel: warning: 2 minimum or maximum simulator jobs failed; their columns show NA.'
row dc-more-points-than-the-sweep 1.1 huge pdn6 0 1 '[Pulldown]' "$min_na" \
  "tarsel: SPICE job pdn6.spi printed more than the 101 points its sweep can give; the job is read as failed." \
  "$corners"
row ramp-time-backwards 1.1 backwards rut6 1 1 '[Ramp]' '$1 == "dV/dt_r" && $2 != "NA" { bad = 1 } END { exit bad }' \
  '~^tarsel: SPICE job rut6\.spi printed time [-+.e0-9]+ s after [-+.e0-9]+ s at point [0-9]+: the time goes backwards; the job is read as failed\.$' \
  "$typical"
row ramp-value-beyond-limit 1.1 big rdx6 0 1 - '' \
  "tarsel: SPICE job rdx6.spi printed 1e+07 at point 51, $limit" "$corners"
row vt-typical-time-backwards 2.1 backwards ust6 1 1 - '' \
  '~^tarsel: SPICE job ust6\.spi printed time .* the time goes backwards; the job is read as failed\.$' \
  'tarsel: warning: [Rising Waveform] into 50 ohm to the supply left out of model io_buf: its typical job ust6.spi failed.' \
  "$typical"
row vt-minimum-job-failed 2.1 exit dgn6 0 1 '[Falling Waveform]' '$3 != "NA" || $2 == "NA" { bad = 1 } END { exit bad }' \
  "$corners"
row vt-value-beyond-limit 2.1 big dsx6 0 1 - '' \
  "tarsel: SPICE job dsx6.spi printed 1e+07 at point 501, $limit" "$corners"
# A check job's waveform of more points than its run can need: the job is
# read as failed, its case unmeasured; the IBIS file is as without --check.
ARGS=--check row check-more-points-than-the-run 1.1 huge chkugt6 0 1 - '' \
  'tarsel: SPICE job chkugt6.spi printed more than 11130 time points, more than its run can need; the job is read as failed.' \
  'tarsel: warning: check job chkugt6.spi failed: the check of model io_buf is incomplete.'
# A job ended at the time limit: only the tail of its output is read for
# the simulator's words (its last error line, not the one at its start).
# The limit holds for every job of the run: 3 s leaves the others, the
# check's long waveforms among them, time to end on a loaded machine.
ARGS='--job-timeout 3' row timed-out-tail-only 1.1 stuck pdn6 0 1 '[Pulldown]' "$min_na" \
  'tarsel: (callspice) SPICE job pdn6.spi ended: still running after the job time limit of 3 s.' \
  'tarsel: pdn6.out: Error: stuck at the last time step' '!trouble at the start' "$corners"
ARGS='--check --job-timeout 3' row check-timed-out-tail-only 1.1 stuck chkugt6 0 1 - '' \
  'tarsel: (callspice) SPICE job chkugt6.spi ended: still running after the job time limit of 3 s.' \
  'tarsel: chkugt6.out: Error: stuck at the last time step' '!trouble at the start' \
  'tarsel: warning: check job chkugt6.spi failed: the check of model io_buf is incomplete.'

cat "$root/results"/* 2>/dev/null
failed=$(ls "$root/results" | wc -l)
echo "10 rows run, $failed failed"
[ "$failed" = 0 ]
