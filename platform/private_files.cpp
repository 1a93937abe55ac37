// Private folders and files, the environment and full paths, over POSIX.
#include "platform/private_files.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace {

bool IsFolder(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

int OpenRetried(const char* path, int flags, mode_t mode) {
  int fd;
  do {
    fd = open(path, flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// The folder that holds path, "." for a bare name.
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

std::string DosEnvironmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

bool DosMakePrivateFolder(const std::string& path) {
  if (path.empty() || path.find('\0') != std::string::npos) return false;
  if (IsFolder(path)) return true;
  // Each missing folder from the top down, so a missing parent is made too.
  for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    const std::string upper = path.substr(0, slash);
    if (!IsFolder(upper) && mkdir(upper.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  return IsFolder(path);
}

bool DosOpenPrivateFile(const std::string& path, uint16_t& handle) {
  if (path.find('\0') != std::string::npos) return false;
  const int fd = OpenRetried(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || fd > 0xFFFF) {
    close(fd);
    return false;
  }
  handle = static_cast<uint16_t>(fd);
  return true;
}

bool DosFullPath(const char* name, std::string& full) {
  char resolved[PATH_MAX];
  if (name == nullptr || realpath(name, resolved) == nullptr) return false;
  full = resolved;
  return true;
}

bool DosReplaceFile(const std::string& from, const std::string& to) {
  if (rename(from.c_str(), to.c_str()) != 0) return false;
  // The rename itself is on the disk only once the folder is.
  const int folder = OpenRetried(FolderOf(to).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (folder >= 0) {
    fsync(folder);
    close(folder);
  }
  return true;
}

bool DosRemoveFile(const std::string& path) { return unlink(path.c_str()) == 0; }
