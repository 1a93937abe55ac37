// What the fuzz targets share: a file of their own in memory-backed
// storage, whole-file transfers, a scripted back end installed on a freshly
// reset PC, and a loud stop when an oracle finds a fault.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/scripted/scripted_backend.h"

// A path for this process's table file: /dev/shm when it exists (no disk
// traffic at tens of thousands of runs a second), else the temp folder.
std::string FuzzTablePath(const std::string& stem);

void WriteWholeFile(const std::string& path, const uint8_t* data, size_t size);
std::string ReadWholeFile(const std::string& path);
// The file at path made to hold bytes, or removed when present is false;
// and the test that it still is so.
void PlaceFile(const std::string& path, bool present, std::string_view bytes);
bool FileUnchanged(const std::string& path, bool present, std::string_view bytes);

// Installs backend on a PC at power-on with every program-wide object reset,
// and takes it down again (closing a table a run left open).
class FuzzRun {
 public:
  FuzzRun();
  ~FuzzRun();
  FuzzRun(const FuzzRun&) = delete;
  FuzzRun& operator=(const FuzzRun&) = delete;

  ScriptedBackend& Script() { return backend_; }
  // The whole program on one argument. A script that runs out while the
  // program still waits for a key is not a fault of the program: -1.
  int RunProgramOn(const std::string& path);

 private:
  ScriptedBackend backend_;
};

// Prints what went wrong and aborts, so that libFuzzer keeps the input.
[[noreturn]] void FuzzFault(const std::string& what);
