#!/usr/bin/env bash
# Nothing a simulator started outlives the run, however it ends.
#  - A stand-in that leaves a child behind when it exits (in its process
#    group, in its group ignoring SIGTERM, or in a session of its own): the
#    run ends 0 and no child is left, at -j 1 and -j 8.
#  - SIGHUP, SIGQUIT and SIGPIPE sent while a job is held, with stand-ins
#    and children that ignore SIGTERM: status 128 + the signal's number, no
#    group and no child left, no temporary output, the older file intact.
#  - The job time limit ends the held job's children too.
#  - A standard output or error whose reader is gone (tarsel -j 8 deck |
#    head -n 1): an error of the run (status 255), nothing left running,
#    the older file intact.
#  - A run killed with SIGKILL: its simulators run on; the next run in the
#    folder ends them, removes the unfinished output, says so, and works;
#    also the children the stand-ins put in sessions of their own (setsid),
#    and those left in the groups of stand-ins that ended before the rerun.
# Every case ends what it started (the stand-ins' children run a minute at
# most and are killed at the end of the case in any event).
# Arguments: tarsel binary, source tree.
. "$(dirname "$0")/lib.sh"

# The stand-ins' children (FAILSIM_MARK) and held leaders (FAILSIM_PIDS) of
# the current box, all gone; else a message naming what is left.
allgone() {
  local p left=
  for p in $(cat mark pids 2>/dev/null); do gone "$p" || left="$left $p"; done
  [ -z "$left" ] || { echo "left running:$left"; return 1; }
}
# kills whatever a case left (its children and groups) that still runs,
# for the next case
cleanup() {
  # shellcheck disable=SC2046
  endours $(cat "$1/mark" "$1/pids" 2>/dev/null)
}
trap 'for b in "$root"/*/; do cleanup "$b"; done; rm -rf "$root"' EXIT

# outlived NAME CHILD JOBS: a run whose every stand-in leaves a CHILD.
outlived() {
  local name=$1 box why
  box=$(newbox "$name" ok)
  (
    cd "$box" || exit 1
    FAILSIM_CHILD=$2 FAILSIM_MARK=$box/mark runtarsel -j "$3" deck.in out.ibs ||
      fail "$name" "status $?, not 0"
    [ "$(wc -l <mark)" -ge 1 ] || fail "$name" "no stand-in started its child"
    why=$(allgone) || fail "$name" "$why"
    exit $failed
  ) || failed=$((failed + 1))
  cleanup "$box"
}
for j in 1 8; do
  outlived "group-j$j" stay $j
  outlived "stubborn-j$j" stubborn $j
  outlived "session-j$j" escape $j
done

# signalled NAME SIGNAL JOBS: job pdt6 held, every stand-in with a child
# (both ignoring SIGTERM), an older out.ibs; SIGNAL to tarsel.
signalled() {
  local name=$1 sig=$2 box pid st want why
  box=$(newbox "$name" hold)
  (
    cd "$box" || exit 1
    echo "an older IBIS file" >out.ibs
    FAILSIM_ONLY=pdt6 FAILSIM_PIDS=$box/pids FAILSIM_RELEASE=$box/release \
      FAILSIM_CHILD=stubborn FAILSIM_MARK=$box/mark PATH="$box/bin:/usr/bin:/bin" \
      env --default-signal=HUP,QUIT,PIPE "$tarsel" -j "$3" deck.in out.ibs >stdout 2>err &
    pid=$!  # a script starts its background jobs ignoring SIGQUIT: env sets it back
    if ! waitfor pids; then
      fail "$name" "the held job never started"
      kill -KILL $pid
      wait $pid
      exit $failed
    fi
    sleep 0.2  # the held stand-in's child starts
    kill -s "$sig" $pid
    wait $pid
    st=$?
    want=$((128 + $(kill -l "$sig")))
    [ "$st" = "$want" ] || fail "$name" "status $st, not $want"
    why=$(allgone) || fail "$name" "$why"
    [ "$(cat out.ibs)" = "an older IBIS file" ] || fail "$name" "the older out.ibs changed"
    [ -z "$(ls -A | grep '^\.tarsel-')" ] || fail "$name" "a temporary output was left"
    exit $failed
  ) || failed=$((failed + 1))
  cleanup "$box"
}
for sig in HUP QUIT PIPE; do
  for j in 1 8; do signalled "$(echo $sig | tr A-Z a-z)-j$j" $sig $j; done
done

# the held job's stand-in and child ignore SIGTERM; the limit ends both
box=$(newbox timeout-children hold)
(
  cd "$box" || exit 1
  FAILSIM_ONLY=pdt6 FAILSIM_PIDS=$box/pids FAILSIM_CHILD=stubborn FAILSIM_MARK=$box/mark \
    runtarsel -j 8 --job-timeout 1 deck.in out.ibs
  st=$?
  [ "$st" = 1 ] || fail timeout-children "status $st, not 1"
  why=$(allgone) || fail timeout-children "$why"
  exit $failed
) || failed=$((failed + 1))
cleanup "$box"

# closed NAME STREAM: the IBIS file on a standard output whose reader left
# after one line (out), or the messages into a pipe whose reader left after
# the first byte (err); an older out.ibs beside it.
closed() {
  local name=$1 box st why
  box=$(newbox "$name" ok)
  (
    cd "$box" || exit 1
    echo "an older IBIS file" >out.ibs
    export FAILSIM_CHILD=stay FAILSIM_MARK=$box/mark PATH="$box/bin:/usr/bin:/bin"
    case $2 in
      out) { timeout 60 "$tarsel" -j 8 deck.in 2>err; echo $? >status; } | head -n 1 >stdout ;;
      err) { timeout 60 "$tarsel" -j 8 deck.in out.ibs 2>&1 >stdout; echo $? >status; } |
             head -c 1 >/dev/null ;;
    esac
    st=$(cat status)
    [ "$st" = 255 ] || fail "$name" "status $st, not 255"
    if [ "$2" = out ]; then
      grep -q '^tarsel: .*cannot write the standard output: Broken pipe$\|^tarsel: unable to write stdout$' err ||
        fail "$name" "no message on the lost output"
    fi
    [ "$(cat out.ibs)" = "an older IBIS file" ] || fail "$name" "the older out.ibs changed"
    [ -z "$(ls -A | grep '^\.tarsel-')" ] || fail "$name" "a temporary output was left"
    why=$(allgone) || fail "$name" "$why"
    exit $failed
  ) || failed=$((failed + 1))
  cleanup "$box"
}
closed closed-stdout out
closed closed-stderr err

# killed NAME CHILD RELEASE GROUPS: killed outright while 8 jobs are held,
# each stand-in with a CHILD (none, or one in a session of its own: setsid,
# or one left in its group), then run again in the same folder; with
# RELEASE the held stand-ins end before the rerun, leaving their children
# alone (in their groups, or handed to the system). The rerun ends GROUPS
# process groups.
killed() {
  local name=$1 box pid p i
  box=$(newbox "$name" hold)
  (
    cd "$box" || exit 1
    echo "an older IBIS file" >out.ibs
    FAILSIM_PIDS=$box/pids FAILSIM_RELEASE=$box/release FAILSIM_CHILD=$2 FAILSIM_MARK=$box/mark \
      PATH="$box/bin:/usr/bin:/bin" "$tarsel" -j 8 deck.in out.ibs >stdout 2>err &
    pid=$!
    touch pids
    i=0
    while [ "$(wc -l <pids 2>/dev/null || echo 0)" -lt 8 ] && [ $i -lt 400 ]; do sleep 0.05; i=$((i + 1)); done
    [ "$(wc -l <pids)" = 8 ] || fail "$name" "not 8 jobs held"
    [ -z "$2" ] || sleep 0.3  # the stand-ins' children start
    kill -KILL $pid
    wait $pid 2>/dev/null
    for p in $(cat pids); do alive "$p" || fail "$name" "simulator $p ended with tarsel (no stale case to test)"; done
    [ -n "$(ls -A | grep '^\.tarsel-')" ] || fail "$name" "no unfinished output left to clear"
    if [ -n "$3" ]; then
      touch release
      for p in $(cat pids); do i=0; while kill -0 "$p" 2>/dev/null && [ $i -lt 100 ]; do sleep 0.05; i=$((i + 1)); done; done
    fi
    # the rerun's own held jobs pass at once
    touch go
    FAILSIM_RELEASE=$box/go runtarsel -j 8 deck.in out.ibs || fail "$name" "the rerun failed: status $?"
    grep -qx "tarsel: warning: (lockdirectory) an earlier run in this directory (process $pid) was killed; ended the $4 simulator process groups it left running." err ||
      fail "$name" "no message on the ended groups"
    grep -qx "tarsel: warning: (lockdirectory) removed $box/.tarsel-$pid-0.ibs, the unfinished output of an earlier run (process $pid) that was killed." err ||
      fail "$name" "no message on the removed output"
    for p in $(cat pids mark 2>/dev/null); do gone "$p" || fail "$name" "process $p of the killed run still runs"; done
    [ -z "$(ls -A | grep '^\.tarsel-')" ] || fail "$name" "an unfinished output is left"
    [ "$(tail -n 1 out.ibs)" = "[End]" ] || fail "$name" "the rerun's out.ibs is not whole"
    [ ! -s tarsel.lock ] || fail "$name" "the rerun left a record in tarsel.lock"
    exit $failed
  ) || failed=$((failed + 1))
  cleanup "$box"
}
killed sigkill "" "" 8
killed sigkill-setsid escape "" 16
killed sigkill-leaderless stubborn release 8
killed sigkill-orphans escape release 8
finish
