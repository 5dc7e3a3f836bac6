#!/usr/bin/env bash
# Hostile decks: every prefix of the example deck and of the suite's base
# deck, cut after each line and in the middle of the next line, from the
# empty file to the whole deck. Arguments: tarsel binary, source tree.
. "$(dirname "$0")/lib.sh"

prefixes() {  # TAG DECK
  local n k
  n=$(wc -l <"$2")
  for k in $(seq 0 "$n"); do
    head -n "$k" "$2" | addcase "prefix-$1-$k"
    # the same, plus half of the next line without its newline
    { head -n "$k" "$2"; sed -n "$((k + 1))p" "$2" | awk '{ printf "%s", substr($0, 1, int(length($0) / 2) + 1) }'; } |
      addcase "cut-$1-$k"
  done
}
prefixes base "$top/tests/hostile/base.deck"
[ -f "$top/examples/demo.deck" ] && prefixes demo "$top/examples/demo.deck"
runall
