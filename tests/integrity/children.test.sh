#!/usr/bin/env bash
# What the simulators see of a run and what is left of them after it.
#  - SIGINT or SIGTERM while a simulator job is held: tarsel exits with
#    128 + the signal's number, the simulator's whole process group is gone,
#    no file is left under the output's name (first run) or the older file
#    is as it was (rerun), and no temporary output is left.
#  - --job-timeout and TARSEL_JOB_TIMEOUT: a simulator that never ends is
#    ended at the limit, with one message naming the job and the limit; the
#    job is reported aborted and the run goes on to [End]; the job is a
#    typical one, so the file lacks typical data: status 1.
#  - No simulator inherits a descriptor tarsel opened (the IBIS output, the
#    lock, tarsel.tmp, the deck): every one is close-on-exec.
# Arguments: tarsel binary, source tree.
. "$(dirname "$0")/lib.sh"

# interrupted NAME SIGNAL OLDER: a run held inside job pdt6, sent SIGNAL;
# OLDER non-empty when an output file of that name was there before.
interrupted() {
  local name=$1 sig=$2 older=$3 box pid st want sim
  box=$(newbox "$name" hold)
  (
    cd "$box" || exit 1
    [ -n "$older" ] && echo "an older IBIS file" >out.ibs
    FAILSIM_ONLY=pdt6 FAILSIM_PIDS=$box/pids FAILSIM_RELEASE=$box/release \
      PATH="$box/bin:/usr/bin:/bin" env --default-signal=INT,TERM "$tarsel" deck.in out.ibs >stdout 2>err &
    pid=$!  # a script starts its background jobs ignoring SIGINT: env sets it back
    if ! waitfor pids; then
      fail "$name" "the held job never started"
      touch release
      wait $pid
      exit $failed
    fi
    sim=$(head -n 1 pids)
    kill -s "$sig" $pid
    wait $pid
    st=$?
    want=$((128 + $(kill -l "$sig")))
    [ "$st" = "$want" ] || fail "$name" "status $st, not $want"
    gone "$sim" || fail "$name" "the simulator (group $sim) outlived the run"
    if [ -n "$older" ]; then
      [ "$(cat out.ibs)" = "an older IBIS file" ] || fail "$name" "the older out.ibs changed"
    else
      [ ! -e out.ibs ] || fail "$name" "an interrupted first run left out.ibs"
    fi
    [ -z "$(ls -A | grep '^\.tarsel-')" ] || fail "$name" "a temporary output was left: $(ls -A)"
    touch release  # lets an outliving simulator go
    exit $failed
  ) || failed=$((failed + 1))
}
interrupted int-first-run INT ''
interrupted term-first-run TERM ''
interrupted int-rerun INT older
interrupted term-rerun TERM older

# timed NAME HOW: job pdt6 never ends; HOW is "option" or "variable".
timed() {
  local name=$1 how=$2 box st sim
  box=$(newbox "$name" hold)
  (
    cd "$box" || exit 1
    # release is never made while tarsel runs: the job would hold for ever
    export FAILSIM_ONLY=pdt6 FAILSIM_PIDS=$box/pids FAILSIM_RELEASE=$box/release
    # One job at a time: the other jobs must not meet the short limit on a
    # loaded machine.
    case $how in
      option) runtarsel -j 1 --job-timeout 0.5 deck.in out.ibs ;;
      variable) TARSEL_JOB_TIMEOUT=0.5 runtarsel -j 1 deck.in out.ibs ;;
    esac
    st=$?
    [ "$st" = 1 ] || fail "$name" "status $st, not 1"
    grep -qxF 'tarsel: 1 typical simulator job failed: the IBIS file lacks typical data. See the messages above.' err ||
      fail "$name" "no closing message on the typical data"
    [ "$(grep -c 'time limit' err)" = 1 ] || fail "$name" "not one message about the time limit"
    grep -qxF "tarsel: (callspice) SPICE job pdt6.spi ended: still running after the job time limit of 0.5 s." err ||
      fail "$name" "no message naming the job and the limit"
    grep -qE '^tarsel: SPICE job pdt6\.spi aborted\. +Output in ' err || fail "$name" "pdt6 not reported aborted"
    [ "$(grep -cE '^tarsel: SPICE job [^ ]+ aborted\.' err)" = 1 ] || fail "$name" "another job reported aborted"
    [ "$(tail -n 1 out.ibs)" = "[End]" ] || fail "$name" "out.ibs does not end with [End]"
    sim=$(head -n 1 pids)
    [ -n "$sim" ] && gone "$sim" || fail "$name" "the simulator (group $sim) outlived its job"
    touch release  # lets one that did go
    exit $failed
  ) || failed=$((failed + 1))
}
timed timeout-option option
timed timeout-variable variable

# The descriptors every simulator was started with, 0, 1 and 2 aside: none
# names a file of the box (the output, its temporary, the lock, tarsel.tmp,
# the deck, a job file).
box=$(newbox descriptors fds)
(
  cd "$box" || exit 1
  echo "an older IBIS file" >out.ibs
  FAILSIM_FDS=$box/fds runtarsel deck.in out.ibs || fail descriptors "the run failed"
  [ "$(grep -c ':$' fds)" = 24 ] || fail descriptors "not every simulator listed its descriptors"
  [ -z "$(grep -F "$box/" fds)" ] || fail descriptors "a simulator inherited: $(grep -F "$box/" fds | head -n 5)"
  exit $failed
) || failed=$((failed + 1))

finish
