# What the real-circuit tests of this folder share, sourced by each with
# its name and its three arguments:
#   . "$(dirname "$0")/setup.sh" NAME TARSEL SOURCE_DIR SHARED_DIR
# It skips the test (exit 77) without ngspice or the shared circuits, sets
# tarsel, src (the source tree), here (this folder), shared (the shared
# folder) and work (a folder of the test's own, removed at its end, made the
# current one), puts the spice3 adapter built with tarsel first on PATH, and
# gives fail(), which counts into fails.
set -u
tarsel=$2 src=$(cd "$3" && pwd)
here=$src/tests/real
command -v ngspice >/dev/null 2>&1 || { echo "ngspice is not installed"; exit 77; }
[ -d "$4/circuits" ] || { echo "skipped: no circuits folder at $4/circuits"; exit 77; }
shared=$(cd "$4" && pwd)
export PATH="$(cd "$(dirname "$2")" && pwd)/tools:$PATH"
fails=0
fail() { echo "FAIL: $*"; fails=$((fails + 1)); }
work=$(mktemp -d "${TMPDIR:-/tmp}/tarsel-$1-XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
