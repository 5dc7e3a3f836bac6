#!/bin/sh
# Checks that an IBIS file tarsel wrote is well formed where the text is
# tarsel's own:
#   - every such line is at most 80 characters long;
#   - no number in it reads nan or inf (in any case, with or without sign).
# Lines that carry the user's text as it was written are not judged: the
# texts copied between the [Source] line and the deck's [Pin] line (Source,
# Notes, Disclaimer, Package), the [Pin] line and the pin table rows, and
# in a model the C_comp, Vinh, Vinl, Polarity and Enable texts. The lines
# that show the output file name (the banner and [File name]) are judged
# without it. The landmarks are ones no copied text can imitate: the
# "[Source] tarsel ..." line; the [Pin] line after "|", the bar line and
# "|" (header texts never hold "[Pin]"); the "|" line that closes the pin
# table (a pin row has at least three words). The fuzz harness of the deck
# reader (fuzz/fuzz_support.cpp) applies the same rules.
#
#   tests/ibis_check.sh FILE [--complete]
# --complete also demands the closing "[End]" line. Exit 0 when the file
# passes, 1 with one message per fault on standard error.
file=$1
complete=${2:-}
[ -f "$file" ] || { echo "ibis_check: no file $file" >&2; exit 1; }
LC_ALL=C awk -v complete="$complete" -v fname="$file" '
  { sub(/\r$/, ""); line[NR] = $0 }
  function fault(i, what) {
    printf "ibis_check: %s line %d: %s: %s\n", fname, i, what, line[i] > "/dev/stderr"; bad = 1
  }
  function nonfinite(s,   n, w, k) {
    n = split(s, w, /[ \t\/]+/)
    for (k = 1; k <= n; k++) if (tolower(w[k]) ~ /^[-+]?(nan|inf)/) return 1
    return 0
  }
  END {
    bar = "|"; for (i = 0; i < 79; i++) bar = bar "*"
    n = NR; source = n + 1; pin = n + 1; models = n + 1
    for (i = 1; i <= n; i++) {
      if (outname == "" && line[i] ~ /^\[File name\]\t/) outname = substr(line[i], 13)
      if (line[i] == "[Source] tarsel Version 1.0 SPICE to IBIS converter") { source = i; break }
    }
    for (i = source + 4; i <= n; i++)
      if (index(line[i], "[Pin]") && line[i - 1] == "|" && line[i - 2] == bar && line[i - 3] == "|") {
        pin = i; break
      }
    for (i = pin + 1; i <= n; i++) if (line[i] == "|") { models = i + 1; break }
    for (i = 1; i <= n && i <= source; i++) {
      len = length(line[i])
      if (outname != "" && index(line[i], outname)) len -= length(outname)
      if (len > 80) fault(i, "longer than 80 characters")
    }
    for (i = models; i <= n; i++) {
      l = line[i]
      if (l ~ /^(C_comp |Vinh |Vinl )/) continue
      if (l ~ /^Polarity/ && l !~ /^Polarity\t(Inverting|Non-Inverting)$/) continue
      if (l ~ /^Enable/ && l !~ /^Enable\t\t(Active-Low|Active-High)$/) continue
      if (length(l) > 80) fault(i, "longer than 80 characters")
      if (l ~ /^\[Model\]/ || (l ~ /^\|/ && index(l, "MODEL "))) continue
      if (nonfinite(l)) fault(i, "number is not finite")
    }
    if (complete == "--complete" && line[n] != "[End]") {
      printf "ibis_check: %s: does not end with [End]\n", fname > "/dev/stderr"; bad = 1
    }
    exit bad
  }
' "$file"
