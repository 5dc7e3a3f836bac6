#!/bin/sh
# Runs one libFuzzer harness of tarsel.
#
#   fuzz/run.sh BUILD_DIR HARNESS SECONDS [OUT_DIR]
#
# HARNESS is deck, dc_reader, ramp_reader, ac_reader or rules (the binary BUILD_DIR/HARNESS_fuzz).
# It first replays every input in fuzz/regress/HARNESS, each a fault found
# and mended before, then fuzzes for SECONDS from the seed corpus: the
# fuzz/seeds files, the example and test decks, the simulator outputs of the
# test fixtures. At the end it prints the runs made and the coverage reached
# (libFuzzer's cov: and ft: counts).
#
# Without OUT_DIR (the smoke test of make check) it works in a temporary
# folder with a fixed seed and leaves nothing behind. With OUT_DIR (make
# fuzz) the corpus grows in OUT_DIR/corpus from run to run and faults are
# written to OUT_DIR/findings; copy each into fuzz/regress/HARNESS once
# mended. FUZZ_WORKERS > 1 runs that many fuzzing processes on one corpus.
set -u
build=$1 name=$2 secs=$3 keep=${4:-}
here=$(cd "$(dirname "$0")" && pwd)
top=$(dirname "$here")
bin=$build/${name}_fuzz
[ -x "$bin" ] || { echo "fuzz: no harness $bin (build it: make fuzz)" >&2; exit 1; }
if [ -n "$keep" ]; then
  out=$keep; mkdir -p "$out"; out=$(cd "$out" && pwd); seed=
else
  out=$(mktemp -d "${TMPDIR:-/tmp}/tarsel-fuzz-$name-XXXXXX"); seed=-seed=1
fi
seeds=$out/seeds
rm -rf "$seeds"
mkdir -p "$out/corpus" "$out/findings" "$seeds"

byte() { printf "\\$(printf '%03o' "$1")"; }
# reader seed: mode byte, argument byte, the .msg length and text, the .out text
readerseed() {  # FILE GRAMMAR(0-3) MODE-BITS ARGS
  msg=${1%.out}.msg
  {
    byte $(($2 | $3))
    byte "$4"
    if [ -f "$msg" ] && [ "$(wc -c <"$msg")" -le 255 ]; then byte "$(wc -c <"$msg")"; cat "$msg"; else byte 0; fi
    cat "$1"
  } >"$seeds/$(basename "$(dirname "$1")")-$(basename "$1")-$2-$4"
}
grammar() {  # seed file name -> 0..3, or "all"
  case $1 in
    *hspice*) echo 3 ;; *pspice*) echo 2 ;; *spice3* | *ngspice*) echo 1 ;; *spice2* | */spice-*) echo 0 ;;
    *) echo all ;;
  esac
}

case $name in
  deck)
    dict=deck.dict maxlen=16384
    for f in "$here"/seeds/deck/* "$top"/examples/*.deck "$top"/tests/e2e/*/deck.in \
             "$top"/tests/hostile/*.deck "$top"/tests/failsim/deck.in; do
      [ -f "$f" ] && cp "$f" "$seeds/$(echo "$f" | tr / _)"
    done ;;
  dc_reader | ramp_reader)
    dict=readers.dict maxlen=16384
    if [ "$name" = dc_reader ]; then
      kind=dc mode=8 args=37     # typ job (row 1, first run, GND clamp copy), then a min job
    else
      kind=ramp mode=0 args="9 25"  # typical corner, rising; the same as a V-T table job
    fi
    for f in "$here"/seeds/$kind/*.out $(find "$top/tests/results/fixtures" -type f -name '*.out' 2>/dev/null); do
      [ -f "$f" ] || continue
      g=$(grammar "$f")
      for a in $args; do
        if [ "$g" = all ]; then for g1 in 0 1 2 3; do readerseed "$f" $g1 $mode "$a"; done
        else readerseed "$f" "$g" $mode "$a"; fi
      done
    done ;;
  ac_reader)
    dict=readers.dict maxlen=16384
    # real and imaginary parts; the polar listing also as magnitude and phase
    for f in "$here"/seeds/ac/*.out "$top"/tests/results/fixtures/ngspice_ac*.out; do
      [ -f "$f" ] || continue
      case $f in *polar*) m=4 ;; *) m=0 ;; esac
      g=$(grammar "$f")
      if [ "$g" = all ]; then for g1 in 0 1 2 3; do readerseed "$f" $g1 $m 0; done
      else readerseed "$f" "$g" $m 0; fi
    done ;;
  rules)
    dict=rules.dict maxlen=65536
    for f in "$top"/tests/demo/expected.ibs "$top"/tests/e2e/*/expected.ibs; do
      [ -f "$f" ] && cp "$f" "$seeds/$(echo "$f" | tr / _)"
    done ;;
  *) echo "fuzz: unknown harness $name" >&2; exit 1 ;;
esac

status=0
regress=$(ls "$here/regress/$name" 2>/dev/null | sed "s|^|$here/regress/$name/|")
if [ -n "$regress" ]; then
  # shellcheck disable=SC2086
  "$bin" -timeout=30 -rss_limit_mb=2048 $regress >"$out/regress.log" 2>&1 || {
    echo "fuzz $name: a regression input fails again:"; tail -n 40 "$out/regress.log"; status=1; }
fi

workers=${FUZZ_WORKERS:-1}
if [ "$status" = 0 ]; then
  # FUZZ_WORKERS processes side by side on one corpus folder; each takes up
  # what the others add to it (libFuzzer rereads the folder now and then).
  w=1
  while [ "$w" -le "$workers" ]; do
    # shellcheck disable=SC2086
    "$bin" -max_total_time="$secs" -timeout=30 -rss_limit_mb=2048 -max_len=$maxlen \
      -dict="$here/$dict" -artifact_prefix="$out/findings/" -print_final_stats=1 $seed \
      "$out/corpus" "$seeds" >"$out/fuzz-$w.log" 2>&1 || echo $? >"$out/status-$w" &
    w=$((w + 1))
  done
  wait
  for f in "$out"/status-*; do [ -f "$f" ] && status=$(cat "$f"); done
  rm -f "$out"/status-*
  execs=0 cov=
  for f in "$out"/fuzz-*.log; do
    n=$(grep -oE '^stat::number_of_executed_units: [0-9]+' "$f" | grep -oE '[0-9]+$')
    [ -z "$n" ] && n=$(grep -oE '^#[0-9]+' "$f" | tail -n 1 | tr -d '#')
    execs=$((execs + ${n:-0}))
    c=$(grep -oE 'cov: [0-9]+ ft: [0-9]+' "$f" | tail -n 1)
    [ -n "$c" ] && cov="$cov${cov:+; }$c"
  done
  echo "fuzz $name: $execs runs in $secs s ($workers process(es)), ${cov:-no coverage figures}, corpus $(ls "$out/corpus" | wc -l) inputs"
  if [ "$status" != 0 ]; then
    echo "fuzz $name: FAULT (status $status):"
    for f in "$out"/fuzz-*.log; do grep -vE '^#[0-9]+' "$f" | grep -v '^INFO' | tail -n 60; done
    for a in "$out"/findings/*; do
      [ -f "$a" ] && echo "input $(basename "$a") (base64): $(base64 -w0 "$a" | head -c 4000)"
    done
  fi
fi
if [ -z "$keep" ]; then
  [ "$status" = 0 ] && rm -rf "$out" || echo "fuzz $name: work folder kept: $out"
fi
exit "$status"
