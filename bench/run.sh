#!/usr/bin/env bash
# make bench: runs tarsel_bench with the tests' one-node Slurm cluster up
# (tests/slurm/cluster.sh), for the Slurm figure; without a cluster that
# figure says it was not measured and the others are measured as always.
# Usage: run.sh TARSEL_BENCH TARSEL SOURCE_DIR SHARED_DIR WORK_DIR RESULTS_MD [RUNS]
set -u
bench=$1
shift
. "$(dirname "$0")/../tests/slurm/cluster.sh"
slurm_start || echo "bench: no Slurm cluster ($slurm_why): the Slurm figure is not measured" >&2
"$bench" "$@"
