// The program's name and the version the build carries, as --version and the
// base information window show them.
#pragma once

// "dorvex": the name the program is installed under.
extern const char* const ProgramName;
// The project version, followed by " (git COMMIT)" when built from a git
// checkout ("-dirty" after the commit when the checkout had changes).
extern const char* const BuildVersion;
