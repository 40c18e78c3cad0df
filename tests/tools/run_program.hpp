// Runs the built sarstat program with arguments and collects its exit status,
// standard output and standard error.
#pragma once

#include <string>
#include <vector>

#include "test_files.hpp"

namespace sarstat_cli_test {

struct RunResult {
  int status = -1;  // exit status; -1 when the program did not exit normally
  std::string out;
  std::string err;
};

// With fileSizeLimit > 0 the program may write files of at most that many
// bytes (RLIMIT_FSIZE; a write beyond it fails with EFBIG), standard output
// included.
RunResult RunSarstat(const std::vector<std::string>& args, long fileSizeLimit = 0);

}  // namespace sarstat_cli_test
