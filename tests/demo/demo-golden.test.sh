#!/usr/bin/env bash
# The bundled example through ngspice (the spice3 adapter), compared whole with the
# kept IBIS file ([Date] masked) and messages, so that any change to a number
# shows in review. Two runs in separate folders must agree first: a
# difference there is ngspice's, not the kept files'.
# The elapsed time of the messages' summary line is masked.
# UPDATE_EXPECTED=1 rewrites expected.ibs and expected.stderr from this run.
set -u
. "$(dirname "$0")/demo-run.sh"
kept=$src/tests/demo

rundemo first 3 &
rundemo second 3 &
wait
cd "$work" || exit 1
for run in first second; do
  [ "$(cat $run/status)" = 0 ] || { echo "FAIL: exit status $(cat $run/status)"; head -20 $run/stderr; exit 1; }
  mask $run/demo.ibs >$run/masked.ibs
  maskelapsed $run/stderr >$run/masked.stderr
done
for f in masked.ibs masked.stderr; do
  diff first/$f second/$f >repeat.diff ||
    { echo "FAIL: two runs of the same decks differ in $f"; head -20 repeat.diff; exit 1; }
done

if [ "${UPDATE_EXPECTED:-}" = 1 ]; then
  cp first/masked.ibs "$kept/expected.ibs"
  cp first/masked.stderr "$kept/expected.stderr"
  echo "updated $kept/expected.ibs and expected.stderr"
fi
fail=0
diff -u "$kept/expected.ibs" first/masked.ibs || { echo "FAIL: the IBIS file differs from the kept one"; fail=1; }
diff -u "$kept/expected.stderr" first/masked.stderr || { echo "FAIL: the messages differ from the kept ones"; fail=1; }
exit $fail
