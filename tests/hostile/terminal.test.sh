#!/usr/bin/env bash
# Control characters of the netlist and of file names never reach the
# terminal raw: every message shows them as ^X (ESC as ^[, BEL as ^G), one
# row per way in, through the real program (the failing-simulator deck,
# stand-ins that work). An output name holding one is refused before any
# file is made: the IBIS file's [File Name] line would carry it.
# Arguments: tarsel binary, source tree.
. "$(dirname "$0")/../integrity/lib.sh"
esc=$(printf '\033') bel=$(printf '\007')

# row NAME SETUP ARGS STATUS LINE: in a new box, SETUP (a shell command;
# deck.in is the deck), then tarsel ARGS; the run ends with STATUS and its
# standard error holds LINE whole (with ^X for the control characters) and
# no control character but the tab and the newline.
row() {
  local name=$1 setup=$2 args=$3 status=$4 line=$5 box st
  box=$(newbox "$name" ok)
  (
    cd "$box" || exit 1
    eval "$setup"
    eval "set -- $args"
    runtarsel "$@"
    st=$?
    [ "$st" = "$status" ] || fail "$name" "status $st, not $status"
    LC_ALL=C grep -q '[[:cntrl:]]' <(tr -d '\t' <err) && fail "$name" "a control character reached the terminal: $(LC_ALL=C grep -n '[[:cntrl:]]' <(tr -d '\t' <err) | head -n 2 | cat -v)"
    grep -qxF -- "$line" err || fail "$name" "no line: $line"
    exit $failed
  ) || failed=$((failed + 1))
}

row supply-source "sed -i 's/^R1 pad6 0 1k/&\nVVDD vdd 0 DC 3.3 ${esc}]0;PWNED${bel}/' deck.in" \
  'deck.in out.ibs' 0 'VVDD vdd 0 DC 3.3 ^[]0;PWNED^G'
row include-path "sed -i 's|^R1 pad6 0 1k|&\n.include /nowhere/a${esc}[2Jb.lib|' deck.in" \
  'deck.in out.ibs' 0 "tarsel: warning: the netlist names /nowhere/a^[[2Jb.lib in a .include card, which cannot be read from here: the simulator runs every deck in this directory; give the path from here or in full." 
row included-file-name "printf 'VVDD vdd 0 3.3\n' >'inc${esc}[1m.sp'; sed -i 's|^R1 pad6 0 1k|&\n.include inc${esc}[1m.sp|' deck.in" \
  'deck.in out.ibs' 0 'inc^[[1m.sp:1:'
row deck-name "mv deck.in 'd${esc}[31m.in'" "'d${esc}[31m.in' out.ibs" 0 'tarsel: Using input file named d^[[31m.in'
row deck-name-place "mv deck.in 'd${esc}[31m.in'" "'d${esc}[31m.in' out.ibs" 0 'd^[[31m.in:8:'
row output-name '' "deck.in 'o${esc}]2;x${bel}.ibs'" 255 \
  'tarsel: (checkoutput) the output file name o^[]2;x^G.ibs holds a control character (shown as ^X), which the IBIS file'"'"'s [File Name] line would carry; name another output file.'
finish
