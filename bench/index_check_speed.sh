#!/usr/bin/env bash
# dorvex --check of a table and its three indexes (index_check_bench: a
# TEST10K-like table, LAST, STATE and SALARY tags) against cat of the four
# files, all in the page cache: 1 million records for the time (target:
# within 3 times cat, every tag found current in one pass), 10 million for
# the peak memory (target: below 64 MB). Best of three runs.
#
#   bench/index_check_speed.sh BUILD_DIR [FOLDER]
set -euo pipefail

build=${1:?usage: index_check_speed.sh BUILD_DIR [FOLDER]}
folder=${2:-${TMPDIR:-/tmp}/dorvex-bench}

source "$(dirname "$0")/timing.sh"

files() {
  local table=$1
  echo "$table" "${table%.DBF}L.NDX" "${table%.DBF}S.NDX" "${table%.DBF}P.NDX"
}

check_args() {
  local table=$1
  echo --check --index "${table%.DBF}L.NDX" --index "${table%.DBF}S.NDX" --index "${table%.DBF}P.NDX" "$table"
}

table=$("$build/bench/index_check_bench" make "$folder" 1000000)
# shellcheck disable=SC2046
cat $(files "$table") > /dev/null
# shellcheck disable=SC2046
cat_ms=$(best cat $(files "$table"))
# shellcheck disable=SC2046
check_ms=$(best "$build/dorvex" $(check_args "$table"))
# shellcheck disable=SC2046
current=$("$build/dorvex" $(check_args "$table") | grep -c " is current: " || true)
awk -v cat_ms="$cat_ms" -v check_ms="$check_ms" -v current="$current" 'BEGIN {
  ratio = check_ms / (cat_ms > 0 ? cat_ms : 1)
  printf "--check of 1M records and 3 indexes: %d ms; cat of the 4 files: %d ms; %.2f times cat, %d of 3 tags current: %s\n",
         check_ms, cat_ms, ratio, current, (ratio <= 3 && current == 3) ? "target met" : "TARGET MISSED"
}'

table=$("$build/bench/index_check_bench" make "$folder" 10000000)
# shellcheck disable=SC2046
peak_kb=$( { /usr/bin/time -f %M "$build/dorvex" $(check_args "$table") > /dev/null; } 2>&1 | tail -1)
awk -v kb="$peak_kb" 'BEGIN {
  printf "--check of 10M records and 3 indexes: peak memory %.1f MB: %s\n", kb / 1024,
         kb < 64 * 1024 ? "target met" : "TARGET MISSED"
}'
