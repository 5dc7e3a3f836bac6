#!/usr/bin/env bash
# The status line: on a terminal (a pseudo-terminal made by script(1)) one
# line "model k of M (name), job j of J (deck.spi), m:ss elapsed" is drawn
# while each job runs and erased before the next message, so every message
# still starts a line of its own; the last job of each model is "job J of
# J". It stands for the jobs' "Starting" lines, which -v prints again. On a
# pipe no status line, carriage return or terminal sequence is written.
# The runs end with the summary line and write the same IBIS file. All of
# it holds with the jobs run one after another and four at a time.
# Arguments: tarsel binary, source tree.
# The stand-in simulators make up their tables: no buffer gives them, and
# the IBIS rules find them wrong. These tests are about the run, so an
# error-grade rule finding only warns here.
export TARSEL_RULES=warn
set -u
tarsel=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
top=$(cd "$2" && pwd)
command -v script >/dev/null 2>&1 || { echo "script(1) is not installed"; exit 77; }
w=$(mktemp -d "${TMPDIR:-/tmp}/tarsel-status-XXXXXX")
trap 'rm -rf "$w"' EXIT
mkdir -p "$w/bin"
printf '#!/bin/sh\nexec sh %s ok spice3 "$@"\n' "$top/tests/failsim/standin" >"$w/bin/spice3"
chmod +x "$w/bin/spice3"
export PATH="$w/bin:$PATH"
top_w=$w
fail=0
for jobs in 1 4; do
w=$top_w/j$jobs
mkdir -p "$w/tty" "$w/pipe" "$w/verbose"
# in_buf (Input): two clamp curves, 6 jobs; io_buf (I/O): 12 DC and 6 ramp jobs.
for d in tty pipe verbose; do cp "$top/tests/failsim/deck.in" "$w/$d/deck.in"; done

# The terminal turns each newline into CR LF; the typescript is turned back.
(cd "$w/tty" && script -qec "'$tarsel' -j $jobs deck.in out.ibs" typescript >/dev/null)
sed 's/\r$//' "$w/tty/typescript" | grep -v -e '^Script \(started\|done\) ' -e '^$' >"$w/tty/stderr"
(cd "$w/verbose" && script -qec "'$tarsel' -v -j $jobs deck.in out.ibs" typescript >/dev/null)
sed 's/\r$//' "$w/verbose/typescript" | grep -v -e '^Script \(started\|done\) ' -e '^$' >"$w/verbose/stderr"
(cd "$w/pipe" && "$tarsel" -j $jobs deck.in out.ibs 2>stderr)
st=$?
[ "$st" = 0 ] || { echo "-j $jobs: exit status $st on a pipe"; fail=1; }

esc=$(printf '\033')
cr=$(printf '\r')
# Each draw: CR, the line, erase to its end; each erase before a message: CR, erase.
# A job that runs on past a second of the clock is drawn again with the new
# time: one job's draws in a row count once.
draws=$(grep -o "${cr}tarsel: model [0-9]* of [0-9]* ([a-z_]*), job [0-9]* of [0-9]* ([a-z0-9]*\.spi), [0-9]*:[0-9][0-9] elapsed${esc}\[K" \
  "$w/tty/stderr" | tr -d "$cr$esc" | sed 's/\[K$//; s/, [0-9]*:[0-9][0-9] elapsed$//' | uniq)
for want in "tarsel: model 1 of 2 (in_buf), job 6 of 6 (pcx3.spi)" "tarsel: model 2 of 2 (io_buf), job 18 of 18 (rdx6.spi)"; do
  grep -qxF "$want" <<<"$draws" || { echo "-j $jobs: no status line: $want"; fail=1; }
done
n=$(grep -c '' <<<"$draws")
[ "$n" = 24 ] || { echo "-j $jobs: $n status lines drawn, not one per job (24)"; fail=1; }
# Without the status lines and their erasing, the messages are those of the
# pipe run but for its "Starting" lines; with -v, all of them.
sed -E 's/, [0-9]+\.[0-9] s elapsed\.$//' "$w/pipe/stderr" >"$w/pipe.msgs"
grep -v '^tarsel: Starting SPICE3 job, input file ' "$w/pipe.msgs" >"$w/folded.msgs"
for d in tty verbose; do
  sed -E "s/(${cr}tarsel: model [^$esc]*${esc}\[K)+${cr}${esc}\[K//g" "$w/$d/stderr" |
    sed -E 's/, [0-9]+\.[0-9] s elapsed\.$//' >"$w/$d.msgs"
done
diff -u "$w/folded.msgs" "$w/tty.msgs" >"$w/diff" || { echo "-j $jobs: messages differ:"; head -n 20 "$w/diff"; fail=1; }
diff -u "$w/pipe.msgs" "$w/verbose.msgs" >"$w/diff" || { echo "-j $jobs -v: messages differ:"; head -n 20 "$w/diff"; fail=1; }
[ "$(grep -c '^tarsel: Starting ' "$w/pipe/stderr")" = 24 ] || { echo "-j $jobs: not 24 Starting lines on a pipe"; fail=1; }
grep -q "[$cr$esc]" "$w/pipe/stderr" && { echo "-j $jobs: a carriage return or escape on a pipe"; fail=1; }
tail -n 1 "$w/pipe/stderr" | grep -qE '^tarsel: Summary: 2 models written, 24 simulator jobs run, 0 jobs aborted, ' ||
  { echo "-j $jobs: no summary line last"; fail=1; }
sed 's/^\[Date\].*//' "$w/tty/out.ibs" >"$w/a"
sed 's/^\[Date\].*//' "$w/pipe/out.ibs" >"$w/b"
cmp -s "$w/a" "$w/b" || { echo "-j $jobs: the IBIS files differ"; fail=1; }
done
# An IBIS 2.1 run, its jobs four at a time, counts the V-T table jobs in its
# model's total: io_buf's twelve more make 30.
w=$top_w/v21
mkdir -p "$w"
sed 's/^\*\[Spice\] 3$/&\n*[IBIS Ver] 2.1/' "$top/tests/failsim/deck.in" >"$w/deck.in"
(cd "$w" && script -qec "'$tarsel' -j 4 deck.in out.ibs" typescript >/dev/null)
draws21=$(tr -d "$esc" <"$w/typescript" | tr "$cr" '\n' |
  sed -n 's/^tarsel: model \([0-9]* of [0-9]* ([a-z_]*), job [0-9]* of [0-9]*\)[ ,].*/\1/p')
grep -qxF "2 of 2 (io_buf), job 30 of 30" <<<"$draws21" || { echo "2.1: no status line 'job 30 of 30'"; fail=1; }
grep -q "job 31 of" <<<"$draws21" && { echo "2.1: a job past the model's total"; fail=1; }
# ... and writes the file that one job after another writes.
mkdir -p "$w/seq" && cp "$w/deck.in" "$w/seq/"
(cd "$w/seq" && "$tarsel" deck.in out.ibs 2>stderr) || { echo "2.1: -j 1 run failed"; fail=1; }
grep -q '^\[Rising Waveform\]' "$w/seq/out.ibs" || { echo "2.1: no waveform tables"; fail=1; }
cmp -s <(sed 's/^\[Date\].*//' "$w/out.ibs") <(sed 's/^\[Date\].*//' "$w/seq/out.ibs") ||
  { echo "2.1: -j 4 and -j 1 files differ"; fail=1; }
[ "$fail" = 0 ] && echo "status line drawn on a terminal only, with -j 1 and -j 4, and in a 2.1 run"
exit $fail
