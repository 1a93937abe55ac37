#!/usr/bin/env bash
# Runs the fuzz targets of a fuzz build for a bounded time each and fails
# when one finds a fault (the input that shows it is kept in
# BUILD/fuzz-artifacts/). The table and key targets run SECONDS_EACH; the
# quick text-layer, command-line, index, index-expression and journal targets half
# of it each (30 s in CI).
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
mkdir -p "$corpus/tables" "$corpus/keys" "$corpus/texts" "$corpus/command-lines" "$corpus/indexes" "$corpus/index-expressions" "$corpus/journals" "$artifacts"
"$build/fuzz/make_seed_corpus" "$corpus/tables" "$corpus/keys"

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

status=0
half=$(((seconds + 1) / 2))
run fuzz_open_and_draw "$seconds" -max_len=16384 "${table_corpora[@]}" || status=1
run fuzz_key_session "$seconds" -max_len=256 -len_control=0 "$corpus/keys" || status=1
run fuzz_table_check "$seconds" -max_len=16384 "${table_corpora[@]}" || status=1
# The table seeds hold texts of every code page too.
run fuzz_text_layer "$half" -max_len=4096 "$corpus/texts" "$corpus/tables" || status=1
run fuzz_command_line "$half" -max_len=1024 "$corpus/command-lines" || status=1
# The index files of the fixtures (.cdx, .ntx) are its seeds, when there.
index_corpora=("$corpus/indexes")
[[ -d "$fixtures/peers/xsharp" ]] && index_corpora+=("$fixtures/peers/xsharp/vfp-northwind" "$fixtures/peers/xsharp/byor")
run fuzz_index_read "$half" -max_len=16384 "${index_corpora[@]}" || status=1
run fuzz_index_expression "$half" -max_len=1024 "$corpus/index-expressions" || status=1
run fuzz_journal "$half" -max_len=4096 "$corpus/journals" || status=1
exit $status
