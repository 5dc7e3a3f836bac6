# The loads of the transient decks, and [Ramp] values of the size the edge
# has: an Output buffer drives both edges into 50 ohm; an Open_drain buffer
# only sinks, so both of its edges are measured with the load to the supply.
set -u
fail=0
load() {  # deck expected-line
  grep -qx "$2" "$1" || { echo "$1: no line '$2'"; fail=1; }
}
for c in t n x; do
  load ru${c}5.spi 'RLTSL pad5 0 50.0'
  load rd${c}5.spi 'RLTSL pad5 vdd 50.0'
  load ru${c}7.spi 'RLTSL pad7 vdd 50.0'
  load rd${c}7.spi 'RLTSL pad7 vdd 50.0'
done
# The GND clamp decks of the Open_drain model hold its input at the level
# that releases the output, the pulldown decks at the pulldown level and
# sweep from -T to 2T + 0.01.
load gcn7.spi 'VINATSL a 0 2.000000'
load pdn7.spi 'VINATSL a 0 0.800000'
load pdx7.spi '.DC VOUTTSL -3.300000 6.610000 0.100000'

# Every dV/dt value: dV over 0.5 V, dt positive.
awk '/^dV\/dt_[rf] / {
       n++
       for (i = 2; i <= 4; i++) {
         split($i, v, "/"); sub("n$", "", v[2])
         if ($i == "NA" || v[1] + 0 <= 0.5 || v[2] + 0 <= 0) { print "bad ramp value: " $0; bad = 1 }
       }
     }
     END { if (n != 4) { print n " dV/dt lines, expected 4"; bad = 1 } exit bad }' out.ibs || fail=1
exit $fail
