#!/usr/bin/env bash
# ttldrv through tarsel and ngspice, checked by run.sh beside this file.
exec bash "$(dirname "$0")/run.sh" "$1" "$2" "$3" ttldrv
