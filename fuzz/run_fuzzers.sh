#!/usr/bin/env bash
# Runs the fuzz targets of a fuzz build for a bounded time each and fails
# when one finds a fault (the input that shows it is kept in
# BUILD/fuzz-artifacts/). The table and key targets run SECONDS_EACH; the
# quick text-layer, command-line, index, index-expression, journal and
# index-update targets half of it each (30 s in CI), all at once.
#
# usage: fuzz/run_fuzzers.sh BUILD_DIR SECONDS_EACH
#
# Corpora live in BUILD/fuzz-corpus/ and grow from run to run. The table
# target also reads the real tables of ../shared/fixtures in place, when the
# folder is there.
set -euo pipefail

build=$1
seconds=$2
source_dir="$(cd "$(dirname "$0")/.." && pwd)"
fixtures="$source_dir/../shared/fixtures"
corpus="$build/fuzz-corpus"
artifacts="$build/fuzz-artifacts"
mkdir -p "$corpus/tables" "$corpus/keys" "$corpus/texts" "$corpus/command-lines" "$corpus/indexes" "$corpus/index-expressions" "$corpus/journals" "$corpus/index-updates" "$artifacts"
"$build/fuzz/make_seed_corpus" "$corpus/tables" "$corpus/keys"
# Journal seeds (first byte 7: the table's first line, sealed lines, "@I"
# for the index file): plans over the index file beside the table, one cut
# off after its first step, one of the table's count and a grown page.
printf '\x07%s\n' '1 edit 1 1 0 0 0 2 index1 0 6162 5a5a index1 1024 - 7a7a files 1 @I 2147483646' \
  >"$corpus/journals/seed-index-plan"
printf '\x07%s\n%s\n' '1 append 1 6 0 0 0 2 table 4 05000000 06000000 index1 1024 - 7a7a files 1 @I 1000000000' \
  'written 1' >"$corpus/journals/seed-index-append"

table_corpora=("$corpus/tables")
if [[ -d "$fixtures" ]]; then
  table_corpora+=("$fixtures")
else
  echo "fuzz: $fixtures is absent; the table target starts from generated seeds only"
fi

run() {
  local name=$1
  local seconds=$2
  shift 2
  echo "==> $name for $seconds s"
  # -timeout: one input running this long is a hang, which fails too.
  "$build/fuzz/$name" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$artifacts/$name-" "$@" 2>"$build/fuzz-$name.log" || {
    tail -n 60 "$build/fuzz-$name.log"
    echo "fuzz: $name found a fault; the input is in $artifacts/" >&2
    return 1
  }
  grep -a -E '^#[0-9]+ +DONE|stat::number_of_executed_units|stat::peak_rss_mb' "$build/fuzz-$name.log" || true
}

# The targets run side by side (each on one core), so the whole run takes
# as long as the longest target.
half=$(((seconds + 1) / 2))
# The index files of the fixtures (.cdx, .ntx) are its seeds, when there.
index_corpora=("$corpus/indexes")
[[ -d "$fixtures/peers/xsharp" ]] && index_corpora+=("$fixtures/peers/xsharp/vfp-northwind" "$fixtures/peers/xsharp/byor")
pids=()
run fuzz_open_and_draw "$seconds" -max_len=16384 "${table_corpora[@]}" & pids+=($!)
run fuzz_key_session "$seconds" -max_len=256 -len_control=0 "$corpus/keys" & pids+=($!)
run fuzz_table_check "$seconds" -max_len=16384 "${table_corpora[@]}" & pids+=($!)
# The table seeds hold texts of every code page too.
run fuzz_text_layer "$half" -max_len=4096 "$corpus/texts" "$corpus/tables" & pids+=($!)
run fuzz_command_line "$half" -max_len=1024 "$corpus/command-lines" & pids+=($!)
run fuzz_index_read "$half" -max_len=16384 "${index_corpora[@]}" & pids+=($!)
run fuzz_index_expression "$half" -max_len=1024 "$corpus/index-expressions" & pids+=($!)
run fuzz_journal "$half" -max_len=4096 "$corpus/journals" & pids+=($!)
# Its inputs start from empty index files of its own making: a seed a
# format, filled with 96 entries, two bytes overwritten, a few changes
# through the writer (first byte 0 to 4) or through the table layer (80h
# to 84h).
for format in 0 1 2 3 4 80 81 82 83 84; do
  printf '%b' "\\x${format}\\x60\\x09\\x02\\x10\\x02\\x00\\x41\\x20\\x04\\x00\\x00\\x00\\x01\\x05\\x00\\x01\\x00\\x03\\x01\\x07\\x00\\x03\\x02\\x09\\x01" \
    > "$corpus/index-updates/seed-$format"
done
run fuzz_index_update "$half" -max_len=512 "$corpus/index-updates" & pids+=($!)
status=0
for pid in "${pids[@]}"; do
  wait "$pid" || status=1
done
exit $status
