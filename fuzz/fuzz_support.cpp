// Files, the scripted run and the fault stop shared by the fuzz targets.
#include "fuzz/fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/program.h"
#include "platform/pc.h"

// Gives fuzz targets their table files, a run of the program on a scripted back end, and the stop
// on a fault. Paths carry the process id, so parallel workers keep apart, while the same stem
// gives the same path throughout one process. A FuzzRun has to outlive its program run, because
// the installed back end is its own member.
std::string FuzzTablePath(const std::string& stem) {
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::is_directory("/dev/shm", error)
                                           ? std::filesystem::path("/dev/shm")
                                           : std::filesystem::temp_directory_path();
  return (folder / ("dorvex-" + stem + "-" + std::to_string(getpid()) + ".dbf")).string();
}

void WriteWholeFile(const std::string& path, const uint8_t* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  if (!out) FuzzFault("cannot write the table file " + path);
}

// A file that cannot be opened reads as an empty string.
std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void PlaceFile(const std::string& path, bool present, std::string_view bytes) {
  std::error_code error;
  // Removing first keeps an earlier input's file from surviving when present is false.
  std::filesystem::remove(path, error);
  if (present) WriteWholeFile(path, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

bool FileUnchanged(const std::string& path, bool present, std::string_view bytes) {
  std::error_code error;
  if (!present) return !std::filesystem::exists(path, error);
  return ReadWholeFile(path) == bytes;
}

FuzzRun::FuzzRun() {
  // Each run's journals start afresh in a scratch folder: none is ever
  // written into the user's home, and no run finishes another's changes.
  const std::string state = FuzzTablePath("state");
  std::error_code error;
  std::filesystem::remove_all(state, error);
  // The 1 replaces a value already set; it stays set after the run.
  setenv("XDG_STATE_HOME", state.c_str(), 1);
  backend_.RecordSnapshots = false;
  InstallBackend(&backend_);
  ResetPc();
  ResetProgramState();
}

FuzzRun::~FuzzRun() {
  ResetProgramState();
  // The global pointer is cleared before backend_ is destroyed with this object.
  InstallBackend(nullptr);
}

int FuzzRun::RunProgramOn(const std::string& path) {
  try {
    return RunProgram({path});
  } catch (const ScriptExhausted&) {
    // Running out of scripted keys is an ordinary end, not a fault.
    return -1;
  }
}

void FuzzFault(const std::string& what) {
  std::fprintf(stderr, "dorvex fuzz fault: %s\n%s\n", what.c_str(), ScreenDump().c_str());
  // Abort runs no destructors, and libFuzzer saves the input on its signal.
  std::abort();
}
