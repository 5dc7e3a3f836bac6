#!/bin/sh
# make fuzz: runs the four harnesses side by side for SECONDS each and
# reports each one's runs, coverage and faults.
#   fuzz/run-all.sh BUILD_DIR SECONDS OUT_DIR
set -u
build=$1 secs=$2 out=$3
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out"
echo ">>> fuzzing deck, dc_reader, ramp_reader, ac_reader and rules for $secs s each (FUZZ_SECONDS), ${FUZZ_WORKERS:-1} process(es) each (FUZZ_WORKERS); results in $out"
for h in deck dc_reader ramp_reader ac_reader rules; do
  sh "$here/run.sh" "$build" "$h" "$secs" "$out/$h" >"$out/$h.summary" 2>&1 &
done
wait
status=0
for h in deck dc_reader ramp_reader ac_reader rules; do
  cat "$out/$h.summary"
  grep -q FAULT "$out/$h.summary" && status=1
  grep -q 'fails again' "$out/$h.summary" && status=1
done
[ "$status" = 0 ] || echo ">>> faults found: inputs in $out/*/findings; once mended, copy each into fuzz/regress/<harness>/"
exit "$status"
