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
# Gives each file named to KiCad's IBIS parser (../shared/tools/kibischk),
# a failure for each it refuses; when the parser cannot be built here, says
# so and checks nothing.
kicadtakes() {
  local k f
  k=$(sh "$shared/tools/kibischk/build.sh" 2>kibischk.log | tail -n 1)
  if [ -z "$k" ] || [ ! -x "$k" ]; then
    echo "kibischk could not be built, the file not given to KiCad's parser: $(tail -n 1 kibischk.log)"
    return 0
  fi
  for f in "$@"; do
    "$k" "$f" >kibischk.txt 2>&1 || { fail "KiCad's parser refuses $f"; tail -3 kibischk.txt; }
  done
}
# Runs run/deck.in without its [IBIS Ver] line, as an IBIS 1.1 deck, in old/:
# it must be refused, writing no IBIS file, with a message holding the
# text given (a grep pattern).
refused11() {
  grep -v '^\*\[IBIS Ver\]' run/deck.in >old/deck.in
  (cd old && "$tarsel" deck.in out.ibs >stdout 2>stderr)
  [ $? != 0 ] && [ ! -e old/out.ibs ] || fail "the 1.1 deck was not refused"
  grep -q "$1" old/stderr || fail "the refusal does not ask for 2.1: $(cat old/stderr)"
}
# The check's figures of DIR/out.check.csv (DIR the second argument, else
# run): the n cases on the 50 ohm fixtures (every case but the line's)
# scored and within 1 %; every case's figure is shown.
fixtureswithin1() {
  local csv=${2:-run}/out.check.csv
  awk -F, -v want="$1" 'NR > 1 && $2 != "line" { n++; if ($22 != "yes" || !($21 < 1.0)) { print; bad = 1 } }
           END { exit bad || n != want }' "$csv" ||
    fail "a 50 ohm fixture's check is not within 1 % ($csv)"
  awk -F, 'NR > 1 { print "check:", $1, $2, $3, $4, "worst", $21 " %" }' "$csv"
}
# Makes run/deck.in of the deck named (a file of this folder), runs it with
# --check at -j 4 in run/ and checks the IBIS file is whole; sets out to it.
# Ends the test when the deck cannot be made or the run fails.
runchecked() {
  mkdir run old
  bash "$here/mkdeck.sh" "$here/$1" "$shared" run/deck.in || { echo "cannot make the deck"; exit 1; }
  (cd run && "$tarsel" -j 4 --check deck.in out.ibs >stdout 2>stderr)
  local status=$?
  [ "$status" = 0 ] || { fail "tarsel exit status $status"; cat run/stderr; exit 1; }
  out=run/out.ibs
  sh "$src/tests/ibis_check.sh" $out --complete || fail "the IBIS file is not well formed"
}
