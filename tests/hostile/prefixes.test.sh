#!/usr/bin/env bash
# Hostile decks: every prefix of the example deck and of the suite's base
# deck, cut after each line, from the empty file to the whole deck; and cut
# in the middle of each line of the header and pin list and of the last
# line. Arguments: tarsel binary, source tree.
. "$(dirname "$0")/lib.sh"

prefixes() {  # TAG DECK
  local n k endpin
  n=$(wc -l <"$2")
  endpin=$(grep -n '\[Endpin\]' "$2" | head -n 1 | cut -d: -f1)
  for k in $(seq 0 "$n"); do
    head -n "$k" "$2" | addcase "prefix-$1-$k"
    # the same, plus half of the next line without its newline: every line
    # of the header and pin list, the last line of the netlist
    [ "$k" -lt "${endpin:-$n}" ] || [ "$k" = $((n - 1)) ] || continue
    { head -n "$k" "$2"; sed -n "$((k + 1))p" "$2" | awk '{ printf "%s", substr($0, 1, int(length($0) / 2) + 1) }'; } |
      addcase "cut-$1-$k"
  done
}
prefixes base "$top/tests/hostile/base.deck"
[ -f "$top/examples/demo.deck" ] && prefixes demo "$top/examples/demo.deck"
runall
