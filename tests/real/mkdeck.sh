#!/usr/bin/env bash
# Makes a runnable input deck from one of the real-circuit decks here.
# Usage: mkdeck.sh DECK SHARED_DIR OUT
#
# A deck in this folder names its netlist with a line
#   .include @SHARED@/<path of a .cir under the shared folder, e.g. circuits/gf180/bi_t_5v.cir>
# The shared netlists end with their own supply sources and refer to their
# model files by paths relative to themselves. The deck written to OUT holds
# the netlist itself in place of that line, with
#   - the source on the deck's POWER node left out (the converter drives that
#     node with its own source; two sources on one node stop the simulator),
#   - every relative .include/.lib path made absolute (the simulator resolves
#     them against the directory of the deck it runs, not of the netlist),
#   - any .END card of the netlist left out, so the deck's own .END ends it.
set -eu
deck=$1 shared=$2 out=$3
shared=$(cd "$shared" && pwd)
power=$(awk '/^\*POWER[ \t]/ { print $2; exit }' "$deck")
[ -n "$power" ] || { echo "mkdeck: no POWER line in $deck" >&2; exit 1; }
awk -v shared="$shared" -v power="$power" '
function netlist(path,   file, dir, line, w, n, kw, p, i) {
  file = shared "/" path
  dir = file; sub(/\/[^\/]*$/, "", dir)
  print "* netlist " path " from the shared circuits; its source on " power " left out"
  if ((getline line < file) <= 0) { print "mkdeck: cannot read " file > "/dev/stderr"; exit 1 }
  do {
    n = split(line, w)
    kw = tolower(w[1])
    if (kw ~ /^v/ && n >= 2 && tolower(w[2]) == tolower(power)) {
      print "* (left out) " line
      continue
    }
    if (kw == ".end") continue
    if ((kw == ".include" || kw == ".inc" || kw == ".lib") && n >= 2) {
      p = w[2]; gsub(/["\047]/, "", p)
      if (p !~ /^\//) {
        line = w[1] " " dir "/" p
        for (i = 3; i <= n; i++) line = line " " w[i]
      }
    }
    print line
  } while ((getline line < file) > 0)
  close(file)
}
/^\.include[ \t]+@SHARED@\// { p = $2; sub(/^@SHARED@\//, "", p); netlist(p); next }
{ print }
' "$deck" >"$out"
