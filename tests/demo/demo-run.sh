# Sourced by the tests that convert the bundled example deck: takes the
# test's arguments (TARSEL SOURCE_DIR SHARED_DIR), skips the test (exit 77)
# when ngspice is absent and gives the runs a work folder removed at exit.
tarsel=$(cd "$(dirname "$1")" && pwd)/$(basename "$1") src=$(cd "$2" && pwd)
command -v ngspice >/dev/null 2>&1 || { echo "ngspice is not installed"; exit 77; }
work=$(mktemp -d "${TMPDIR:-/tmp}/tarsel-demo-XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT

# rundemo DIR SPICE [BIN [OPTION...]]: converts the example deck, its [Spice]
# line set to SPICE, in the folder $work/DIR, with BIN (if not empty) and
# the build's tools/ (the spice3 adapter) first on the search path and the OPTIONs before tarsel's
# file names. Leaves demo.deck, demo.ibs, the job files, stdout, stderr and
# status there.
rundemo() {
  local dir=$work/$1 spice=$2 bin=${3:-}
  shift; shift; [ $# -gt 0 ] && shift
  mkdir -p "$dir" && cd "$dir" || return 1
  sed "s/^\*\[Spice\] .*/*[Spice] $spice/" "$src/examples/demo.deck" >demo.deck
  if ! grep -qxF "*[Spice] $spice" demo.deck; then
    echo "the example deck has no [Spice] line" >stderr; echo 1 >status; return 1
  fi
  PATH="${bin:+$bin:}$(dirname "$tarsel")/tools:$PATH" "$tarsel" "$@" demo.deck demo.ibs >stdout 2>stderr
  echo $? >status
}

# The IBIS file without its run-dependent [Date] line.
mask() { sed 's/^\[Date\].*$/[Date]\t\t(masked)/' "$1"; }
# The messages without the elapsed time of the summary line.
maskelapsed() { sed -E 's/^(tarsel: Summary: .*), [0-9]+\.[0-9] s elapsed\.$/\1, (masked) s elapsed./' "$1"; }
