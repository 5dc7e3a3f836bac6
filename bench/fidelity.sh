#!/usr/bin/env bash
# fidelity.sh: how closely the IBIS models that tarsel writes behave like the
# transistor circuits they were made from. A program that reports figures,
# not a test: it passes no judgement beyond the error column.
#
# Usage: bench/fidelity.sh TARSEL SOURCE_DIR SHARED_DIR WORK_DIR RESULTS_MD
#
# For each real buffer below:
#   1. tarsel converts its deck as it is (an IBIS 1.1 file) and once more with
#      the header line "*[IBIS Ver] 2.1" added; a tarsel that does not write a
#      2.1 file for it (an error, or a file that still says 1.1) is reported as
#      "2.1: not supported by this tarsel";
#   2. kibischk (KiCad's IBIS parser, built from ../shared/tools/kibischk)
#      checks each file, and the file's longest line and largest table are
#      counted; in a file with [Rising Waveform]/[Falling Waveform] tables the
#      tables' first and last levels are held against the level where the
#      I-V tables meet the fixture's load line;
#   3. the transistor circuit is simulated in the four fixtures: rising and
#      falling edge, each into 50 ohm to ground and into 50 ohm to the supply.
#      The decks are tarsel's own typical-corner ramp decks (rut*, rdt*: the
#      same supply, input pulse and 50-ohm load RLTSL), with only the load's
#      far end moved for the two fixtures tarsel does not run, and the
#      simulator's time step bounded for the measurement;
#   4. kibischk turns the typical corner of the model into an ngspice
#      subcircuit driven by a rectangular digital input (high from 0 for one
#      transient run length, then low for another: the same moment and run
#      length as the ramp decks' input pulse), which is simulated in the same
#      two loads. The package (R/L/C_pin) is shorted, as the transistor
#      circuit drives the load from its pad;
#   5. from each waveform: the settled high and low levels (the level at the
#      end of the rising and falling run) and the 20 %-80 % time of each edge,
#      20 % and 80 % of the edge's own swing, found as tarsel finds them.
# The figures go to RESULTS_MD (and the standard output). A missing ngspice,
# shared folder or kibischk build skips the whole run with one line, exit 0.
set -u

# name       deck (in SOURCE_DIR)        model    what it is
circuits() {
  cat <<'EOF'
bi_t_5v      tests/real/bi_t_5v.deck     bi_t_5v  GF180MCU bi_t pad cell, 5 V pad supply
iobuf33      bench/iobuf33.deck          iobuf33  3.3 V tri-state I/O buffer (cmos33)
EOF
}

STEP_PS=2          # largest simulator step of every fixture run
LOAD_OHM=50        # fixture resistance

[ $# -eq 5 ] || { echo "usage: fidelity.sh TARSEL SOURCE_DIR SHARED_DIR WORK_DIR RESULTS_MD" >&2; exit 2; }
tarsel=$(realpath "$1") src=$(cd "$2" && pwd) shared_arg=$3 work=$4 results=$(realpath -m "$5")

skip() { echo "fidelity: skipped: $*"; exit 0; }
command -v ngspice >/dev/null 2>&1 || skip "ngspice is not installed"
[ -d "$shared_arg/circuits" ] || skip "the shared circuits are not at $shared_arg/circuits"
[ -x "$tarsel" ] || { echo "fidelity: no tarsel at $1" >&2; exit 1; }
shared=$(cd "$shared_arg" && pwd)
mkdir -p "$work" && work=$(cd "$work" && pwd)
export PATH="$(cd "$(dirname "$tarsel")" && pwd)/tools:$PATH"  # the spice3 adapter

# ---------------------------------------------------------------- kibischk
# KIBISCHK names a kibischk already built; otherwise it is built in WORK_DIR.
if [ -n "${KIBISCHK:-}" ]; then
  kibischk=$KIBISCHK
  [ -x "$kibischk" ] || skip "KIBISCHK=$kibischk is not a program"
else
  build=$shared/tools/kibischk/build.sh
  [ -f "$build" ] || skip "no kibischk at $shared/tools/kibischk"
  echo "fidelity: building kibischk"
  kibischk=$(sh "$build" "$work/kibischk" 2>"$work/kibischk-build.log" | tail -n 1)
fi
{ [ -n "$kibischk" ] && [ -x "$kibischk" ]; } ||
  skip "kibischk could not be built (see $work/kibischk-build.log)"

# ---------------------------------------------------------------- helpers

# awk as a calculator.
calc() { awk "BEGIN { printf \"%.6g\", $* }"; }

# One simulator run: ngspice -b DECK > DECK.out 2> DECK.msg; status 1 when
# ngspice failed or said so.
simulate() {  # deck
  local base=${1%.spi}
  ngspice -b "$1" >"$base.out" 2>"$base.msg" || return 1
  ! grep -q -e 'Simulation interrupted due to error' -e 'run simulation(s) aborted' \
    -e 'Error on line' -e 'Fatal error' "$base.msg"
}

# "time voltage" rows of a transient .PRINT in ngspice's batch output.
waveform() {  # out
  awk 'NF == 3 && $1 ~ /^[0-9]+$/ && $2 ~ /^[-+0-9.eE]+$/ { print $2, $3 }' "$1"
}

# Levels and 20 %-80 % times of one edge of a waveform between times a and b:
# prints "first last t20 t80", or "NA" when the edge cannot be measured. Each
# level's time is its last passage in the edge's direction (a waveform that
# rings through a level is measured where it leaves it for good).
edge() {  # out a b rise|fall
  waveform "$1" | awk -v a="$2" -v b="$3" -v dir="$4" -v n=0 '
    $1 >= a - 1e-15 && $1 <= b + 1e-15 { t[n] = $1; v[n] = $2; n++ }
    function pass(l, i) {
      if (dir == "rise") return v[i] < l && l <= v[i + 1]
      return v[i] > l && l >= v[i + 1]
    }
    END {
      if (n < 2) { print "NA"; exit }
      first = v[0]; last = v[n - 1]; s = last - first
      if ((dir == "rise" && s <= 0) || (dir == "fall" && s >= 0)) { print "NA"; exit }
      l20 = first + 0.2 * s; l80 = first + 0.8 * s; t20 = t80 = ""
      for (i = 0; i + 1 < n; i++) {
        if (pass(l20, i)) t20 = t[i] + (l20 - v[i]) * (t[i + 1] - t[i]) / (v[i + 1] - v[i])
        if (pass(l80, i)) t80 = t[i] + (l80 - v[i]) * (t[i + 1] - t[i]) / (v[i + 1] - v[i])
      }
      if (t20 == "" || t80 == "") { print "NA"; exit }
      printf "%.6e %.6e %.6e %.6e\n", first, last, t20, t80
    }'
}

# The number in a ".TRAN 0.1NS 10NS" field, in seconds.
seconds() {  # field
  awk -v f="$1" 'BEGIN {
    s = toupper(f); m = 1
    if (s ~ /NS$/) m = 1e-9; else if (s ~ /PS$/) m = 1e-12; else if (s ~ /US$/) m = 1e-6
    sub(/[A-Z]+$/, "", s); printf "%.6e", s * m }'
}

# A transistor fixture deck from one of tarsel's ramp decks: the load's far
# end on node `far`, the run bounded to STEP_PS steps.
fixturedeck() {  # ramp_deck out far
  awk -v far="$3" -v step="$STEP_PS" '
    $1 == "RLTSL" { print $1, $2, far, $4; next }
    toupper($1) == ".TRAN" { print ".TRAN 1PS", $3, "0", step "PS"; next }
    { print }' "$1" >"$2"
}

# File figures of one IBIS file: "errors warnings valid longest rows table".
filefigures() {  # ibs
  local msg=${1%.ibs}.chk errors warnings valid longest big
  if "$kibischk" "$1" >/dev/null 2>"$msg"; then valid=valid; else valid=invalid; fi
  errors=$(grep -c '^ERROR:' "$msg")
  warnings=$(grep -c '^WARNING:' "$msg")
  longest=$(awk '{ sub(/\r$/, ""); if (length($0) > m) m = length($0) } END { print m + 0 }' "$1")
  # rows of data in each table: a table runs from its keyword to the next one
  big=$(awk '
    /^\[/ { match($0, /^\[[^]]*\]/); k = substr($0, RSTART, RLENGTH); n = 0
            tab = (k ~ /^\[(Pulldown|Pullup|GND_clamp|POWER_clamp|Rising Waveform|Falling Waveform)\]$/)
            next }
    tab && $1 ~ /^-?[0-9.]/ && NF >= 2 { if (++n > most) { most = n; which = k } }
    END { printf "%d %s\n", most, which }' "$1")
  echo "$valid $errors $warnings $longest $big"
}

# In a file with waveform tables: the largest distance (in % of the supply)
# between a table's first or last typ level and the level where the I-V
# tables meet the fixture's load line (pulldown for the low state, pullup for
# the high state, both clamps always). Prints "none" without waveform tables.
vtcheck() {  # ibs model supply
  awk -v model="$2" -v vcc="$3" '
    function num(s,   m, c) {  # IBIS number with an optional scale letter
      m = 1
      if (match(s, /[a-zA-Z]+$/)) {
        c = substr(s, RSTART, 1)
        if (c == "T") m = 1e12; else if (c == "G") m = 1e9; else if (c == "M") m = 1e6
        else if (c == "k") m = 1e3; else if (c == "m") m = 1e-3; else if (c == "u") m = 1e-6
        else if (c == "n") m = 1e-9; else if (c == "p") m = 1e-12; else if (c == "f") m = 1e-15
        s = substr(s, 1, RSTART - 1)
      }
      return s * m
    }
    function at(k, x,   i, n) {  # table k (typ column) at voltage x, held at its ends
      n = cnt[k]; if (n == 0) return 0
      if (x <= tx[k, 0]) return ty[k, 0]
      if (x >= tx[k, n - 1]) return ty[k, n - 1]
      for (i = 0; i + 1 < n; i++)
        if (x <= tx[k, i + 1])
          return ty[k, i] + (x - tx[k, i]) * (ty[k, i + 1] - ty[k, i]) / (tx[k, i + 1] - tx[k, i])
    }
    function into(v, high) {  # current into the pin at pin voltage v
      return at("[GND_clamp]", v) + at("[POWER_clamp]", vcc - v) + \
             (high ? at("[Pullup]", vcc - v) : at("[Pulldown]", v))
    }
    function level(high, r, vf,   v, lo, f0, f1, best) {  # load-line crossing
      best = "NA"; lo = -vcc; f0 = into(lo, high) - (vf - lo) / r
      for (v = -vcc + 0.001; v <= 2 * vcc; v += 0.001) {
        f1 = into(v, high) - (vf - v) / r
        if ((f0 <= 0 && f1 > 0) || (f0 >= 0 && f1 < 0)) { best = lo + (v - lo) * (0 - f0) / (f1 - f0); break }
        lo = v; f0 = f1
      }
      return best
    }
    /^\[Model\]/ { cur = $2; k = ""; next }
    cur != model { next }
    /^\[/ { match($0, /^\[[^]]*\]/); k = substr($0, RSTART, RLENGTH)
            if (k ~ /Waveform\]$/) { w++; wk[w] = (k ~ /Rising/) ? "rise" : "fall"; rf[w] = 0; vfx[w] = 0 }
            next }
    k ~ /Waveform\]$/ && /^R_fixture/ { sub(/.*=/, ""); rf[w] = num($1); next }
    k ~ /Waveform\]$/ && /^V_fixture *=/ { sub(/.*=/, ""); vfx[w] = num($1); next }
    k ~ /Waveform\]$/ && $1 ~ /^-?[0-9.]/ && NF >= 2 { if (!(w in v0)) v0[w] = num($2); v1[w] = num($2); next }
    k ~ /^\[(Pulldown|Pullup|GND_clamp|POWER_clamp)\]$/ && $1 ~ /^-?[0-9.]/ && NF >= 2 {
      i = cnt[k] + 0; tx[k, i] = num($1); ty[k, i] = num($2); cnt[k] = i + 1 }
    END {
      if (w == 0) { print "none"; exit }
      worst = 0
      for (i = 1; i <= w; i++) {
        if (rf[i] <= 0) { print "NA"; exit }
        lo = level(0, rf[i], vfx[i]); hi = level(1, rf[i], vfx[i])
        if (lo == "NA" || hi == "NA") { print "NA"; exit }
        s = (wk[i] == "rise") ? lo : hi; e = (wk[i] == "rise") ? hi : lo
        d1 = v0[i] - s; d2 = v1[i] - e; if (d1 < 0) d1 = -d1; if (d2 < 0) d2 = -d2
        if (d1 > worst) worst = d1; if (d2 > worst) worst = d2
      }
      printf "%.3f %d\n", 100 * worst / vcc, w
    }' "$1"
}

# Table cells.
ns() { if [ "$1" = NA ]; then echo NA; else awk -v t="$1" 'BEGIN { printf "%.3f ns", t * 1e9 }'; fi; }
# (a value that rounds to zero is printed without a sign)
volts() {
  if [ "$1" = NA ]; then echo NA
  else awk -v v="$1" 'BEGIN { if (v * v < 25e-10) v = 0; printf "%.4f V", v }'; fi
}
errpct() {  # ibis reference scale -> "+1.23 %"
  { [ "$1" = NA ] || [ "$2" = NA ]; } && { echo NA; return; }
  awk -v a="$1" -v r="$2" -v s="$3" 'BEGIN {
    e = 100 * (a - r) / s; if (e * e < 25e-6) printf "0.00 %%"; else printf "%+.2f %%", e }'
}
# The larger of a worst error so far and the size of an error cell; NA stays.
larger() {  # worst "+1.23 %"
  { [ "$1" = NA ] || [ "$2" = NA ]; } && { echo NA; return; }
  awk -v w="$1" -v e="${2% %}" 'BEGIN { if (e < 0) e = -e; printf "%.2f", (e > w) ? e : w }'
}

# Figures of one fixture run: "rise20-80 fall20-80 high low" for the IBIS
# runs (both edges in one run of length 2T), from two runs for the transistor.
ibisfigures() {  # out T
  local r f
  r=$(edge "$1" 0 "$2" rise) f=$(edge "$1" "$2" "$(calc "2 * $2")" fall)
  figures "$r" "$f"
}
figures() {  # rise-edge fall-edge
  local r=$1 f=$2 tr=NA tf=NA high=NA low=NA
  # shellcheck disable=SC2086
  if [ "$r" != NA ]; then set -- $r; tr=$(calc "$4 - $3"); high=$2; fi
  # shellcheck disable=SC2086
  if [ "$f" != NA ]; then set -- $f; tf=$(calc "$4 - $3"); low=$2; fi
  echo "$tr $tf $high $low"
}

# One row of the file table: a cell per version written, from the records of
# the circuit's files (chk: filefigures, vt: vtcheck, drive: how KIBIS drove
# the model), each keyed by version.
row() {  # label cell-function
  local line="| $1 |" v
  for v in $versions; do line="$line $($2 "$v") |"; done
  echo "$line"
}
# shellcheck disable=SC2086  # the records are words
{
  c_kibis() { set -- ${chk[$1]}; echo "$1, $2 error(s), $3 warning(s)"; }
  c_long() { set -- ${chk[$1]}; echo "$4 characters"; }
  c_rows() { set -- ${chk[$1]}; local most=$5; shift 5; echo "$most $*"; }
  c_vt() {
    case ${vt[$1]} in none) echo "no waveform tables" ;; NA) echo "NA" ;;
      *) set -- ${vt[$1]}; echo "$1 % of the supply, $2 tables" ;; esac
  }
}
c_drive() { echo "${drive[$1]}"; }

# ---------------------------------------------------------------- circuits
date=$(date -u '+%Y-%m-%d %H:%M UTC')
cores=$(nproc 2>/dev/null || echo "?")
spicever=$(ngspice -v 2>/dev/null | sed -n 's/.*ngspice-\([0-9][0-9.]*\).*/\1/p' | head -n 1)
md=$work/fidelity.md.new
{
  echo "# tarsel fidelity results"
  echo
  echo "Machine: $cores cores. Date: $date. ngspice ${spicever:-?}; KiCad's IBIS model generator (kibischk)."
  echo
  echo "Each circuit's transistor netlist and its IBIS model (typical corner, as KIBIS turns it into an"
  echo "ngspice circuit) drive 50 ohm to ground and 50 ohm to the supply, from tarsel's own ramp decks"
  echo "(same supply, input pulse and load; simulator step at most $STEP_PS ps; package shorted on the"
  echo "IBIS side). Edges: 20 %-80 % of each edge's own swing; their error in % of the transistor's time."
  echo "Levels: settled at the end of each run; their error in % of the supply. tarsel's [Ramp]"
  echo "figures come from the rising edge into 50 ohm to ground and the falling edge into 50 ohm to the"
  echo "supply; KIBIS drives a model without waveform tables with that ramp in every load."
  echo
  echo "Goals for the 2.1 files: edges within 2 %, levels within 0.5 %; no kibischk error, no line over"
  echo "80 characters, at most 100 rows in a table, V-T end levels within 2 % of the I-V load line."
} >"$md"

status=0
worst_summary=""
while read -r name deck model what; do
  [ -n "$name" ] || continue
  echo "fidelity: $name"
  dir=$work/$name
  rm -rf "$dir" && mkdir -p "$dir/1.1" "$dir/2.1" "$dir/transistor"
  if ! bash "$src/tests/real/mkdeck.sh" "$src/$deck" "$shared" "$dir/deck.in" 2>"$dir/mkdeck.msg"; then
    { echo; echo "## $name: the deck could not be made: $(head -n 1 "$dir/mkdeck.msg")"; } >>"$md"
    status=1; continue
  fi
  awk 'NR == 5 { print "*[IBIS Ver] 2.1" } { print }' "$dir/deck.in" >"$dir/deck21.in"
  supply=$(awk '/^\*POWER[ \t]/ { print $3; exit }' "$dir/deck.in")

  # ---- tarsel: 1.1 as the deck is, 2.1 when this tarsel writes it
  versions="" no21=""
  for v in 1.1 2.1; do
    in=$dir/deck.in; [ "$v" = 2.1 ] && in=$dir/deck21.in
    (cd "$dir/$v" && "$tarsel" "$in" "$name.ibs" >tarsel.stdout 2>tarsel.log)
    rc=$?
    if [ "$v" = 1.1 ] && { [ "$rc" != 0 ] || [ ! -s "$dir/1.1/$name.ibs" ]; }; then
      echo "fidelity: $name: tarsel failed (exit $rc), see $dir/1.1/tarsel.log"; break
    fi
    if [ "$v" = 2.1 ]; then
      if [ "$rc" != 0 ]; then
        no21="2.1: not supported by this tarsel (exit $rc: $(grep -m 1 '^tarsel:' "$dir/2.1/tarsel.log"))"
      elif ! grep -q '^\[IBIS Ver\][[:space:]]*2\.1[[:space:]]*$' "$dir/2.1/$name.ibs"; then
        no21="2.1: not supported by this tarsel"
      else no21=""; fi
      [ -z "$no21" ] || { echo "fidelity: $name: $no21"; continue; }
    fi
    versions="$versions $v"
  done
  case $versions in *1.1*) ;; *)
    { echo; echo "## $name: tarsel failed on the deck"; } >>"$md"; status=1; continue ;;
  esac

  # ---- the model pin, its component and the ramp decks of the 1.1 run
  ibs1=$dir/1.1/$name.ibs
  pin=$(awk -v m="$model" '/^\[Pin\]/ { p = 1; next } p && /^[|[]/ { exit } p && $3 == m { print $1; exit }' "$ibs1")
  component=$(awk -F '\t' '/^\[Component\]/ { print $2; exit }' "$ibs1")
  rut=$dir/1.1/rut$pin.spi rdt=$dir/1.1/rdt$pin.spi
  if [ -z "$pin" ] || [ ! -f "$rut" ] || [ ! -f "$rdt" ]; then
    { echo; echo "## $name: no ramp decks of model $model"; } >>"$md"; status=1; continue
  fi
  gnd=$(awk '$1 == "RLTSL" { print $3; exit }' "$rut")
  pwr=$(awk '$1 == "RLTSL" { print $3; exit }' "$rdt")
  T=$(seconds "$(awk 'toupper($1) == ".TRAN" { print $3; exit }' "$rut")")

  # ---- transistor circuit in the four fixtures, side by side
  t=$dir/transistor
  fixturedeck "$rut" "$t/rise_gnd.spi" "$gnd"
  fixturedeck "$rdt" "$t/fall_gnd.spi" "$gnd"
  fixturedeck "$rut" "$t/rise_pwr.spi" "$pwr"
  fixturedeck "$rdt" "$t/fall_pwr.spi" "$pwr"
  pids=()
  for run in rise_gnd fall_gnd rise_pwr fall_pwr; do
    (cd "$t" && simulate "$run.spi") & pids+=($!)
  done
  for p in "${pids[@]}"; do wait "$p" || { echo "fidelity: $name: a transistor run failed, see $t"; status=1; }; done
  tr_gnd=$(figures "$(edge "$t/rise_gnd.out" 0 "$T" rise)" "$(edge "$t/fall_gnd.out" 0 "$T" fall)")
  tr_pwr=$(figures "$(edge "$t/rise_pwr.out" 0 "$T" rise)" "$(edge "$t/fall_pwr.out" 0 "$T" fall)")

  # ---- each IBIS file: checks, the KIBIS circuit, the same two loads
  declare -A fig=() chk=() drive=() vt=()
  for v in $versions; do
    d=$dir/$v ibs=$dir/$v/$name.ibs
    chk[$v]=$(filefigures "$ibs")
    vt[$v]=$(vtcheck "$ibs" "$model" "$supply")
    KIBIS_TMPDIR=$d "$kibischk" "$ibs" "$component" "$pin" "$model" --wave rect \
      --ton "$T" --toff "$T" --delay 0 --cycles 1 --corner typ >"$d/kibis.sub" 2>"$d/kibis.msg"
    krc=$?
    if grep -q 'using \[Ramp\] instead' "$d/kibis.msg"; then drive[$v]="[Ramp]"
    elif grep -q 'only one waveform pair' "$d/kibis.msg"; then drive[$v]="one waveform pair"
    elif grep -q '^\.SUBCKT' "$d/kibis.sub"; then drive[$v]="two waveform pairs"
    else drive[$v]="none"; fi
    [ "$krc" = 0 ] || { drive[$v]="${drive[$v]} (kibischk exit $krc)"; status=1; }
    # the package shorted: the transistor circuit drives the load from its pad
    sed -i -e 's/^RPIN \([^ ]*\) \([^ ]*\) .*/VRPIN \1 \2 0/' \
      -e 's/^LPIN \([^ ]*\) \([^ ]*\) .*/VLPIN \1 \2 0/' -e '/^CPIN /d' "$d/kibis.sub"
    for fx in gnd pwr; do
      {
        echo "* $name IBIS $v typical model, 50 ohm to the $fx side"
        echo ".include $d/kibis.sub"
        echo "XDUT 0 PIN DUT"
        if [ "$fx" = gnd ]; then echo "RFIX PIN 0 $LOAD_OHM"
        else echo "RFIX PIN VFIX $LOAD_OHM"; echo "VFIX VFIX 0 $supply"; fi
        echo ".TRAN 1PS $(calc "2 * $T") 0 ${STEP_PS}PS"
        echo ".PRINT TRAN V(PIN)"
        echo ".END"
      } >"$d/ibis_$fx.spi"
      (cd "$d" && simulate "ibis_$fx.spi") || { echo "fidelity: $name $v: the IBIS run failed, see $d"; status=1; }
      fig[$v,$fx]=$(ibisfigures "$d/ibis_$fx.out" "$T")
    done
  done

  # ---- the table
  {
    echo
    echo "## $name: $what"
    echo
    echo "Model $model of pin $pin; typical supply $supply V; transient runs of $(ns "$T"); input edge"
    echo "\`$(awk '$1 == "VINATSL" { print; exit }' "$rut")\` (rising run)."
    [ -z "$no21" ] || echo "$no21."
    echo
    head="| file |"; sep="|---|"
    for v in $versions; do head="$head IBIS $v |"; sep="$sep---|"; done
    echo "$head"; echo "$sep"
    row "kibischk" c_kibis
    row "longest line" c_long
    row "most rows in a table" c_rows
    row "V-T end levels against the I-V load line" c_vt
    row "KIBIS drives the model with" c_drive
    echo
    head="| fixture | figure | transistor |"; sep="|---|---|---|"
    for v in $versions; do head="$head IBIS $v | error |"; sep="$sep---|---|"; done
    echo "$head"; echo "$sep"
  } >>"$md"
  declare -A worst_e=() worst_l=()
  for v in $versions; do worst_e[$v]=0.00; worst_l[$v]=0.00; done
  for fx in gnd pwr; do
    label="50 ohm to ground"; ref=$tr_gnd
    [ "$fx" = pwr ] && { label="50 ohm to the supply"; ref=$tr_pwr; }
    for k in 1 2 3 4; do
      case $k in 1) what_k="rise 20-80 %" ;; 2) what_k="fall 20-80 %" ;; 3) what_k="high level" ;; 4) what_k="low level" ;; esac
      r=$(echo "$ref" | awk -v k="$k" '{ print $k }')
      if [ "$k" -le 2 ]; then cell=$(ns "$r"); else cell=$(volts "$r"); fi
      line="| $label | $what_k | $cell |"
      for v in $versions; do
        a=$(echo "${fig[$v,$fx]}" | awk -v k="$k" '{ print $k }')
        if [ "$k" -le 2 ]; then
          e=$(errpct "$a" "$r" "$r"); line="$line $(ns "$a") | $e |"
          worst_e[$v]=$(larger "${worst_e[$v]}" "$e")
        else
          e=$(errpct "$a" "$r" "$supply"); line="$line $(volts "$a") | $e |"
          worst_l[$v]=$(larger "${worst_l[$v]}" "$e")
        fi
      done
      echo "$line" >>"$md"
    done
  done
  for v in $versions; do
    s="$name IBIS $v: largest error of an edge ${worst_e[$v]} %, of a level ${worst_l[$v]} %"
    [ -z "$no21" ] || s="$s (2.1: not supported by this tarsel)"
    echo "fidelity: $s"
    worst_summary="$worst_summary
- $s"
  done
  unset fig chk drive vt worst_e worst_l
done < <(circuits)

{
  echo
  echo "## Largest errors"
  echo "$worst_summary"
} >>"$md"
mkdir -p "$(dirname "$results")"
mv "$md" "$results"
cat "$results"
echo "fidelity: results written to $results"
exit "$status"
