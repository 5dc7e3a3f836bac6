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
# through the spice3 adapter, or the simulator stand-ins their base names;
# the standin rows run the stand-in of tests/failsim on a deck of its own,
# which answers every job with a made-up table. Without the shared circuits
# or ngspice the rows on the GF180 deck are skipped, saying why.
# Arguments: tarsel binary, source tree, shared folder.
# The stand-in simulators make up their tables: no buffer gives them, and
# the IBIS rules find them wrong. These tests are about the run, so an
# error-grade rule finding only warns here.
export TARSEL_RULES=warn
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
# spice3 alone (no SPICE2 program on the path), and a SPICE2 that also
# prints to its standard output, as the real one does.
mkdir -p "$root/spice3only" "$root/chatty"
cp "$root/standin/spice3" "$root/spice3only/"
for sim in spice pspice; do
  printf '#!/bin/sh\necho "chatty simulator banner"\nexec sh %s ok %s "$@"\n' "$top/tests/failsim/standin" "$sim" >"$root/chatty/$sim"
done
chmod +x "$root/chatty"/*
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
#   BASE     gf180 (ngspice), nongspice (the spice3 adapter without ngspice),
#            standin, spice3only (the stand-in spice3 alone on the path) or
#            chatty (stand-in SPICE2 and PSPICE that print to their standard
#            output; chatty4: the same, four jobs at once)
#   STATUS   exit status (255 is the -1 of a fatal error)
#   FILE     whole | twin:SED (the deck edited by SED gives the same file) |
#            shows:LINE | lacks:TEXT (whole, and no line holds TEXT) |
#            deck (the deck is left as it was) | - (a fatal error: no file
#            to judge)
#   OUT      output file name (in a folder of the work folder, if it names
#            one); - for the standard output; >>deck for no output name
#            and the standard output appended to the deck
#   EDIT     sed script making the mistake in the base deck
#   MESSAGE  a line standard error must hold, whole; ~REGEX: a line matching
#            REGEX; !REGEX: no line matches REGEX; @LINE[|TEXT]: the line
#            LINE, and right after it the place deck.in:N: of the first deck
#            line that holds TEXT (LINE when no TEXT is given)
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
    spice3only | chatty) path=$root/$2:/usr/bin:/bin ;;
    chatty4) path=$root/chatty:/usr/bin:/bin ;;
  esac
  local jobs=1
  [ "$2" = chatty4 ] && jobs=4
  case $4 in
    -) (cd "$1" && PATH=$path TARSEL_JOBS=$jobs "$tarsel" deck.in >stdout 2>stderr; echo $? >status) ;;
    '>>deck') (cd "$1" && PATH=$path "$tarsel" deck.in >>deck.in 2>stderr; echo $? >status) ;;
    *)
      mkdir -p "$1/$(dirname "$4")"
      (cd "$1" && PATH=$path "$tarsel" deck.in "$4" >stdout 2>stderr; echo $? >status) ;;
  esac
}

masked() { sed 's/^\[Date\].*$/[Date]/' "$1"; }

row() {
  local base=$2
  # Every base but the stand-in runs the GF180 deck.
  if [ "$base" != standin ] && [ -z "$gf180" ]; then skipped=$((skipped + 1)); return; fi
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
      '@'*)
        local said=${m#@} text n next
        text=$said
        case $said in *'|'*) text=${said#*|} said=${said%%|*} ;; esac
        n=$(grep -nF -- "$text" "$w/mistake.deck" | head -n 1 | cut -d: -f1)
        next=$(awk -v t="$said" 'found { print; exit } $0 == t { found = 1 }' "$w/stderr")
        [ -n "$n" ] && [ "$next" = "deck.in:$n:" ] ||
          { fail "no place deck.in:${n:-?}: right after: $said"; return; } ;;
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
  [ "$out" = - ] && ibs=$w/run/stdout
  case $file in
    -) ;;
    deck) cmp -s "$w/mistake.deck" "$w/run/deck.in" || { fail "the deck was changed"; return; } ;;
    whole | lacks:*)
      sh "$top/tests/ibis_check.sh" "$ibs" --complete >"$w/check" 2>&1 ||
        { fail "IBIS file not well formed: $(head -c 400 "$w/check")"; return; }
      grep -qE '^tarsel:|warning' "$ibs" && { fail "a message in the IBIS file"; return; }
      case $file in lacks:*)
        grep -qF -- "${file#lacks:}" "$ibs" && { fail "the IBIS file holds: ${file#lacks:}"; return; } ;;
      esac ;;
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

# the 18 jobs and the refinements of the 6 under-resolved ramp edges
row correct-deck gf180 0 whole out.ibs '' \
  '!^tarsel: (warning|[0-9]+ typical)' '~^tarsel: Summary: 1 model written, 24 simulator jobs run, 0 jobs aborted, [0-9.]+ s elapsed\.$'

row supply-source-left-in gf180 1 whole out.ibs 's/^\* (left out) //' \
  'tarsel: warning: the netlist has a voltage source on the POWER node VDD: tarsel adds its own supply source to every deck, and two make the simulator fail. Remove this line:' \
  '@VVDD  VDD  0 DC 3.3' \
  '~^tarsel: gct5\.msg: .*(rror|singular)' "$typical" "$corners" \
  '~^tarsel: Summary: 1 model written, 18 simulator jobs run, 18 jobs aborted, '

row ngspice-not-installed nongspice 1 whole out.ibs '' \
  'tarsel: gct5.msg: spice3: ngspice is not installed (as root: apt-get install ngspice)' \
  '!command not found' "$typical"

row relative-include-path gf180 1 whole out.ibs "s|${shared:-}/circuits/gf180/\.\./models|../models|" \
  "@tarsel: warning: the netlist names ../models/gf180mcu_rs/design.ngspice in a .include card, $dir|../models/gf180mcu_rs/design.ngspice" \
  "tarsel: warning: the netlist names ../models/gf180mcu_rs/sm141064.ngspice in a .lib card, $dir" \
  '~^tarsel: gct5\.msg: .*Could not find include file \.\./models/gf180mcu_rs/design\.ngspice' "$typical"

# A driver that does not drive has no usable typical data: no current in
# its tables, no edge to measure (NA, never a zero or negative time).
row pin-on-missing-node gf180 1 lacks:/- out.ibs 's/^\*I\/O PAD /*I\/O pads /' \
  "@tarsel: warning: node pads of pin 5 (model bi_t) occurs nowhere in the netlist; check the node name on the pin's type line.|*I/O pads " \
  'tarsel: warning: model bi_t: the typical [Pulldown] current is zero at every point; is node pads of pin 5 connected in the netlist?' \
  'tarsel: warning: model bi_t: the typical [Pullup] current is zero at every point; is node pads of pin 5 connected in the netlist?' \
  'tarsel: warning: model bi_t: the typical rising edge has no slope to measure (dV 0 V in 0 ns); its dV/dt is written as NA.' \
  'tarsel: 2 typical values could not be computed and show NA: the IBIS file lacks typical data.' \
  'tarsel: 2 typical driver tables hold no current at any point: the IBIS file lacks typical data. See the warnings above.'

row inverted-enable gf180 1 lacks:/- out.ibs 's/^\*Input OE 0 /*Input OE 1 /' \
  '~^tarsel: warning: model bi_t: the typical \[Pulldown\] current between ground and the supply is zero \(at most [-+.e0-9]+ A\): the driver does not drive; check the polarity of input pin 3 and the enable polarity of pin 4\.$' \
  '~^tarsel: warning: model bi_t: the typical \[Pullup\] current between ground and the supply is zero ' \
  '~^tarsel: warning: model bi_t: the typical falling edge has no slope to measure ' \
  'tarsel: 2 typical values could not be computed and show NA: the IBIS file lacks typical data.'

# The edges then run the wrong way: no ramp to measure at any corner.
row inverted-input gf180 1 whole out.ibs 's/^\*Input A 0 /*Input A 1 /' \
  '~^tarsel: warning: model bi_t: the typical \[Pulldown\] current between ground and the supply flows the wrong way \([-+.e0-9]+ A at [.0-9]+ V\); check the polarity of input pin 3 and the enable polarity of pin 4\.$' \
  '~^tarsel: warning: model bi_t: the typical \[Pullup\] current between ground and the supply flows the wrong way ' \
  'tarsel: 2 typical simulator jobs failed: the IBIS file lacks typical data. See the messages above.'

# Core inputs held at 2.0 V make the 3.6 V corner's driver weaker than the
# typical one: the order warning names the held levels.
row held-inputs-below-the-supply gf180 0 whole out.ibs 's/^\*Input \(A\|OE\) 0 0\.3 3\.0$/*Input \1 0 0.8 2.0/' \
  '~^tarsel: warning: model bi_t: at the supply \(3\.300 V\) the \[Pullup\] currents are not in the order min, typ, max ' \
  'tarsel: warning: model bi_t: its [Pullup] decks hold input pin 3 at 2.000 V, below the 3.600 V supply of the maximum corner; hold the inputs at 0 V and the supply.' \
  'tarsel: warning: model bi_t: its [Pullup] decks hold enable pin 4 at 2.000 V, below the 3.600 V supply of the maximum corner; hold the inputs at 0 V and the supply.'

row input-and-io-share-a-model standin 255 - out.ibs 's/^\*3 A in_buf$/*3 A io_buf/' \
  'tarsel: (addpinlist) Model io_buf is used by pin 3 (Input) and by pin 6 (I/O); the pins of one model must have one buffer type.'

# The model is built from its first pin; a later NoModel pin only loses its
# row: the file is the one of the deck without that pin.
row later-nomodel-pin-shares-a-name standin 0 'twin:/^\*7 PAD2 io_buf$/,/^\*\*NoModel$/d' out.ibs \
  's/^\*7 PAD2 io_spare$/*7 PAD2 io_buf/' '!^tarsel: \(addpinlist\)'

row row-after-a-first-nomodel-pin standin 255 - out.ibs 's/^\*6 PAD io_buf$/*6 PAD core_in/' \
  'tarsel: (addpinlist) Model core_in is used by pin 4, which has NoModel, and by pin 6, which has not; give them different model names.'

row first-line-over-255 standin 255 - out.ibs "1s/\$/ $(printf '%0300d' 0)/" \
  'tarsel: (addheader) Header line longer than 255 characters. It begins:' 'deck.in:1:'

# Netlist cards that only begin with .END: the netlist goes on after them.
row endl-endc-endif-cards standin 0 'twin:/^\.END[LCI]/d' out.ibs \
  '/^\*\[Endpin\]$/a .ENDL\n.ENDC\n.ENDIF' '!occurs nowhere'

row misspelt-spice-and-no-spice2 spice3only 255 - out.ibs 's/^\*\[Spice\] 3$/*[Spcie] 3/' \
  'tarsel: warning: (addheader) [Spcie] is no keyword; did you mean [Spice]? Line follows:' '@*[Spcie] 3' \
  'tarsel: (checksimulator) the simulator program spice is not on the search path (PATH).' \
  'tarsel: (checksimulator) No [Spice] line chose a simulator: SPICE 2 (spice) runs by default.' \
  '~^tarsel: \(checksimulator\) To run ngspice, write \[Spice\] 3 .*make install' '!Starting|cannot start'

row output-in-a-folder standin 0 'shows:[File name]	out.ibs' sub/out.ibs '' '!\[File name\]'

row power-model-mistyped standin 255 - out.ibs 's/^\*1 VDD POWER$/*1 VDD POWR/' \
  'tarsel: (addpin) pin 1 (POWER) names the model POWR, which the IBIS file never defines: a POWER, GND or NC pin names the model POWER, GND or NC. Problem line follows:' \
  '@1 VDD POWR'

row crlf-line-ends standin 0 'twin:s/\r$//' out.ibs 's/$/\r/' '!'$'\r'

row escape-in-a-signal-name standin 255 - out.ibs 's/^\*6 PAD io_buf$/*6 PAD\x1b io_buf/' \
  'tarsel: (addpin) signal name holds a control character, which neither the IBIS file nor a deck may hold. Problem line follows:' \
  '6 PAD^[ io_buf' 'deck.in:16:' '!'$'\x1b'

row non-ascii-device-name standin 0 'shows:[Component]	MK1 Größe' out.ibs 's/^\*MK1$/*MK1 Größe/' \
  'tarsel: warning: (addheader) this line holds characters that are not ASCII, which an IBIS file may not hold; tarsel writes it as it stands:' \
  '@MK1 Größe'

row stdout-appended-to-the-deck standin 255 deck '>>deck' '' \
  'tarsel: (checkoutput) the standard output is the input deck deck.in; send it elsewhere (or name an output file and leave the standard output alone).'

row spice2-output-with-ibis-on-stdout chatty 0 'lacks:chatty' - 's/^\*\[Spice\] 3$/*[Spice] 2/' \
  'chatty simulator banner'

row pspice-output-with-ibis-on-stdout-4-jobs chatty4 0 'lacks:chatty' - 's/^\*\[Spice\] 3$/*[Spice] P/' \
  'chatty simulator banner'

row misspelt-spice-keyword standin 0 'twin:/^\*\[Spcie\] 3$/d' out.ibs 's/^\*\[Spice\] 3$/*[Spcie] 3/' \
  'tarsel: warning: (addheader) [Spcie] is no keyword; did you mean [Spice]? Line follows:' '*[Spcie] 3' \
  'tarsel: Default simulator: Berkeley SPICE 2.'

row misspelt-c-comp standin 0 'twin:/^\*\*C_cmop /d' out.ibs '/^\*I\/O pad6 /a **C_cmop 3pF 2pF 4pF' \
  'tarsel: warning: (addpinlist) C_cmop is no per-pin keyword; did you mean C_comp? The line is ignored:' \
  '@**C_cmop 3pF 2pF 4pF'

row vinh-without-equals standin 0 'shows:Vinh  2.0V' out.ibs '/^\*I\/O pad6 /a **Vinh 2.0V' \
  "tarsel: warning: (addpinlist) pin 6: Vinh has no '=' after it; tarsel will write this line, which IBIS does not accept (write **Vinh= value):" \
  '@Vinh  2.0V|**Vinh 2.0V'

row c-comp-of-one-value standin 0 'shows:C_comp  3pF' out.ibs '/^\*I\/O pad6 /a **C_comp 3pF' \
  'tarsel: warning: (addpinlist) pin 6: C_comp needs three values (typ, min, max); tarsel will write this line, which IBIS does not accept:' \
  '@C_comp  3pF|**C_comp 3pF'

row output-name-not-for-ibis standin 0 whole Out.IBS '' \
  'tarsel: warning: [File name] will be Out.IBS, which IBIS does not accept: an IBIS file name is lower case, ends in .ibs and names no directory.'

row missing-endpin standin 255 - out.ibs '/^\*\[Endpin\]$/d' \
  'tarsel: (addpinlist) [Endpin] statement missing in input file' \
  'tarsel: (addpinlist) The pin list runs into the netlist: this line has no * marker:' '@R1 pad6 0 1k'

row enable-pin-not-in-the-list standin 255 - out.ibs 's/^\*I\/O pad6 1e-8 3 4 /*I\/O pad6 1e-8 3 9 /' \
  'tarsel: (getpin) Caution!  Requested pin was not found!' \
  '@tarsel: (getpin) No pin of the pin list is named 9.|*I/O pad6 1e-8 3 9 '

wait
[ "$skipped" = 0 ] || echo "skipped $skipped rows on the GF180 deck: $skip"
cat "$root/results"/* 2>/dev/null
failed=$(ls "$root/results" | wc -l)
echo "$(ls "$root/ran" | wc -l) rows run, $failed failed"
[ "$failed" = 0 ]
