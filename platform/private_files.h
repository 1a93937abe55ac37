// The files a program keeps for its user outside the user's own folders
// (its journals under $XDG_STATE_HOME): the environment that names the
// folder, private folders and files made on demand, full paths, renames.
// errno never leaves this layer.
#pragma once

#include <cstdint>
#include <string>

// The value of the environment variable, empty when it is not set.
std::string DosEnvironmentValue(const char* name);

// Makes the folder and every missing folder above it, each with mode 0700
// (only the user may enter it); true when path is a folder afterwards,
// whoever made it.
bool DosMakePrivateFolder(const std::string& path);

// Opens the regular file for reading and writing, creating it with mode 0600
// when it is missing. A symbolic link is not followed, and anything but a
// regular file is refused. False when it cannot be opened.
bool DosOpenPrivateFile(const std::string& path, uint16_t& handle);

// The path as an absolute one with every symbolic link, "." and ".."
// resolved (realpath); false when the file cannot be found.
bool DosFullPath(const char* name, std::string& full);

// Renames from over to (one step: readers see the old file or the new one)
// and commits the folder that holds them; false when the rename fails.
bool DosReplaceFile(const std::string& from, const std::string& to);
// Removes the file's name; false when it cannot.
bool DosRemoveFile(const std::string& path);
