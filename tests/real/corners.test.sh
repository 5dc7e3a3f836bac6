#!/usr/bin/env bash
# Process corners on the GF180 5 V pad (bi_t_5v.deck beside this file):
# tarsel and ngspice run twice, once on the deck as it is (its netlist loads
# the PDK's typical libraries itself) and once with [Corner typ], [Corner min]
# and [Corner max] sections loading the typical, ss and ff libraries, the
# netlist's own .lib cards left out.
# Usage: corners.test.sh TARSEL SOURCE_DIR SHARED_DIR. Exit 0 passed, 1 failed,
# 77 skipped.
#
# Checked:
#   - every deck of a corner holds that corner's cards right after its banner;
#   - each model names the cards of its corners after [Voltage range], in
#     lines of at most 80 characters;
#   - the typical columns of every table and the typical ramps are the same
#     in both runs;
#   - pulldown and pullup currents at the typical supply are ordered
#     min < typ < max in size, the ss corner at least 10 % weaker and the ff
#     corner at least 10 % stronger than the same corner without sections;
#   - the min corner's edges are slower and the max corner's faster than the
#     typical ones.
. "$(dirname "$0")/setup.sh" corners "$@"
lib=$shared/circuits/models/gf180mcu_rs/sm141064.ngspice
holds() { awk "BEGIN { print (($*) ? 1 : 0) }"; }
mkdir plain corners
bash "$src/tests/real/mkdeck.sh" "$src/tests/real/bi_t_5v.deck" "$shared" plain/deck.in ||
  { echo "cannot make the deck"; exit 1; }

# The cards of a corner: the PDK's transistor, diode, resistor and MOS
# capacitor libraries, as the netlist loads the typical ones.
cards() {  # typical | ss | ff
  for kind in "" diode_ res_ moscap_; do echo ".lib $lib $kind$1"; done
}
awk -v t="$(cards typical)" -v n="$(cards ss)" -v x="$(cards ff)" '
  function section(word, text) { print "*[Corner " word "]"; gsub(/\n/, "\n*", text); print "*" text }
  NR == 6 { section("typ", t); section("min", n); section("max", x) }
  toupper($1) == ".LIB" { print "* (loaded by the corner sections) " $0; next }
  { print }' plain/deck.in >corners/deck.in

for run in plain corners; do
  (cd "$run" && "$tarsel" deck.in out.ibs >stdout 2>stderr)
  status=$?
  [ "$status" = 0 ] || { fail "$run: tarsel exit status $status"; cat "$run/stderr"; exit 1; }
  if grep -i aborted "$run/stderr" | grep -v '^tarsel: Summary: '; then fail "$run: a job was reported aborted"; fi
done

# ---- the cards in the decks and in the model
# (a refinement, f + its job's name, is at its job's corner)
for f in corners/*.spi; do
  b=$(basename "$f"); b=${b#f}
  case $b in ??t*) c=typical ;; ??n*) c=ss ;; *) c=ff ;; esac
  [ "$(sed -n 6,9p "$f")" = "$(cards $c)" ] || fail "$f: not the $c cards after the banner"
done
n=$(ls corners | grep -v '^f' | grep -c '\.spi$')
[ "$n" = 18 ] || fail "$n decks, 18 expected"
want="| typ corner: .lib .../sm141064.ngspice typical, diode_typical, res_typical, ...
| min corner: .lib .../sm141064.ngspice ss, diode_ss, res_ss, moscap_ss
| max corner: .lib .../sm141064.ngspice ff, diode_ff, res_ff, moscap_ff"
sh "$src/tests/ibis_check.sh" corners/out.ibs --complete || fail "the IBIS file is not well formed"
[ "$(grep -A3 '^\[Voltage range\]' corners/out.ibs | tail -3)" = "$want" ] ||
  fail "the model does not name its corners' cards: $(grep -A3 '^\[Voltage range\]' corners/out.ibs)"

# ---- typical columns the same
# Rows "section voltage typ min max" of every table of an IBIS file.
rows() {
  awk '/^\[/ { match($0, /^\[[^]]*\]/); sec = substr($0, RSTART, RLENGTH); next }
       $1 ~ /^-?[0-9.]+$/ && NF == 4 { print sec, $1, $2, $3, $4 }' "$1"
}
diff <(rows plain/out.ibs | cut -d' ' -f1-3) <(rows corners/out.ibs | cut -d' ' -f1-3) >typ.diff ||
  { fail "typical columns differ"; head typ.diff; }
ramps() {  # file: the typical dV/dt of both edges
  awk '$1 ~ /^dV\/dt_[rf]$/ { print $1, $2 }' "$1"
}
[ "$(ramps plain/out.ibs)" = "$(ramps corners/out.ibs)" ] || fail "typical ramps differ"

# ---- drive with the pad at the typical supply (pulldown) or at ground (pullup)
T=$(awk '/^\*POWER[ \t]/ { print $3; exit }' plain/deck.in)
at() {  # file section column voltage: the table value there
  rows "$1" | awk -v s="$2" -v c="$3" -v v="$4" '$1 == s && ($2 - v)^2 < 1e-6 { print $c; exit }'
}
for table in Pulldown:1 Pullup:-1; do
  s="[${table%:*}]" k=${table#*:}
  read -r pt pn px <<<"$(at plain/out.ibs "$s" 3 "$T") $(at plain/out.ibs "$s" 4 "$T") $(at plain/out.ibs "$s" 5 "$T")"
  read -r ct cn cx <<<"$(at corners/out.ibs "$s" 3 "$T") $(at corners/out.ibs "$s" 4 "$T") $(at corners/out.ibs "$s" 5 "$T")"
  echo "  $s at $T V:"
  echo "    without sections: typ $pt min $pn max $px A"
  echo "    with sections:    typ $ct min $cn max $cx A"
  [ "$(holds "0 < $k * $cn && $k * $cn < $k * $ct && $k * $ct < $k * $cx")" = 1 ] ||
    fail "$s: min $cn typ $ct max $cx not ordered"
  [ "$(holds "$k * $cn <= 0.9 * $k * $pn")" = 1 ] || fail "$s: ss $cn not 10 % weaker than $pn"
  [ "$(holds "$k * $cx >= 1.1 * $k * $px")" = 1 ] || fail "$s: ff $cx not 10 % stronger than $px"
done

# ---- edges
for e in r f; do
  for run in plain corners; do
    read -r kt kn kx < <(awk -v l="dV/dt_$e" '$1 == l {
      for (i = 2; i <= 4; i++) { split($i, p, "/"); sub(/n$/, "", p[2]); printf "%s ", p[1] / p[2] }
      print "" }' "$run/out.ibs")
    echo "  dV/dt_$e $run: typ $kt min $kn max $kx V/ns"
  done
  [ "$(holds "$kn < $kt && $kt < $kx")" = 1 ] || fail "edge $e: typ $kt min $kn max $kx V/ns out of order"
done

if [ "$fails" -gt 0 ]; then echo "$fails check(s) failed"; exit 1; fi
echo "all corner checks passed"
