// The sarstat program's command line: the options of every command, parsing,
// and running the command chosen. main() is one call of RunCommandLine, so
// that tests and fuzzing harnesses can drive the whole program in-process.
#pragma once

#include <ostream>

namespace sarstat_cli {

// Parses argv (argv[0] is the program's name), runs the command and writes its
// report to `out`, or help and version text for --help and --version. Every
// error becomes one message on `err` beginning "sarstat: ", and the result is
// the exit status: 0 success, 2 bad input or usage (naming the file, line and
// column where it applies), 1 a computation the library could not finish.
int RunCommandLine(int argc, char** argv, std::ostream& out, std::ostream& err);

}  // namespace sarstat_cli
