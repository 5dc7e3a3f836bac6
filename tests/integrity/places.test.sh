#!/usr/bin/env bash
# What stands where tarsel reads and writes, and the limits of the machine.
#  - A FIFO in the place of tarsel.tmp, a job deck, a .out or .msg file or
#    tarsel.lock, or one a simulator puts there: refused at once with a
#    message naming it (status 255), never a blocked run.
#  - -j above what the descriptor limit allows: lowered to what fits, with
#    one message; a soft limit below the hard one is raised first.
#  - A folder tarsel cannot write (as an ordinary user, running a staged copy
#    of the program and the stand-in): the lock's message gives the cause; a
#    writable output file in a read-only folder is written in place, whole.
#  - A simulator that writes a line of megabytes: its message shows the
#    line's start; what it writes to tarsel's stream passes on whole.
#  - A run ending with status 1 leaves an older output file alone and
#    writes NAME.incomplete.ibs beside it; with no older file it writes the
#    file itself.
# Arguments: tarsel binary, source tree.
. "$(dirname "$0")/lib.sh"

notregular() { echo "tarsel: ($1) $2 is not a regular file (a FIFO, socket or device stands there); tarsel reads and writes only regular files there. Remove it."; }

# fifo NAME SIM MODE FILE FUNC JOBS: FILE a FIFO (made by the stand-in in
# mode fifo, else before the run); refused by FUNC.
while IFS='|' read -r name sim mode file func jobs; do
  name=$(echo $name) sim=$(echo $sim) mode=$(echo $mode) file=$(echo $file) func=$(echo $func) jobs=$(echo $jobs)
  box=$(newbox "$name" "$mode" "$sim")
  (
    cd "$box" || exit 1
    [ "$mode" = fifo ] || mkfifo "$file"
    FAILSIM_ONLY=pdt6 runtarsel -j "$jobs" deck.in out.ibs
    st=$?
    [ "$st" = 255 ] || fail "$name" "status $st, not 255"
    grep -qxF "$(notregular "$func" "$file")" err || fail "$name" "no message naming $file"
    exit $failed
  ) || failed=$((failed + 1))
done <<'TABLE'
tmp              | spice3 | ok   | tarsel.tmp  | savenetlist   | 1
deck             | spice3 | ok   | pdt6.spi    | runjob        | 1
deck-parallel    | spice3 | ok   | pdt6.spi    | runjob        | 4
out              | spice3 | ok   | pdt6.out    | callspice     | 1
out-parallel     | spice  | ok   | pdt6.out    | callspice     | 4
msg              | spice3 | ok   | pdt6.msg    | callspice     | 1
lock             | spice3 | ok   | tarsel.lock | lockdirectory | 1
made-by-sim      | spice  | fifo | pdt6.out    | readoutput    | 1
made-by-sim-par  | spice3 | fifo | pdt6.out    | readoutput    | 4
TABLE

# -j 600 beside a descriptor limit of 64 (soft and hard): lowered, once
box=$(newbox fd-limit ok spice)
(
  cd "$box" || exit 1
  (ulimit -n 64 && runtarsel -j 600 deck.in out.ibs) || fail fd-limit "status $?, not 0"
  grep -qxF "tarsel: warning: -j 600 lowered to 10: each simulator running at once needs 3 file descriptors and the limit of this process is 64 (ulimit -n)." err ||
    fail fd-limit "no message on the lowered -j"
  [ "$(grep -c 'lowered' err)" = 1 ] || fail fd-limit "not one message"
  (ulimit -S -n 40 && runtarsel -j 600 deck.in out2.ibs) || fail fd-soft-limit "status $?, not 0"
  ! grep -q 'lowered' err || fail fd-soft-limit "lowered although the hard limit allows it"
  exit $failed
) || failed=$((failed + 1))

# As an ordinary user: a folder of root's that the user cannot write. The
# program and the stand-in it runs are staged in the test's own folder, which
# the user can reach wherever the checkout is (a clone in a private folder).
if [ "$(id -u)" = 0 ] && command -v setpriv >/dev/null; then
  asuser() { setpriv --reuid=65534 --regid=65534 --clear-groups -- "$@"; }
  chmod 755 "$root"
  mkdir -p "$root/stage"
  cp "$tarsel" "$root/stage/tarsel" && cp "$standin" "$root/stage/standin"
  chmod -R a+rX "$root/stage"
  tarsel=$root/stage/tarsel standin=$root/stage/standin
  box=$(newbox read-only ok)
  (
    cd "$box" || exit 1
    asuser test -x "$tarsel" || { echo "skipped read-only: user 65534 cannot reach $root"; exit 0; }
    chmod -R a+rX "$box"
    mkdir ro out && chmod 777 out && echo "an older IBIS file" >ro/out.ibs && chmod 666 ro/out.ibs
    # the working folder: the lock says why it cannot be made
    (cd ro && PATH="$box/bin:/usr/bin:/bin" asuser "$tarsel" ../deck.in >../out/stdout 2>../out/err)
    st=$?
    cp out/err err
    [ "$st" = 255 ] || fail read-only "status $st, not 255"
    grep -qxF "tarsel: (lockdirectory) cannot create tarsel.lock: Permission denied" err ||
      fail read-only "the lock's message names no permission"
    # the output file alone: written in place
    (cd out && cp ../deck.in . && PATH="$box/bin:/usr/bin:/bin" asuser "$tarsel" deck.in ../ro/out.ibs >stdout 2>err)
    st=$?
    cp out/err err
    [ "$st" = 0 ] || fail in-place "status $st, not 0"
    grep -qxF "tarsel: warning: (openoutput) no temporary file can be made beside ../ro/out.ibs (Permission denied): it is written in place once the run has all its data, which is not atomic." err ||
      fail in-place "no warning on the write in place"
    [ "$(tail -n 1 ro/out.ibs)" = "[End]" ] || fail in-place "ro/out.ibs is not whole"
    exit $failed
  ) || failed=$((failed + 1))
fi

# chatty NAME SIM JOBS: job pdt6 writes a line of 2 MB to its standard
# error (pdt6.msg for SPICE3; tarsel's own for SPICE2): its message shows the
# line's first 200 characters; through tarsel's stream it passes whole.
chatty() {
  local name=$1 box st
  box=$(newbox "$name" chatter "$2")
  (
    cd "$box" || exit 1
    FAILSIM_ONLY=pdt6 runtarsel -j "$3" deck.in out.ibs
    st=$?
    [ "$st" = 1 ] || fail "$name" "status $st, not 1"
    if [ "$2" = spice3 ]; then
      grep -qxF "tarsel: pdt6.msg: Error: $(head -c 193 /dev/zero | tr '\0' x) ..." err ||
        fail "$name" "the simulator's line not shown cut to 200 characters"
    else
      [ "$(awk '/^Error: x/ && length == 7 + 2097152' err | wc -l)" = 1 ] ||
        fail "$name" "the simulator's line not passed on whole"
    fi
    exit $failed
  ) || failed=$((failed + 1))
}
chatty chatter-msg spice3 1
chatty chatter-msg-parallel spice3 4
chatty chatter-stream-parallel spice 4

# incomplete NAME OLDER: the typical job pdt6 fails; OLDER: out.ibs was there
incomplete() {
  local name=$1 box st
  box=$(newbox "$name" exit)
  (
    cd "$box" || exit 1
    [ -n "$2" ] && echo "an older IBIS file" >out.ibs
    FAILSIM_ONLY=pdt6 runtarsel deck.in out.ibs
    st=$?
    [ "$st" = 1 ] || fail "$name" "status $st, not 1"
    grep -qxF 'tarsel: 1 typical simulator job failed: the IBIS file lacks typical data. See the messages above.' err ||
      fail "$name" "no closing message on the typical data"
    if [ -n "$2" ]; then
      [ "$(cat out.ibs)" = "an older IBIS file" ] || fail "$name" "the older out.ibs was replaced"
      [ "$(tail -n 1 out.incomplete.ibs)" = "[End]" ] || fail "$name" "no whole out.incomplete.ibs"
      grep -qxF "tarsel: out.ibs was left as it was; this run's file is out.incomplete.ibs." err ||
        fail "$name" "no message naming both files"
    else
      [ "$(tail -n 1 out.ibs)" = "[End]" ] || fail "$name" "no whole out.ibs"
      [ ! -e out.incomplete.ibs ] || fail "$name" "an incomplete file beside no older one"
      ! grep -q 'left as it was' err || fail "$name" "a message on an older file that was not there"
    fi
    exit $failed
  ) || failed=$((failed + 1))
}
incomplete incomplete-rerun older
incomplete incomplete-first ''
finish
