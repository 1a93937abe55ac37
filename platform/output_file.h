// Where an export goes: standard output, or a named file that appears only
// whole. A named regular file is written under a temporary name in its
// folder and renamed over the name at the end, so a failed export never
// leaves a cut file that looks complete; a named device or pipe is written
// directly. errno never leaves this layer: a failure is an OutputFault.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

enum class OutputFault : uint8_t {
  None,
  BrokenPipe,  // the reader went away (head -1, a closed pipe)
  NoSpace,     // the disk or a quota is full
  TooLarge,    // the file size limit (RLIMIT_FSIZE) or the file system's
  IoError,     // the device reported an input/output error
  NotAllowed,  // the folder or file may not be written
  Other,
};

struct OutputFile {
  int Descriptor = -1;
  std::string FinalPath;      // empty for standard output and devices
  std::string TemporaryPath;  // the file written until FinishOutput
  OutputFault Fault = OutputFault::None;
};

// Standard output as it is.
OutputFile StandardOutput();
// The file at path: a temporary file beside it for a regular file or a
// name that does not exist yet, the file itself for anything else (a FIFO,
// /dev/null, a terminal). Fault is set, and Descriptor stays -1, when it
// cannot be made or opened.
OutputFile CreateOutputFile(const std::string& path);
// True when the output is a terminal (control bytes must not reach it raw).
bool OutputIsTerminal(const OutputFile& output);
// Writes all count bytes (retrying short and interrupted writes); false,
// with Fault set, when the output refuses them.
bool WriteOutput(OutputFile& output, const void* bytes, size_t count);
// Ends a good export: the temporary file renamed over the final name (its
// mode as a new file's, under the umask). False, with Fault set, when that
// fails; the temporary file is then removed.
bool FinishOutput(OutputFile& output);
// Ends a failed export: the temporary file removed, the final name
// untouched.
void AbandonOutput(OutputFile& output);
// A short text for the user, e.g. "the disk is full".
const char* OutputFaultText(OutputFault fault);
