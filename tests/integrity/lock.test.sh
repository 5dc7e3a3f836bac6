#!/usr/bin/env bash
# Two runs never mix. While a first run is held inside a simulator job, a
# second run in the same directory is refused at once and leaves nothing;
# tarsel.tmp is then rewritten in place behind the first run's back, as a
# run that took no lock would. The first run's later decks still carry its
# own netlist, and its IBIS file is the one it gives alone. Once it ended,
# the directory is free for the next run.
# The lock's record: a run ended by a signal leaves none, and one that
# names another program's group (an old record, a process id used again,
# another boot) or the caller's own group ends nobody.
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
cd "$root" || exit 1

# The lock's record names no one but the run's own processes, and a run
# that ends leaves none.
boot=$(cat /proc/sys/kernel/random/boot_id)
started() { awk '{ print $22 }' "/proc/$1/stat"; }  # a process's start time (ticks since boot)

# A run ended by SIGINT (or SIGTERM) while a job runs: the record goes too.
for sig in INT TERM; do
  box=$(newbox "signalled-$sig" hold)
  (
    cd "$box" || exit 1
    FAILSIM_ONLY=pdt6 FAILSIM_PIDS=$box/pids PATH="$box/bin:/usr/bin:/bin" \
      env --default-signal=INT timeout 60 "$tarsel" deck.in out.ibs >stdout 2>err &
    pid=$!
    waitfor pids || fail "signalled-$sig" "the held job never started"
    kill -s "$sig" $pid
    wait $pid
    [ ! -s tarsel.lock ] || fail "signalled-$sig" "the record stayed: $(tr '\n' ' ' <tarsel.lock)"
    exit $failed
  ) || failed=$((failed + 1))
done

# stranger NAME RECORD: a program's process group works in the box (a shell
# leading a group of its own), and the lock holds RECORD (@G@: that group,
# @S@: its leader's start time, @B@: this boot), a record no killed run of
# this boot could have left for it. The run leaves the group alone and says
# nothing of a killed run.
stranger() {
  local name=$1 box g
  box=$(newbox "$name" ok)
  (
    cd "$box" || exit 1
    setsid sh -c 'echo $$ >group; exec sleep 60' &
    waitfor group || fail "$name" "the stranger never started"
    g=$(cat group)
    printf "$2" | sed "s/@G@/$g/g; s/@S@/$(started "$g")/g; s/@B@/$boot/g" >tarsel.lock
    runtarsel deck.in out.ibs || fail "$name" "status $?, not 0"
    kill -0 "$g" 2>/dev/null || fail "$name" "the stranger's group $g was ended"
    grep -q 'was killed' err && fail "$name" "a killed run was reported"
    kill -KILL "$g" 2>/dev/null
    exit $failed
  ) || failed=$((failed + 1))
}
stranger old-record 'pid 32767000\ngroup @G@\n'
stranger id-used-again 'pid 32767000 1\nboot @B@\nsession 1\ngroup @G@ 1\n'
stranger other-boot 'pid 32767000 1\nboot 0-0\nsession 1\ngroup @G@ @S@\n'

# A record naming the caller's own group, with its leader's true start
# time: neither tarsel nor the script that called it is ended.
box=$(newbox caller ok)
(
  cd "$box" || exit 1
  PATH="$box/bin:/usr/bin:/bin" timeout 60 setsid bash -c '
    printf "pid 32767000 1\nboot %s\nsession %s\ngroup %s %s\n" "$1" $$ $$ \
      "$(awk "{ print \$22 }" /proc/$$/stat)" >tarsel.lock
    "$2" deck.in out.ibs >stdout 2>err
    echo $? >status' caller "$boot" "$tarsel"
  [ "$(cat status 2>/dev/null)" = 0 ] || fail caller "the caller was ended, or tarsel failed (status $(cat status 2>/dev/null))"
  exit $failed
) || failed=$((failed + 1))
finish
