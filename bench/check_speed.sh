#!/usr/bin/env bash
# dorvex --check against cat on the same table of 10 million records (about
# 1 GB, the one open_flat.sh uses), the file in the page cache for both: each
# is run three times and the best wall time counts. Target: --check within
# 1.5 times cat, as it reads the file in blocks of 1 MiB and looks at each
# record's deletion flag.
#
#   bench/check_speed.sh BUILD_DIR [FOLDER] [RECORDS]
set -euo pipefail

build=${1:?usage: check_speed.sh BUILD_DIR [FOLDER] [RECORDS]}
folder=${2:-${TMPDIR:-/tmp}/dorvex-bench}
records=${3:-10000000}
table=$("$build/bench/session_bench" make "$folder" "$records")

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

cat "$table" > /dev/null  # into the page cache
size=$(stat -c %s "$table")
cat_ms=$(best cat "$table")
check_ms=$(best "$build/dorvex" --check "$table")
awk -v size="$size" -v cat_ms="$cat_ms" -v check_ms="$check_ms" 'BEGIN {
  ratio = check_ms / (cat_ms > 0 ? cat_ms : 1)
  printf "--check on %d bytes: %d ms; cat: %d ms; %.2f times cat: %s\n", size, check_ms, cat_ms, ratio,
         ratio <= 1.5 ? "target met" : "TARGET MISSED"
}'
