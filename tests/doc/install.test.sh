#!/usr/bin/env bash
# make install's layout, and the man page as man shows it.
# Args: tarsel binary, source dir, shared dir.
set -u
build=$(dirname "$1")
src=$2
command -v man >/dev/null 2>&1 || { echo "man is not installed"; exit 77; }
prefix=$(mktemp -d "${TMPDIR:-/tmp}/tarsel-install-XXXXXX")
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null || { echo "install failed"; exit 1; }

fail=0
for f in bin/tarsel bin/spice3 bin/tarsel-slot; do
  [ -x "$prefix/$f" ] || { echo "not installed or not executable: $f"; fail=1; }
done
page="$prefix/share/man/man1/tarsel.1"
[ -f "$page" ] || { echo "man page not installed"; exit 1; }
cmp -s "$page" "$src/doc/tarsel.1" || { echo "installed man page differs"; fail=1; }

# The page renders, groff has nothing to warn about, and it documents the
# command line, its options and their variables, and the four simulators.
text=$(MANWIDTH=80 man --warnings -l "$page" 2>"$prefix/warnings.txt") || { echo "man failed"; fail=1; }
if [ -s "$prefix/warnings.txt" ]; then echo "man warnings:"; cat "$prefix/warnings.txt"; fail=1; fi
for want in "tarsel [options] [--] input_deck [output_file]" "-j N, --jobs=N" \
            "--launcher 'CMD ARGS'" "TARSEL_JOBS" "TARSEL_LAUNCHER" "--slurm" \
            "--slurm-args 'ARGS'" "TARSEL_SLURM_ARGS" "OMP_THREAD_LIMIT" "-h, --help" \
            "-V, --version" "EXAMPLES" "spice3 -b IN" "pspice IN OUT /D0" \
            "hspice IN" "EXIT STATUS" "tarsel: Summary:"; do
  grep -qF -- "$want" <<<"$text" || { echo "man page lacks: $want"; fail=1; }
done

# The installed tarsel finds the installed spice3 beside it on PATH.
[ "$(PATH="$prefix/bin:$PATH" command -v spice3)" = "$prefix/bin/spice3" ] || {
  echo "spice3 is not found beside tarsel"; fail=1; }
exit $fail
