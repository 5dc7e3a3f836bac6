#!/usr/bin/env bash
# A measured C_comp through the real program, one row per fault, with the
# stand-in simulator of this folder printing the AC tables (two Input models
# measured by AC jobs, tests/e2e/ccomp-failed-jobs/deck.in):
#  - a pad of 10 uF or more keeps its columns apart, in a unit that fits;
#  - a printed current beyond the reader's limit fails the job, said;
#  - a job that dies after two of its three rows is aborted, not read;
#  - a typical corner whose jobs all ran but gave no capacitance leaves the
#    file without typical data: the cause said, status 1;
#  - a job that printed 100 MHz alone: the warning names what is missing.
# Arguments: tarsel binary, source tree.
set -u
tarsel=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
top=$(cd "$2" && pwd)
root=$(mktemp -d "${TMPDIR:-/tmp}/tarsel-ccomp-XXXXXX")
trap 'rm -rf "$root"' EXIT
failed=0
typical='c0t6 c1t6 c2t6 c3t6 c4t6'

# row NAME MODE JOBS CAP STATUS CCOMP MESSAGE...: the stand-in in MODE for
# JOBS (all when -), every pad of CAP farads; the run ends with STATUS, the
# C_comp line of model rx (pin 6) reads CCOMP after "C_comp ", and standard
# error holds each MESSAGE line whole. ARGS (variable): options before the deck.
row() {
  local name=$1 mode=$2 jobs=$3 cap=$4 status=$5 ccomp=$6 w st m
  shift 6
  w=$root/$name
  mkdir -p "$w/bin"
  cp "$top/tests/e2e/ccomp-failed-jobs/deck.in" "$w/deck.in"
  printf '#!/bin/sh\nexec sh %s %s spice3 "$@"\n' "$top/tests/failsim/standin" "$mode" >"$w/bin/spice3"
  chmod +x "$w/bin/spice3"
  [ "$jobs" = - ] && jobs=
  # shellcheck disable=SC2086
  (cd "$w" && FAILSIM_ONLY=$jobs FAILSIM_CAP=$cap PATH="$w/bin:/usr/bin:/bin" timeout 60 \
    "$tarsel" ${ARGS:-} deck.in out.ibs >stdout 2>err)
  st=$?
  bad() { echo "FAIL $name: $1"; sed 's/^/  | /' "$w/err" | grep -v Starting | head -n 12; failed=$((failed + 1)); }
  [ "$st" = "$status" ] || { bad "status $st, not $status"; return; }
  grep -q 'Sanitizer\|runtime error' "$w/err" && { bad "sanitizer report"; return; }
  [ "$(awk '$1 == "[Model]" && $2 == "rx" { on = 1 } on && /^C_comp/ { print; exit }' "$w/out.ibs")" = "C_comp $ccomp" ] ||
    { bad "C_comp line: $(grep '^C_comp' "$w/out.ibs" | head -n 1)"; return; }
  sh "$top/tests/ibis_check.sh" "$w/out.ibs" >"$w/check" 2>&1 || { bad "IBIS file: $(head -c 300 "$w/check")"; return; }
  for m in "$@"; do
    grep -qxF -- "$m" "$w/err" || { bad "no line: $m"; return; }
  done
}

default='           5.0pF         5.0pF         5.0pF'
# (--check: the check reads the whole file back, this line included)
ARGS=--check row ten-microfarads ok - 1.5915494309e-5 0 '        15.915uF      15.915uF      15.915uF'
row beyond-limit big c2t6 2e-12 1 "$default" \
  "tarsel: SPICE job c2t6.spi printed 1e+07 at point 2, beyond the reader's limit of 1e+06; the job is read as failed." \
  'tarsel: SPICE job c2t6.spi aborted. Output in c2t6.out.' \
  'tarsel: 1 typical simulator job failed: the IBIS file lacks typical data. See the messages above.'
row crashed-after-two-rows crash c2t6 2e-12 1 "$default" \
  'tarsel: SPICE job c2t6.spi aborted. Output in c2t6.out.' \
  'tarsel: 1 typical simulator job failed: the IBIS file lacks typical data. See the messages above.'
row crashed-corner-job crash c2n6 2e-12 0 '         2.000pF            NA            NA' \
  'tarsel: SPICE job c2n6.spi aborted. Output in c2n6.out.' \
  'tarsel: warning: 1 minimum or maximum simulator job failed; their columns show NA.'
row no-typical-value negative "$typical" 2e-12 1 "$default" \
  'tarsel: warning: C_comp of model rx: job c0t6.spi gives -2.000pF at 10 MHz, -2.000pF at 100 MHz, -2.000pF at 1 GHz: the pad is not a capacitor there' \
  'tarsel: warning: C_comp of model rx: no typical AC job gave a capacitance at 100 MHz (see the warnings above); its C_comp line keeps the default value.' \
  'tarsel: 1 typical C_comp value could not be measured: the IBIS file lacks typical data. See the warnings above.'
row only-100-MHz middle "$typical" 2e-12 0 '         2.000pF       2.000pF       2.000pF' \
  'tarsel: warning: C_comp of model rx: job c4t6.spi printed no point at 10 MHz and 1 GHz; its 100 MHz value is used unchecked'
[ "$failed" = 0 ] && echo "all cases passed"
[ "$failed" = 0 ]
