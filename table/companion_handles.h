// The index files a table's changes write, open for reading and writing
// beside the table (Base::Companions): each opened once, found again by the
// file it is, closed with the table.
#pragma once

#include <cstddef>
#include <string>

#include "platform/dos_file.h"
#include "table/dbf_layout.h"
#include "text/text_utils.h"

// Opens path for reading and writing, once: when base.Companions holds the
// file already (the same device and inode), which is that one. which gets
// its place in base.Companions. False, with why in words ("CUSTOMERS.CDX is
// read-only"), when the file does not open for writing or base was opened
// read-only; nothing is added then.
bool OpenCompanion(Base& base, const std::string& path, size_t& which, Text& why);
// The place in base.Companions of the file with this identity; false when
// none is open.
bool FindCompanionHandle(const Base& base, const DosFileIdentity& identity, size_t& which);
// Closes every companion handle (CloseBase does).
void CloseCompanions(Base& base);
