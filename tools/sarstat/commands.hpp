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
  std::string csvFile;    // empty: no CSV file
  std::string queryFile;  // empty: the neighbours of the table's own compounds
};

// da: discriminant analysis by the --classes column.
struct DaOptions {
  TableOptions table;
  std::string select = "all";    // all, forward, steps:N
  std::string validate = "loo";  // loo, groups:G, random:G,F
  std::int32_t seed = 0;         // random subsets: the generator's seed
  std::string distancesFile;     // empty: no distances file
};

// How pls validates its models (--validate): kind 1, systematic groups over
// the compounds ordered by the first response (groups 0: leave-one-out);
// kind 2, random subsets of `groups` groups, `factor` cycles per group.
struct PlsValidation {
  std::int32_t kind = 1;
  std::int32_t groups = 0;
  float factor = 1.0f;
};

// Reads "loo", "groups:G" (G >= 2) or "random:G,F" (G >= 1, F > 0); throws
// InputError saying what the value of --validate should be.
PlsValidation ParsePlsValidation(const std::string& text);

struct PlsOptions {
  TableOptions table;
  std::string scale = "auto";
  std::int32_t components = 0;  // 0: min(10, descriptors, rows - 1)
  bool autoComponents = false;
  float sigLimit = 0.95f;
  std::string validate = "loo";
  std::int32_t seed = 0;  // random subsets: the generator's seed (0: its own start)
  std::string predictionsFile;
};

void RunDescribe(const DescribeOptions& options, std::ostream& out, std::ostream& err);
void RunPca(const PcaOptions& options, std::ostream& out, std::ostream& err);
void RunNeighbors(const NeighborOptions& options, std::ostream& out, std::ostream& err);
void RunDa(const DaOptions& options, std::ostream& out, std::ostream& err);
void RunPls(const PlsOptions& options, std::ostream& out, std::ostream& err);

}  // namespace sarstat_cli
