#!/usr/bin/env bash
# Hostile decks: numbers that are not finite or do not fit in every numeric
# field; pin, node, signal and model names with shell metacharacters, "..",
# "/" and blanks; names and texts at and just over every field length.
# Arguments: tarsel binary, source tree.
. "$(dirname "$0")/lib.sh"
base=$top/tests/hostile/base.deck
rep() { head -c "$1" /dev/zero | tr '\0' "$2"; }

# setfield LINE FIELD VALUE: the base deck with word FIELD of LINE replaced
# (word 1 is the type word with its marker).
setfield() {
  LINE=$1 FIELD=$2 VALUE=$3 awk 'NR == ENVIRON["LINE"] + 0 { $(ENVIRON["FIELD"] + 0) = ENVIRON["VALUE"] }
    { print }' "$base"
}

# ---- numbers: line and word of every numeric field of the base deck
fields="13:3 13:4 13:5 15:3 17:3 17:4 17:5 20:3 20:4 20:5 21:2 21:3 21:4 21:5
        23:3 27:3 27:6 27:7 27:8 30:3 33:3 7:2"
i=0
for lf in $fields; do
  line=${lf%:*} field=${lf#*:}
  for v in 1e400 -1e400 1e39 nan -nan NaN 'nan(1)' inf -inf Infinity -0 1e-400 0x1p3 99999999999; do
    i=$((i + 1))
    tag=$(printf '%s' "$v" | tr -c 'A-Za-z0-9.-' '_')
    c="num-$line-$field-$tag"
    # A value that is not a finite number, or overflows, in a pin line or
    # in the [Clamp_Tolerance] line must be refused with a message naming
    # that line. 1e39 only overflows the
    # single-precision fields: the ramp times (21:4, 21:5) and run times
    # (x:3 of Output, I/O, 3-state, Open_drain) are double precision.
    case $v in
      1e400 | -1e400 | nan | -nan | NaN | 'nan(1)' | inf | -inf | Infinity) bad=1 ;;
      1e39) case $lf in 21:4 | 21:5 | 23:3 | 27:3 | 30:3 | 33:3 | 7:2) bad=0 ;; *) bad=1 ;; esac ;;
      *) bad=0 ;;
    esac
    # The integer polarity fields are judged by the general rule only ("nan"
    # is no integer: a syntax error; "1e400" reads as 1 and "e400").
    case $lf in 17:3 | 20:3 | 27:6) bad=0 ;; esac
    if [ "$bad" = 1 ]; then
      c=$c.must-refuse
      # "nan(1)" may also end the scan early: refused as a syntax error
      [ "$v" = 'nan(1)' ] || setfield "$line" "$field" "$v" | sed -n "${line}p" | cut -c2- >"$cases/$c.names"
    fi
    setfield "$line" "$field" "$v" | addcase "$c"
  done
done

# ---- names of the output pin (pin 5 names the files of its model's jobs)
i=0
for name in '$(z)' '`z`' 'a;z' 'a|z' 'a&z' '..' '../x' '/tmp' 'a/b' '/' '.' '*' '?' '~' \
            "'a'" '"a"' 'a>b' '<a' '\' '!z' '#' '-b' '%s%n' '%n' '{a,b}' 'a=b'; do
  i=$((i + 1))
  withline 22 "*$name OUT1 out_buf" | addcase "pin-name-$i"
done
# the input pin 3 renamed, with every reference to it: it names the held
# sources (V<pin>TSL) and is looked up by name
i=0
for name in '$(z)' 'a;z' '..' '%n' 'ABCD'; do
  i=$((i + 1))
  sed -e "16s/^\*3 /*$name /" -e "23s/ 3\$/ $name/" -e "27s/ 3 4 / $name 4 /" \
      -e "30s/ 3 4\$/ $name 4/" -e "33s/ 3\$/ $name/" "$base" | addcase "inpin-name-$i"
done
withline 23 '*Output $(z);z|z out_buf 1e-8 3' | addcase "node-metachar"
withline 23 '*Output ../../x 1e-8 3' | addcase "node-dotdot"
withline 22 '*5 OUT1 ../../m;z' | addcase "model-name-metachar"
withline 22 '*5 $(z)`z`;a OUT1' | addcase "signal-name-metachar"
# blanks: leading, repeated and tab separated words
withline 22 "*   5    OUT1    out_buf   " | addcase "blanks-pin-line.must-complete"
withline 23 "*Output	out5	1e-8	3" | addcase "tabs-type-line.must-complete"
withline 22 "* 5 OUT1" | addcase "pin-line-two-words"
withline 22 "*" | addcase "pin-line-empty"
withline 22 "*5" | addcase "pin-line-one-word"

# ---- names and texts at and just over their length limits
withline 22 "*$(rep 4 A) OUT1 out_buf" | addcase "len-pin-4.must-complete"
withline 22 "*$(rep 5 A) OUT1 out_buf" | addcase "len-pin-5"
withline 22 "*$(rep 6 A) OUT1 out_buf" | addcase "len-pin-6"
withline 22 "*5 $(rep 19 S) out_buf" | addcase "len-signal-19.must-complete"
withline 22 "*5 $(rep 20 S) out_buf" | addcase "len-signal-20"
withline 22 "*5 OUT1 $(rep 19 m)" | addcase "len-model-19.must-complete"
withline 22 "*5 OUT1 $(rep 20 m)" | addcase "len-model-20"
for f in 4 5 6; do
  setfield 16 "$f" "$(rep 19 r)" | addcase "len-rlc$f-19.must-complete"
  setfield 16 "$f" "$(rep 20 r)" | addcase "len-rlc$f-20"
done
withline 23 "*Output $(rep 239 n) 1e-8 3" | addcase "len-node-239.must-complete"
withline 23 "*Output $(rep 255 n) 1e-8 3" | addcase "len-node-255"
withline 23 "*Output $(rep 256 n) 1e-8 3" | addcase "len-node-256"
withline 23 "*Output out5 1e-8 $(rep 6 A)" | addcase "len-inpin-6"
withline 30 "*3-state ts7 1e-8 3 $(rep 6 A)" | addcase "len-enable-6"
# texts after the keyword, newline included: C_comp 81, Vinh 19, Polarity
# and Enable lines 49 from the keyword on
withline 18 "**C_comp $(rep 79 p)" | addcase "len-c-comp-81.must-complete"
withline 18 "**C_comp $(rep 80 p)" | addcase "len-c-comp-82"
withline 24 "**Vinh $(rep 17 v)" | addcase "len-vinh-19.must-complete"
withline 24 "**Vinh $(rep 18 v)" | addcase "len-vinh-20"
withline 25 "**Vinl $(rep 17 v)" | addcase "len-vinl-19.must-complete"
withline 25 "**Vinl $(rep 18 v)" | addcase "len-vinl-20"
withline 28 "**Polarity$(rep 40 q)" | addcase "len-polarity-49.must-complete"
withline 28 "**Polarity$(rep 41 q)" | addcase "len-polarity-50"
withline 31 "**Enable$(rep 42 e)" | addcase "len-enable-49.must-complete"
withline 31 "**Enable$(rep 43 e)" | addcase "len-enable-50"
withline 1 "*$(rep 40 M)" | addcase "len-manufacturer-40.must-complete"
withline 1 "*$(rep 41 M)" | addcase "len-manufacturer-41.must-complete"
withline 2 "*$(rep 40 D)" | addcase "len-device-40.must-complete"
withline 2 "*$(rep 41 D)" | addcase "len-device-41.must-complete"
withline 6 "*[File Rev] $(rep 68 R)" | addcase "len-file-rev-68.must-complete"
withline 6 "*[File Rev] $(rep 69 R)" | addcase "len-file-rev-69.must-complete"
for n in 80 81 82; do
  withline 9 "*[Notes] $(rep $((n - 8)) N)" | addcase "len-notes-$n.must-complete"
done
addcase "len-outname-255.must-complete" <"$base"
echo "deck.in $(rep 251 o).ibs" >"$cases/len-outname-255.must-complete.args"
addcase "len-outname-256" <"$base"
echo "deck.in $(rep 252 o).ibs" >"$cases/len-outname-256.args"
addcase "stdout.must-complete" <"$base"
echo "deck.in" >"$cases/stdout.must-complete.args"
runall
