# Helpers the scripts source (after changing to the repository's root):
#   source scripts/lib.sh
#   jobs=$(job_count 8)        parallel jobs: the machine's cores, at most 8
#   timed "name" COMMAND...    runs COMMAND and adds its time under "name" to times

# The number of cores, at most $1.
job_count() {
  local jobs
  jobs=$(nproc)
  [ "$jobs" -gt "$1" ] && jobs=$1
  echo "$jobs"
}

times=()
timed() {
  local name=$1
  shift
  local started
  started=$(date +%s.%N)
  "$@"
  times+=("$(awk -v s="$started" -v e="$(date +%s.%N)" -v n="$name" 'BEGIN { printf "%-28s %7.1f s", n, e - s }')")
}
