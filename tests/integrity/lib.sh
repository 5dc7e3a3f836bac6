# Shared part of the run-integrity tests (sourced by tests/integrity/*.test.sh):
# each case runs tarsel in a box of its own, on the failing-simulator deck
# (pins 3 and 4 of an Input model, pin 6 of an I/O model: 24 jobs), with
# the stand-in simulators of tests/failsim on PATH.
# The stand-in simulators make up their tables: no buffer gives them, and
# the IBIS rules find them wrong. These tests are about the run, so an
# error-grade rule finding only warns here.
export TARSEL_RULES=warn
set -u
tarsel=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
top=$(cd "$2" && pwd)
standin=$top/tests/failsim/standin
root=$(mktemp -d "${TMPDIR:-/tmp}/tarsel-integrity-XXXXXX")
trap 'rm -rf "$root"' EXIT
failed=0

# newbox NAME MODE [SIM]: an empty box $root/NAME holding deck.in (asking for
# SIM, default spice3) and bin/SIM, a stand-in in MODE. Prints the box.
newbox() {
  local box=$root/$1 sim=${3:-spice3} spice
  mkdir -p "$box/bin"
  case $sim in spice) spice=2 ;; spice3) spice=3 ;; esac
  sed "s/^\*\[Spice\] 3\$/*[Spice] $spice/" "$top/tests/failsim/deck.in" >"$box/deck.in"
  printf '#!/bin/sh\nexec sh %s %s %s "$@"\n' "$standin" "$2" "$sim" >"$box/bin/$sim"
  chmod +x "$box/bin/$sim"
  echo "$box"
}

# In a box: tarsel with the box's stand-in first on PATH, stdout and stderr
# into the files stdout and err, never for more than 60 s.
runtarsel() {
  PATH="$PWD/bin:/usr/bin:/bin" timeout 60 "$tarsel" "$@" >stdout 2>err
}

fail() {  # CASE MESSAGE: reported with the case's messages
  echo "FAIL $1: $2"
  [ -f err ] && sed 's/^/  | /' err | head -n 20
  failed=$((failed + 1))
}

# The files of the box (bin aside), one a line.
listing() { ls -A | grep -vx bin; }

# The IBIS file with its [Date] line masked.
masked() { sed 's/^\[Date\].*$/[Date]/' "$1"; }

# waitfor FILE: until FILE exists and is not empty (at most 20 s).
waitfor() {
  local i=0
  while [ ! -s "$1" ] && [ $i -lt 400 ]; do sleep 0.05; i=$((i + 1)); done
  [ -s "$1" ]
}

# gone PID: true once neither PID nor any process of a group PID is left
# (at most 5 s).
alive() { kill -0 -- "$1" 2>/dev/null || kill -0 -- "-$1" 2>/dev/null; }
gone() {
  local i=0
  while alive "$1" && [ $i -lt 100 ]; do sleep 0.05; i=$((i + 1)); done
  ! alive "$1"
}

# ours PID: process PID is still one this test started: it works in the
# test's folder or names it on its command line. A process number is used
# again soon on a busy machine; a stranger's must never be ended.
ours() {
  local cwd
  cwd=$(readlink "/proc/$1/cwd" 2>/dev/null) || return 1
  case $cwd in "$root"/* | "$root") return 0 ;; esac
  tr '\0' ' ' <"/proc/$1/cmdline" 2>/dev/null | grep -qF -- "$root"
}

# endours PID...: ends each PID that is still ours, and its process group
# (which, while PID lives, is the group it made or none).
endours() {
  local p
  for p; do
    ours "$p" || continue
    kill -KILL -- "-$p" 2>/dev/null
    kill -KILL "$p" 2>/dev/null
  done
}

finish() {
  [ "$failed" = 0 ] && echo "all cases passed"
  [ "$failed" = 0 ]
}
