#!/usr/bin/env bash
# A POWER clamp on a rail of its own: io33_clamp5v.deck beside this file, a
# 3.3 V I/O pad (the shared iobuf33 cells, an NMOS pullup) whose up clamp
# goes to a 5 V ESD rail, named by its pin's POWER_clamp_rail line. tarsel
# and ngspice run it with the self-check.
# Usage: clamp_rail.test.sh TARSEL SOURCE_DIR SHARED_DIR. Exit 0 passed,
# 1 failed, 77 skipped.
#
# Checked:
#   - [Voltage range] is the pullup's 3.3 V rail, the model has the clamp
#     rail's [POWER Clamp Reference] line (5.0, 4.5, 5.5 V) and the file
#     stays IBIS 2.1;
#   - the POWER clamp decks sweep the pad from their corner's 5 V rail up,
#     and the table runs from -5 V to 0 V relative to it: the diode opens
#     half a volt above 5 V, not above 3.3 V;
#   - the pullup, swept with the clamp conducting, has it taken out at the
#     same pad voltage: the off NMOS pullup leaves no current with the pad
#     at 6.6 V, where the clamp carries about an ampere;
#   - the check's behavioural decks draw the clamp against its rail, and
#     the 50 ohm fixtures' figures lie within 1 %;
#   - KiCad's IBIS parser (../shared/tools/kibischk) takes the file, when it
#     can be built here;
#   - the same deck as IBIS 1.1 is refused, the message asking for 2.1.
. "$(dirname "$0")/setup.sh" clamp_rail "$@"
runchecked io33_clamp5v.deck

# ---- the lines of the model header
grep -q '^\[IBIS Ver\][[:space:]]*2\.1$' $out || fail "not IBIS 2.1"
grep -q '^\[Voltage range\]   3\.300         3\.000         3\.600$' $out || fail "[Voltage range]"
grep -q '^\[POWER Clamp Reference\]   5\.000         4\.500         5\.500$' $out ||
  fail "no [POWER Clamp Reference] line of the 5 V rail: $(grep -A1 'Voltage range' $out)"

# ---- the clamp decks and table
for c in t:5.000000 n:4.500000 x:5.500000; do
  f=run/pc${c%%:*}5.spi v=${c#*:}
  grep -q "^\.DC VOUTTSL $v " $f || fail "$f: the sweep does not start at the rail's $v V"
  grep -q "^V6TSL VESD 0 $v\$" $f || fail "$f: the rail not at $v V"
done
# "voltage typ min max" rows of a table
rows() { awk -v k="[$1]" 'index($0, k) == 1 { on = 1; next } /^\[/ { on = 0 } on && $1 !~ /^\|/ { print }' $out; }
rows POWER_clamp | awk '
  NR == 1 && $1 != -5.000 { print "first row " $0; bad = 1 }
  { last = $1 }
  $1 == 0.000 && !($2 < 1e-4) { print "current at the rail " $0; bad = 1 }
  $1 == -1.000 && !($2 > 0.05) { print "no diode current 1 V above the rail " $0; bad = 1 }
  END { if (last != 0.000) { print "last row " last; bad = 1 }; exit bad }' ||
  fail "the POWER clamp table is not relative to its 5 V rail"

# ---- the pullup with the clamp taken out at the pad voltage
rows Pullup | awk '
  function abs(x) { return x < 0 ? -x : x }
  $1 <= -2.5 { n++; for (i = 2; i <= 4; i++) if (!(abs($i) < 1e-5)) { print "left " $0; bad = 1 } }
  END { exit bad || n < 2 }' || fail "the pullup keeps the clamp current above the ESD rail"

# ---- the check
grep -l '^VPCTSL vpc 0 DC 5$' run/chk*.spi >/dev/null &&
  grep -q '^BPCTSL pad 0 I = pwl(v(vpc)-v(pad),' run/chkdgt5.spi ||
  fail "the behavioural deck does not draw the clamp against its rail"
fixtureswithin1 4

kicadtakes $out

# ---- IBIS 1.1 cannot say it
refused11 'which IBIS 1.1 does not have; ask for IBIS 2.1 with a "\[IBIS Ver\] 2.1" header line'

[ "$fails" = 0 ] || exit 1
echo "passed"
