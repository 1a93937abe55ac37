# Wall-time helpers the benchmark scripts source: each runs a command three
# times with its output to /dev/null and prints milliseconds.

# The best of three runs. An exit code up to 2 (--check's warnings and
# errors) counts as a run.
best() {
  local best_ms=
  for _ in 1 2 3; do
    local start end ms
    start=$(date +%s%N)
    "$@" > /dev/null || [ $? -le 2 ]
    end=$(date +%s%N)
    ms=$(((end - start) / 1000000))
    if [ -z "$best_ms" ] || [ "$ms" -lt "$best_ms" ]; then best_ms=$ms; fi
  done
  echo "$best_ms"
}

# The median of three runs, whatever the exit code (standard error dropped).
median_ms() {
  local runs=()
  for _ in 1 2 3; do
    local start end
    start=$(date +%s%N)
    "$@" > /dev/null 2>&1 || true
    end=$(date +%s%N)
    runs+=($(((end - start) / 1000000)))
  done
  printf '%s\n' "${runs[@]}" | sort -n | sed -n 2p
}
