// Files read for reading only, at 64-bit offsets and in large blocks, for
// the table check (--check), which must never write a byte and reads a
// whole table about as fast as the disk gives it; and the folder lookups
// that find a table's companion files (table/companion_files.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class BlockFile {
 public:
  // Opens an existing regular file for reading only; nullptr when it does
  // not open (WhyOpenFails, dos_file.h, says why).
  static std::unique_ptr<BlockFile> Open(const std::string& path);
  // Reads through a handle DosOpen opened (dos_file.h), which it then owns
  // and closes; nullptr, with the handle closed, when it is no regular file.
  static std::unique_ptr<BlockFile> Adopt(uint16_t handle);
  ~BlockFile();
  BlockFile(const BlockFile&) = delete;
  BlockFile& operator=(const BlockFile&) = delete;

  // The size when it was opened.
  uint64_t Size() const { return size_; }
  // Reads up to count bytes from offset; returns how many arrived, fewer
  // only at the end of the file or on an error (Failed() tells).
  // Interrupted reads are carried on.
  size_t ReadAt(uint64_t offset, void* buffer, size_t count);
  bool Failed() const { return failed_; }

 private:
  BlockFile(int descriptor, uint64_t size) : descriptor_(descriptor), size_(size) {}
  int descriptor_;
  uint64_t size_;
  bool failed_ = false;
};

// True when path names a regular file (links followed).
bool IsRegularFile(const std::string& path);
// The regular files in folder ("" is the current one) whose names are name
// but for the case of its ASCII letters, in name order, each as folder
// followed by the name found. Empty when the folder cannot be read.
std::vector<std::string> FilesNamedAnyCase(const std::string& folder, const std::string& name);

// The names (without the folder) of the regular files in folder ("" is the
// current one), in the order the directory lists them; empty when it cannot
// be read.
std::vector<std::string> RegularFilesIn(const std::string& folder);
