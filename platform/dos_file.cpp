// DOS file services over POSIX file descriptors.
#include "platform/dos_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>

namespace {

int Descriptor(uint16_t handle) { return static_cast<int>(handle); }

DosWriteFailure lastWriteFailure = DosWriteFailure::None;

// Keeps errno's reason for a failed write, cut or commit.
void NoteWriteFailure(int error) {
  switch (error) {
    case ENOSPC:
    case EDQUOT:
      lastWriteFailure = DosWriteFailure::DiskFull;
      break;
    case EFBIG:
      lastWriteFailure = DosWriteFailure::SizeLimit;
      break;
    case EIO:
      lastWriteFailure = DosWriteFailure::InputOutput;
      break;
    default:
      lastWriteFailure = DosWriteFailure::Other;
      break;
  }
}

uint16_t DateStampOf(time_t modified) {
  struct tm local {};
  if (localtime_r(&modified, &local) == nullptr) return (1u << 5) | 1u;
  const int year = local.tm_year + 1900;
  if (year < 1980) return (1u << 5) | 1u;  // 1 January 1980
  if (year > 2107) return static_cast<uint16_t>((127u << 9) | (12u << 5) | 31u);
  return static_cast<uint16_t>(((year - 1980) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
}

bool FillEntry(const std::string& path, DosDirEntry& entry) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return false;
  entry.Size = S_ISDIR(info.st_mode) || info.st_size < 0 ? 0 : static_cast<uint64_t>(info.st_size);
  entry.DateStamp = DateStampOf(info.st_mtime);
  return true;
}

}  // namespace

bool DosOpen(const char* name, uint8_t accessMode, uint16_t& handle) {
  int flags = O_RDONLY;
  if (accessMode == 1) flags = O_WRONLY;
  if (accessMode == 2) flags = O_RDWR;
  // Only a regular file is opened: opening a named pipe for reading would
  // wait for a writer, and it is no table file anyway.
  struct stat before {};
  if (stat(name, &before) != 0 || !S_ISREG(before.st_mode)) return false;
  // Without waiting: a name swapped for a named pipe after the look above
  // would otherwise wait for a writer. What opened is looked at itself; the
  // flag changes nothing for a regular file's transfers, so it stays.
  int fd;
  do {
    fd = open(name, flags | O_CLOEXEC | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  struct stat info {};
  // A directory or a device is no table file; and a descriptor must fit the
  // 16-bit handle.
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || fd > 0xFFFF) {
    close(fd);
    return false;
  }
  // A file nobody may write is a read-only file, as DOS's read-only
  // attribute makes it: it is not opened for writing even where the kernel
  // would let the user (root) do so.
  if (accessMode != 0 && (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
    close(fd);
    return false;
  }
  handle = static_cast<uint16_t>(fd);
  return true;
}

bool DosClose(uint16_t handle) { return close(Descriptor(handle)) == 0; }

bool DosDuplicate(uint16_t handle, uint16_t& copy) {
  const int fd = fcntl(Descriptor(handle), F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return false;
  if (fd > 0xFFFF) {
    close(fd);
    return false;
  }
  copy = static_cast<uint16_t>(fd);
  return true;
}

OpenFailure WhyOpenFails(const char* name) {
  struct stat info {};
  if (stat(name, &info) != 0) return errno == ENOENT || errno == ENOTDIR ? OpenFailure::Missing : OpenFailure::Other;
  if (S_ISDIR(info.st_mode)) return OpenFailure::Directory;
  if (!S_ISREG(info.st_mode)) return OpenFailure::NotRegular;
  int fd;
  do {
    fd = open(name, O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno == EACCES ? OpenFailure::Unreadable : OpenFailure::Other;
  close(fd);
  return OpenFailure::ReadOnly;
}

uint16_t DosRead(uint16_t handle, void* buffer, uint16_t count) {
  auto* bytes = static_cast<unsigned char*>(buffer);
  uint16_t done = 0;
  while (done < count) {
    const ssize_t got = read(Descriptor(handle), bytes + done, count - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return 0;
    if (got == 0) break;
    done = static_cast<uint16_t>(done + got);
  }
  return done;
}

bool DosSeek(uint16_t handle, uint32_t position) {
  return lseek(Descriptor(handle), static_cast<off_t>(position), SEEK_SET) >= 0;
}

uint16_t DosReadAt(uint16_t handle, uint64_t position, void* buffer, uint16_t count) {
  auto* bytes = static_cast<unsigned char*>(buffer);
  if (position > static_cast<uint64_t>(INT64_MAX) - count) return 0;
  uint16_t done = 0;
  while (done < count) {
    const ssize_t got = pread(Descriptor(handle), bytes + done, count - done, static_cast<off_t>(position + done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return 0;
    if (got == 0) break;
    done = static_cast<uint16_t>(done + got);
  }
  return done;
}

uint16_t DosWriteAt(uint16_t handle, uint64_t position, const void* buffer, uint16_t count) {
  const auto* bytes = static_cast<const unsigned char*>(buffer);
  if (position > static_cast<uint64_t>(INT64_MAX) - count) return 0;
  uint16_t done = 0;
  while (done < count) {
    const ssize_t put = pwrite(Descriptor(handle), bytes + done, count - done, static_cast<off_t>(position + done));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {  // a full disk, a size limit or an I/O error
      NoteWriteFailure(put < 0 ? errno : ENOSPC);
      break;
    }
    done = static_cast<uint16_t>(done + put);
  }
  return done;
}

void DosAdviseSequential(uint16_t handle, bool sequential) {
  posix_fadvise(Descriptor(handle), 0, 0, sequential ? POSIX_FADV_SEQUENTIAL : POSIX_FADV_NORMAL);
}

DosWriteFailure DosLastWriteFailure() { return lastWriteFailure; }

bool DosFileSize(uint16_t handle, uint64_t& size) {
  struct stat info {};
  if (fstat(Descriptor(handle), &info) != 0 || info.st_size < 0) return false;
  size = static_cast<uint64_t>(info.st_size);
  return true;
}

bool DosTruncate(uint16_t handle, uint64_t size) {
  if (size > static_cast<uint64_t>(INT64_MAX)) return false;
  int result;
  do {
    result = ftruncate(Descriptor(handle), static_cast<off_t>(size));
  } while (result != 0 && errno == EINTR);
  if (result != 0) NoteWriteFailure(errno);
  return result == 0;
}

namespace {
DosFileIdentity IdentityOf(const struct stat& info) {
  DosFileIdentity identity;
  identity.Device = static_cast<uint64_t>(info.st_dev);
  identity.Inode = static_cast<uint64_t>(info.st_ino);
  return identity;
}
}  // namespace

bool DosIdentityOfHandle(uint16_t handle, DosFileIdentity& identity) {
  struct stat info {};
  if (fstat(Descriptor(handle), &info) != 0) return false;
  identity = IdentityOf(info);
  return true;
}

bool DosIdentityOfPath(const char* name, DosFileIdentity& identity) {
  struct stat info {};
  if (name == nullptr || stat(name, &info) != 0) return false;
  identity = IdentityOf(info);
  return true;
}

bool DosCommit(uint16_t handle) {
  int result;
  do {
    result = fdatasync(Descriptor(handle));
  } while (result != 0 && errno == EINTR);
  if (result != 0) NoteWriteFailure(errno);
  return result == 0;
}

namespace {

// One attempt at the lock (F_OFD_SETLK never waits). Busy when another
// holder has the bytes.
DosLockResult TryLock(int fd, short type, uint64_t position, uint64_t length) {
  struct flock range;
  std::memset(&range, 0, sizeof range);
  range.l_type = type;
  range.l_whence = SEEK_SET;
  range.l_start = static_cast<off_t>(position);
  range.l_len = static_cast<off_t>(length);
  range.l_pid = 0;  // open file description locks want 0 here
  int result;
  do {
    result = fcntl(fd, F_OFD_SETLK, &range);
  } while (result != 0 && errno == EINTR);
  if (result == 0) return DosLockResult::Locked;
  if (errno == EAGAIN || errno == EACCES) return DosLockResult::Busy;
  return DosLockResult::Unsupported;  // ENOLCK, EINVAL: no locks on this file system
}

uint64_t MonotonicMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
}

constexpr long LockRetryNanoseconds = 5 * 1000 * 1000;

}  // namespace

DosLockResult DosLock(uint16_t handle, uint64_t position, uint64_t length, uint32_t waitMilliseconds) {
  if (position > static_cast<uint64_t>(INT64_MAX) || length > static_cast<uint64_t>(INT64_MAX) - position)
    return DosLockResult::Unsupported;
  // The wait is bounded, so it polls: F_OFD_SETLKW would wait for ever, and
  // a timer signal to break it off would reach the whole program.
  const uint64_t deadline = MonotonicMilliseconds() + waitMilliseconds;
  for (;;) {
    const DosLockResult result = TryLock(Descriptor(handle), F_WRLCK, position, length);
    if (result != DosLockResult::Busy || MonotonicMilliseconds() >= deadline) return result;
    const timespec pause{0, LockRetryNanoseconds};
    nanosleep(&pause, nullptr);
  }
}

bool DosUnlock(uint16_t handle, uint64_t position, uint64_t length) {
  return TryLock(Descriptor(handle), F_UNLCK, position, length) == DosLockResult::Locked;
}

bool DosFindFirst(const char* path, DosDirEntry& entry) {
  const std::string full(path);
  if (full.find_first_of("*?") == std::string::npos) return FillEntry(full, entry);

  const size_t slash = full.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : full.substr(0, slash + 1);
  const std::string pattern = slash == std::string::npos ? full : full.substr(slash + 1);
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return false;
  bool found = false;
  while (const dirent* item = readdir(dir)) {
    const std::string name = item->d_name;
    if (name == "." || name == "..") continue;
    if (fnmatch(pattern.c_str(), name.c_str(), FNM_PERIOD) != 0) continue;
    const std::string candidate = slash == std::string::npos ? name : folder + name;
    if (FillEntry(candidate, entry)) {
      found = true;
      break;
    }
  }
  closedir(dir);
  return found;
}
