// Opening, finding and closing the index files a table's changes write.
#include "table/companion_handles.h"

#include "table/companion_files.h"

namespace {

// Why the file does not open for writing, in words after its name.
Text WhyNotWritable(const std::string& path) {
  switch (WhyOpenFails(path.c_str())) {
    case OpenFailure::Missing:
      return "is gone";
    case OpenFailure::Directory:
      return "is a directory";
    case OpenFailure::NotRegular:
      return "is not a regular file";
    case OpenFailure::ReadOnly:
      return "is read-only";
    case OpenFailure::Unreadable:
      return "may not be read (permission denied)";
    case OpenFailure::Other:
      break;
  }
  return "cannot be opened for writing";
}

}  // namespace

bool FindCompanionHandle(const Base& base, const DosFileIdentity& identity, size_t& which) {
  for (size_t i = 0; i < base.Companions.size(); ++i)
    if (base.Companions[i].Identity == identity) {
      which = i;
      return true;
    }
  return false;
}

bool OpenCompanion(Base& base, const std::string& path, size_t& which, Text& why) {
  why.clear();
  const Text name(NameInFolder(path));
  if (base.ReadOnly) {
    why = name + " is not written: the table is open read-only";
    return false;
  }
  DosFileIdentity named;
  if (path.find('\0') == std::string::npos && DosIdentityOfPath(path.c_str(), named) &&
      FindCompanionHandle(base, named, which))
    return true;
  CompanionHandle companion;
  companion.Path = path;
  if (path.find('\0') != std::string::npos || !DosOpen(path.c_str(), DosAccessReadWrite, companion.Handle)) {
    why = name + " " + WhyNotWritable(path);
    return false;
  }
  if (!DosIdentityOfHandle(companion.Handle, companion.Identity)) {
    DosClose(companion.Handle);
    why = name + " cannot be opened for writing";
    return false;
  }
  // The name may have been renamed over between the look and the open: the
  // handle's own file decides.
  if (FindCompanionHandle(base, companion.Identity, which)) {
    DosClose(companion.Handle);
    return true;
  }
  base.Companions.push_back(std::move(companion));
  which = base.Companions.size() - 1;
  return true;
}

void CloseCompanions(Base& base) {
  for (const CompanionHandle& companion : base.Companions) DosClose(companion.Handle);
  base.Companions.clear();
}
