// Read-only files over POSIX descriptors, and finding a table's companion
// files (memo, code page) in its folder.
#include "platform/block_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

bool IsRegularFile(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string WithCase(std::string text, bool upper) {
  for (char& ch : text) {
    if (upper && ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    if (!upper && ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  }
  return text;
}

}  // namespace

std::unique_ptr<BlockFile> BlockFile::Open(const std::string& path) {
  // Only a regular file is opened: a named pipe would wait for a writer, so
  // the open does not wait, and what opened is looked at itself.
  if (!IsRegularFile(path)) return nullptr;
  int fd;
  do {
    fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return nullptr;
  if (fd > 0xFFFF) {
    close(fd);
    return nullptr;
  }
  return Adopt(static_cast<uint16_t>(fd));
}

std::unique_ptr<BlockFile> BlockFile::Adopt(uint16_t handle) {
  const int fd = handle;
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return nullptr;
  }
  // The check reads from the start to the end once.
  posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  return std::unique_ptr<BlockFile>(new BlockFile(fd, static_cast<uint64_t>(info.st_size)));
}

BlockFile::~BlockFile() { close(descriptor_); }

size_t BlockFile::ReadAt(uint64_t offset, void* buffer, size_t count) {
  auto* bytes = static_cast<unsigned char*>(buffer);
  size_t done = 0;
  while (done < count) {
    const ssize_t got = pread(descriptor_, bytes + done, count - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      failed_ = true;
      break;
    }
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  return done;
}

std::string FindCompanionFile(const std::string& tablePath, const std::string& extension) {
  const size_t slash = tablePath.rfind('/');
  const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  const size_t dot = tablePath.rfind('.');
  const size_t stemEnd = dot != std::string::npos && dot > nameStart ? dot : tablePath.size();
  const std::string stem = tablePath.substr(0, stemEnd);
  for (const std::string& candidate :
       {stem + "." + extension, stem + "." + WithCase(extension, false), stem + "." + WithCase(extension, true)}) {
    if (IsRegularFile(candidate)) return candidate;
  }
  const std::string folder = slash == std::string::npos ? "." : tablePath.substr(0, nameStart);
  const std::string wanted = tablePath.substr(nameStart, stemEnd - nameStart) + "." + extension;
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return std::string();
  std::string found;
  while (const dirent* item = readdir(dir)) {
    if (strcasecmp(item->d_name, wanted.c_str()) != 0) continue;
    const std::string candidate = tablePath.substr(0, nameStart) + item->d_name;
    if (IsRegularFile(candidate)) {
      found = candidate;
      break;
    }
  }
  closedir(dir);
  return found;
}
