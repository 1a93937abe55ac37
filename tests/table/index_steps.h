// For the index writers' tests: the steps an IndexPageSet hands out,
// written straight to the file (the write plan does this in the program,
// journal first), so that the readers can walk the result.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "table/write_plan.h"

// True when every step reached the file at path.
inline bool WriteStepsToFile(const std::string& path, const std::vector<PlanStep>& steps) {
  const int fd = open(path.c_str(), O_RDWR);
  if (fd < 0) return false;
  bool ok = true;
  for (const PlanStep& step : steps) {
    if (step.ChangesSize() && ftruncate(fd, static_cast<off_t>(step.Offset + step.New.size())) != 0) ok = false;
    if (!step.New.empty() && pwrite(fd, step.New.data(), step.New.size(), static_cast<off_t>(step.Offset)) !=
                                 static_cast<ssize_t>(step.New.size()))
      ok = false;
  }
  return close(fd) == 0 && ok;
}
