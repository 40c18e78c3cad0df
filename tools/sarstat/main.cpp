// sarstat: statistics of a CSV descriptor table on the command line.
#include <CLI/CLI.hpp>

#include <iostream>

int main(int argc, char** argv) {
  CLI::App app{"Statistics of a CSV descriptor table"};
  app.set_version_flag("--version", SARSTAT_VERSION);
  app.require_subcommand(1);
  CLI11_PARSE(app, argc, argv);
  return 0;
}
