// The files that belong beside a table: its memo file (.dbt, .fpt), its
// code page file (.cpg) and its index files (.cdx, .mdx, .ntx, .ndx, .idx).
// Each is named as the table without its extension, then "." and the
// companion's extension in any case of its letters. This is the one rule
// for those names; the memo reader, the code page lookup and the table
// check all find their files here.
#pragma once

#include <string>
#include <vector>

// The table's path without the extension of its last component: up to the
// last '.' there, unless that dot starts the component (".dbf" is a name,
// not an extension); the whole path when it has none.
std::string PathWithoutExtension(const std::string& tablePath);

// The path's last component, the name the file has in its folder (after
// the last '/'; '\\' and ':' are letters of a name on Linux).
std::string NameInFolder(const std::string& path);

// Every regular file beside the table with the companion extension
// (lower-case letters, no dot: "dbt") in some case: the extension as given
// first, then in upper case, then the other spellings found in the folder in
// name order. Several on a file system that tells case apart: programs on
// another may take another one, so the table check warns.
std::vector<std::string> FindCompanions(const std::string& tablePath, const std::string& extension);

// The first of FindCompanions, or empty; the folder is read only when
// neither the lower- nor the upper-case spelling exists.
std::string FindCompanion(const std::string& tablePath, const std::string& extension);
