#!/usr/bin/env bash
# The bundled example through each simulator tarsel can drive: SPICE3 as
# ngspice through the spice3 adapter, and SPICE2, PSPICE and HSPICE through the
# test-only stand-ins that print ngspice's results in those simulators'
# forms. The decks differ per simulator (.TEMP against .OPTIONS TEMP=,
# PSPICE's V([node]), HSPICE's options line) and so do the readers'
# grammars; the models they give must be the same, byte for byte.
set -u
. "$(dirname "$0")/../demo/demo-run.sh"
stand_ins=$src/tests/sims/as-ngspice/bin

rundemo spice3 3 &
rundemo spice2 2 "$stand_ins" &
rundemo pspice P "$stand_ins" &
rundemo hspice H "$stand_ins" &
wait
cd "$work" || exit 1

fails=0
fail() { echo "FAIL: $*"; fails=$((fails + 1)); }
models() { sed -n '/^\[Model\]/,$p' "$1/demo.ibs"; }
# The messages with the simulator's name taken out of the job start lines,
# the line that announces the simulator left out and the elapsed time
# masked.
messages() { maskelapsed "$1/stderr" | sed -e "s/^tarsel: Starting $2 job, /tarsel: Starting SIM job, /" \
  -e '/^tarsel: [A-Za-z]* simulator: /d'; }

# folder, name in the job start lines, announcement
while IFS=: read -r dir name announced; do
  echo "$dir: $(grep -m1 '^tarsel: Starting ' "$dir/stderr")"
  [ "$(cat "$dir/status")" = 0 ] || { fail "$dir: exit status $(cat "$dir/status")"; head -20 "$dir/stderr"; continue; }
  if grep -i 'aborted' "$dir/stderr" | grep -v '^tarsel: Summary: '; then fail "$dir: a job was reported aborted"; fi
  grep -qxF "tarsel: $announced" "$dir/stderr" || fail "$dir: no line \"tarsel: $announced\""
  grep -q '^tarsel: Starting ' "$dir/stderr" || fail "$dir: no job started"
  [ "$dir" = spice3 ] && continue
  diff <(messages spice3 SPICE3) <(messages "$dir" "$name") >"$dir.msgdiff" ||
    { fail "$dir: messages differ from the SPICE3 run's"; head -10 "$dir.msgdiff"; }
  diff <(models spice3) <(models "$dir") >"$dir.diff" ||
    { fail "$dir: models differ from the SPICE3 run's"; head -30 "$dir.diff"; }
done <<'EOF_RUNS'
spice3:SPICE3:Specified simulator: Berkeley SPICE 3.
spice2:SPICE2:Default simulator: Berkeley SPICE 2.
pspice:PSPICE:Specified simulator: PSPICE.
hspice:HSPICE:Specified simulator: HSPICE.
EOF_RUNS

[ "$fails" = 0 ] || { echo "$fails check(s) failed"; exit 1; }
echo "SPICE2, PSPICE and HSPICE give the same models as SPICE3 ($(grep -c '^\[Model\]' spice3/demo.ibs) models)"
