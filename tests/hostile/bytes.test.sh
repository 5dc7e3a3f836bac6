#!/usr/bin/env bash
# Hostile decks: NUL bytes, CRLF and CR line endings, and lines of 10,000
# characters in the header, the pin list and the netlist of the base deck.
# Arguments: tarsel binary, source tree.
. "$(dirname "$0")/lib.sh"
base=$top/tests/hostile/base.deck
long=$(head -c 10000 /dev/zero | tr '\0' 'W')

# NUL bytes: right after the marker and in the middle of chosen lines
# (1 manufacturer, 2 device, 4 technology, 5 [Spice], 9 Notes, 11 [Pin],
# 12 pin line, 13 type line, 18 per-pin keyword line, 35 [Endpin], 38
# netlist card, 48 .END).
for n in 1 2 4 5 9 11 12 13 18 35 38 48; do
  perl -pe 'if ($. == '"$n"') { substr($_, int(length($_) / 2), 0) = "\0" }' "$base" | addcase "nul-mid-$n"
  perl -pe 'if ($. == '"$n"') { substr($_, 1, 0) = "\0" }' "$base" | addcase "nul-marker-$n"
done
head -c 1000 /dev/zero | addcase "nul-only"
: | addcase "empty"
perl -pe 's/\n/\0/' "$base" | addcase "nul-for-newlines"

# lines that hold nothing but their newline, which takes the marker's place
for n in 1 2 3 9 12 13 36; do
  withline "$n" "" | addcase "empty-line-$n"
done

# line endings
perl -pe 's/\n/\r\n/' "$base" | addcase "crlf-all"
perl -pe 's/\n/\r/' "$base" | addcase "cr-only"
perl -pe 's/\n/\r\n/ if $. <= 11' "$base" | addcase "crlf-header"
perl -pe 's/\n/\r\n/ if $. > 11 && $. <= 35' "$base" | addcase "crlf-pins"
perl -pe 's/\n/\r\n/ if $. > 35' "$base" | addcase "crlf-netlist"

# lines of 10,000 characters
withline 1 "*$long" | addcase "long-manufacturer"
withline 2 "*$long" | addcase "long-device"
withline 3 "*$long" | addcase "long-ignored-line"
withline 4 "*CMOS$long" | addcase "long-technology"
withline 5 "*[Spice] ${long//W/x}3" | addcase "long-spice-line"
withline 6 "*[File Rev] $long" | addcase "long-file-rev"
withline 9 "*[Notes] $long" | addcase "long-notes"
withline 11 "*[Pin] signal_name model_name R_pin L_pin C_pin $long" | addcase "long-pin-header"
withline 22 "*5 $long out_buf" | addcase "long-signal-name"
withline 22 "*5 OUT1 $long" | addcase "long-model-name"
withline 22 "*$long OUT1 out_buf" | addcase "long-pin-name"
withline 23 "*Output $long 1e-8 3" | addcase "long-node"
withline 23 "*Output out5 1e-8 3 $long" | addcase "long-type-line-tail"
withline 18 "**C_comp $long" | addcase "long-c-comp"
withline 24 "**Vinh $long" | addcase "long-vinh"
withline 28 "**Polarity $long" | addcase "long-polarity"
withline 31 "**Enable $long" | addcase "long-enable"
withline 21 "**Input_ramp_typ 0.0 5.0 1e-10 1e-10 $long" | addcase "long-input-ramp"
withline 34 "*9 NC1 NC $long" | addcase "long-nc-line"
withline 35 "*[Endpin] $long" | addcase "long-endpin"
withline 36 "*$long" | addcase "long-netlist-comment"
withline 37 ".SUBCKT INV a y vdd vss ${long//W/ }" | addcase "long-netlist-card"
withline 45 "* ${long}.END" | addcase "long-comment-end-at-tail"
withline 42 "X5 in3 out5 vdd 0 INV $long.END" | addcase "long-card-end-at-tail"
withline 42 "X5 in3 out5 vdd 0 INV $long.ENDS" | addcase "long-card-ends-at-tail"
runall
