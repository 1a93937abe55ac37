#!/usr/bin/env bash
# Indexes kept current, on copies of index_check_bench's table of 1 million
# records and its three dBASE III indexes (LAST, STATE, SALARY) and the
# unique one on LAST: a key edit and an F9 with and without the indexes (the
# ratio), the unique rule's whole-table search against one read of the
# table, and the fdatasync calls of one key edit and one F9 for each file
# (strace; goal: at most 2 more for each index file than a change of the
# table alone makes). In the folder given: put it on the disk you care
# about, where an fdatasync costs what it costs there.
#
#   bench/index_update_speed.sh BUILD_DIR [FOLDER]
set -euo pipefail

build=${1:?usage: index_update_speed.sh BUILD_DIR [FOLDER]}
folder=${2:-${TMPDIR:-/tmp}/dorvex-bench}

source_table=$("$build/bench/index_check_bench" make "$folder" 1000000)
work="$folder/index-update"
rm -rf "$work"
mkdir -p "$work/plain"
stem=${source_table%.DBF}
for suffix in .DBF L.NDX S.NDX P.NDX U.NDX; do cp "$stem$suffix" "$work/"; done
cp "$source_table" "$work/plain/"
table="$work/$(basename "$source_table")"
wstem=${table%.DBF}
indexes=("${wstem}L.NDX" "${wstem}S.NDX" "${wstem}P.NDX")

"$build/bench/index_update_bench" time "$table" "$work/plain/$(basename "$source_table")" "${wstem}U.NDX" \
  "${indexes[@]}"

# The calls of one command on each file: strace -y names each
# descriptor's file; reads and writes (pread64, pwrite64) and commits
# (fdatasync, fsync). An index file's reads include those of its header
# when the program opens it.
# calls TITLE COMMAND TABLE [INDEX...]
calls() {
  local title=$1
  shift
  strace -f -y -e trace=pread64,pwrite64,fdatasync,fsync -o "$work/strace.txt" \
    "$build/bench/index_update_bench" once "$@" > /dev/null
  sed -n 's/^[0-9]* *\([a-z0-9]*\)([0-9]*<\([^>]*\)>.*/\1 \2/p' "$work/strace.txt" |
    awk '{ n = split($2, part, "/"); name = part[n];
           if (name ~ /\.DBF$/) name = "table"; else if (name !~ /\.NDX$/) name = "journal";
           call = $1 == "fsync" ? "fdatasync" : $1; count[name, call]++; if (name ~ /NDX$/) files[name] = 1 }
         END { printf "%s: table %d reads, %d writes, %d fdatasync; journal %d fdatasync", title,
                 count["table", "pread64"], count["table", "pwrite64"], count["table", "fdatasync"],
                 count["journal", "fdatasync"];
               for (name in files)
                 printf "; %s %d reads, %d writes, %d fdatasync", name, count[name, "pread64"],
                   count[name, "pwrite64"], count[name, "fdatasync"];
               printf "\n" }' title="$title"
}
# edit: of LAST, a key of one of the three; append: F9, a blank key in each.
for command in edit append; do
  calls "one $command, no index" "$command" "$table"
  calls "one $command, 3 indexes" "$command" "$table" "${indexes[@]}"
done
