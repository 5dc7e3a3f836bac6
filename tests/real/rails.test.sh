#!/usr/bin/env bash
# Two supplies on the GF180 5 V pad (bi_t_5v_rails.deck beside this file):
# the pad supply DVDD and the core supply VDD of the pre-driver and receiver
# are both POWER pins with their own corners, the netlist's sources on both
# left out. tarsel and ngspice run on it and on the same deck with the core
# supply as the netlist's fixed 3.3 V source (its VDD pin lines taken out),
# both as IBIS 2.1 files with waveform tables.
# Usage: rails.test.sh TARSEL SOURCE_DIR SHARED_DIR. Exit 0 passed, 1 failed,
# 77 skipped.
#
# Checked:
#   - every deck drives VDD at its corner's core supply (3.3, 3.0, 3.6 V)
#     and no netlist source on either rail is warned about;
#   - the typical column of every I-V table is the same within 0.1 % of the
#     table's largest value, and so is each waveform's typical 50 % crossing
#     (the waveform tables' time steps follow the slowest corner);
#   - the min corner's edges are later and the max corner's earlier than
#     with the fixed core supply (the pre-driver follows the core supply),
#     by at least 20 ps at the 50 % crossing of each waveform.
. "$(dirname "$0")/setup.sh" rails "$@"
mkdir rails fixed
deck=$src/tests/real/bi_t_5v_rails.deck
# (its receiver thresholds, measured in thresholds.test.sh, not asked for)
grep -v '^\*6 VDD POWER$\|^\*POWER VDD \|^\*\*Receiver_output ' "$deck" >fixed.deck
bash "$src/tests/real/mkdeck.sh" "$deck" "$shared" rails/deck.in &&
  bash "$src/tests/real/mkdeck.sh" fixed.deck "$shared" fixed/deck.in ||
  { echo "cannot make the decks"; exit 1; }
grep -q '^VVDD ' fixed/deck.in || { echo "the fixed deck lost its core source"; exit 1; }
for run in rails fixed; do
  sed -i 's/^\*\[File Rev\]/*[IBIS Ver] 2.1\n&/' $run/deck.in
  (cd $run && "$tarsel" -j 4 deck.in out.ibs >stdout 2>stderr)
  status=$?
  [ "$status" = 0 ] || { fail "$run: tarsel exit status $status"; cat "$run/stderr"; exit 1; }
  # (the pad's level shifters delay its V-T edges longer than they last: the
  # IBIS rule VT-LEADIN's warning, which the delay being the buffer's own
  # leaves as it is; and Q-VIN, the deck giving no receiver thresholds)
  if grep 'warning' "$run/stderr" | grep -v -e '^tarsel: warning: rule VT-LEADIN: ' -e '^tarsel: warning: rule Q-VIN: '; then
    fail "$run: a warning"
  fi
done

# ---- the core supply in every deck
# (a refinement, f + its job's name, is at its job's corner)
for f in rails/*.spi; do
  b=$(basename "$f"); b=${b#f}
  case $b in ??t*) v=3.300000 ;; ??n*) v=3.000000 ;; *) v=3.600000 ;; esac
  [ "$(grep -c '^V6TSL VDD 0 ' "$f")" = 1 ] && grep -q "^V6TSL VDD 0 $v\$" "$f" ||
    fail "$f: not one core supply source at $v V"
done
sh "$src/tests/ibis_check.sh" rails/out.ibs --complete || fail "the IBIS file is not well formed"
grep -q '^6 *VDD *POWER' rails/out.ibs || fail "no pin row of the core supply"

# ---- typical columns the same within 0.1 %
# Rows "table voltage typ min max" of every I-V table.
rows() {
  awk '/^\[/ { match($0, /^\[[^]]*\]/); sec = substr($0, RSTART, RLENGTH); gsub(/ /, "_", sec)
               next }
       sec !~ /Waveform/ && NF == 4 && $1 ~ /^-?[0-9.]+$/ { print sec, $0 }' "$1"
}
paste -d' ' <(rows fixed/out.ibs) <(rows rails/out.ibs) | awk '
  { if ($1 != $6 || $2 != $7) { print "row mismatch: " $0; bad = 1; exit }
    t[$1] = t[$1] " " $3 " " $8; a = $3 < 0 ? -$3 : $3; if (a > big[$1]) big[$1] = a }
  END { if (bad) exit 1
        for (s in t) { n = split(t[s], v, " ")
          for (i = 1; i < n; i += 2) { d = v[i] - v[i + 1]; if (d < 0) d = -d
            if (d > 0.001 * big[s]) { print s ": typical " v[i] " against " v[i + 1]; exit 1 } } } }' ||
  fail "typical columns differ by more than 0.1 %"

# ---- corner delays: the 50 % crossing of each waveform, per corner
# Lines "table typ min max" of the crossing times (ns).
t50() {
  awk '/^\[(Rising|Falling) Waveform\]/ { if (sec) done(); sec = $1 (++n); k = 0; next }
       /^\[/ { if (sec) done(); sec = ""; next }
       sec && NF == 4 && $1 ~ /^[0-9.]/ { v = $0; gsub(/[nSV]/, "", v); split(v, w, " ")
         k++; for (c = 2; c <= 4; c++) { t[k, c] = w[1]; x[k, c] = w[c] } }
       function done(   c, i, lvl, s) { s = sec
         for (c = 2; c <= 4; c++) { lvl = (x[1, c] + x[k, c]) / 2
           for (i = 2; i <= k; i++) if ((x[i - 1, c] - lvl) * (x[i, c] - lvl) <= 0 && x[i, c] != x[i - 1, c]) break
           s = s " " (t[i - 1, c] + (lvl - x[i - 1, c]) / (x[i, c] - x[i - 1, c]) * (t[i, c] - t[i - 1, c])) }
         print s }
       END { if (sec) done() }' "$1"
}
t50 fixed/out.ibs >fixed.t50
t50 rails/out.ibs >rails.t50
[ "$(wc -l <rails.t50)" = 4 ] || fail "$(wc -l <rails.t50) waveforms, 4 expected"
paste -d' ' fixed.t50 rails.t50 | awk '
  { print $1 ": typ " $2 " -> " $6 " ns, min " $3 " -> " $7 " ns, max " $4 " -> " $8 " ns"
    d = $6 - $2; if (d < 0) d = -d
    if (d > 0.001 * $2 || $7 - $3 < 0.02 || $4 - $8 < 0.02) bad = 1 }
  END { exit bad }' || fail "the corner edges do not move with the core supply"

[ "$fails" = 0 ] || exit 1
echo "passed"
