#!/usr/bin/env bash
# A run across nodes: a cluster of two nodes on this machine (two slurmd of
# distinct names, cluster.sh), tarsel --slurm inside an allocation of both
# (salloc -N 2 -n 4). Slurm places the slot steps on both nodes; the IBIS
# file, the decks and the messages are those of a local run, and no Slurm
# job is left.
# Skips (77) when ngspice is absent or the cluster cannot be brought up.
# Arguments: tarsel binary, source tree, shared folder.
set -u
. "$(dirname "$0")/../demo/demo-run.sh"
adapter=$(dirname "$tarsel")/tools

. "$src/tests/slurm/cluster.sh"
slurm_start 2 || { echo "skipped: the Slurm test found no two-node cluster: $slurm_why"; exit 77; }
trap 'rm -rf "$work"; slurm_stop' EXIT

# Each simulator job notes the node it ran on and its step.
mkdir -p "$work/bin" || exit 1
cat >"$work/bin/spice3" <<EOF2
#!/bin/sh
echo "\$SLURMD_NODENAME \$SLURM_JOB_ID.\$SLURM_STEP_ID" >>"\$NODELOG"
exec "$adapter/spice3" "\$@"
EOF2
chmod +x "$work/bin/spice3"

fail=0
rundemo local 3 "" -j 4
mkdir -p "$work/nodes" && cd "$work/nodes" && cp ../local/demo.deck . || exit 1
NODELOG=$PWD/nodes.log PATH="$work/bin:$adapter:$PATH" salloc -N 2 -n 4 --quiet \
  "$tarsel" --slurm demo.deck demo.ibs >stdout 2>stderr
echo $? >status
cd "$work" || exit 1

[ "$(cat nodes/status)" = 0 ] || { echo "FAIL: status $(cat nodes/status)"; head nodes/stderr; exit 1; }
diff <(mask local/demo.ibs) <(mask nodes/demo.ibs) || { echo "FAIL: the IBIS files differ"; fail=1; }
diff <(maskelapsed local/stderr) <(maskelapsed nodes/stderr) || { echo "FAIL: the messages differ"; fail=1; }
for deck in $(cd local && ls *.spi); do
  cmp -s "local/$deck" "nodes/$deck" || { echo "FAIL: $deck differs"; fail=1; }
done
used=$(awk '{ print $1 }' nodes/nodes.log | sort -u | tr '\n' ' ')
[ "$used" = "${slurm_nodes//,/ } " ] || { echo "FAIL: the jobs ran on: $used (nodes: $slurm_nodes)"; fail=1; }
steps=$(awk '{ print $2 }' nodes/nodes.log | sort -u | wc -l)
[ "$steps" -le 4 ] || { echo "FAIL: $steps steps for 4 slots"; fail=1; }
slurm_wait 10 slurm_no_jobs || { echo "FAIL: Slurm jobs left"; squeue; fail=1; }
exit $fail
