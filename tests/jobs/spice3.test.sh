#!/usr/bin/env bash
# The spice3 adapter (built from tools/spice3.cpp into tools/ beside tarsel)
# with the real ngspice: a run that completes passes ngspice's
# output through and ends with the CPU-time line; runs that ngspice refuses
# or aborts part-way keep ngspice's status and get no CPU line; deck names
# with shell metacharacters are passed on as they are.
# Args: tarsel binary, source dir, shared dir.
set -u
src=$(cd "$2" && pwd)
spice3=$(cd "$(dirname "$1")" && pwd)/tools/spice3
[ -x "$spice3" ] || { echo "FAIL: no spice3 adapter at $spice3"; exit 1; }
command -v ngspice >/dev/null 2>&1 || { echo "ngspice is not installed"; exit 77; }
work=$(mktemp -d "${TMPDIR:-/tmp}/tarsel-spice3-XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

fail=0
check() {  # description, then a command that must succeed
  local what=$1; shift
  if ! "$@"; then echo "FAIL: $what"; fail=1; fi
}
# ngspice's output with the lines that change from run to run left out.
steady() { grep -v -e 'transfer characteristic' -e 'Transient Analysis' -e 'time (seconds)' \
  -e 'DRAM' -e 'program size' -e 'pages' -e 'Stack' -e '^CPU time since last call' "$1"; }

cat >good.spi <<'EOF'
* divider
V1 1 0 DC 1
R1 1 2 1k
R2 2 0 1k
.OPTIONS TEMP=50.0
.DC V1 0 1 0.5
.PRINT DC I(V1)
.END
EOF

# --- a completed run
"$spice3" -b good.spi >good.out 2>good.msg
status=$?
ngspice -b good.spi >direct.out 2>direct.msg
check "good deck: exit status 0" [ "$status" = 0 ]
check "good deck: standard output passed through" diff <(steady direct.out) <(steady good.out)
check "good deck: standard error passed through" diff direct.msg good.msg
check "good deck: last line is the CPU line" \
  grep -qE '^CPU time since last call: [0-9]+\.[0-9]{3} seconds\.$' <(tail -n 1 good.out)
check "good deck: exactly one CPU line" [ "$(grep -c CPU good.out)" = 1 ]

# --- decks ngspice refuses or aborts
cat >badmodel.spi <<'EOF'
* unknown model
V1 1 0 DC 1
Q1 1 2 0 nosuchmodel
.DC V1 0 1 0.5
.PRINT DC I(V1)
.END
EOF
cat >badsweep.spi <<'EOF'
* sweep of a source that is not there
V1 1 0 DC 1
R1 1 0 1k
.DC VX 0 1 0.5
.PRINT DC I(V1)
.END
EOF
# A transient run that stops part-way with "Timestep too small": the table
# printed so far is there, and must not look finished.
cat >stopped.spi <<'EOF'
* transient that cannot finish
V1 2 0 PULSE(0 5 1n 1p 1p 5n 10n)
R1 2 1 1
C1 1 0 1p
B1 1 0 I=1e3*(V(1)>2.5 ? 1 : -1)*V(1)*V(1)*V(1)
.options reltol=1e-9 abstol=1e-20 vntol=1e-15 itl4=2
.TRAN 0.1NS 10NS
.PRINT TRAN V(1)
.END
EOF
for deck in badmodel badsweep stopped missing; do
  "$spice3" -b $deck.spi >$deck.out 2>$deck.msg
  status=$?
  ngspice -b $deck.spi >/dev/null 2>$deck.direct
  direct=$?
  check "$deck: ngspice's exit status ($direct) kept" [ "$status" = "$direct" ]
  check "$deck: non-zero status" [ "$status" != 0 ]
  check "$deck: no CPU line" [ "$(grep -c CPU $deck.out)" = 0 ]
  check "$deck: standard error passed through" diff $deck.direct $deck.msg
done
check "stopped: the partial table is there" grep -q '^Index' stopped.out
check "badmodel: the error is in the message file" grep -q 'Error on line' badmodel.msg

# --- a deck name a shell would act on
cp good.spi 'gct$(touch pwned);x.spi'
"$spice3" -b 'gct$(touch pwned);x.spi' >meta.out 2>meta.msg
check "metacharacters: deck simulated" grep -q '^CPU time since last call' meta.out
check "metacharacters: nothing run" [ ! -e pwned ]

# --- SIGTERM to the adapter: passed on to ngspice, which ends with it; the
# adapter's status is 143, as a shell's, and the output has no CPU line
cat >long.spi <<'EOF'
* a transient far longer than the test waits
V1 1 0 PULSE(0 1 0 1n 1n 5n 10n)
R1 1 2 1k
C1 2 0 1p
.TRAN 1p 1m
.PRINT TRAN V(2)
.END
EOF
"$spice3" -b long.spi >long.out 2>long.msg &
pid=$!
child=""
for n in $(seq 1 100); do
  child=$(cat /proc/$pid/task/$pid/children 2>/dev/null)
  [ -n "$child" ] && break
  sleep 0.05
done
check "SIGTERM: ngspice started" [ -n "$child" ]
sleep 0.2
kill -TERM $pid
wait $pid
status=$?
check "SIGTERM: status 143" [ "$status" = 143 ]
check "SIGTERM: no CPU line" [ "$(grep -c CPU long.out)" = 0 ]
gone=1
for c in $child; do kill -0 "$c" 2>/dev/null && { gone=0; kill -KILL "$c"; }; done
check "SIGTERM: ngspice ended with the adapter" [ "$gone" = 1 ]

# --- the processors ngspice may use: the adapter's own set, once it runs
# (a one-thread ngspice is started on the adapter's processor alone), and
# from its start for more threads, whose runtime counts them as it loads
mkdir fake
cat >fake/ngspice <<'EOF'
#!/bin/sh
grep Cpus_allowed_list /proc/$$/status >&2
sleep 0.1
grep Cpus_allowed_list /proc/$$/status
EOF
chmod +x fake/ngspice
cpus=$(getconf _NPROCESSORS_ONLN)
for set in "0-$((cpus - 1))" 0,$((cpus - 1)); do
  [ "$cpus" -gt 1 ] || break
  own="Cpus_allowed_list:	$set"
  PATH=$work/fake:$PATH OMP_THREAD_LIMIT=1 taskset -c "$set" "$spice3" -b good.spi >cpus.out 2>cpus.msg
  check "processors ($set), one thread: ngspice runs on the adapter's set" \
    [ "$(head -n 1 cpus.out)" = "$own" ]
  PATH=$work/fake:$PATH taskset -c "$set" env -u OMP_THREAD_LIMIT -u OMP_NUM_THREADS \
    "$spice3" -b good.spi >cpus.out 2>cpus.msg
  check "processors ($set), threads: ngspice starts with the adapter's set" \
    [ "$(cat cpus.msg)" = "$own" ]
done

# --- no ngspice on the search path
mkdir empty
PATH=$work/empty "$spice3" -b good.spi >none.out 2>none.msg
status=$?
check "no ngspice: status 127" [ "$status" = 127 ]
check "no ngspice: says so" grep -qx 'spice3: ngspice is not installed (as root: apt-get install ngspice)' none.msg
check "no ngspice: no output" [ ! -s none.out ]

exit $fail
