#!/usr/bin/env bash
# bi_t_5v through tarsel and ngspice, checked by run.sh beside this file.
exec bash "$(dirname "$0")/run.sh" "$1" "$2" "$3" bi_t_5v
