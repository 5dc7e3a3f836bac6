#!/usr/bin/env bash
# Measured Vinh and Vinl on the GF180 5 V pad (bi_t_5v_rails.deck beside
# this file, whose PAD names its receiver output Y), with the receiver's
# CMOS threshold (CS = 0, as the netlist has it) and its Schmitt trigger
# (CS tied to the core supply), against a DC transfer sweep of our own:
# ngspice on the shared netlist with its own supply sources, the pad swept
# up and down in 1 mV steps at the typical corner.
# Usage: thresholds.test.sh TARSEL SOURCE_DIR SHARED_DIR. Exit 0 passed,
# 1 failed, 77 skipped.
#
# Checked:
#   - each model has Vinh above Vinl and the comment with three corners;
#   - the typical thresholds within 10 mV of our own sweep, up and down;
#   - CMOS: no hysteresis; Schmitt: at least 0.3 V at every corner;
#   - the min corner (hot, low supplies) switches lower, the max corner
#     higher, than the typical one;
#   - Vinh = the highest rising threshold + 0.1 V (2 % of 5 V), Vinl = the
#     lowest falling one - 0.1 V;
#   - a deck's own Vinh line is written, and warned of when it lies more
#     than 0.5 V (10 % of the supply) from the measured one;
#   - KiCad's IBIS parser (../shared/tools/kibischk) takes both files, when
#     it can be built here.
. "$(dirname "$0")/setup.sh" thresholds "$@"
cir=$shared/circuits/gf180/bi_t_5v.cir
mkdir cmos schmitt given
bash "$src/tests/real/mkdeck.sh" "$src/tests/real/bi_t_5v_rails.deck" "$shared" cmos/deck.in ||
  { echo "cannot make the deck"; exit 1; }
# the cell's pins: A CS DVDD DVSS IE OE PAD ...; CS tied to VDD
sed 's/^XIO A 0 DVDD /XIO A VDD DVDD /' cmos/deck.in >schmitt/deck.in
sed 's/^\*\*Receiver_output Y$/&\n**Vinh= 4.0V/' cmos/deck.in >given/deck.in
grep -q '^XIO A VDD DVDD ' schmitt/deck.in && grep -q '^\*\*Vinh= 4.0V' given/deck.in ||
  { echo "the cell line or the receiver line moved"; exit 1; }
for run in cmos schmitt given; do
  (cd $run && "$tarsel" -j 4 deck.in out.ibs >stdout 2>stderr)
  status=$?
  [ "$status" = 0 ] || { fail "$run: tarsel exit status $status"; cat "$run/stderr"; exit 1; }
done

# Our own sweep: the pad up or down at the typical corner (50 C), Y's
# crossing of the middle of its swing.
handsweep() {  # cs up|down
  local sweep="0 5 0.001"
  [ "$2" = down ] && sweep="5 0 -0.001"
  sed "s/^XIO A 0 DVDD /XIO A $1 DVDD /" "$cir" >hand.cir
  printf '* transfer sweep\n.OPTIONS TEMP=50.0\n.include %s\nVA A 0 0\nVOE OE 0 0\nVPAD PAD 0 0\n.DC VPAD %s\n.PRINT DC V(Y)\n.END\n' \
    "$work/hand.cir" "$sweep" >hand.spi
  (cd "$(dirname "$cir")" && ngspice -b "$work/hand.spi" 2>/dev/null) | awk '
    $1 ~ /^[0-9]+$/ && NF == 3 { n++; v[n] = $2; y[n] = $3 }
    END { m = (y[1] + y[n]) / 2
          for (i = 2; i <= n; i++) if ((y[i-1] - m) * (y[i] - m) <= 0 && y[i] != y[i-1]) {
            print v[i-1] + (m - y[i-1]) / (y[i] - y[i-1]) * (v[i] - v[i-1]); exit } }'
}

# "corner rising falling" of a model's comment, and its Vinh and Vinl.
corners() { awk '/^\| (typ|min|max) corner: rising/ { print $2, $5, $8 }' "$1"; }
value() { awk -v k="$2" '$1 == k { v = $3; sub(/V$/, "", v); print v; exit }' "$1"; }

for run in cmos schmitt; do
  out=$run/out.ibs
  sh "$src/tests/ibis_check.sh" $out --complete || fail "$run: the IBIS file is not well formed"
  [ "$(corners $out | wc -l)" = 3 ] || { fail "$run: no comment of three corners"; continue; }
  corners $out | sed "s/^/$run: /"
  cs=0; [ $run = schmitt ] && cs=VDD
  up=$(handsweep $cs up) down=$(handsweep $cs down)
  echo "$run: by hand, typical: rising $up falling $down"
  vinh=$(value $out Vinh) vinl=$(value $out Vinl)
  corners $out | awk -v run=$run -v up="$up" -v down="$down" -v vinh="$vinh" -v vinl="$vinl" '
    function abs(x) { return x < 0 ? -x : x }
    { r[$1] = $2; f[$1] = $3 }
    END {
      if (abs(r["typ"] - up) > 0.01 || abs(f["typ"] - down) > 0.01) { print "typical against the hand sweep"; bad = 1 }
      for (c in r) {
        h = r[c] - f[c]
        if (run == "cmos" && abs(h) > 0.005) { print c ": hysteresis " h; bad = 1 }
        if (run == "schmitt" && h < 0.3) { print c ": hysteresis " h; bad = 1 }
      }
      if (!(r["min"] < r["typ"] && r["typ"] < r["max"] && f["min"] < f["typ"] && f["typ"] < f["max"])) {
        print "corners out of order"; bad = 1 }
      hi = r["max"]; if (r["typ"] > hi) hi = r["typ"]; if (r["min"] > hi) hi = r["min"]
      lo = f["min"]; if (f["typ"] < lo) lo = f["typ"]; if (f["max"] < lo) lo = f["max"]
      if (abs(vinh - hi - 0.1) > 0.0015 || abs(vinl - lo + 0.1) > 0.0015) {
        print "Vinh " vinh " Vinl " vinl " from " hi " and " lo; bad = 1 }
      exit bad }' || fail "$run: thresholds"
done

# ---- the deck's own Vinh: written, and 4.0 V lies far from the measured
[ "$(value given/out.ibs Vinh)" = 4.0 ] || fail "the deck's Vinh line is not the one written"
[ "$(value given/out.ibs Vinl)" = "$(value cmos/out.ibs Vinl)" ] || fail "Vinl not measured beside a given Vinh"
grep -q "^tarsel: warning: model bi_t_5v: the deck's Vinh (4.000 V) is .* more than 10 % of the 5.000 V supply" given/stderr ||
  fail "no warning of the far Vinh: $(grep warning given/stderr)"

kibischk=$(sh "$shared/tools/kibischk/build.sh" 2>kibischk.log | tail -n 1)
if [ -n "$kibischk" ] && [ -x "$kibischk" ]; then
  for run in cmos schmitt; do
    "$kibischk" $run/out.ibs >$run/kibischk.txt 2>&1 || { fail "$run: KiCad's parser refuses the file"; tail -3 $run/kibischk.txt; }
  done
else
  echo "kibischk could not be built, the files not given to KiCad's parser: $(tail -n 1 kibischk.log)"
fi

[ "$fails" = 0 ] || exit 1
echo "passed"
