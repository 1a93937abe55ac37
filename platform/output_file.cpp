// Export output over POSIX descriptors.
#include "platform/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace {

// Carries an export from opening its destination to settling it, with one OutputFile passed
// through the calls. CreateOutputFile or StandardOutput fills it, WriteOutput pushes bytes to its
// descriptor, and FinishOutput or AbandonOutput ends it. A non-empty TemporaryPath marks an output
// that still has to be renamed or removed; without one, both ending calls leave the descriptor
// open. System errors pass through FaultOf at once, before another call can change errno.
OutputFault FaultOf(int error) {
  switch (error) {
    case EPIPE:
      return OutputFault::BrokenPipe;
    case ENOSPC:
    case EDQUOT:
      return OutputFault::NoSpace;
    case EFBIG:
      return OutputFault::TooLarge;
    case EIO:
      return OutputFault::IoError;
    case EACCES:
    case EPERM:
    case EROFS:
      return OutputFault::NotAllowed;
    default:
      return OutputFault::Other;
  }
}

// The folder part of path ("." for a bare name), with its slash.
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

// The umask can only be read by setting it, so it is zero for a moment and then put back. A mask
// of 022 gives 0666 & ~022 = 0644.
mode_t NewFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return static_cast<mode_t>(0666 & ~mask);
}

}  // namespace

OutputFile StandardOutput() {
  OutputFile output;
  output.Descriptor = STDOUT_FILENO;
  return output;
}

OutputFile CreateOutputFile(const std::string& path) {
  OutputFile output;
  struct stat info {};
  // A stat that fails, as for a name that does not exist yet, also goes on to the temporary file,
  // where mkostemp reports a folder that is missing or closed to writing.
  if (stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    if (S_ISDIR(info.st_mode)) {
      output.Fault = OutputFault::Other;
      return output;
    }
    // A pipe, a terminal or a device takes the text as it comes; opening
    // a FIFO waits for its reader, as a shell's redirection does.
    int fd;
    do {
      fd = open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) output.Fault = FaultOf(errno);
    output.Descriptor = fd;
    return output;
  }
  std::string pattern = FolderOf(path) + ".dorvex-export-XXXXXX";
  // mkostemp writes the chosen letters over the X's, so it needs a writable, zero-terminated copy;
  // afterwards name holds the real path.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) {
    output.Fault = FaultOf(errno);
    return output;
  }
  output.Descriptor = fd;
  output.FinalPath = path;
  output.TemporaryPath = name.data();
  return output;
}

bool OutputIsTerminal(const OutputFile& output) { return output.Descriptor >= 0 && isatty(output.Descriptor) == 1; }

// A count of 0 succeeds without a system call, unless the descriptor is negative.
bool WriteOutput(OutputFile& output, const void* bytes, size_t count) {
  if (output.Descriptor < 0) return false;
  const auto* at = static_cast<const char*>(bytes);
  while (count > 0) {
    const ssize_t written = write(output.Descriptor, at, count);
    if (written < 0) {
      if (errno == EINTR) continue;
      output.Fault = FaultOf(errno);
      return false;
    }
    // After a short write the rest follows: 600 of 1000 bytes taken leaves 400, starting at byte
    // 600.
    at += written;
    count -= static_cast<size_t>(written);
  }
  return true;
}

bool FinishOutput(OutputFile& output) {
  if (output.TemporaryPath.empty()) return output.Fault == OutputFault::None;
  // The data reaches the disk before the name does, so a crash never
  // leaves the final name on a cut file.
  bool good = fchmod(output.Descriptor, NewFileMode()) == 0 && fsync(output.Descriptor) == 0;
  if (!good) output.Fault = FaultOf(errno);
  // The descriptor is closed even after a failure, but the earlier fault is kept as the one to
  // report.
  if (close(output.Descriptor) != 0 && good) {
    output.Fault = FaultOf(errno);
    good = false;
  }
  output.Descriptor = -1;
  if (good && rename(output.TemporaryPath.c_str(), output.FinalPath.c_str()) != 0) {
    output.Fault = FaultOf(errno);
    good = false;
  }
  if (!good) unlink(output.TemporaryPath.c_str());
  // With the path cleared, a later AbandonOutput returns at once and cannot touch the finished
  // file.
  output.TemporaryPath.clear();
  return good;
}

void AbandonOutput(OutputFile& output) {
  if (output.TemporaryPath.empty()) return;
  if (output.Descriptor >= 0) close(output.Descriptor);
  output.Descriptor = -1;
  unlink(output.TemporaryPath.c_str());
  output.TemporaryPath.clear();
}

const char* OutputFaultText(OutputFault fault) {
  switch (fault) {
    case OutputFault::None:
      return "no error";
    case OutputFault::BrokenPipe:
      return "the output was closed";
    case OutputFault::NoSpace:
      return "the disk is full";
    case OutputFault::TooLarge:
      return "the output file is too large";
    case OutputFault::IoError:
      return "input/output error";
    case OutputFault::NotAllowed:
      return "permission denied";
    case OutputFault::Other:
      break;
  }
  return "the output cannot be written";
}
