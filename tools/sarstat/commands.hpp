// The program's commands. Each reads the table (ReadTable, which writes its
// warnings to `err`), computes with the library and writes its report (text,
// or JSON with --json) to `out`. Bad input throws InputError; a computation
// the library could not finish throws ComputationError.
#pragma once

#include <cstdint>
#include <ostream>
#include <stdexcept>
#include <string>

#include "host_table.hpp"

namespace sarstat_cli {

class ComputationError : public std::runtime_error {
 public:
  explicit ComputationError(const std::string& message) : std::runtime_error(message) {}
};

struct DescribeOptions {
  TableOptions table;
};

struct PcaOptions {
  TableOptions table;
  std::string scale = "auto";
  std::string scoresFile;           // empty: no scores file
  std::int32_t shown = 5;           // components shown in the loadings of the text report
  bool allComponents = false;       // report the null components beyond the numerical rank too
  std::string projectFile;          // empty: no new compounds to project
  std::string projectCsvFile;       // empty: no CSV file of the projection
  std::int32_t keptComponents = 0;  // components of the projection; 0: the numerical rank
};

struct NeighborOptions {
  TableOptions table;
  std::string scale = "auto";  // "none" is the default for --metric tanimoto
  std::int32_t k = 5;
  std::string metric = "euclidean";
  bool exact = false;
  std::string csvFile;       // empty: no CSV file
  std::string queryFile;     // empty: the neighbours of the table's own compounds
  std::int32_t threads = 0;  // 0: every hardware thread
};

struct MlrOptions {
  TableOptions table;
  std::string scale = "auto";
  float fIn = 4.0f;              // F-to-enter
  float fOut = 3.9f;             // F-to-remove
  std::int32_t maxSteps = -1;    // below 0: twice the number of descriptors
  float maxCorr = 0.9f;          // largest |r| between two descriptors of the model
  std::string start = "none";    // the starting model: "none" or "all"
  std::string validate = "loo";  // loo, groups:G or random:G,F
  std::int32_t seed = 1;         // random validation: the generator's seed
  std::string predictionsFile;   // empty: no predictions file
};

// da: discriminant analysis by the --classes column.
struct DaOptions {
  TableOptions table;
  std::string select = "all";    // all, forward, steps:N
  std::string validate = "loo";  // loo, groups:G, random:G,F (validation_option.hpp)
  std::int32_t seed = 0;         // random subsets: the generator's seed
  std::string distancesFile;     // empty: no distances file
};

struct PlsOptions {
  TableOptions table;
  std::string scale = "auto";
  std::int32_t components = 0;  // 0: min(10, descriptors, rows - 1)
  bool autoComponents = false;
  float sigLimit = 0.95f;
  std::string validate = "loo";  // loo, groups:G, random:G,F (validation_option.hpp)
  std::int32_t seed = 0;         // random subsets: the generator's seed (0: its own start)
  std::string predictionsFile;
};

void RunDescribe(const DescribeOptions& options, std::ostream& out, std::ostream& err);
void RunPca(const PcaOptions& options, std::ostream& out, std::ostream& err);
void RunNeighbors(const NeighborOptions& options, std::ostream& out, std::ostream& err);
// Returns the exit status: 0, or kInterruptedExit (progress_host.hpp) when
// Ctrl-C stopped the run and the report holds what was finished.
int RunDa(const DaOptions& options, std::ostream& out, std::ostream& err);
// Returns the exit status: 0, or kInterruptedExit (progress_host.hpp) when
// Ctrl-C stopped the run and the report holds what was finished.
int RunMlr(const MlrOptions& options, std::ostream& out, std::ostream& err);
// Returns the exit status: 0, or kInterruptedExit (progress_host.hpp) when
// Ctrl-C stopped the run and the report holds what was finished.
int RunPls(const PlsOptions& options, std::ostream& out, std::ostream& err);

}  // namespace sarstat_cli
