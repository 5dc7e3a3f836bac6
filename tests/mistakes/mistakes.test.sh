#!/usr/bin/env bash
# The mistakes a new user makes, one row each, through the real program: the
# exit status, the messages that name the mistake, and what the IBIS file
# holds. Warnings never change the file: where a deck without the warned-of
# line must give the same file (a misspelt keyword is passed over), that
# twin is run and the files compared; where the warning shows the line that
# tarsel writes, the file must hold that line; else the file must be whole
# (tests/ibis_check.sh) and hold none of the messages.
#
# Rows on the GF180 pad cell (the shared circuits, bi_t_3v3) run ngspice
# through the spice3 adapter; the others run the stand-in of tests/failsim, which
# answers every job with a made-up table. Without the shared circuits or
# ngspice the GF180 rows are skipped, saying why.
# Arguments: tarsel binary, source tree, shared folder.
set -u
tarsel=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
top=$(cd "$2" && pwd)
here=$top/tests/mistakes
adapter=$(dirname "$tarsel")/tools  # the spice3 adapter built with tarsel
root=$(mktemp -d "${TMPDIR:-/tmp}/tarsel-mistakes-XXXXXX")
trap 'rm -rf "$root"' EXIT

# ------------------------------------------------------------ simulators
mkdir -p "$root/standin" "$root/nongspice"
for sim in spice spice3; do
  printf '#!/bin/sh\nexec sh %s ok %s "$@"\n' "$top/tests/failsim/standin" "$sim" >"$root/standin/$sim"
done
chmod +x "$root/standin"/*
# The spice3 adapter on a search path without ngspice.

gf180=
if [ ! -d "${3:-}/circuits/gf180" ]; then
  skip="the shared circuits are not at ${3:-(no folder given)}/circuits/gf180"
elif ! command -v ngspice >/dev/null 2>&1; then
  skip="ngspice is not installed"
else
  gf180=$root/gf180.deck
  bash "$top/tests/real/mkdeck.sh" "$here/gf180.deck" "$3" "$gf180" || exit 1
  shared=$(cd "$3" && pwd)
fi

# ------------------------------------------------------------ one row
# row NAME BASE STATUS FILE OUT EDIT MESSAGE...
#   BASE     gf180 (ngspice), nongspice (the spice3 adapter without ngspice) or
#            standin
#   STATUS   exit status (255 is the -1 of a fatal error)
#   FILE     whole | twin:SED (the deck edited by SED gives the same file) |
#            shows:LINE | - (a fatal error: no file to judge)
#   OUT      output file name
#   EDIT     sed script making the mistake in the base deck
#   MESSAGE  a line standard error must hold, whole; ~REGEX: a line matching
#            REGEX; !REGEX: no line matches REGEX
# Rows run side by side, each in a subshell; a row that fails leaves its
# report in results/, a row that ran leaves its name in ran/.
mkdir -p "$root/results" "$root/ran"
skipped=0
fail() { { echo "FAIL $name: $*"; sed 's/^/  | /' "$w/stderr" | head -n 40; } >"$root/results/$name"; }

run() {  # DIR PATH-KIND DECK OUT
  mkdir -p "$1"
  cp "$3" "$1/deck.in"
  local path
  case $2 in
    gf180) path=$adapter:$PATH ;;
    nongspice) path=$adapter:$root/nongspice ;;
    standin) path=$root/standin:$PATH ;;
  esac
  (cd "$1" && PATH=$path "$tarsel" deck.in "$4" >stdout 2>stderr; echo $? >status)
}

masked() { sed 's/^\[Date\].*$/[Date]/' "$1"; }

row() {
  local base=$2
  case $base in
    gf180 | nongspice) if [ -z "$gf180" ]; then skipped=$((skipped + 1)); return; fi ;;
  esac
  onerow "$@" &
  while [ "$(jobs -rp | wc -l)" -ge 4 ]; do wait -n; done
}

onerow() {
  name=$1 base=$2 status=$3 file=$4 out=$5 edit=$6
  shift 6
  local deck=$here/standin.deck
  [ "$base" = standin ] || deck=$gf180
  w=$root/$name
  mkdir -p "$w"
  sed "$edit" "$deck" >"$w/mistake.deck"
  cmp -s "$deck" "$w/mistake.deck" && [ -n "$edit" ] && { fail "the edit changes nothing"; return; }
  run "$w/run" "$base" "$w/mistake.deck" "$out"
  cp "$w/run/stderr" "$w/stderr"
  : >"$root/ran/$name"
  local st
  st=$(cat "$w/run/status")
  [ "$st" = "$status" ] || { fail "exit status $st, not $status"; return; }
  local m
  for m in "$@"; do
    case $m in
      '~'*) grep -qE -- "${m#\~}" "$w/stderr" || { fail "no line matches: ${m#\~}"; return; } ;;
      '!'*) grep -qE -- "${m#!}" "$w/stderr" && { fail "a line matches: ${m#!}"; return; } ;;
      *) grep -qxF -- "$m" "$w/stderr" || { fail "no line: $m"; return; } ;;
    esac
  done
  # The simulator's own words: each text once per model, not once per job.
  local dup
  dup=$(sed -n 's/^tarsel: [^ :]*\.\(msg\|out\): //p' "$w/stderr" | sort | uniq -d)
  [ -z "$dup" ] || { fail "simulator line shown twice: $dup"; return; }
  [ "$st" = 255 ] || tail -n 1 "$w/stderr" | grep -qE '^tarsel: Summary: ' ||
    { fail "the last line is not the summary"; return; }
  local ibs=$w/run/$out
  case $file in
    -) ;;
    whole)
      sh "$top/tests/ibis_check.sh" "$ibs" --complete >"$w/check" 2>&1 ||
        { fail "IBIS file not well formed: $(head -c 400 "$w/check")"; return; }
      grep -qE '^tarsel:|warning' "$ibs" && { fail "a message in the IBIS file"; return; } ;;
    shows:*)
      grep -qxF -- "${file#shows:}" "$ibs" || { fail "the IBIS file lacks: ${file#shows:}"; return; } ;;
    twin:*)
      sed "${file#twin:}" "$w/mistake.deck" >"$w/twin.deck"
      run "$w/twin" "$base" "$w/twin.deck" "$out"
      masked "$ibs" >"$w/a" && masked "$w/twin/$out" >"$w/b"
      diff -u "$w/b" "$w/a" >"$w/diff" || { fail "the IBIS file differs from its twin's: $(head -c 600 "$w/diff")"; return; } ;;
  esac
}

# ------------------------------------------------------------ the table
typical='tarsel: 6 typical simulator jobs failed: the IBIS file lacks typical data. See the messages above.'
corners='tarsel: warning: 12 minimum or maximum simulator jobs failed; their columns show NA.'
dir="which cannot be read from here: the simulator runs every deck in this directory; give the path from here or in full."

row correct-deck gf180 0 whole out.ibs '' \
  '!^tarsel: (warning|[0-9]+ typical)' '~^tarsel: Summary: 1 model written, 18 simulator jobs run, 0 jobs aborted, [0-9.]+ s elapsed\.$'

row supply-source-left-in gf180 1 whole out.ibs 's/^\* (left out) //' \
  'tarsel: warning: the netlist has a voltage source on the POWER node VDD: tarsel adds its own supply source to every deck, and two make the simulator fail. Remove this line:' \
  'VVDD  VDD  0 DC 3.3' \
  '~^tarsel: gct5\.msg: .*(rror|singular)' "$typical" "$corners" \
  '~^tarsel: Summary: 1 model written, 18 simulator jobs run, 18 jobs aborted, '

row ngspice-not-installed nongspice 1 whole out.ibs '' \
  'tarsel: gct5.msg: spice3: ngspice is not installed (as root: apt-get install ngspice)' \
  '!command not found' "$typical"

row relative-include-path gf180 1 whole out.ibs "s|${shared:-}/circuits/gf180/\.\./models|../models|" \
  "tarsel: warning: the netlist names ../models/gf180mcu_rs/design.ngspice in a .include card, $dir" \
  "tarsel: warning: the netlist names ../models/gf180mcu_rs/sm141064.ngspice in a .lib card, $dir" \
  '~^tarsel: gct5\.msg: .*Could not find include file \.\./models/gf180mcu_rs/design\.ngspice' "$typical"

row pin-on-missing-node gf180 0 whole out.ibs 's/^\*I\/O PAD /*I\/O pads /' \
  "tarsel: warning: node pads of pin 5 (model bi_t) occurs nowhere in the netlist; check the node name on the pin's type line." \
  'tarsel: warning: model bi_t: the typical [Pulldown] current is zero at every point; is node pads of pin 5 connected in the netlist?' \
  'tarsel: warning: model bi_t: the typical [Pullup] current is zero at every point; is node pads of pin 5 connected in the netlist?'

row inverted-enable gf180 0 whole out.ibs 's/^\*Input OE 0 /*Input OE 1 /' \
  '~^tarsel: warning: model bi_t: the typical \[Pulldown\] current between ground and the supply is zero \(at most [-+.e0-9]+ A\): the driver does not drive; check the polarity of input pin 3 and the enable polarity of pin 4\.$' \
  '~^tarsel: warning: model bi_t: the typical \[Pullup\] current between ground and the supply is zero '

# The edges then run the wrong way: no ramp to measure at any corner.
row inverted-input gf180 1 whole out.ibs 's/^\*Input A 0 /*Input A 1 /' \
  '~^tarsel: warning: model bi_t: the typical \[Pulldown\] current between ground and the supply flows the wrong way \([-+.e0-9]+ A at [.0-9]+ V\); check the polarity of input pin 3 and the enable polarity of pin 4\.$' \
  '~^tarsel: warning: model bi_t: the typical \[Pullup\] current between ground and the supply flows the wrong way ' \
  'tarsel: 2 typical simulator jobs failed: the IBIS file lacks typical data. See the messages above.'

row input-and-io-share-a-model standin 255 - out.ibs 's/^\*3 A in_buf$/*3 A io_buf/' \
  'tarsel: (addpinlist) Model io_buf is used by pin 3 (Input) and by pin 6 (I/O); the pins of one model must have one buffer type.'

row io-uses-a-nomodel-name standin 255 - out.ibs 's/^\*7 PAD2 io_spare$/*7 PAD2 io_buf/' \
  'tarsel: (addpinlist) Model io_buf is used by pin 7, which has NoModel, and by pin 6, which has not; give them different model names.'

row misspelt-spice-keyword standin 0 'twin:/^\*\[Spcie\] 3$/d' out.ibs 's/^\*\[Spice\] 3$/*[Spcie] 3/' \
  'tarsel: warning: (addheader) [Spcie] is no keyword; did you mean [Spice]? Line follows:' '*[Spcie] 3' \
  'tarsel: Default simulator: Berkeley SPICE 2.'

row misspelt-c-comp standin 0 'twin:/^\*\*C_cmop /d' out.ibs '/^\*I\/O pad6 /a **C_cmop 3pF 2pF 4pF' \
  'tarsel: warning: (addpinlist) C_cmop is no per-pin keyword; did you mean C_comp? The line is ignored:' \
  '**C_cmop 3pF 2pF 4pF'

row vinh-without-equals standin 0 'shows:Vinh  2.0V' out.ibs '/^\*I\/O pad6 /a **Vinh 2.0V' \
  "tarsel: warning: (addpinlist) pin 6: Vinh has no '=' after it; tarsel will write this line, which IBIS does not accept (write **Vinh= value):" \
  'Vinh  2.0V'

row c-comp-of-one-value standin 0 'shows:C_comp  3pF' out.ibs '/^\*I\/O pad6 /a **C_comp 3pF' \
  'tarsel: warning: (addpinlist) pin 6: C_comp needs three values (typ, min, max); tarsel will write this line, which IBIS does not accept:' \
  'C_comp  3pF'

row output-name-not-for-ibis standin 0 whole Out.IBS '' \
  'tarsel: warning: [File name] will be Out.IBS, which IBIS does not accept: an IBIS file name is lower case, ends in .ibs and names no directory.'

row missing-endpin standin 255 - out.ibs '/^\*\[Endpin\]$/d' \
  'tarsel: (addpinlist) [Endpin] statement missing in input file' \
  'tarsel: (addpinlist) The pin list runs into the netlist: this line has no * marker:' 'R1 pad6 0 1k'

row enable-pin-not-in-the-list standin 255 - out.ibs 's/^\*I\/O pad6 1e-8 3 4 /*I\/O pad6 1e-8 3 9 /' \
  'tarsel: (getpin) Caution!  Requested pin was not found!' \
  'tarsel: (getpin) No pin of the pin list is named 9.'

wait
[ "$skipped" = 0 ] || echo "skipped $skipped GF180 rows: $skip"
cat "$root/results"/* 2>/dev/null
failed=$(ls "$root/results" | wc -l)
echo "$(ls "$root/ran" | wc -l) rows run, $failed failed"
[ "$failed" = 0 ]
