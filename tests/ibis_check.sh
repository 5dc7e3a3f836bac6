#!/bin/sh
# Checks that an IBIS file tarsel wrote is well formed where the text is
# tarsel's own:
#   - every such line is at most 80 characters long;
#   - no number in it reads nan or inf (in any case, with or without sign).
# Lines that carry the user's text as it was written are not judged: the
# free texts after [Source] (Source, Notes, Disclaimer), a [Package] block
# copied from the deck, the [Pin] line and the pin table rows, and in a
# model the C_comp, Vinh, Vinl, Polarity and Enable lines. Lines that hold
# the output file name (the banner and [File name]) are judged without it.
#
#   tests/ibis_check.sh FILE [--complete]
# --complete also demands the closing "[End]" line. Exit 0 when the file
# passes, 1 with one message per fault on standard error.
file=$1
complete=${2:-}
[ -f "$file" ] || { echo "ibis_check: no file $file" >&2; exit 1; }
LC_ALL=C awk -v complete="$complete" -v fname="$file" '
  BEGIN { bar = "|"; for (i = 0; i < 79; i++) bar = bar "*"; state = "head"; bad = 0 }
  function fault(what) {
    printf "ibis_check: %s line %d: %s: %s\n", fname, NR, what, $0 > "/dev/stderr"; bad = 1
  }
  function nonfinite(s,   n, w, i) {
    n = split(s, w, /[ \t\/]+/)
    for (i = 1; i <= n; i++) if (tolower(w[i]) ~ /^[-+]?(nan|inf)/) return 1
    return 0
  }
  # judge: 1 own text (length and numbers), 2 own text holding user names
  # (length only), 0 user text
  function judge(kind,   len) {
    if (kind == 0) return
    sub(/\r$/, "", $0)
    len = length($0)
    if (outname != "" && index($0, outname)) len -= length(outname)
    if (len > 80) fault("longer than 80 characters")
    if (kind == 1 && nonfinite($0)) fault("number is not finite")
  }
  # first pass: the output file name, shown in the banner above its line
  FNR == NR { if (outname == "" && $0 ~ /^\[File name\]\t/) outname = substr($0, 13); next }
  { last = $0 }
  state == "head" {
    if (index($0, "[Source] tarsel ") == 1) { judge(2); state = "texts"; next }
    judge(2); next
  }
  state == "texts" { if ($0 == bar) { state = "component"; judge(2) }; next }
  state == "component" {
    judge(2)
    if (index($0, "[Manufacturer]") == 1) state = "package"
    next
  }
  state == "package" { if ($0 == bar) state = "pinhead"; next }
  state == "pinhead" { if ($0 != "|") state = "pins"; next }   # the deck'\''s [Pin] line
  state == "pins" { if ($0 == "|") state = "models"; next }
  state == "models" {
    if ($0 ~ /^(C_comp |Vinh |Vinl )/) next
    if ($0 ~ /^Polarity/ && $0 !~ /^Polarity\t(Inverting|Non-Inverting)$/) next
    if ($0 ~ /^Enable/ && $0 !~ /^Enable\t\t(Active-Low|Active-High)$/) next
    if ($0 ~ /^\[Model\]/ || $0 ~ /^\| *MODEL /) { judge(2); next }
    judge(1); next
  }
  END {
    if (complete == "--complete" && last != "[End]") {
      printf "ibis_check: %s: does not end with [End]\n", fname > "/dev/stderr"; bad = 1
    }
    exit bad
  }
' "$file" "$file"
