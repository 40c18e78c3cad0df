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

// Runs the program and sends it SIGINT (Ctrl-C) as soon as it has a handler
// of its own for the signal (from the process's caught-signal mask in
// /proc), so that the signal arrives while the program records it instead of
// dying of it. `caught` says whether that moment came before the program
// ended; when it did not, the program ran to its end undisturbed.
RunResult RunSarstatInterrupted(const std::vector<std::string>& args, bool& caught);

}  // namespace sarstat_cli_test
