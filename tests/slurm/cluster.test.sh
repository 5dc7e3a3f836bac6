#!/usr/bin/env bash
# The bundled example converted twice: once with the simulator jobs run one
# after another on this machine, once eight at a time through srun on a
# one-node Slurm cluster (cluster.sh beside this file). Both runs must write
# the same IBIS file ([Date] masked), the same decks and the same messages
# (the summary's elapsed time masked),
# and every job of the second run must have been a Slurm job in its folder.
# Skips (77) when ngspice is absent or the cluster cannot be brought up.
# Arguments: tarsel binary, source tree, shared folder.
set -u
. "$(dirname "$0")/../demo/demo-run.sh"

. "$src/tests/slurm/cluster.sh"
slurm_start || { echo "skipped: the Slurm test found no cluster: $slurm_why"; exit 77; }
trap 'rm -rf "$work"; slurm_stop' EXIT

# The jobs run in the folder tarsel runs in. Here slurmd is on this machine,
# so any folder will do; on a real cluster it must be on a file system that
# every node shares. The deck keeps its own simulator (SPICE3).
rundemo seq 3
rundemo par 3 "" -j 8 --launcher 'srun -n1 --quiet'

cd "$work" || exit 1
for run in seq par; do
  [ "$(cat $run/status)" = 0 ] ||
    { echo "FAIL: the $run run ended with status $(cat $run/status)"; head -20 $run/stderr; exit 1; }
  mask $run/demo.ibs >$run/masked.ibs
done
fail=0
diff -u seq/masked.ibs par/masked.ibs || { echo "FAIL: the IBIS files differ"; fail=1; }
# The summary line's elapsed time is the runs' own.
elapsed() { sed 's/, [0-9.]* s elapsed\.$/, (masked) s elapsed./' "$1"; }
diff -u <(elapsed seq/stderr) <(elapsed par/stderr) || { echo "FAIL: the messages differ"; fail=1; }
(cd seq && ls *.spi) >seq.decks && (cd par && ls *.spi) >par.decks
diff seq.decks par.decks || { echo "FAIL: the runs wrote different decks"; fail=1; }
[ -s seq.decks ] || { echo "FAIL: no decks written"; fail=1; }
while read -r deck; do
  cmp -s "seq/$deck" "par/$deck" || { echo "FAIL: $deck differs"; diff "seq/$deck" "par/$deck" | head -10; fail=1; }
done <seq.decks

# Slurm keeps ended jobs for five minutes: one job per simulator job of the
# second run, each run in its folder.
started=$(grep -c '^tarsel: Starting .* job' par/stderr)
ran=$(scontrol show jobs -o | grep -cF " WorkDir=$(cd par && pwd -P) ")
[ "$started" -gt 0 ] && [ "$ran" = "$started" ] ||
  { echo "FAIL: $started simulator jobs started, $ran Slurm jobs ran in the folder"; fail=1; }
exit $fail
