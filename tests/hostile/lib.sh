# Shared part of the hostile-deck suite (sourced by tests/hostile/*.test.sh).
#
# A case is a deck file (and optionally NAME.args, the command line after
# "tarsel"). Each case runs the sanitizer-built tarsel in a fresh work folder
# inside a sentinel layout, with the stand-in simulators of tests/failsim
# answering every job in SPICE3 form, and must:
#   - end with status 0 (a completed run), 1 (a completed run whose file
#     lacks typical data, said in a closing message) or 255 (the -1 of a
#     fatal error) after a message in the program's style on standard error;
#   - not crash, trip a sanitizer, or hang (60 s);
#   - create no file outside its work folder: job files named after hostile
#     pin names ("/", "..") must not land in the decoy folders placed in the
#     work folder for them, nor beside it; no shell ever runs a pin name;
#   - write an IBIS file that passes tests/ibis_check.sh (complete when the
#     status is 0 or 1).
# Cases named *.must-complete must end with status 0; *.must-refuse with 255.
# The stand-in simulators make up their tables: no buffer gives them, and
# the IBIS rules find them wrong. These tests are about the run, so an
# error-grade rule finding only warns here.
export TARSEL_RULES=warn
set -u
tarsel=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
top=$(cd "$2" && pwd)
standin=$top/tests/failsim/standin
root=$(mktemp -d "${TMPDIR:-/tmp}/tarsel-hostile-XXXXXX")
trap 'rm -rf "$root"' EXIT
cases=$root/cases
mkdir -p "$cases" "$root/bin"
for sim in spice spice3 pspice hspice; do
  printf '#!/bin/sh\nexec sh %s ok %s "$@"\n' "$standin" "$sim" >"$root/bin/$sim"
done
# If a shell ever ran a command line built from a pin name such as $(z),
# this command would leave its mark beside the work folder.
printf '#!/bin/sh\n: >../INJECTED\n' >"$root/bin/z"
chmod +x "$root/bin"/*

# addcase NAME < deck text
addcase() { cat >"$cases/$1"; }

# The base deck with line LINE (1-based) replaced by TEXT.
withline() {  # LINE TEXT
  LINE=$1 TEXT=$2 awk 'NR == ENVIRON["LINE"] + 0 { print ENVIRON["TEXT"]; next } { print }' \
    "$top/tests/hostile/base.deck"
}

fail() {  # CASE MESSAGE WORKDIR
  {
    echo "FAIL $1: $2"
    for f in status stderr; do
      [ -f "$3/$f" ] && { echo "  --- $f:"; head -c 1500 "$3/$f" | sed 's/^/  /'; echo; }
    done
  } >"$root/results/$1.fail"
}

# Runs one case in its own box: box/work is the current folder of tarsel,
# box/sentinel and the decoy folders show any file written elsewhere.
runcase() {  # NAME
  local name=$1 box=$root/boxes/$1 st w out outside args
  mkdir -p "$box/work"
  : >"$box/sentinel"
  # decoys: the folders a job file name would enter for pin names with "/"
  for p in gct gcn gcx pdt pdn pdx pct pcn pcx put pun pux rut run rux rdt rdn rdx; do
    mkdir -p "$box/work/$p" "$box/work/$p.."
  done
  cp "$cases/$name" "$box/work/deck.in"
  args="deck.in out.ibs"
  [ -f "$cases/$name.args" ] && args=$(cat "$cases/$name.args")
  (cd "$box" && find . | sort >"$box.before")
  # shellcheck disable=SC2086
  (cd "$box/work" && PATH="$root/bin:/usr/bin:/bin" timeout 60 "$tarsel" $args \
    >stdout 2>stderr; echo $? >status)
  st=$(cat "$box/work/status")
  w=$box/work
  (cd "$box" && find . | sort >"$box.after")
  if [ -e "$box/INJECTED" ]; then fail "$name" "a pin name ran as a command" "$w"; return; fi
  outside=$(comm -13 "$box.before" "$box.after" | grep -v '^\./work/[^/]*$' || true)
  if [ -n "$outside" ]; then fail "$name" "created files outside its folder: $outside" "$w"; return; fi
  if grep -qE 'Sanitizer|runtime error:|LeakSanitizer' "$w/stderr"; then fail "$name" "sanitizer report" "$w"; return; fi
  case $st in
    0) ;;
    1)
      grep -qE '^tarsel: [0-9]+ typical (simulator jobs? failed|values? could not be computed|driver tables? holds? no current|C_comp values? could not be measured)' "$w/stderr" ||
        { fail "$name" "status 1 without the closing message on typical data" "$w"; return; } ;;
    255)
      grep -qE '^(tarsel[: ]|Voltage range|Usage:)' "$w/stderr" ||
        { fail "$name" "status 255 without a message in the program's style" "$w"; return; } ;;
    124) fail "$name" "hung (killed after 60 s)" "$w"; return ;;
    *) fail "$name" "status $st" "$w"; return ;;
  esac
  case $name in
    *.must-complete) [ "$st" = 0 ] || { fail "$name" "a legal deck was refused" "$w"; return; } ;;
    *.must-refuse) [ "$st" = 255 ] || { fail "$name" "a bad deck was accepted" "$w"; return; } ;;
  esac
  # shellcheck disable=SC2086
  set -- $args
  if [ $# -ge 2 ]; then out=$w/$2; else out=$w/stdout; fi
  if [ -f "$out" ]; then
    if [ "$st" != 255 ]; then sh "$top/tests/ibis_check.sh" "$out" --complete 2>"$w/check"
    else sh "$top/tests/ibis_check.sh" "$out" 2>"$w/check"; fi ||
      { fail "$name" "IBIS file not well formed: $(head -c 600 "$w/check")" "$w"; return; }
  elif [ "$st" != 255 ]; then
    fail "$name" "completed without an IBIS file" "$w"; return
  fi
  # a refused nan/inf/overflow must say where: the message names the pin line
  if [ "$st" = 255 ] && [ -f "$cases/$name.names" ]; then
    grep -qF -- "$(cat "$cases/$name.names")" "$w/stderr" ||
      { fail "$name" "refusal does not name the line '$(cat "$cases/$name.names")'" "$w"; return; }
  fi
  [ -n "${HOSTILE_VERBOSE:-}" ] && echo "ok $name: status $st"
  rm -rf "$box" "$box.before" "$box.after"
  return 0
}

# The reason a case is listed in tests/hostile/known-faults, or nothing.
knownreason() {  # CASE
  local pat reason
  while IFS='	' read -r pat reason; do
    case $pat in '#'* | '') continue ;; esac
    # shellcheck disable=SC2254
    case $1 in $pat) echo "$reason"; return ;; esac
  done <"$top/tests/hostile/known-faults"
}

# Runs every case, HOSTILE_JOBS (default 4) at a time, and reports.
runall() {
  local c n=0 failed=0 why jobs=${HOSTILE_JOBS:-4}
  mkdir -p "$root/results" "$root/boxes"
  for c in $(cd "$cases" && ls | grep -vE '\.(args|names)$'); do
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n; done
    runcase "$c" &
    n=$((n + 1))
  done
  wait
  for c in $(cd "$cases" && ls | grep -vE '\.(args|names)$'); do
    why=$(knownreason "$c")
    if [ -f "$root/results/$c.fail" ]; then
      if [ -n "$why" ]; then echo "KNOWN $c: $why"
      else head -n 40 "$root/results/$c.fail"; failed=$((failed + 1)); fi
    elif [ -n "$why" ]; then
      echo "FIXED $c: passes now; remove its line from tests/hostile/known-faults"
    fi
  done
  echo "$n cases, $failed failures"
  [ "$failed" = 0 ]
}
