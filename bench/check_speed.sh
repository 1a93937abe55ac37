#!/usr/bin/env bash
# dorvex --check against cat on tables of 10 million records of 100 bytes
# (about 1 GB each), the file in the page cache for both: the table
# open_flat.sh uses (character, number, date and logical fields), and one
# whose every record holds a memo pointer to check. Each is run three times
# and the best wall time counts. Targets: --check within 1.5 times cat on
# the first, 2.5 times on the memo table.
#
#   bench/check_speed.sh BUILD_DIR [FOLDER] [RECORDS]
set -euo pipefail

build=${1:?usage: check_speed.sh BUILD_DIR [FOLDER] [RECORDS]}
folder=${2:-${TMPDIR:-/tmp}/dorvex-bench}
records=${3:-10000000}
plain=$("$build/bench/session_bench" make "$folder" "$records")

# The memo table: TEXT C(89) and BODY M(10) pointing at block 1 of a
# two-block .DBT; written once and kept, like the other benchmark tables.
memo=$("$build/bench/session_bench" make "$folder" "$records" memo)

source "$(dirname "$0")/timing.sh"

report() {
  local table=$1 target=$2 what=$3
  cat "$table" > /dev/null  # into the page cache
  local size cat_ms check_ms
  size=$(stat -c %s "$table")
  cat_ms=$(best cat "$table")
  check_ms=$(best "$build/dorvex" --check "$table")
  awk -v size="$size" -v cat_ms="$cat_ms" -v check_ms="$check_ms" -v target="$target" -v what="$what" 'BEGIN {
    ratio = check_ms / (cat_ms > 0 ? cat_ms : 1)
    printf "--check, %s, %d bytes: %d ms; cat: %d ms; %.2f times cat: %s\n", what, size, check_ms, cat_ms, ratio,
           ratio <= target ? "target met" : "TARGET MISSED"
  }'
}

report "$plain" 1.5 "no memo"
report "$memo" 2.5 "a memo pointer in every record"
