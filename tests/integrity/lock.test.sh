#!/usr/bin/env bash
# Two runs never mix. While a first run is held inside a simulator job, a
# second run in the same directory is refused at once and leaves nothing;
# tarsel.tmp is then rewritten in place behind the first run's back, as a
# run that took no lock would. The first run's later decks still carry its
# own netlist, and its IBIS file is the one it gives alone. Once it ended,
# the directory is free for the next run.
# Arguments: tarsel binary, source tree.
. "$(dirname "$0")/lib.sh"

alone=$(newbox alone ok)
(cd "$alone" && runtarsel deck.in out.ibs) || fail alone "the run alone failed"

box=$(newbox shared hold)
cd "$box" || exit 1
FAILSIM_ONLY=pdt6 FAILSIM_PIDS=$box/pids FAILSIM_RELEASE=$box/release \
  PATH="$box/bin:/usr/bin:/bin" timeout 60 "$tarsel" deck.in out.ibs >stdout1 2>err1 &
first=$!
waitfor pids || fail first "the held job never started"

runtarsel deck.in second.ibs
st=$?
[ "$st" = 255 ] || fail second "status $st, not 255"
grep -qxF "tarsel: (lockdirectory) another tarsel run is using this directory (it holds tarsel.lock); run tarsel in a directory of its own." err ||
  fail second "no message naming the other run"
# the first run's unfinished output is there; no other
[ "$(ls -A | grep -c -e '^second\.ibs$' -e '^\.tarsel-')" = 1 ] ||
  fail second "the refused run left an output file: $(ls -A | grep ibs)"

sed 's/^R1 pad6 0 1k$/R1 pad6 0 2k/' deck.in | sed -n '/^\*\[Endpin\]/,/^\.END/p' | sed '1d;$d' >netlist2
cat netlist2 >tarsel.tmp  # in place: the same file, other contents
touch release
wait $first
st=$?
[ "$st" = 0 ] || { cp err1 err; fail first "status $st, not 0"; }
grep -l '2k' ./*.spi >/dev/null 2>&1 && fail first "a deck carries the netlist the run did not write: $(grep -l 2k ./*.spi | head -n 3)"
[ "$(grep -lx 'R1 pad6 0 1k' ./*.spi | wc -l)" = 24 ] || fail first "not every deck carries the run's netlist"
[ "$(masked out.ibs)" = "$(masked "$alone/out.ibs")" ] || fail first "the IBIS file differs from the run alone"

FAILSIM_RELEASE=$box/release runtarsel deck.in third.ibs || fail third "a run after the first ended was refused"
finish
