#!/usr/bin/env bash
# Runs tarsel with ngspice on one real-circuit deck and checks the IBIS file
# against what the circuit must show, not against frozen numbers.
# Usage: run.sh TARSEL SOURCE_DIR SHARED_DIR DECK_NAME
#   DECK_NAME is a deck of this folder (bi_t_5v, od33, ...) or "demo" for the
#   bundled example. Exit 0 all checks passed, 1 a check failed, 77 skipped.
#
# What is checked, for every model of the deck:
#   - the model has exactly the sections its buffer type asks for, every job
#     ran (one deck per job) and none was reported aborted, no NA anywhere;
#   - signs and sizes: pulldown current positive and rising above ground,
#     pullup current negative (IBIS: into the pin) growing with the table
#     voltage, clamp currents growing beyond the rails;
#   - corners: the minimum corner drives less and the maximum corner more than
#     the typical one at the same table voltage (CMOS: min hot and low supply,
#     max cold and high supply; BIPOLAR the other way round, so the decks'
#     temperatures are checked too);
#   - [Ramp]: dV and dt positive on both edges, the minimum corner's edge the
#     slowest (and for CMOS the maximum corner's the fastest), dV near 60 % of
#     the swing that the pulldown and pullup tables predict into 50 ohm;
#   - where the table asks for it, the pulldown current at the supply within
#     30 % of what ngspice gives for the same bias in a deck of our own;
#   - a second run with [Iterate] (every deck the same) writes no deck,
#     starts no simulator and writes the same IBIS file.
set -u
tarsel=$1 src=$(cd "$2" && pwd) name=$4
adapter=$(cd "$(dirname "$1")" && pwd)/tools  # the spice3 adapter built with tarsel
here=$src/tests/real

command -v ngspice >/dev/null 2>&1 || { echo "ngspice is not installed"; exit 77; }
# Without the shared circuits (a clone on its own) the real-circuit decks
# skip, naming the folder they looked for; the bundled example needs none.
if [ "$name" != demo ] && [ ! -d "$3/circuits" ]; then
  echo "skipped: no circuits folder at $3/circuits"; exit 77
fi
shared=$(cd "$3" 2>/dev/null && pwd)

# Expectations, one row per model:
#   deck model type edges pad direct-bias
# edges: "cmos" = min slowest and max fastest; "bipolar" = min slowest (hot
#   bipolar transistors switch no faster than typical ones, so only the weak
#   corner's order is certain).
# pad: the model pin's node, for the direct check; direct-bias: the sources
#   (";"-separated) that drive the buffer low, or "-" for no direct check.
expect() {
  cat <<'EOF'
demo    dm_in   Input       -        -     -
demo    dm_out  Output      cmos     -     -
demo    dm_io   I/O         cmos     io8   VENATSL oen6 0 0.8;VINATSL a4 0 0.8;V3TSL in3 0 0.0;V5TSL an5 0 0.0;V10TSL oe10 0 0.0
demo    dm_ts   3-state     cmos     -     -
demo    dm_od   Open_drain  cmos     -     -
bi_t_5v bi_t_5v I/O         cmos     PAD   VENATSL OE 0 2.0;VINATSL A 0 0.8
od33    od33    Open_drain  cmos     -     -
in33    in33    Input       -        -     -
ttldrv  ttldrv  Output      bipolar  -     -
EOF
}

fails=0
fail() { echo "FAIL: $*"; fails=$((fails + 1)); }
note() { echo "  $*"; }

work=$(mktemp -d "${TMPDIR:-/tmp}/tarsel-real-XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
export PATH="$adapter:$PATH"

if [ "$name" = demo ]; then deck_src=$src/examples/demo.deck
else deck_src=$here/$name.deck; fi
bash "$here/mkdeck.sh" "$deck_src" "$shared" deck.in || { echo "cannot make the deck"; exit 1; }

# ---------------------------------------------------------------- first run
"$tarsel" deck.in out.ibs >stdout 2>stderr
status=$?
[ "$status" = 0 ] || { fail "tarsel exit status $status"; cat stderr; exit 1; }
[ -s out.ibs ] || { fail "no IBIS file"; exit 1; }
grep -q '^\[End\]' out.ibs || fail "IBIS file has no [End]"
if grep -i 'aborted' stderr | grep -v '^tarsel: Summary: '; then fail "a job was reported aborted"; fi

tech=$(awk 'NR == 4 { print toupper(substr($0, 2, 1)); exit }' deck.in)
# supply of the three corners from the POWER line
read -r T Tmin Tmax < <(awk '/^\*POWER[ \t]/ { print $3, $4, $5; exit }' deck.in)

# Prints the rows (voltage typ min max) of one table of one model.
table() {  # model section
  awk -v m="$1" -v s="$2" '
    /^\[Model\]/ { cur = $2; sec = ""; next }
    /^\[/ { match($0, /^\[[^]]*\]/); sec = substr($0, RSTART, RLENGTH); next }
    cur == m && sec == s && $1 ~ /^-?[0-9.]+$/ && NF == 4 { print $1, $2, $3, $4 }
  ' out.ibs
}
# The bracketed keywords of one model's section, on one line.
sections() {  # model
  awk -v m="$1" '
    /^\[Model\]/ { cur = $2; if (cur == m) out = "[Model]"; next }
    /^\[End\]/ { cur = "" }
    cur == m && /^\[/ { match($0, /^\[[^]]*\]/); out = out " " substr($0, RSTART, RLENGTH) }
    END { print out }
  ' out.ibs
}
# The three corners of one [Ramp] line as "dV dt" pairs: "dVt dtt dVn dtn dVx dtx".
ramp() {  # model label
  awk -v m="$1" -v l="$2" '
    /^\[Model\]/ { cur = $2; next }
    cur == m && $1 == l {
      out = ""
      for (i = 2; i <= 4; i++) { split($i, p, "/"); sub(/n$/, "", p[2]); out = out " " p[1] " " p[2] }
      print out; exit
    }
  ' out.ibs
}
# Linear interpolation of one column (2 typ, 3 min, 4 max) at voltage v.
at() {  # rows column v
  awk -v c="$2" -v v="$3" -v n=0 '
    { x[n] = $1; y[n] = $c; n++ }
    END {
      best = ""
      for (i = 0; i + 1 < n; i++) {
        a = x[i]; b = x[i + 1]
        if ((a <= v && v <= b) || (b <= v && v <= a)) {
          if (y[i] == "NA" || y[i + 1] == "NA") { print "NA"; exit }
          best = (a == b) ? y[i] : y[i] + (v - a) * (y[i + 1] - y[i]) / (b - a); break
        }
      }
      if (best == "") print "NA"; else printf "%.6e\n", best
    }' <<<"$1"
}
# Voltage of the load line crossing: the v in [0, S] where the column's
# current, with sign k (1 pulldown, -1 pullup), equals (S - v) / 50.
crossing() {  # rows column S k
  awk -v c="$2" -v S="$3" -v k="$4" -v n=0 '
    $1 >= -0.0001 && $1 <= S + 0.0001 && $c != "NA" { x[n] = $1; y[n] = k * $c - (S - $1) / 50; n++ }
    END {
      # rows may run either way; sort by voltage
      for (i = 1; i < n; i++) for (j = i; j > 0 && x[j - 1] > x[j]; j--) {
        t = x[j]; x[j] = x[j - 1]; x[j - 1] = t; t = y[j]; y[j] = y[j - 1]; y[j - 1] = t }
      for (i = 0; i + 1 < n; i++)
        if (y[i] <= 0 && y[i + 1] > 0) { printf "%.4f\n", x[i] - y[i] * (x[i + 1] - x[i]) / (y[i + 1] - y[i]); exit }
      print "NA"
    }' <<<"$1"
}
# awk as a calculator and a judge: prints 1 when the expression holds.
holds() { awk "BEGIN { print (($*) ? 1 : 0) }"; }

jobs_for() {  # type -> number of jobs
  case $1 in Input) echo 6 ;; Output) echo 12 ;; Open_drain) echo 12 ;; *) echo 18 ;; esac
}
sections_for() {  # type
  case $1 in
    Input) echo "[Model] [Voltage range] [GND_clamp] [POWER_clamp]" ;;
    Output) echo "[Model] [Voltage range] [Pulldown] [Pullup] [Ramp]" ;;
    Open_drain) echo "[Model] [Voltage range] [Pulldown] [GND_clamp] [Ramp]" ;;
    *) echo "[Model] [Voltage range] [Pulldown] [GND_clamp] [Pullup] [POWER_clamp] [Ramp]" ;;
  esac
}

total_jobs=0
while read -r d model type edges pad bias; do
  [ "$d" = "$name" ] || continue
  echo "model $model ($type)"
  total_jobs=$((total_jobs + $(jobs_for "$type")))

  # ---- sections and NA
  got=$(sections "$model")
  [ "$got" = "$(sections_for "$type")" ] || fail "$model: sections '$got'"
  grep -q "^Model_type	$type\$" <(awk -v m="$model" '/^\[Model\]/{c=$2} c==m' out.ibs) ||
    fail "$model: Model_type is not $type"
  if awk -v m="$model" '/^\[Model\]/{c=$2} c==m && /(^| )NA( |$)/' out.ibs | grep -q .; then
    fail "$model: NA in a table"
  fi

  pd=$(table "$model" "[Pulldown]"); pu=$(table "$model" "[Pullup]")
  gc=$(table "$model" "[GND_clamp]"); pc=$(table "$model" "[POWER_clamp]")

  # ---- pulldown: positive above ground, rising up to the supply
  if [ -n "$pd" ]; then
    i_half=$(at "$pd" 2 "$(awk -v t="$T" 'BEGIN{print t/2}')")
    i_sup=$(at "$pd" 2 "$T")
    note "pulldown typ: $i_half A at T/2, $i_sup A at $T V"
    [ "$(holds "$i_half > 1e-3 && $i_sup >= $i_half")" = 1 ] || fail "$model: pulldown not positive and rising"
    # rising: no row from 0.3 V to the supply more than 2 % below an earlier one
    awk -v T="$T" '$1 >= 0.3 && $1 <= T + 0.001 { if (n++ && $2 < max - 0.02 * max) bad = 1; if ($2 > max) max = $2 }
      END { exit bad }' <<<"$pd" || fail "$model: pulldown falls between 0.3 V and the supply"
  fi
  # ---- pullup: negative (current out of the pin), growing with the table voltage
  if [ -n "$pu" ]; then
    i_half=$(at "$pu" 2 "$(awk -v t="$T" 'BEGIN{print t/2}')")
    i_sup=$(at "$pu" 2 "$T")
    note "pullup typ: $i_half A at T/2, $i_sup A at $T V"
    [ "$(holds "$i_half < -1e-3 && $i_sup <= $i_half")" = 1 ] || fail "$model: pullup not negative and growing"
  fi
  # ---- clamps: conducting beyond the rails, more the further out
  if [ -n "$gc" ]; then
    i1=$(at "$gc" 2 -1); iT=$(at "$gc" 2 "-$T")
    note "GND clamp typ: $i1 A at -1 V, $iT A at -$T V"
    [ "$(holds "$i1 < -1e-3 && $iT < 2 * $i1")" = 1 ] || fail "$model: GND clamp does not grow below ground"
  fi
  if [ -n "$pc" ]; then
    i1=$(at "$pc" 2 -1); iT=$(at "$pc" 2 "-$T")
    note "POWER clamp typ: $i1 A at -1 V, $iT A at -$T V"
    [ "$(holds "$i1 > 1e-3 && $iT > 2 * $i1")" = 1 ] || fail "$model: POWER clamp does not grow above the supply"
  fi

  # ---- corners at the same table voltage: min < typ < max in drive
  for tv in 1.0 "$Tmin"; do
    for tb in pd:1 pu:-1; do
      k=${tb#*:} tb=${tb%:*}
      rows=${!tb}; [ -n "$rows" ] || continue
      t=$(at "$rows" 2 "$tv"); n=$(at "$rows" 3 "$tv"); x=$(at "$rows" 4 "$tv")
      [ "$(holds "0 < $k * $n && $k * $n < $k * $t && $k * $t < $k * $x")" = 1 ] ||
        fail "$model: $tb at $tv V: min $n typ $t max $x out of order"
    done
  done

  # ---- [Ramp]
  if [ "$type" != Input ]; then
    read -r rvt rtt rvn rtn rvx rtx < <(ramp "$model" "dV/dt_r")
    read -r fvt ftt fvn ftn fvx ftx < <(ramp "$model" "dV/dt_f")
    note "ramp typ: rising $rvt V / $rtt ns, falling $fvt V / $ftt ns"
    for v in "$rvt" "$rtt" "$rvn" "$rtn" "$rvx" "$rtx" "$fvt" "$ftt" "$fvn" "$ftn" "$fvx" "$ftx"; do
      [ "$(holds "$v > 0")" = 1 ] || { fail "$model: ramp value $v not positive"; break; }
    done
    for e in r f; do
      rates=$(if [ $e = r ]; then awk "BEGIN{print $rvt/$rtt, $rvn/$rtn, $rvx/$rtx}"
              else awk "BEGIN{print $fvt/$ftt, $fvn/$ftn, $fvx/$ftx}"; fi)
      read -r kt kn kx <<<"$rates"
      if [ "$edges" = cmos ]; then ok=$(holds "$kn < $kt && $kt < $kx")
      else ok=$(holds "$kn < $kt && $kn < $kx"); fi
      [ "$ok" = 1 ] || fail "$model: edge $e rates typ $kt min $kn max $kx V/ns out of order"
    done
    # dV against 60 % of the swing into 50 ohm that the tables predict, per corner
    for c in 2:$T:t 3:$Tmin:n 4:$Tmax:x; do
      IFS=: read -r col S k <<<"$c"
      vlow=$(crossing "$pd" "$col" "$S" 1)          # low level, load to the supply
      swing_f=$(awk -v s="$S" -v v="$vlow" 'BEGIN{print s - v}')
      if [ "$type" = Open_drain ]; then swing_r=$swing_f
      else vpu=$(crossing "$pu" "$col" "$S" -1); swing_r=$(awk -v s="$S" -v v="$vpu" 'BEGIN{print s - v}'); fi
      eval "dvr=\$rv$k; dvf=\$fv$k"
      for pair in "r $dvr $swing_r" "f $dvf $swing_f"; do
        read -r e dv sw <<<"$pair"
        [ "$(holds "$dv > 0.85 * 0.6 * $sw && $dv < 1.15 * 0.6 * $sw")" = 1 ] ||
          fail "$model: corner $k edge $e: dV $dv, tables predict a swing of $sw V"
      done
    done
  fi

  # ---- the decks' temperatures follow the technology
  case $tech in
    C) want_n="TEMP=100.0" want_x="TEMP=0.0" ;;
    *) want_n="TEMP=0.0" want_x="TEMP=100.0" ;;
  esac
  for f in gcn*.spi pdn*.spi; do [ -f "$f" ] && { grep -q "^.OPTIONS $want_n\$" "$f" || fail "$f: not at $want_n"; }; done
  for f in gcx*.spi pdx*.spi; do [ -f "$f" ] && { grep -q "^.OPTIONS $want_x\$" "$f" || fail "$f: not at $want_x"; }; done

  # ---- the pulldown current at the supply against ngspice directly
  if [ "$pad" != - ]; then
    power=$(awk '/^\*POWER[ \t]/ { print $2; exit }' deck.in)
    {
      echo "* pulldown at the supply, typical corner"
      awk 'f && toupper($1) == ".END" { exit } f { print } /\[Endpin\]/ { f = 1 }' deck.in
      echo ".OPTIONS TEMP=50.0"
      echo "VPWRTSL $power 0 $T"
      echo "VOUTTSL $pad 0 DC 0.0"
      tr ';' '\n' <<<"$bias"
      echo ".DC VOUTTSL $T $T 0.1"
      echo ".PRINT DC I(VOUTTSL)"
      echo ".END"
    } >direct.spi
    ngspice -b direct.spi >direct.out 2>direct.msg
    direct=$(awk '$1 ~ /^[0-9]+$/ && NF == 3 { v = -$3 } END { print v }' direct.out)
    tab=$(at "$pd" 2 "$T")
    note "pulldown at $T V: table $tab A, ngspice $direct A"
    [ "$(holds "$direct > 0 && $tab > 0.7 * $direct && $tab < 1.3 * $direct")" = 1 ] ||
      fail "$model: pulldown at the supply $tab A, ngspice gives $direct A"
  fi
done < <(expect)

[ "$total_jobs" -gt 0 ] || { echo "no expectations for $name"; exit 1; }
# The refinements of under-resolved edges (f + the job's name) come on top:
# every transient job whose printed edge has fewer than 10 points in
# 20-80 % has one, and each refinement's edge has 10 at least.
decks=$(ls -- *.spi | grep -v -e '^direct\.spi$' -e '^f' | wc -l)
[ "$decks" = "$total_jobs" ] || fail "$decks decks written, $total_jobs jobs expected"
edgepoints() {  # printed SPICE3 waveform: the points strictly inside its 20-80 % span
  awk 'BEGIN { n = 0 } NF == 3 && $1 ~ /^[0-9]+$/ && (n == 0 || $2 + 0 > t[n - 1]) { t[n] = $2 + 0; v[n] = $3 + 0; n++ }
       END {
         sw = v[n - 1] - v[0]; l2 = v[0] + 0.2 * sw; l8 = v[0] + 0.8 * sw
         for (i = 0; i + 1 < n; i++) {
           if ((v[i] - l2) * (v[i + 1] - l2) < 0) t2 = t[i] + (l2 - v[i]) * (t[i + 1] - t[i]) / (v[i + 1] - v[i])
           if ((v[i] - l8) * (v[i + 1] - l8) < 0) t8 = t[i] + (l8 - v[i]) * (t[i + 1] - t[i]) / (v[i + 1] - v[i])
         }
         if (t8 < t2) { x = t2; t2 = t8; t8 = x }
         for (i = 0; i < n; i++) if (t[i] > t2 && t[i] < t8) k++
         print k + 0
       }' "$1"
}
refined=0
for j in r[ud]?*.spi [ud][gs]?*.spi; do
  [ -e "$j" ] || continue
  b=${j%.spi} k=$(edgepoints "${j%.spi}.out")
  if [ -e "f$j" ]; then
    refined=$((refined + 1))
    fk=$(edgepoints "f$b.out")
    [ "$fk" -ge 10 ] || fail "refinement f$j: $fk points in 20-80 %"
  else
    [ "$k" -ge 10 ] || fail "$j: $k points in 20-80 % and no refinement"
  fi
done
for f in f*.spi; do
  [ -e "$f" ] || continue
  [ -e "${f#f}" ] || fail "refinement $f of no job"
done
note "refinement jobs: $refined"

# ---------------------------------------------------------------- [Iterate]
# The second run writes the same decks (a header line is in none of them),
# so it must reuse every output: no deck written, no simulator.
mkdir stub
printf '#!/bin/sh\necho "$0 $*" >>%s/stub.log\nexit 1\n' "$work" >stub/spice3
chmod +x stub/spice3
mkdir -p first && cp out.ibs first/
awk 'NR == 5 { print "*[Iterate]" } { print }' deck.in >deck2.in
: >before-iterate
PATH="$work/stub:$PATH" "$tarsel" deck2.in out.ibs >stdout2 2>stderr2
status=$?
[ "$status" = 0 ] || fail "[Iterate] run: exit status $status"
[ ! -e stub.log ] || fail "[Iterate] run started the simulator: $(head -1 stub.log)"
rewritten=$(find . -maxdepth 1 -name '*.spi' -newer before-iterate | head -3)
[ -z "$rewritten" ] || fail "[Iterate] run wrote decks: $rewritten"
mask() { sed 's/^\[Date\].*$/[Date]/' "$1"; }
diff <(mask first/out.ibs) <(mask out.ibs) >iterate.diff || { fail "[Iterate] run gave another IBIS file"; head -20 iterate.diff; }

if [ "$fails" -gt 0 ]; then
  echo "$fails check(s) failed; stderr of the first run:"; head -40 stderr
  exit 1
fi
echo "all checks passed for $name"
exit 0
