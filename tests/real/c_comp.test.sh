#!/usr/bin/env bash
# C_comp measured by tarsel's AC jobs on three real cells (ngspice), against
# AC analyses written by hand for the same cells: the pad on a 1 V AC source
# over its DC level, the buffer off, C = Im(Y) / (2 pi f) at 100 MHz, the
# mean over the pad at 0, 25, 50, 75 and 100 % of the supply, per corner:
#   cell               typ (50 C)  min corner (100 C)  max corner (0 C)
#   cmos33 in33        1.760 pF    1.797 pF            1.721 pF
#   cmos33 iobuf33     1.994 pF    2.034 pF            1.952 pF
#   GF180 bi_t_5v      2.539 pF    2.635 pF            2.439 pF
# The IBIS columns min and max are the smallest and largest corner means.
# Each value must agree within 5 %. Also: a given C_comp far from the
# measured one is kept and warned of, and each measured model runs its 15
# AC jobs (one deck each) besides its DC and transient ones.
# Usage: c_comp.test.sh TARSEL SOURCE_DIR SHARED_DIR. Exit 77: skipped.
. "$(dirname "$0")/setup.sh" ccomp "$@"

# The C_comp line of out.ibs as "typ min max" in pF.
ccomp() { awk '/^C_comp/ { for (i = 2; i <= 4; i++) { v = $i; sub(/pF$/, "", v); printf "%s ", v }; print ""; exit }' "$1"; }
within5() { awk -v m="$1" -v h="$2" 'BEGIN { d = m - h; if (d < 0) d = -d; exit !(d <= 0.05 * h) }'; }

# deck how jobs typ min max: "how" is header (a *[C_comp] extract line) or
# pin (the pad's **C_comp line replaced by **C_comp extract).
while read -r deck how jobs typ min max; do
  dir=$work/$deck-$how
  mkdir -p "$dir" && cd "$dir" || exit 1
  bash "$here/mkdeck.sh" "$here/$deck.deck" "$shared" base.in || { fail "$deck: no deck"; continue; }
  if [ "$how" = header ]; then
    awk 'NR == 6 { print "*[C_comp] extract" } { print }' base.in > deck.in
  else
    sed 's/^\*\*C_comp .*/**C_comp extract/' base.in > deck.in
  fi
  "$tarsel" -j "$jobs" deck.in out.ibs > stdout 2> stderr
  status=$?
  [ "$status" = 0 ] || { fail "$deck ($how): exit status $status"; cat stderr; continue; }
  if grep -i 'aborted' stderr | grep -v '^tarsel: Summary: '; then fail "$deck: a job aborted"; fi
  ac=$(ls [colh][0-4][tnx]*.spi 2>/dev/null | wc -l)
  [ "$ac" = 15 ] || fail "$deck ($how): $ac AC decks, not 15"
  read -r mt mn mx <<<"$(ccomp out.ibs)"
  echo "$deck ($how): C_comp $mt $mn $mx pF; by hand $typ $min $max pF"
  within5 "$mt" "$typ" || fail "$deck: typ $mt pF, by hand $typ pF"
  within5 "$mn" "$min" || fail "$deck: min $mn pF, by hand $min pF"
  within5 "$mx" "$max" || fail "$deck: max $mx pF, by hand $max pF"
  grep -q '^| C_comp measured by AC analysis' out.ibs || fail "$deck: no comment line under C_comp"
done <<'EOF2'
in33 header 1 1.760 1.721 1.797
iobuf33 pin 4 1.994 1.952 2.034
bi_t_5v pin 4 2.539 2.439 2.635
EOF2

# With the header line, the deck's own guess (4.00 pF for the GF180 pad) is
# kept, and the warning names how far off it is.
dir=$work/given && mkdir -p "$dir" && cd "$dir" || exit 1
bash "$here/mkdeck.sh" "$here/bi_t_5v.deck" "$shared" base.in
awk 'NR == 6 { print "*[C_comp] extract" } { print }' base.in > deck.in
"$tarsel" -j 4 deck.in out.ibs > stdout 2> stderr || fail "given: exit status $?"
grep -q '^C_comp       4.00pF        3.60pF        4.40pF$' out.ibs || fail "given: C_comp line changed"
grep -q '^| C_comp measured' out.ibs && fail "given: a measured comment under a given C_comp"
grep -qx 'tarsel: warning: C_comp of model bi_t_5v: the deck gives 4.000pF (typ), the AC analysis measures 2.539pF (+58 %)' stderr ||
  { fail "given: no 25 % warning"; cat stderr; }

[ "$fails" = 0 ] || exit 1
echo "all C_comp checks passed"
