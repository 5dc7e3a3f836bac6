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
# The status line counts the AC jobs among each model's jobs: the Output's
# 12 DC and ramp jobs, the refinements of its 6 ramp jobs (2-5 printed
# points in 20-80 %) and 30 AC jobs, the Input's 6 and 15 (its AC jobs
# first, its POWER clamp last).
if command -v script >/dev/null 2>&1; then
  mkdir tty && cp deck.in tty/ && (cd tty && script -qec "'$TARSEL' -j 3 deck.in out.ibs" typescript >/dev/null)
  for want in "model 1 of 2 (drv), job 48 of 48 (frdx5.spi)" "model 2 of 2 (rx), job 21 of 21 (pcx6.spi)" \
              "model 2 of 2 (rx), job 1 of 21 (c0t6.spi)"; do
    grep -qF "tarsel: $want" tty/typescript || { echo "no status line: $want"; fail=1; }
  done
fi
exit $fail
