#!/usr/bin/env bash
# Opening costs the same whatever the table's size: an editor session (first
# screen, Ctrl-End, F10) on a table of 100 records and on one of 10 million
# (about 1 GB), each under /usr/bin/time -v. Targets: under 10 ms of CPU and
# under 8 MB of peak memory for both.
#
#   bench/open_flat.sh BUILD_DIR [FOLDER] [RECORDS]
set -euo pipefail

build=${1:?usage: open_flat.sh BUILD_DIR [FOLDER] [RECORDS]}
folder=${2:-${TMPDIR:-/tmp}/dorvex-bench}
large=${3:-10000000}
bench="$build/bench/session_bench"

report() {
  local table=$1 records=$2 log
  log=$(mktemp)
  /usr/bin/time -v "$bench" run "$table" 2> "$log" > /dev/null
  awk -v records="$records" -F': ' '
    /User time/ { user = $2 } /System time/ { sys = $2 } /Maximum resident/ { rss = $2 }
    END {
      cpu = (user + sys) * 1000
      shown = cpu == 0 ? "< 10 ms CPU (below the timer'"'"'s 10 ms steps)" : sprintf("%.0f ms CPU", cpu)
      printf "%10d records: %s, peak %d KiB: %s\n", records, shown, rss,
             (cpu < 10 && rss < 8192) ? "targets met" : "TARGET MISSED"
    }' "$log"
  rm -f "$log"
}

small_table=$("$bench" make "$folder" 100)
large_table=$("$bench" make "$folder" "$large")
cat "$large_table" > /dev/null  # the same hot cache for both
report "$small_table" 100
report "$large_table" "$large"
