#!/usr/bin/env bash
# What an error-grade IBIS rule finding does to a run: on the stand-in
# simulator's made-up tables (whose [Ramp] edges swing less than their I-V
# tables give into 50 ohm: rule RAMP-DV) the run ends with status 1 and its
# closing message; an older IBIS file stays and the new one is written as
# NAME.incomplete.ibs beside it; --rules=warn (or TARSEL_RULES=warn) writes
# the file as complete with status 0; a bad --rules value is refused.
# Arguments: tarsel binary, source tree.
set -u
tarsel=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
top=$(cd "$2" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/tarsel-rules-XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
mkdir bin
printf '#!/bin/sh\nexec sh %s ok spice3 "$@"\n' "$top/tests/failsim/standin" >bin/spice3
chmod +x bin/spice3
cp "$top/tests/failsim/deck.in" deck.in
fail=0
check() { "$@" || { echo "FAIL: $*"; fail=1; }; }
run() { PATH="$work/bin:/usr/bin:/bin" "$tarsel" "$@" >stdout 2>err; echo $? >status; }
closing='^tarsel: [0-9]+ findings? of error grade: the IBIS file fails the IBIS rules\. See the warnings above\.$'

# A first run: the file takes its name, status 1.
run deck.in out.ibs
check [ "$(cat status)" = 1 ]
check grep -q '^tarsel: warning: rule RAMP-DV: model io_buf, \[Ramp\] dV/dt_' err
check grep -Eq "$closing" err
check [ -f out.ibs ]
check grep -q '^\[End\]$' out.ibs

# A rerun beside the older file: that file stays, the new one is set aside.
echo older >out.ibs
run deck.in out.ibs
check [ "$(cat status)" = 1 ]
check [ "$(cat out.ibs)" = older ]
check grep -q '^\[End\]$' out.incomplete.ibs
check grep -qx 'tarsel: out.ibs was left as it was; this run.s file is out.incomplete.ibs.' err

# --rules=warn and TARSEL_RULES=warn: the findings are told, the file is complete.
rm -f out.incomplete.ibs
run --rules=warn deck.in out.ibs
check [ "$(cat status)" = 0 ]
check grep -q '^\[End\]$' out.ibs
check grep -q '^tarsel: warning: rule RAMP-DV: ' err
check grep -Eq '^tarsel: warning: [0-9]+ findings? of error grade; the IBIS file is written as complete \(--rules=warn\)\.$' err
check [ ! -e out.incomplete.ibs ]
echo older >out.ibs
TARSEL_RULES=warn run deck.in out.ibs
check [ "$(cat status)" = 0 ]
check grep -q '^\[End\]$' out.ibs

# A bad value is refused before anything runs.
run --rules=maybe deck.in other.ibs
check [ "$(cat status)" = 255 ]
check grep -qx 'tarsel: (readoptions) --rules maybe: is error or warn' err
check [ ! -e other.ibs ]
[ $fail = 0 ] && echo "all cases passed"
exit $fail
