#!/usr/bin/env bash
# A write that fails at the end (a full disk) must end the run with exit
# status -1 and a message naming the file: standard output on /dev/full, and
# tarsel.tmp meeting the file size limit (a link to /dev/full in its place
# is refused: tarsel writes no file through a link), which leaves no output
# file behind.
# Arguments: tarsel binary, source dir, shared dir.
set -u
tarsel=$1
[ -w /dev/full ] || { echo "no /dev/full"; exit 77; }
work=$(mktemp -d "${TMPDIR:-/tmp}/tarsel-write-XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
cat >deck.in <<'DECK'
*Front End Tests
*FT1
*
*CMOS
*[Pin] signal_name model_name R_pin L_pin C_pin
*1 VDD POWER
*POWER vdd 3.3 3.0 3.6
*2 GND GND
*GND 0
*[Endpin]
R1 vdd 0 1k
.END
DECK
fail=0
expect() {  # name status last-stderr-line
  local status=$?
  if [ "$status" != "$2" ] || [ "$(tail -n 1 err)" != "$3" ]; then
    echo "--- $1: status $status, stderr:"; cat err; fail=1
  fi
}

"$tarsel" deck.in >/dev/full 2>err
expect "stdout on /dev/full" 255 "tarsel: unable to write stdout"

# A netlist of 16 kB against a limit of 8 kB (the IBIS file header stays
# below it); SIGXFSZ ignored, so the write fails with EFBIG instead.
{ sed '$d' deck.in; awk 'BEGIN { for (i = 0; i < 1000; i++) printf "R%d vdd 0 1k\n", i }'; echo .END; } >big.in
(trap '' XFSZ; ulimit -f 8; exec "$tarsel" big.in out.ibs 2>err)
expect "tarsel.tmp at the file size limit" 255 \
  "tarsel: unable to write temporary storage file tarsel.tmp. aborting."
[ ! -e out.ibs ] || { echo "--- the failed run left out.ibs"; fail=1; }
exit $fail
