# The V-T table decks, and the same deck without its [IBIS Ver] line.
set -u
fail=0
# Each V-T deck is its [Ramp] deck of the same edge and corner with the load
# where the table says and a print step of a thousandth of the run.
body() {  # deck: all but the banner's name line, the load's far end cut off
  grep -v 'tarsel generated SPICE input file' "$1" | sed 's/^\(RLTSL [^ ]*\) [^ ]*/\1/'
}
vtdeck() {  # deck ramp-deck load
  [ -f "$1" ] || { echo "no deck $1"; fail=1; return; }
  grep -qx "RLTSL $3 50.0" "$1" || { echo "$1: load is not '$3'"; fail=1; }
  grep -qx '.TRAN 0.010000NS 10.000000NS' "$1" || { echo "$1: print step"; fail=1; }
  diff <(body "$1" | grep -v '^\.TRAN') <(body "$2" | grep -v '^\.TRAN') >/dev/null ||
    { echo "$1 differs from $2 beyond its load and print step"; fail=1; }
}
for c in t n x; do
  vtdeck ug${c}4.spi ru${c}4.spi 'out4 0'
  vtdeck us${c}4.spi ru${c}4.spi 'out4 vdd'
  vtdeck dg${c}4.spi rd${c}4.spi 'out4 0'
  vtdeck ds${c}4.spi rd${c}4.spi 'out4 vdd'
  vtdeck us${c}5.spi ru${c}5.spi 'od5 vdd'
  vtdeck ds${c}5.spi rd${c}5.spi 'od5 vdd'
  for p in ug dg; do [ ! -e $p${c}5.spi ] || { echo "open-drain deck $p${c}5.spi"; fail=1; }; done
done

sh "$TOP/tests/ibis_check.sh" out.ibs --complete || fail=1
awk '/^\[(Rising|Falling) Waveform\]/ { n = 0; t = 1; next } /^\[/ { t = 0 }
     t && /nS / && ++n > 100 { print "a table over 100 rows"; exit 1 }' out.ibs || fail=1

# Without the line: the IBIS 1.1 file is the 2.1 file without its waveform
# tables and with 1.1 in the banner and [IBIS Ver]; the decks it shares are
# the same, and no V-T job runs.
mkdir v11 && grep -v '^\*\[IBIS Ver\]' deck.in >v11/deck.in
# The stand-in's [Ramp] edges swing less than its I-V tables give into
# 50 ohm, which the IBIS rules find (the 2.1 run, lacking typical data, is
# not judged): in the 1.1 run they only warn, and their lines are left out
# of the comparison.
(cd v11 && TARSEL_RULES=warn "$TARSEL" deck.in out.ibs >stdout 2>stderr) ||
  { echo "1.1 run failed"; fail=1; }
# the 2.1 file less its waveform tables (each runs from its keyword to its
# second "|" line, the one after the rows), with the two version texts of a
# 1.1 file
awk '/^\[(Rising|Falling) Waveform\]/ { skip = 2 } !skip { print } skip && /^\|$/ { skip-- }' out.ibs |
  sed -e '1,3s/ \* IBIS 2\.1 Model for / * IBIS 1.1 Model for /' \
      -e 's/^\[IBIS Ver\]\t2\.1$/[IBIS Ver]\t1.1/' -e 's/^\[Date\].*//' >v21-less-tables.ibs
sed 's/^\[Date\].*//' v11/out.ibs >v11-nodate.ibs
diff v21-less-tables.ibs v11-nodate.ibs || { echo "1.1 file is not the 2.1 file less its tables"; fail=1; }
# The closing lines aside: the 2.1 run's failed V-T jobs make its status 1,
# and its summary counts the eighteen V-T jobs (twelve of the Output model,
# six of the Open_drain model) with the 1.1 run's twenty-four, and the
# fifteen refinements of the V-T jobs whose stand-in edges print 5 or 6
# points in 20-80 %, which find no output here: each keeps its coarse rows,
# with a warning, and counts as aborted. The twelve [Ramp] jobs print 5 or
# 6 points too, and their refinements fail alike in both runs.
grep -v -e 'input file f\?\(ug\|us\|dg\|ds\)' -e 'job f\?\(ug\|us\|dg\|ds\)' -e 'Waveform' \
  -e 'simulator jobs\? failed' -e '^tarsel: Summary: ' stderr |
  diff - <(grep -v -e '^tarsel: Summary: ' -e '^tarsel: warning: rule ' \
             -e 'findings\? of error grade' v11/stderr) || { echo "1.1 messages differ"; fail=1; }
grep -q '^tarsel: Summary: 2 models written, 69 simulator jobs run, 30 jobs aborted, ' stderr ||
  { echo "2.1 summary: $(grep Summary stderr)"; fail=1; }
grep -q '^tarsel: Summary: 2 models written, 36 simulator jobs run, 12 jobs aborted, ' v11/stderr ||
  { echo "1.1 summary: $(grep Summary v11/stderr)"; fail=1; }
for d in *.spi; do
  case $d in ug*|us*|dg*|ds*|fug*|fus*|fdg*|fds*) [ ! -e "v11/$d" ] || { echo "1.1 run wrote $d"; fail=1; } ;;
    *) cmp -s "$d" "v11/$d" || { echo "1.1 deck $d differs"; fail=1; } ;;
  esac
done
exit $fail
