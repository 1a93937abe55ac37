// One short editor session on a table, for measuring what opening costs:
// the first screen, Ctrl-End, F10, through the whole program on the
// scripted back end. Run it under /usr/bin/time -v (bench/open_flat.sh does)
// on a small and on a large table: CPU time and peak memory must not grow
// with the number of records.
//
//   session_bench make FOLDER RECORDS [memo]
//                                       writes the table (with memo: the
//                                       memo-pointer table and its .DBT),
//                                       prints its path
//   session_bench run TABLE             the session; exit code of the program
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/program.h"
#include "bench/bench_table.h"
#include "platform/bios_keys.h"
#include "platform/pc.h"
#include "platform/scripted/scripted_backend.h"

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  const bool memo = argc == 5 && std::string(argv[4]) == "memo";
  if (mode == "make" && (argc == 4 || memo)) {
    const auto records = static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10));
    const std::string path = memo ? EnsureBenchTable(argv[2], "MEMO", records, BenchLayout::Memo)
                                  : EnsureBenchTable(argv[2], "SESSION", records);
    std::printf("%s\n", path.c_str());
    return 0;
  }
  if (mode != "run" || argc != 3) {
    std::fprintf(stderr, "usage: session_bench make FOLDER RECORDS [memo] | session_bench run TABLE\n");
    return 2;
  }
  ScriptedBackend backend;
  backend.RecordSnapshots = false;
  backend.Keys({KeyCtrlEnd, KeyF10});
  InstallBackend(&backend);
  ResetPc();
  ResetProgramState();
  return RunProgram({argv[2]});
}
