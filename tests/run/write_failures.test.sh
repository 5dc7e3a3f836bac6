#!/usr/bin/env bash
# A write that fails at the end (a full disk) must end the run with exit
# status -1 and a message naming the file: standard output on /dev/full, and
# tarsel.tmp landing on /dev/full through a symbolic link.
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

rm -f tarsel.tmp && ln -s /dev/full tarsel.tmp
"$tarsel" deck.in out.ibs 2>err
expect "tarsel.tmp on /dev/full" 255 \
  "tarsel: unable to write temporary storage file tarsel.tmp. aborting."
exit $fail
