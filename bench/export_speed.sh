#!/usr/bin/env bash
# dorvex --export against cat and the peers that export DBF tables, on the
# tables of 1 and 10 million records of 100 bytes (character, number, date
# and logical fields) that open_flat.sh uses, the file in the page cache,
# every output to /dev/null. Each command runs three times and the median
# wall time counts; the figures are ratios to cat of the same table in the
# same run. Target: CSV within 3 times cat. The peers (python3-dbfread,
# ogr2ogr -f CSV, shapelib's dbfdump) take minutes at 10 million records, so
# they run on the 1-million-record table only; peak memory is shown for
# dorvex at both sizes.
#
#   bench/export_speed.sh BUILD_DIR [FOLDER]
set -euo pipefail

build=${1:?usage: export_speed.sh BUILD_DIR [FOLDER]}
folder=${2:-${TMPDIR:-/tmp}/dorvex-bench}
bench="$build/bench/session_bench"

source "$(dirname "$0")/timing.sh"

peak_kib() { /usr/bin/time -f %M "$@" 2>&1 > /dev/null | tail -1; }

dbfread_csv() {
  /usr/bin/python3 -c '
import csv, sys
from dbfread import DBF
table = DBF(sys.argv[1], encoding="cp437", char_decode_errors="replace")
writer = csv.writer(sys.stdout)
writer.writerow(table.field_names)
for record in table:
    writer.writerow(list(record.values()))' "$1"
}

line() {
  local what=$1 ms=$2 cat_ms=$3
  awk -v what="$what" -v ms="$ms" -v cat_ms="$cat_ms" \
    'BEGIN { printf "  %-28s %7d ms  %7.1f times cat\n", what, ms, ms / (cat_ms > 0 ? cat_ms : 1) }'
}

for records in 1000000 10000000; do
  table=$("$bench" make "$folder" "$records")
  cat "$table" > /dev/null  # into the page cache
  cat_ms=$(median_ms cat "$table")
  csv_ms=$(median_ms "$build/dorvex" --export csv "$table")
  json_ms=$(median_ms "$build/dorvex" --export json "$table")
  echo "--export, $records records ($(stat -c %s "$table") bytes), cat: $cat_ms ms; load $(cut -d' ' -f1 /proc/loadavg)"
  line "dorvex --export csv" "$csv_ms" "$cat_ms"
  line "dorvex --export json" "$json_ms" "$cat_ms"
  echo "  dorvex --export csv peak memory: $(peak_kib "$build/dorvex" --export csv "$table") KiB"
  if [ "$records" -eq 1000000 ]; then
    if /usr/bin/python3 -c 'import dbfread' 2> /dev/null; then
      line "python3-dbfread to csv" "$(median_ms dbfread_csv "$table")" "$cat_ms"
    fi
    if command -v ogr2ogr > /dev/null; then
      line "ogr2ogr -f CSV" "$(median_ms ogr2ogr -f CSV /vsistdout/ "$table")" "$cat_ms"
    fi
    if command -v dbfdump > /dev/null; then
      line "dbfdump" "$(median_ms dbfdump "$table")" "$cat_ms"
    fi
  fi
  awk -v csv="$csv_ms" -v cat_ms="$cat_ms" 'BEGIN {
    ratio = csv / (cat_ms > 0 ? cat_ms : 1)
    printf "  CSV: %.1f times cat: %s\n", ratio, ratio <= 3 ? "target met" : "TARGET MISSED"
  }'
done
