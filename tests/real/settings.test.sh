#!/usr/bin/env bash
# Settings of the GF180 5 V pad (bi_t_5v_settings.deck beside this file,
# its 8 settings the product of 4 drive and 2 slew values): the deck cut to
# its default setting (each factor to its first value: 16 mA, fast slew:
# PDRV1 = PDRV0 = 1, SL = 0, held by the setting's sources) against today's
# deck of the pad, whose shared netlist ties those pins so
# (bi_t_5v_rails.deck, made IBIS 2.1, without its receiver's threshold jobs
# and with the settings deck's 20 ns edges, so that both have the same
# sections).
# Usage: settings.test.sh TARSEL SOURCE_DIR SHARED_DIR. Exit 0 passed,
# 1 failed, 77 skipped.
#
# Checked:
#   - the one-setting file has one [Model Selector] of one entry, named as
#     the pin table row names it, the setting's model first and with its
#     description, and [IBIS Ver] 3.2;
#   - its one model is today's, but for its name: the same lines, numbers
#     within 0.2 % or 1e-12 (the setting's sources put the configuration
#     pins on nodes of their own, which moves leakage currents of 1e-13 A in
#     their last digit), the same waveforms within 0.5 % of the supply at
#     today's rows (those rows are placed by the waveform's points, so a last
#     digit may move one; same_model.awk beside this file);
#   - the setting's sources follow the core rail at the min corner;
#   - a configuration node the netlist lacks is refused before any job;
#   - KiCad's IBIS parser (../shared/tools/kibischk) takes the file, when it
#     can be built here.
. "$(dirname "$0")/setup.sh" settings "$@"
mkdir one today
bash "$here/mkdeck.sh" "$here/bi_t_5v_settings.deck" "$shared" all.in &&
  bash "$here/mkdeck.sh" "$here/bi_t_5v_rails.deck" "$shared" rails.in ||
  { echo "cannot make the decks"; exit 1; }
awk '/^\*\*Setting_drive / && d++ { next } /^\*\*Setting_slew / && s++ { next } { print }' \
  all.in >one/deck.in
sed -e 's/^\*\[File Rev\] 1.0$/&\n*[IBIS Ver] 2.1/' -e '/^\*\*Receiver_output Y$/d' \
  -e 's/^\*I\/O PAD 10e-9 /*I\/O PAD 20e-9 /' rails.in >today/deck.in
[ "$(grep -c '^\*\*Setting_' one/deck.in)" = 2 ] && grep -q '^\*\[IBIS Ver\] 2.1$' today/deck.in &&
  ! grep -q Receiver_output today/deck.in && grep -q '^\*I/O PAD 20e-9 ' today/deck.in &&
  grep -q '^\*I/O PAD 20e-9 ' one/deck.in ||
  { echo "the decks' lines moved"; exit 1; }
for run in one today; do
  (cd $run && "$tarsel" -j 8 deck.in out.ibs >stdout 2>stderr)
  status=$?
  [ "$status" = 0 ] || { fail "$run: tarsel exit status $status"; cat "$run/stderr"; exit 1; }
done

out=one/out.ibs
grep -q '^\[IBIS Ver\]	3.2$' $out || fail "the file is not IBIS 3.2"
sh "$src/tests/ibis_check.sh" $out --complete || fail "the IBIS file is not well formed"
selector=$(awk '/^\[Model Selector\]/ { s = 1; print; next } s && /^\|/ { exit } s { print }' $out)
expected='[Model Selector] bi_t_5v
bi_t_5v_16mA_fast    16 mA (PDRV1=1 PDRV0=1), fast slew (SL=0)'
[ "$selector" = "$expected" ] || fail "selector: $selector"
grep -q '^5 .* bi_t_5v$' $out || fail "the pin row does not name the selector"
# The model, from its [Model] line to [End], its name taken out.
model() { awk '/^\[Model\]/ { m = 1 } m' "$1" | sed 's/bi_t_5v_16mA_fast/bi_t_5v/'; }
[ "$(model one/out.ibs | grep -c .)" -gt 100 ] || fail "no model in the one-setting file"
model one/out.ibs >one.model
model today/out.ibs >today.model
awk -f "$here/same_model.awk" today.model one.model >model.diff ||
  { fail "the setting's model differs from today's"; head -20 model.diff; }
grep -q '^VTSLCFG1 PDRV1 0 3.300000$' one/pdt5_1.spi || fail "no source holds PDRV1 at the core supply"
grep -q '^VTSLCFG1 PDRV1 0 3.000000$' one/pdn5_1.spi || fail "PDRV1 does not follow the core rail"

# A configuration node the netlist lacks (PDRV2 for PDRV1) is refused
# before any job: every setting's model would be the same.
mkdir typo
sed 's/^\(\*\*Setting_drive .*\) PDRV1=/\1 PDRV2=/' one/deck.in >typo/deck.in
(cd typo && "$tarsel" deck.in out.ibs >stdout 2>stderr)
status=$?
[ "$status" = 255 ] || fail "typo: exit status $status, not 255"
grep -q '^tarsel: (checknetlist) node PDRV2, which the settings of pin 5 (model bi_t_5v) hold' \
  typo/stderr || { fail "typo: no message naming PDRV2"; cat typo/stderr; }
! ls typo/*.spi >/dev/null 2>&1 && [ ! -e typo/out.ibs ] || fail "typo: a job or the file was written"

kibischk=$(sh "$shared/tools/kibischk/build.sh" 2>kibischk.log | tail -n 1)
if [ -n "$kibischk" ] && [ -x "$kibischk" ]; then
  "$kibischk" $out >kibischk.txt 2>&1 || { fail "KiCad's parser refuses the file"; tail -3 kibischk.txt; }
else
  echo "kibischk could not be built, the file not given to KiCad's parser: $(tail -n 1 kibischk.log)"
fi

[ "$fails" = 0 ] || exit 1
echo "passed"
