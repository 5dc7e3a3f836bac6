#!/usr/bin/env bash
# A one-node Slurm cluster on this machine, for tests that hand simulator jobs
# to srun. Debian's slurmctld, slurmd and munged run as root with everything
# they keep (munge key and socket, slurm.conf, state, spool, logs, pid files)
# in one temporary folder, on ports nothing else listens on, and talk over
# loopback only. Clients find the cluster through SLURM_CONF.
#
# Sourced by a test:
#   . tests/slurm/cluster.sh
#   slurm_start || { echo "skipped: $slurm_why"; exit 77; }
#   ... srun -n1 --quiet CMD ...
# slurm_start sets an EXIT trap that stops every daemon it started (by pid)
# and removes the folder; a test with its own clean-up calls slurm_stop from
# its trap instead. Run as a command, the script starts a cluster, runs
# CMD (default: a shell) with SLURM_CONF set, and stops it:
#   bash tests/slurm/cluster.sh [CMD ARGS...]

slurm_dir=""      # the cluster's folder; empty when no cluster is up
slurm_pids=""     # munged, slurmctld, slurmd, in start order
slurm_why=""      # why slurm_start failed, one line

# slurm_install: installs the Slurm and munge packages when one is missing
# and we are root. Returns 1, with slurm_why set, when they are not there.
slurm_install() {
  local cmd missing=""
  for cmd in munged:munge mungekey:munge slurmctld:slurmctld slurmd:slurmd srun:slurm-client; do
    command -v "${cmd%%:*}" >/dev/null 2>&1 || missing="$missing ${cmd#*:}"
  done
  [ -z "$missing" ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    slurm_why="Slurm is not installed (needs:$missing) and we are not root"; return 1
  fi
  # The first try without an index update: the one of make check's setup may do.
  export DEBIAN_FRONTEND=noninteractive
  apt-get install -y -qq --no-install-recommends $missing >/dev/null 2>&1 ||
    { apt-get update -qq >/dev/null 2>&1 &&
      apt-get install -y -qq --no-install-recommends $missing >/dev/null 2>&1; } ||
    { slurm_why="installing$missing failed"; return 1; }
}

# slurm_free_port: prints a TCP port from 20000-59999 that no socket on this
# machine is bound to (/proc/net/tcp lists them in hex).
slurm_free_port() {
  local port n
  for n in $(seq 1 50); do
    port=$((20000 + (RANDOM * 32768 + RANDOM) % 40000))
    grep -qi ":$(printf '%04X' "$port") " /proc/net/tcp /proc/net/tcp6 2>/dev/null || {
      echo "$port"; return 0; }
  done
  return 1
}

# slurm_wait SECONDS CMD...: runs CMD every 0.1 s until it succeeds (0), or
# SECONDS have passed or a daemon has ended (1).
slurm_wait() {
  local end=$((SECONDS + $1)); shift
  until "$@" >/dev/null 2>&1; do
    [ "$SECONDS" -lt "$end" ] && slurm_alive || return 1
    sleep 0.1
  done
}

# slurm_alive: every daemon started so far still runs.
slurm_alive() {
  local pid
  for pid in $slurm_pids; do kill -0 "$pid" 2>/dev/null || return 1; done
}

# slurm_fail LOG MESSAGE: sets slurm_why to MESSAGE and the last error line
# of LOG, stops the cluster and returns 1.
slurm_fail() {
  local last
  last=$(grep -i -e error -e fatal "$slurm_dir/$1" 2>/dev/null | tail -n 1)
  [ -n "$last" ] || last=$(tail -n 1 "$slurm_dir/$1" 2>/dev/null)
  slurm_why="$2${last:+ ($1: $last)}"
  slurm_stop
  return 1
}

# A node's line of slurm.conf: this host as slurmd sees its processors
# (sockets, cores, threads), reached at 127.0.0.1 (on PORT, when given: a
# further node of this machine; Debian's Slurm runs several slurmd on one
# machine, each of its own name and port).
slurm_node_line() {
  local name=$1 port=${2:-} hw
  hw=$(slurmd -C 2>/dev/null | sed -n 's/^NodeName=[^ ]* \(CPUs=.*\)$/\1/p' |
       sed 's/ RealMemory=[0-9]*//')
  [ -n "$hw" ] || hw="CPUs=$(getconf _NPROCESSORS_ONLN)"
  echo "NodeName=$name NodeHostname=$(hostname -s) NodeAddr=127.0.0.1${port:+ Port=$port} $hw State=UNKNOWN"
}

# slurm_start [NODES]: brings the cluster up, of one node (this machine's
# name) or of NODES nodes (its name with a, b, ...: one slurmd each), and
# waits (at most about 30 s) until every node is idle and srun runs a job.
# Returns 0 with SLURM_CONF exported, or 1 with slurm_why set and nothing
# left running.
slurm_nodes=""    # the nodes' names, comma-separated
slurm_start() {
  local host d ctld_port slurmd_port count=${1:-1} k name port lines=""
  slurm_install || return 1
  host=$(hostname -s) || { slurm_why="hostname -s failed"; return 1; }
  slurm_dir=$(mktemp -d "${TMPDIR:-/tmp}/tarsel-slurm-XXXXXX") ||
    { slurm_why="no temporary folder"; return 1; }
  d=$slurm_dir
  trap slurm_stop EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM
  mkdir -p "$d/munge" "$d/state" "$d/spool" &&
    chmod 755 "$d/munge" &&
    dd if=/dev/urandom of="$d/munge/munge.key" bs=1024 count=1 status=none &&
    chmod 400 "$d/munge/munge.key" || { slurm_why="cannot write the munge key"; slurm_stop; return 1; }

  munged -F --force --socket="$d/munge/munge.socket" --key-file="$d/munge/munge.key" \
    --pid-file="$d/munge/munged.pid" --log-file="$d/munged.log" \
    --seed-file="$d/munge/munged.seed" >>"$d/munged.log" 2>&1 </dev/null &
  slurm_pids=$!
  slurm_wait 10 test -S "$d/munge/munge.socket" ||
    { slurm_fail munged.log "munged did not start"; return 1; }

  ctld_port=$(slurm_free_port) && slurmd_port=$(slurm_free_port) &&
    [ "$ctld_port" != "$slurmd_port" ] || { slurm_why="no free port"; slurm_stop; return 1; }
  slurm_nodes=$host
  lines=$(slurm_node_line "$host")
  if [ "$count" -gt 1 ]; then
    slurm_nodes="" lines=""
    for k in $(seq 1 "$count"); do
      name=$host$(printf "\\$(printf %o $((96 + k)))")
      port=$slurmd_port
      if [ "$k" -gt 1 ]; then
        port=$(slurm_free_port) || { slurm_why="no free port"; slurm_stop; return 1; }
      fi
      slurm_nodes="$slurm_nodes${slurm_nodes:+,}$name"
      lines="$lines${lines:+
}$(slurm_node_line "$name" "$port")"
    done
  fi
  # select/cons_tres with CR_CPU: each one-task job takes one processor, so
  # jobs share the node instead of waiting for it whole. config_overrides
  # keeps the node in service even when slurmd counts its hardware otherwise.
  cat >"$d/slurm.conf" <<EOF
ClusterName=tarseltest
SlurmctldHost=$host(127.0.0.1)
SlurmctldPort=$ctld_port
SlurmdPort=$slurmd_port
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$d/munge/munge.socket
StateSaveLocation=$d/state
SlurmdSpoolDir=$d/spool/%n
SlurmctldPidFile=$d/slurmctld.pid
SlurmdPidFile=$d/slurmd-%n.pid
SlurmctldLogFile=$d/slurmctld.log
SlurmdLogFile=$d/slurmd-%n.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
MpiDefault=none
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
SlurmdParameters=config_overrides
ReturnToService=2
KillWait=2
MailProg=/bin/true
$lines
PartitionName=tarsel Nodes=$slurm_nodes Default=YES MaxTime=INFINITE State=UP
EOF
  export SLURM_CONF=$d/slurm.conf

  slurmctld -D -i -f "$SLURM_CONF" >>"$d/slurmctld.log" 2>&1 </dev/null &
  slurm_pids="$slurm_pids $!"
  slurm_wait 15 scontrol ping ||
    { slurm_fail slurmctld.log "slurmctld did not start"; return 1; }
  for name in ${slurm_nodes//,/ }; do
    mkdir -p "$d/spool/$name"
    slurmd -D -N "$name" -f "$SLURM_CONF" >>"$d/slurmd-$name.log" 2>&1 </dev/null &
    slurm_pids="$slurm_pids $!"
  done
  slurm_wait 15 slurm_idle ||
    { slurm_fail "slurmd-${slurm_nodes%%,*}.log" "the nodes did not come up idle"; return 1; }
  timeout 15 srun -n1 --quiet true </dev/null >/dev/null 2>"$d/srun.log" ||
    { slurm_fail srun.log "srun -n1 true failed"; return 1; }
}

# slurm_idle: sinfo shows every node idle.
slurm_idle() {
  [ "$(sinfo -h -N -o %t 2>/dev/null | sort -u)" = idle ]
}

# slurm_stop: cancels the cluster's jobs, stops its daemons (slurmd,
# slurmctld, munged: the reverse of their start), each by its pid, killing
# any that is still there after 5 s, and removes the folder. Safe to call
# twice.
slurm_stop() {
  local pid rev="" n
  [ -n "$slurm_dir" ] || return 0
  if [ -n "$slurm_pids" ] && slurm_alive && ! slurm_no_jobs; then
    # A job's processes and its step daemon (slurmstepd) end with the job;
    # those still there after KillWait are killed by the pids slurmd lists.
    scancel --quiet --full --user=root >/dev/null 2>&1
    slurm_wait 4 slurm_no_jobs ||
      kill -KILL $(scontrol listpids 2>/dev/null | awk 'NR > 1 { print $1 }') 2>/dev/null
    slurm_wait 2 slurm_no_jobs
  fi
  for pid in $slurm_pids; do rev="$pid $rev"; done
  for pid in $rev; do
    kill -TERM "$pid" 2>/dev/null || continue
    for n in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  slurm_pids=""
  rm -rf "$slurm_dir"
  slurm_dir=""
  unset SLURM_CONF
}

# slurm_no_jobs: the cluster has no job left, running or ending.
slurm_no_jobs() {
  [ -z "$(squeue -h -o %i 2>/dev/null)" ]
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  slurm_start "${SLURM_TEST_NODES:-1}" || { echo "the Slurm cluster did not come up: $slurm_why" >&2; exit 1; }
  [ $# -gt 0 ] || set -- "${SHELL:-bash}"
  "$@"
fi
