// make_sample_table OUTPUT.DBF: writes the sample table. The output is the
// same on every run, so sample/SAMPLE.DBF can be checked against it.
#include <cstdio>
#include <exception>
#include <fstream>

#include "tools/sample_table.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_sample_table OUTPUT.DBF\n");
    return 2;
  }
  try {
    const std::string bytes = CheckedDbfTable(SampleTableFields(), SampleTableDate(), SampleTableRows()).Bytes();
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
      std::fprintf(stderr, "make_sample_table: cannot write %s\n", argv[1]);
      return 1;
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "make_sample_table: %s\n", error.what());
    return 1;
  }
  return 0;
}
