#!/usr/bin/env bash
# Makes a runnable input deck from one of the real-circuit decks here.
# Usage: mkdeck.sh DECK SHARED_DIR OUT
#
# A deck in this folder names its netlist with a line
#   .include @SHARED@/<path of a .cir under the shared folder, e.g. circuits/gf180/bi_t_5v.cir>
# The shared netlists end with their own supply sources and refer to their
# model files by paths relative to themselves. The deck written to OUT holds
# the netlist itself in place of that line, with
#   - the source on each of the deck's POWER nodes left out (the converter
#     drives every supply rail with its own source; two sources on one node
#     stop the simulator),
#   - every relative .include/.lib path made absolute (the simulator resolves
#     them against the directory of the deck it runs, not of the netlist),
#   - any .END card of the netlist left out, so the deck's own .END ends it.
# Any other @SHARED@ in the deck (a .lib card of its own) becomes the shared
# folder's absolute path.
set -eu
deck=$1 shared=$2 out=$3
shared=$(cd "$shared" && pwd)
power=$(awk '/^\*POWER[ \t]/ { printf "%s%s", (n++ ? " " : ""), $2 }' "$deck")
[ -n "$power" ] || { echo "mkdeck: no POWER line in $deck" >&2; exit 1; }
awk -v shared="$shared" -v power="$power" '
function onpower(node,   r, k, m) {
  m = split(power, r, " ")
  for (k = 1; k <= m; k++) if (tolower(node) == tolower(r[k])) return 1
  return 0
}
function netlist(path,   file, dir, line, w, n, kw, p, i, shown) {
  file = shared "/" path
  dir = file; sub(/\/[^\/]*$/, "", dir)
  shown = power; gsub(/ /, ", ", shown)
  print "* netlist " path " from the shared circuits; its source on " shown " left out"
  if ((getline line < file) <= 0) { print "mkdeck: cannot read " file > "/dev/stderr"; exit 1 }
  do {
    n = split(line, w)
    kw = tolower(w[1])
    if (kw ~ /^v/ && n >= 2 && onpower(w[2])) {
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
{ gsub(/@SHARED@/, shared); print }
' "$deck" >"$out"
