#!/usr/bin/env bash
# An interrupted parallel run: SIGINT or SIGTERM to tarsel -j 4 while four
# simulators run ends every one of them, and what each started, before
# tarsel exits. The stand-in simulator starts a program of its own (sleep),
# notes both process ids and waits; the test waits until four have started,
# sends the signal, and then expects tarsel gone within a few seconds and no
# noted process left.
# Arguments: tarsel binary, source tree.
set -u
tarsel=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
top=$(cd "$2" && pwd)
root=$(mktemp -d "${TMPDIR:-/tmp}/tarsel-signals-XXXXXX")
trap 'rm -rf "$root"' EXIT

mkdir -p "$root/bin"
cat >"$root/bin/spice3" <<'EOF'
#!/bin/sh
sleep 60 &
echo $! >>pids
echo $$ >>pids
wait
EOF
chmod +x "$root/bin/spice3"

# alive PID-FILE: how many of the noted processes still run (an ended
# program that no one has reaped yet, a zombie, counts as ended); it waits up
# to two seconds for them to go.
alive() {
  local n p st
  for _ in $(seq 20); do
    n=0
    while read -r p; do
      st=$(ps -o stat= -p "$p" 2>/dev/null) || continue
      case $st in Z*) ;; *) n=$((n + 1)) ;; esac
    done <"$1"
    [ "$n" = 0 ] && break
    sleep 0.1
  done
  echo $n
}

fail=0
for sig in INT TERM; do
  w=$root/$sig
  mkdir -p "$w"
  cp "$top/tests/parallel/deck.in" "$w/deck.in"
  (cd "$w" && exec env PATH="$root/bin:/usr/bin:/bin" "$tarsel" -j 4 deck.in out.ibs \
    >stdout 2>stderr) &
  pid=$!
  for _ in $(seq 100); do
    [ -f "$w/pids" ] && [ "$(wc -l <"$w/pids")" -ge 8 ] && break
    sleep 0.1
  done
  started=$(($(wc -l <"$w/pids" 2>/dev/null || echo 0) / 2))
  kill -s "$sig" "$pid"
  for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$pid" 2>/dev/null; then
    echo "FAIL SIG$sig: tarsel still running 5 s after the signal"
    kill -KILL "$pid"
    fail=1
  fi
  wait "$pid" 2>/dev/null
  left=$(alive "$w/pids")
  if [ "$started" != 4 ] || [ "$left" != 0 ]; then
    echo "FAIL SIG$sig: $started simulators had started (4 expected), $left processes left"
    while read -r p; do kill -KILL "$p" 2>/dev/null; done <"$w/pids"
    fail=1
  else
    echo "ok   SIG$sig: 4 simulators and what they started ended"
  fi
done
exit $fail
