#!/usr/bin/env bash
# od33 through tarsel and ngspice, checked by run.sh beside this file.
exec bash "$(dirname "$0")/run.sh" "$1" "$2" "$3" od33
