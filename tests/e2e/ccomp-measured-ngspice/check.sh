# The AC decks whole: the pad on its AC source over the level, the buffer
# driven (low, or high) as in the pulldown and pullup decks, the other
# input held, the analysis and print line; the off state of the Input.
set -u
fail=0
for f in "$CASE_DIR"/expected-decks/*.spi; do
  diff -u "$f" "$(basename "$f")" || fail=1
done
# 15 AC decks per state and model: 30 for the Output, 15 for the Input.
[ "$(ls [lh][0-4][tnx]5.spi | wc -l)" = 30 ] || { echo "Output AC decks:"; ls [lh]*5.spi; fail=1; }
[ "$(ls c[0-4][tnx]6.spi | wc -l)" = 15 ] || { echo "Input AC decks:"; ls c*6.spi; fail=1; }
exit $fail
