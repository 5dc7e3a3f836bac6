# The decks of both kinds at every corner, whole: the corner's cards right
# after the banner, then the netlist as it is. The model names the cards of
# its corners after [Voltage range], and the corner libraries make the
# pulldown and pullup currents at the supply min < typ < max.
set -u
fail=0
for f in "$CASE_DIR"/expected-decks/*.spi; do
  diff -u "$f" "$(basename "$f")" || fail=1
done
# The other jobs' decks carry the same cards as their corner's pulldown deck.
for f in pu?5.spi rd?5.spi; do
  c=$(printf %s "$f" | cut -c3)
  [ "$(sed -n '6,/^\*/p' "$f")" = "$(sed -n '6,/^\*/p' "pd${c}5.spi")" ] || { echo "$f: other cards"; fail=1; }
done
expected='[Voltage range]   3.300         3.000         3.600
| typ corner: .lib corners.lib tt
| min corner: .lib corners.lib ss; .param slow=1
| max corner: .lib corners.lib ff
|'
[ "$(grep -A4 '^\[Voltage range\]' out.ibs)" = "$expected" ] || { echo "corner comments:"; grep -A4 '^\[Voltage range\]' out.ibs; fail=1; }
awk '/^\[Pulldown\]/ { k = 1 } /^\[Pullup\]/ { k = -1 }
     k && $1 == "3.300" { n++; if (!(0 < k * $3 && k * $3 < k * $2 && k * $2 < k * $4)) { print "out of order: " $0; bad = 1 } }
     END { exit bad || n != 2 }' out.ibs || fail=1
# The edges, under a picosecond, are written in ps ("1.80/0.446p", never
# "1.80/0.00n"), and KiCad's parser reads them so, when it can be built.
grep -q '^dV/dt_r        1.80/0.446p ' out.ibs || { echo "[Ramp]: $(grep '^dV/dt_r' out.ibs)"; fail=1; }
kibischk=$(sh "$TOP/../shared/tools/kibischk/build.sh" 2>kibischk.log | tail -n 1)
if [ -n "$kibischk" ] && [ -x "$kibischk" ]; then
  "$kibischk" out.ibs >kibischk.txt 2>&1 || { echo "KiCad's parser refuses the file"; tail -3 kibischk.txt; fail=1; }
  grep -q ' ramp_r 1.8/4.46e-13 ' kibischk.txt || { echo "KiCad's [Ramp]: $(grep ramp_r kibischk.txt)"; fail=1; }
else
  echo "kibischk could not be built, the file not given to KiCad's parser: $(tail -n 1 kibischk.log)"
fi
exit $fail
