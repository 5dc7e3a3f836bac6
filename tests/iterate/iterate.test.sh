#!/usr/bin/env bash
# [Iterate] through the real program: a job's printed output is read again
# only when the deck beside it is byte for byte the one this run writes, for
# every kind of job (DC, transient, AC, the check's transistor and
# behavioural jobs); any other output is an earlier deck's and its job runs
# again. A deck about to be written makes its old output go first, so that
# no later run (with [Iterate] or not) reads an earlier deck's output for it.
# Each row: a first run, an edit, a second run; the jobs the second run
# started, and what its files say.
# Arguments: tarsel binary, source tree.
. "$(dirname "$0")/../integrity/lib.sh"

# The jobs a run started, sorted, one a line (the stand-in's log).
started() { [ -f log ] && awk '{ print $NF }' log | sed 's/\.spi$//' | sort | tr '\n' ' ' | sed 's/ $//'; }

# row NAME ARGS SIM EDIT STARTED CHECK: deck.in (with *[Iterate] and
# **C_comp 1.2pF on the pad) run twice with ARGS and the stand-in SIM
# ("MODE JOBS" for the second run: MODE for JOBS alone), EDIT (a shell
# command) between the runs. STARTED: a pattern (grep -E, whole) the
# second run's started jobs must match. CHECK: a shell test run after.
row() {
  local name=$1 args=$2 second=$3 edit=$4 want=$5 check=$6 box
  box=$(newbox "$name")
  (
    cd "$box" || exit 1
    sed -i -e 's/^\*\[Spice\] 3$/&\n*[Iterate]/' -e 's/^\*I\/O pad6 .*/&\n**C_comp 1.2pF 1.0pF 1.4pF/' deck.in
    # shellcheck disable=SC2086
    runtarsel $args || { fail "$name" "first run: status $?"; exit 1; }
    eval "$edit"
    rm -f log
    set -- $second
    # shellcheck disable=SC2086
    FAILSIM_LOG=$PWD/log FAILSIM_MODE2=${1:-} FAILSIM_ONLY=${2:-} runtarsel $args
    echo $? >status
    grep -q 'Sanitizer\|runtime error' err && fail "$name" "sanitizer report"
    echo "$(started)" | grep -qxE -- "$want" || fail "$name" "started: $(started)"
    eval "$check" || fail "$name" "check failed: $check"
    exit $failed
  ) || failed=$((failed + 1))
}

# The stand-in of the second run takes its mode from FAILSIM_MODE2.
newbox() {
  local box=$root/$1
  mkdir -p "$box/bin"
  cp "$top/tests/failsim/deck.in" "$box/deck.in"
  for sim in spice spice3; do
    printf '#!/bin/sh\nexec sh %s "${FAILSIM_MODE2:-ok}" %s "$@"\n' "$standin" "$sim" >"$box/bin/$sim"
  done
  chmod +x "$box/bin"/*
  echo "$box"
}

# Nothing changed: every output is reused, nothing runs, the same file.
row unchanged 'deck.in out.ibs' '' 'cp out.ibs first.ibs' '' \
  '[ "$(cat status)" = 0 ] && [ "$(masked out.ibs)" = "$(masked first.ibs)" ]'
# The IBIS file's C_comp changed: its behavioural check decks hold it, so
# those jobs run again; the transistor decks did not change (the deck's
# C_comp is no card of theirs) and are reused, as are the model's jobs.
row check-ccomp-changed '--check deck.in out.ibs' '' \
  "sed -i 's/^\*\*C_comp 1.2pF 1.0pF 1.4pF/**C_comp 20pF 18pF 22pF/' deck.in" \
  'chk[a-z]+6( chk[a-z]+6)*' \
  '[ "$(cat status)" = 0 ] && grep -q "CCOMPTSL pad 0 2e-11" chkugt6.spi && [ "$(ls chk*6.spi | wc -l)" = "$(started | wc -w)" ]'
# A netlist line changed: every deck holds it, so every job runs again.
row netlist-changed 'deck.in out.ibs' '' "sed -i 's/^R1 pad6 0 1k/R1 pad6 0 2k/' deck.in" \
  '([a-z]+[0-9]( |$)){24}' '[ "$(cat status)" = 0 ]'
# The maximum supply changed: only the maximum-corner decks differ.
row corner-changed 'deck.in out.ibs' '' "sed -i 's/^\*POWER vdd 3.3 3.0 3.6/*POWER vdd 3.3 3.0 3.7/' deck.in" \
  '([a-z]{2}x[0-9]( |$)){8}' '[ "$(cat status)" = 0 ] && grep -q "^VPWRTSL vdd 0 3.700000" pdx6.spi'
# An output with no deck beside it is no known deck's: its job runs.
row deck-missing 'deck.in out.ibs' '' 'rm pdt6.spi' 'pdt6' '[ "$(cat status)" = 0 ]'
# -j 4 decides the same way, each deck compared where it is written ahead.
row parallel '-j 4 deck.in out.ibs' '' "sed -i 's/^\*POWER vdd 3.3 3.0 3.6/*POWER vdd 3.3 3.0 3.7/' deck.in" \
  '([a-z]{2}x[0-9]( |$)){8}' '[ "$(cat status)" = 0 ]'
# A SPICE 2 job (which writes its output file itself) that fails without
# writing it, in a run without [Iterate]: the output of the first run's
# deck is gone, not read as this job's.
row stale-output-spice2 'deck.in out.ibs' 'exit pdt6' \
  "sed -i -e 's/^\*\[Spice\] 3\$/*[Spice] 2/' -e '/^\*\[Iterate\]\$/d' deck.in; rm -f *.out *.spi; runtarsel deck.in out.ibs" \
  '.*pdt6.*' \
  '[ "$(cat status)" = 1 ] && [ ! -e pdt6.out ] && grep -qxF "tarsel: unable to open spice deck output file pdt6.out" err'
finish
