# The body of each of the twelve decks (from its temperature line on, after
# the copied netlist), compared with expected.decks: corner temperatures and
# supplies, input levels of an inverting buffer, pulse directions, loads.
# UPDATE_EXPECTED=1 rewrites expected.decks as well.
set -u
for f in pdt4 pdn4 pdx4 put4 pun4 pux4 rut4 run4 rux4 rdt4 rdn4 rdx4; do
  echo "== $f.spi"
  sed -n '/^\.OPTIONS TEMP=/,$p' "$f.spi"
done >decks
[ "${UPDATE_EXPECTED:-}" = 1 ] && cp decks "$CASE_DIR/expected.decks"
diff -u "$CASE_DIR/expected.decks" decks && sh "$TOP/tests/ibis_check.sh" out.ibs --complete
