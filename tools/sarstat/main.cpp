// sarstat: statistics of a CSV descriptor table on the command line.
#include <iostream>

#include "command_line.hpp"

int main(int argc, char** argv) {
  return sarstat_cli::RunCommandLine(argc, argv, std::cout, std::cerr);
}
