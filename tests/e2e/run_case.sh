#!/usr/bin/env bash
# Runs the built tarsel on one end-to-end case folder and compares what it
# wrote with the case's expected files.
#
# A case folder holds:
#   deck.in           the input deck (required)
#   note              one line: what the case covers
#   args              the command line after "tarsel" (default: deck.in out.ibs)
#   sim/              simulator outputs the replay stand-in hands back, named
#                     after the job (gct12.out, gct12.msg, ...); recorded
#                     once by running tarsel on deck.in with the build's tools/ first on
#                     PATH and keeping the .out and non-empty .msg files
#   ngspice           marker: run the real ngspice through the spice3 adapter
#                     instead of the replay stand-in
#   expected.ibs      the IBIS file out.ibs, [Date] line masked; a case that
#                     ends with a status other than 0 or 1 (a written file
#                     lacking typical data) and has none must leave no
#                     out.ibs (an unfinished IBIS file never keeps its name)
#   expected.stdout   standard output, [Date] line masked
#   expected.stderr   standard error, the elapsed time of the summary line
#                     masked
#   expected.status   exit status (default 0)
#   check.sh          extra checks, run in the work folder with CASE_DIR, TOP
#                     and TARSEL (the program) set; must exit 0
# With UPDATE_EXPECTED=1 the expected files are rewritten from this run.
set -u
case_dir=$(cd "$1" && pwd)
tarsel=$2
top=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/tarsel-e2e-XXXXXX")
trap 'rm -rf "$work"' EXIT
cp -R "$case_dir"/. "$work"/
cd "$work" || exit 1

if [ -e "$case_dir/ngspice" ]; then
  command -v ngspice >/dev/null 2>&1 || { echo "ngspice is not installed"; exit 77; }
  export PATH="$(cd "$(dirname "$tarsel")" && pwd)/tools:$PATH"
else
  export PATH="$top/tests/sims/bin:$PATH"
  export REPLAY_DIR="$case_dir/sim"
fi

args="deck.in out.ibs"
[ -f "$case_dir/args" ] && args=$(cat "$case_dir/args")
# shellcheck disable=SC2086
"$tarsel" $args >stdout 2>stderr
echo $? >status

mask() { sed 's/^\[Date\].*$/[Date]\t\t(masked)/' "$1"; }
# The run's summary line ends with its elapsed time.
maskelapsed() { sed -E 's/^(tarsel: Summary: .*), [0-9]+\.[0-9] s elapsed\.$/\1, (masked) s elapsed./' "$1"; }
[ -f out.ibs ] && mask out.ibs >out.masked
mask stdout >stdout.masked
maskelapsed stderr >stderr.masked

if [ "${UPDATE_EXPECTED:-}" = 1 ]; then
  [ -f out.masked ] && cp out.masked "$case_dir/expected.ibs"
  cp stdout.masked "$case_dir/expected.stdout"
  cp stderr.masked "$case_dir/expected.stderr"
  cp status "$case_dir/expected.status"
  echo "updated $case_dir"
fi

fail=0
compare() {  # expected-file actual-file
  [ -f "$case_dir/$1" ] || return 0
  if ! diff -u "$case_dir/$1" "$2" >diff.txt 2>&1; then
    echo "--- $1 differs:"; head -n 60 diff.txt; fail=1
  fi
}
compare expected.ibs out.masked
compare expected.stdout stdout.masked
compare expected.stderr stderr.masked
if [ -f "$case_dir/expected.status" ]; then compare expected.status status
elif [ "$(cat status)" != 0 ]; then echo "exit status $(cat status)"; cat stderr; fail=1; fi
st=$(cat status)
if [ "$st" != 0 ] && [ "$st" != 1 ] && [ ! -f "$case_dir/expected.ibs" ] && [ -e out.ibs ]; then
  echo "--- a failed run left out.ibs"; fail=1
fi
if [ -f "$case_dir/check.sh" ]; then
  CASE_DIR="$case_dir" TOP="$top" TARSEL="$tarsel" bash "$case_dir/check.sh" || { echo "--- check.sh failed"; fail=1; }
fi
exit $fail
