#include "command_line.hpp"

#include <CLI/CLI.hpp>

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>
#include <sstream>
#include <stdexcept>
#include <string_view>

#include "commands.hpp"
#include "help_format.hpp"
#include "input_error.hpp"
#include "text_encoding.hpp"

namespace sarstat_cli {

namespace {

constexpr const char* kTableFormat =
    "TABLE is a CSV file with a header row of column names. One column names\n"
    "the compounds (--id, default the first column); the others are numbers.\n"
    "Fields may be quoted; LF or CRLF line ends are accepted. The text is read\n"
    "as UTF-8 (with or without a byte-order mark), as UTF-16 when it starts with\n"
    "a byte-order mark, and otherwise, when it is not UTF-8, as Windows-1252.\n"
    "Empty cells, NA and NaN are missing values: a row with a missing value in a\n"
    "column used is dropped, and the report lists it.";

constexpr const char* kScaledColumns =
    "\n\nThe columns are scaled first (--scale); a column whose values are all\n"
    "equal is refused.";

constexpr const char* kPcaFooter =
    "\n\nThe numerical rank counts the eigenvalues above p * eps * lambda1 (p columns,\n"
    "eps = 2.2e-16 the rounding unit of double precision, lambda1 the largest\n"
    "eigenvalue). The components beyond it are null, their eigenvalues rounding\n"
    "of 0: the report, the JSON and --scores leave them out unless\n"
    "--all-components is given.\n"
    "\n"
    "--project NEW reads TABLE's columns by name from the file NEW, its compounds\n"
    "named by the column of the same name as TABLE's --id column, and scales them\n"
    "with TABLE's offsets and scales. Each new compound gets its centred scores\n"
    "t_a on the components a = 1..A (A = --components, default the numerical\n"
    "rank) and two distances to the model:\n"
    "  score distance     sqrt(sum over a of t_a^2 / lambda_a): the Mahalanobis\n"
    "                     distance from TABLE's centre within the A components;\n"
    "  residual distance  |z - m - sum over a of t_a v_a|, with z the compound's\n"
    "                     scaled values, m their means over TABLE and v_a the\n"
    "                     loadings: the (orthogonal) distance from the space of\n"
    "                     the A components; 0 when A is the number of columns,\n"
    "                     and a residual below 1e-11 * |z - m| is rounding and\n"
    "                     given as 0.\n"
    "The report gives the largest of each among TABLE's own compounds.";

constexpr const char* kNeighborsFooter =
    "\n\nDistances that agree to a relative 1e-11 are ties (the same distance rounded\n"
    "differently), with and without --exact: tied neighbours are listed in row\n"
    "order, and --exact keeps the earliest rows.\n"
    "\n"
    "--query FILE lists the nearest compounds of TABLE to each compound of FILE\n"
    "instead. FILE's columns are matched to TABLE's by name, its compounds are\n"
    "named by the column of the same name as TABLE's --id column, and its values\n"
    "are scaled with TABLE's offsets and scales.";

void AddTableOptions(CLI::App* command, TableOptions& options, const char* more) {
  command->add_option("TABLE", options.file, "CSV descriptor table")->required()->type_name("FILE");
  command
      ->add_option("--id", options.columns.idColumn,
                   "Column that names the compounds (default: the first column)")
      ->type_name("NAME");
  command
      ->add_option("--columns", options.columns.columns,
                   "Columns to use, comma-separated, in this order (default: all but the --id "
                   "column)")
      ->delimiter(',')
      ->type_name("LIST");
  command->add_option("--exclude", options.columns.exclude, "Columns to leave out, comma-separated")
      ->delimiter(',')
      ->type_name("LIST");
  command->add_flag("--json", options.json, "Print the results as JSON instead of a text report");
  command->footer(std::string(kTableFormat) + more);
}

// A count option: a whole number from 1 up to the largest the library takes.
// (CLI11's PositiveNumber accepts fractions and reports its range in doubles.)
const CLI::Validator kCount(
    [](std::string& text) {
      std::int32_t n = 0;
      const char* end = text.data() + text.size();
      auto [stop, error] = std::from_chars(text.data(), end, n);
      if (error == std::errc() && stop == end && n >= 1) return std::string();
      return "expects a whole number from 1 to " +
             std::to_string(std::numeric_limits<std::int32_t>::max()) + ", not \"" + text + '"';
    },
    "");

CLI::Option* AddScaleOption(CLI::App* command, std::string& scale) {
  return command
      ->add_option("--scale", scale,
                   "Column scaling: auto (mean 0, standard deviation 1), range (onto [-1, 1]), "
                   "center (mean 0) or none")
      ->check(CLI::IsMember({"auto", "range", "center", "none"}))
      ->type_name("HOW")
      ->capture_default_str();
}

// Writes `text` on the current line: a line break in it (a quoted name or
// cell may hold one) is written as \n or \r, what is not UTF-8 is replaced.
void WriteOnOneLine(std::ostream& err, std::string_view text) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\n' && text[i] != '\r') continue;
    WriteValidUtf8(err, text.substr(start, i - start));
    err << (text[i] == '\n' ? "\\n" : "\\r");
    start = i + 1;
  }
  WriteValidUtf8(err, text.substr(start));
}

// Writes one message line "sarstat: ...". Names and paths in it come from the
// command line and the table and may be any bytes. Nothing here allocates, so
// that it can report a failure to allocate.
void Say(std::ostream& err, const char* what, const char* more = "") {
  err << "sarstat: ";
  WriteOnOneLine(err, what);
  WriteOnOneLine(err, more);
  err << '\n';
}

int Run(int argc, char** argv, std::ostream& out, std::ostream& err) {
  CLI::App app{"sarstat: statistics of a CSV descriptor table for structure-activity work.",
               "sarstat"};
  app.set_version_flag("--version", std::string("sarstat ") + SARSTAT_VERSION);
  app.formatter(std::make_shared<WrappingFormatter>());
  app.require_subcommand(1);
  app.footer("Run 'sarstat COMMAND --help' for the options of a command.");

  DescribeOptions describe;
  CLI::App* describeCommand = app.add_subcommand(
      "describe",
      "Univariate statistics of every column, as read: mean, sd, range, skewness, kurtosis");
  AddTableOptions(describeCommand, describe.table, "");

  PcaOptions pca;
  CLI::App* pcaCommand = app.add_subcommand(
      "pca",
      "Principal component analysis: eigenvalues, variance explained, loadings and each "
      "column's explained share");
  AddTableOptions(pcaCommand, pca.table, (std::string(kScaledColumns) + kPcaFooter).c_str());
  AddScaleOption(pcaCommand, pca.scale);
  pcaCommand
      ->add_option("--scores", pca.scoresFile,
                   "Write the component scores (centred) as CSV, one row per compound")
      ->type_name("FILE");
  pcaCommand
      ->add_option("--show", pca.shown,
                   "Components shown in the loadings and shares of the text report")
      ->check(kCount)
      ->type_name("N")
      ->capture_default_str();
  pcaCommand->add_flag("--all-components", pca.allComponents,
                       "Report the null components beyond the numerical rank too");
  CLI::Option* project =
      pcaCommand
          ->add_option("--project", pca.projectFile,
                       "Place the compounds of this CSV file on the components: their scores, "
                       "score distance and residual distance (see below)")
          ->type_name("NEW");
  pcaCommand
      ->add_option("--project-csv", pca.projectCsvFile,
                   "Write the scores and distances of the --project compounds as CSV")
      ->needs(project)
      ->type_name("FILE");
  pcaCommand
      ->add_option("--components", pca.keptComponents,
                   "Components of the --project model (default: the numerical rank)")
      ->needs(project)
      ->check(kCount)
      ->type_name("A");

  NeighborOptions neighbors;
  CLI::App* neighborsCommand = app.add_subcommand(
      "neighbors", "Each compound's nearest neighbours in the space of the scaled columns");
  AddTableOptions(neighborsCommand, neighbors.table,
                  (std::string(kScaledColumns) + kNeighborsFooter).c_str());
  AddScaleOption(neighborsCommand, neighbors.scale);
  neighborsCommand->add_option("-k", neighbors.k, "Number of neighbours of each compound")
      ->check(kCount)
      ->type_name("N")
      ->capture_default_str();
  neighborsCommand->add_option("--metric", neighbors.metric, "Distance: euclidean or tanimoto")
      ->check(CLI::IsMember({"euclidean", "tanimoto"}))
      ->type_name("NAME")
      ->capture_default_str();
  neighborsCommand->add_flag(
      "--exact", neighbors.exact,
      "Exactly k neighbours, ties broken by row order (default: every compound tied at the "
      "k-th distance is included)");
  neighborsCommand
      ->add_option("--query", neighbors.queryFile,
                   "List the nearest compounds of TABLE to each compound of this CSV file")
      ->type_name("FILE");
  neighborsCommand
      ->add_option("--csv", neighbors.csvFile,
                   "Write the neighbour lists as CSV: compound, rank, neighbor, distance")
      ->type_name("FILE");

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    if (e.get_exit_code() == 0) return app.exit(e, out, err);  // --help, --version
    Say(err, e.what());
    err << "Run 'sarstat --help' for usage.\n";
    return 2;
  }

  // The report is written only once it is complete, so that an error met on
  // the way leaves one message and no half report.
  std::ostringstream report;
  report.exceptions(std::ios::badbit);  // a failure to grow the text is thrown, not swallowed
  try {
    if (*describeCommand) RunDescribe(describe, report);
    if (*pcaCommand) RunPca(pca, report);
    if (*neighborsCommand) RunNeighbors(neighbors, report);
  } catch (const InputError& e) {
    Say(err, e.what());
    return 2;
  } catch (const ComputationError& e) {
    Say(err, e.what());
    return 1;
  }
  WriteValidUtf8(out, report.view());
  out.flush();
  if (!out) {
    err << "sarstat: cannot write the report\n";
    return 1;
  }
  return 0;
}

}  // namespace

int RunCommandLine(int argc, char** argv, std::ostream& out, std::ostream& err) {
  // Nothing ends the program uncaught. Writing a C string to a stream does not
  // throw, so these handlers cannot fail in turn.
  try {
    return Run(argc, argv, out, err);
  } catch (const std::bad_alloc&) {
    err << "sarstat: not enough memory to run the command\n";
  } catch (const std::length_error&) {
    err << "sarstat: not enough memory to run the command\n";
  } catch (const std::exception& e) {
    Say(err, "unexpected error: ", e.what());
  } catch (...) {
    err << "sarstat: unexpected error\n";
  }
  return 1;
}

}  // namespace sarstat_cli
