# A one-node Slurm cluster on 127.0.0.1 with its configuration, state, spool,
# logs and munge socket under one folder; sourced by slurm_test.sh. The
# daemons run in the foreground as children of the test, which stops exactly
# them by pid. Debian's packages start no service, so nothing else runs.
# cluster_start FOLDER sets SLURM_CONF for every client; cluster_stop ends it.
cluster_pids=()

cluster_stop() {
  local pid
  for pid in "${cluster_pids[@]}"; do
    kill -TERM "$pid" 2> /dev/null
  done
  for pid in "${cluster_pids[@]}"; do
    wait "$pid" 2> /dev/null
  done
  cluster_pids=()
}

# Ports no one listens on now, so that clusters of parallel test runs do not meet.
free_ports() {
  python3 -c "
import socket
s = [socket.socket() for _ in range(2)]
for x in s: x.bind(('127.0.0.1', 0))
print(*(x.getsockname()[1] for x in s))"
}

cluster_start() {  # FOLDER MAX_ARRAY_SIZE; returns 1 with a message where Slurm cannot start
  local c=$1 max_array=$2 ports
  mkdir -p "$c"/{munge,state,spool,log,run}
  chmod 711 "$c" "$c/munge"  # munged's clients must reach its socket
  dd if=/dev/urandom of="$c/munge/munge.key" bs=1024 count=1 status=none && chmod 400 "$c/munge/munge.key"
  munged -F -f --socket="$c/munge/socket" --key-file="$c/munge/munge.key" --log-file="$c/log/munged.log" \
    --pid-file="$c/run/munged.pid" --seed-file="$c/munge/seed" 2> "$c/log/munged.err" &
  cluster_pids+=($!)
  read -r ctld_port d_port <<< "$(free_ports)"
  cat > "$c/slurm.conf" <<EOF
ClusterName=i2mtest
SlurmctldHost=localhost(127.0.0.1)
SlurmctldPort=$ctld_port
SlurmdPort=$d_port
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
AuthInfo=socket=$c/munge/socket
CredType=cred/munge
StateSaveLocation=$c/state
SlurmdSpoolDir=$c/spool
SlurmctldPidFile=$c/run/slurmctld.pid
SlurmdPidFile=$c/run/slurmd.pid
SlurmctldLogFile=$c/log/slurmctld.log
SlurmdLogFile=$c/log/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SelectType=select/cons_tres
SelectTypeParameters=CR_Core_Memory
JobCompType=jobcomp/filetxt
JobCompLoc=$c/log/jobcomp.txt
MaxArraySize=$max_array
MpiDefault=none
SwitchType=switch/none
ReturnToService=2
KillWait=5
SchedulerParameters=sched_interval=1
NodeName=i2mnode NodeAddr=127.0.0.1 CPUs=4 RealMemory=2000 State=UNKNOWN
PartitionName=debug Nodes=i2mnode Default=YES MaxTime=INFINITE State=UP
EOF
  export SLURM_CONF=$c/slurm.conf
  for _ in $(seq 50); do [[ -S $c/munge/socket ]] && break; sleep 0.1; done
  [[ -S $c/munge/socket ]] || { echo "munged did not start: $(cat "$c/log/munged.err" "$c/log/munged.log" 2> /dev/null)"; return 1; }
  slurmctld -D -i -f "$c/slurm.conf" > "$c/log/slurmctld.out" 2>&1 &
  cluster_pids+=($!)
  slurmd -D -N i2mnode -f "$c/slurm.conf" > "$c/log/slurmd.out" 2>&1 &
  cluster_pids+=($!)
  # The node must take a job: a node that cannot run one drains while sinfo still says idle.
  for _ in $(seq 100); do
    sinfo -h -N -o %T 2> /dev/null | grep -qx idle && break
    sleep 0.2
  done
  if ! timeout 60 srun -N1 -t 1 true 2> "$c/log/smoke.err"; then
    echo "the smoke job did not run: $(cat "$c/log/smoke.err"; tail -5 "$c/log/slurmctld.log" "$c/log/slurmd.log" 2> /dev/null)"
    return 1
  fi
}

# Waits until the job of id JOB (an array: all its tasks) has left the queue.
wait_job() {  # JOB SECONDS
  local i
  for ((i = 0; i < $2 * 5; i++)); do
    [[ -z $(squeue -h -j "$1" -o %i 2> /dev/null) ]] && return 0
    sleep 0.2
  done
  return 1
}
