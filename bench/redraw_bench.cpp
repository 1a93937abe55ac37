// What showing a table's text in its own code page costs a redraw: the same
// table (4 character fields of UTF-8 Cyrillic and Latin text, 100 records)
// drawn through the whole program on the scripted back end, Down and Up
// alternating, each key one full redraw of the browse grid, with the text
// taken as code page 866 (the PC's own characters, no conversion), as 1251
// (a single-byte page through its cell table) and as UTF-8 (every character
// decoded). Prints the time per redraw of each; best of five runs.
//
//   redraw_bench [FOLDER]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "app/program.h"
#include "platform/bios_keys.h"
#include "platform/pc.h"
#include "platform/scripted/scripted_backend.h"
#include "tools/dbf_builder.h"

namespace {

constexpr int Redraws = 4000;
constexpr int Runs = 5;

std::string MakeTable(const std::string& folder) {
  DbfBuilder table;
  table.Fields = {{"NAME", 'C', 18}, {"CITY", 'C', 18}, {"NOTE", 'C', 18}, {"MORE", 'C', 18}};
  const std::vector<std::string> texts = {"Жук и ёж", "Gamma Ünïcode", "Łódź Čeština", "Щука Ї"};
  for (int i = 0; i < 100; ++i) table.Records.push_back({' ', texts});
  return table.WriteTo(folder + "/REDRAW.DBF");
}

double MicrosecondsPerRedraw(const std::string& path, const std::string& codePage) {
  double best = 1e30;
  for (int run = 0; run < Runs; ++run) {
    ScriptedBackend backend;
    backend.RecordSnapshots = false;
    for (int i = 0; i < Redraws / 2; ++i) backend.Keys({KeyDown, KeyUp});
    backend.Key(KeyF10);
    InstallBackend(&backend);
    ResetPc();
    ResetProgramState();
    const auto start = std::chrono::steady_clock::now();
    RunProgram({"--codepage", codePage, path});
    const std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
    best = std::min(best, spent.count() / Redraws);
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string folder = argc > 1 ? argv[1] : "/tmp";
  const std::string path = MakeTable(folder);
  for (const char* codePage : {"866", "1251", "utf-8"}) {
    std::printf("redraw, text as code page %-6s %8.2f us\n", codePage, MicrosecondsPerRedraw(path, codePage));
  }
  return 0;
}
