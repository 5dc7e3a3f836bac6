#!/usr/bin/env bash
# Models of two banks in one file: banks18_33.deck beside this file, the
# shared iobuf33 pad on the 3.3 V rail (pin 5, the first POWER pin's) and on
# a 1.8 V rail with a pad ground of its own (pin 6: **Pullup_rail 9,
# **Pulldown_rail 10). tarsel and ngspice run it with the self-check.
# Usage: banks.test.sh TARSEL SOURCE_DIR SHARED_DIR. Exit 0 passed, 1
# failed, 77 skipped.
#
# Checked:
#   - the 3.3 V model keeps its [Voltage range] and gets no reference line;
#     the 1.8 V model's [Voltage range] is its rail's (1.8, 1.62, 1.98 V), with
#     the [Pullup Reference], [Pulldown Reference] and [GND Clamp Reference]
#     lines of its rails;
#   - the 1.8 V model's decks drive its rail at each corner as the supply
#     (VPWRTSL), the 3.3 V rail and the pad ground beside it, sweep its
#     pullup and POWER clamp from its own rail's corner voltage, and load
#     its supply fixtures to its rail; its waveform fixtures are at 1.8 V;
#   - its pulldown and pullup tables carry no current at 0 V from their rails;
#   - the check's behavioural decks draw the 1.8 V tables against their
#     rails, and every 50 ohm fixture's figures lie within 1 %;
#   - KiCad's IBIS parser (../shared/tools/kibischk) takes the file, when it
#     can be built here;
#   - the same deck as IBIS 1.1 is refused, the message asking for 2.1;
#   - the 1.8 V bank raised onto a 0.5 V low rail (VSSL a POWER pin, VDDL
#     2.3 V): its [Pulldown Reference] says 0.5 V, its pulldown decks sweep
#     from the low rail minus the supply with the rail driven, the pulldown
#     carries no current with the pad on its rail, KiCad's parser takes the
#     file and the 50 ohm fixtures' checks lie within 1 %.
. "$(dirname "$0")/setup.sh" banks "$@"
runchecked banks18_33.deck

# ---- the model headers: the lines between [Model] NAME and the first table
header() { awk -v m="$1" '$1 == "[Model]" { on = ($2 == m) } on && /^\[(Pulldown|Pullup|GND_clamp|POWER_clamp)\]/ { on = 0 } on' $out; }
header io33 | grep -q '^\[Voltage range\]   3\.300         3\.000         3\.600$' || fail "io33 [Voltage range]"
header io33 | grep -q 'Reference\]' && fail "io33 has a reference line: $(header io33 | grep Reference)"
want='[Voltage range]   1.800         1.620         1.980
[Pullup Reference]   1.800         1.620         1.980
[Pulldown Reference]   0.000         0.000         0.000
[GND Clamp Reference]   0.000         0.000         0.000'
got=$(header io18 | grep -e '^\[Voltage range\]' -e 'Reference\]')
[ "$got" = "$want" ] || fail "io18 rail lines: $got"

# ---- the 1.8 V model's decks
for c in t:1.800000:-1.800000 n:1.620000:-1.980000 x:1.980000:-1.620000; do
  k=${c%%:*} rest=${c#*:}
  v=${rest%%:*} start=${rest#*:}
  for f in run/pu${k}6.spi run/pd${k}6.spi run/rd${k}6.spi; do
    grep -q "^VPWRTSL VDDL 0 $v\$" $f || fail "$f: the 1.8 V rail not the supply at $v V"
    grep -q '^V1TSL VDD 0 3\.' $f && grep -q '^V10TSL VSSL 0 0\.000000$' $f ||
      fail "$f: the 3.3 V rail or the pad ground is not driven"
  done
  grep -q "^\.DC VOUTTSL $start " run/pu${k}6.spi || fail "pu${k}6.spi: the pullup sweep does not start at $start"
  grep -q "^\.DC VOUTTSL $v " run/pc${k}6.spi || fail "pc${k}6.spi: the POWER clamp sweep does not start at $v"
done
grep -q '^R[A-Z]*TSL PADL VDDL 50' run/ust6.spi || fail "the supply fixture is not on the 1.8 V rail: $(grep -i '^R' run/ust6.spi)"
awk '$1 == "[Model]" { on = ($2 == "io18") } on && /^V_fixture/ && $3 != "0.000" && $3 !~ /^1\.(800|620|980)$/ { print; bad = 1 } END { exit bad }' $out ||
  fail "io18 waveform fixtures off its rail"

# "voltage typ min max" rows of a table of io18
rows() { awk -v k="[$1]" '$1 == "[Model]" { m = $2 } m == "io18" && index($0, k) == 1 { on = 1; next } /^\[/ { on = 0 } on && $1 !~ /^\|/ { print }' $out; }
for t in Pulldown Pullup; do
  rows $t | awk 'function abs(x) { return x < 0 ? -x : x }
    $1 == 0.000 { z = 1; if (!(abs($2) < 1e-5)) bad = 1 }
    $1 == 1.000 && !(abs($2) > 1e-3) { bad = 1 }
    END { exit bad || !z }' || fail "io18 [$t] is not relative to its rail: $(rows $t | head -3)"
done

# ---- the check
grep -q '^VPUTSL vpu 0 DC 1\.8$' run/chkdgt6.spi &&
  grep -q '^BPUTSL pad 0 I = v(ku) \* pwl(v(vpu)-v(pad),' run/chkdgt6.spi &&
  grep -q '^BPDTSL pad 0 I = v(kd) \* pwl(v(pad)-v(vpd),' run/chkdgt6.spi ||
  fail "the behavioural deck does not draw the 1.8 V tables against their rails"
grep -q '^VPUTSL' run/chkdgt5.spi && fail "the 3.3 V model's behavioural deck has a rail of its own"
fixtureswithin1 8

kicadtakes $out

# ---- IBIS 1.1 cannot say it
refused11 'model io18: its pullup goes to rail 9, not to the first POWER pin.s, and needs a \[Pullup Reference\] line, which IBIS 1.1 does not have; ask for IBIS 2.1'

# ---- the bank on a raised low rail
mkdir raised
sed -e 's/^\*POWER VDDL 1\.8 1\.62 1\.98$/*POWER VDDL 2.3 2.12 2.48/' \
    -e 's/^\*10 VSSL GND$/*10 VSSL POWER/' -e 's/^\*GND VSSL 0$/*POWER VSSL 0.5 0.5 0.5/' \
    -e 's/^\*Input \(B\|OEB\) 0 0\.0 1\.8$/*Input \1 0 0.5 2.3/' \
    -e 's/^\(\*\*Input_ramp_...\) 0\.0 1\.8 /\1 0.5 2.3 /' \
    -e 's/^\(\*\*Input_ramp_...\) 0\.0 1\.62 /\1 0.5 2.12 /' \
    -e 's/^\(\*\*Input_ramp_...\) 0\.0 1\.98 /\1 0.5 2.48 /' \
    -e 's/^\*I\/O PADL 10e-9 7 8 0 0\.6 1\.2$/*I\/O PADL 10e-9 7 8 0 1.1 1.7/' \
    run/deck.in >raised/deck.in
[ "$(diff run/deck.in raised/deck.in | grep -c '^>')" = 9 ] || fail "the raised deck was not made"
(cd raised && "$tarsel" -j 4 --check deck.in out.ibs >stdout 2>stderr) ||
  { fail "the raised bank's run failed"; cat raised/stderr; }
header() { awk -v m="$1" '$1 == "[Model]" { on = ($2 == m) } on && /^\[(Pulldown|Pullup|GND_clamp|POWER_clamp)\]/ { on = 0 } on' raised/out.ibs; }
header io18 | grep -q '^\[Pulldown Reference\]   0\.500         0\.500         0\.500$' ||
  fail "raised: no [Pulldown Reference] of the 0.5 V rail: $(header io18 | grep Reference)"
for k in t n x; do
  grep -q '^V10TSL VSSL 0 0\.500000$' raised/pd${k}6.spi &&
    grep -q '^\.DC VOUTTSL -1\.800000 ' raised/pd${k}6.spi ||
    fail "raised: pd${k}6.spi does not sweep around the driven 0.5 V rail"
done
out=raised/out.ibs
rows Pulldown | awk 'function abs(x) { return x < 0 ? -x : x }
  $1 == 0.000 { z = 1; if (!(abs($2) < 1e-5)) bad = 1 } END { exit bad || !z }' ||
  fail "raised: the pulldown carries current with the pad on its rail"
fixtureswithin1 8 raised
kicadtakes raised/out.ibs

[ "$fails" = 0 ] || exit 1
echo "passed"
