// Read-only files over POSIX descriptors, and finding files by name in any
// case in a folder.
#include "platform/block_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

bool IsRegularFile(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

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

std::vector<std::string> FilesNamedAnyCase(const std::string& folder, const std::string& name) {
  std::vector<std::string> found;
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return found;
  while (const dirent* item = readdir(dir)) {
    if (strcasecmp(item->d_name, name.c_str()) != 0) continue;
    const std::string candidate = folder + item->d_name;
    if (IsRegularFile(candidate)) found.push_back(candidate);
  }
  closedir(dir);
  std::sort(found.begin(), found.end());
  return found;
}

std::vector<std::string> RegularFilesIn(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return names;
  while (const dirent* item = readdir(dir)) {
    const std::string name = item->d_name;
    if (IsRegularFile((folder.empty() ? std::string() : folder + "/") + name)) names.push_back(name);
  }
  closedir(dir);
  return names;
}
