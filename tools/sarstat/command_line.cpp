#include "command_line.hpp"

#include <CLI/CLI.hpp>

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <new>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "commands.hpp"
#include "help_format.hpp"
#include "input_error.hpp"
#include "sarstat/engines.h"
#include "text_encoding.hpp"

namespace sarstat_cli {

namespace {

constexpr const char* kTableFormat =
    "TABLE is a CSV file with a header row of column names. One column names\n"
    "the compounds (--id, default the first column; --id none numbers the rows);\n"
    "the others are numbers. Fields may be quoted; LF or CRLF line ends are\n"
    "accepted. The text is read as UTF-8 (with or without a byte-order mark), as\n"
    "UTF-16 when it starts with a byte-order mark, and otherwise, when it is not\n"
    "UTF-8, as Windows-1252. Empty and repeated compound names are warned of.\n"
    "\n"
    "Missing values: empty cells, NA, NaN, #N/A, N/A, NULL, ? and - (in any\n"
    "letter case), and the tokens given with --na. describe takes each column\n"
    "over the values it has and reports its n; pca and neighbors drop a row with\n"
    "a missing value in a column used, and the report lists it.\n"
    "\n"
    "Naming columns: --id, --response and --classes take a name or a column\n"
    "number (1 is the first column). --columns and --exclude take a name, or a\n"
    "comma-separated list of names, \"quoted names\" (which may hold commas),\n"
    "column numbers and ranges such as 5-12, and may be given more than once;\n"
    "a whole value that is a column's name is that column. The response and\n"
    "classes columns are never analysed as descriptors.\n"
    "\n"
    "Dropping columns: --drop-constant, --drop-near-constant and\n"
    "--drop-duplicate-columns judge each column by the values it has, and the\n"
    "report names every column they leave out, and why.";

// The file of new compounds that pca --project and neighbors --query read.
constexpr const char* kNewCompounds =
    "\n\nReading a table of new compounds: its cells are read with TABLE's missing-value\n"
    "tokens (--na), and its compounds named by the column of the same name as\n"
    "TABLE's --id column (numbered with --id none). It must have, by name, every\n"
    "column of TABLE that was analysed; a column TABLE's --columns, --exclude or\n"
    "--drop options left out is not needed, and no column of it is dropped.\n"
    "TABLE's --response and --classes columns are read too where it has them. A\n"
    "row with a missing value in a column used is dropped and listed.";

constexpr const char* kScaledColumns =
    "\n\nThe columns are scaled first (--scale). A column whose values are all\n"
    "equal over the rows used is refused, every such column named, unless\n"
    "--drop-constant leaves them out.";

constexpr const char* kTanimotoScaling =
    "\n\nWith --metric tanimoto the values are used as read unless --scale is\n"
    "given: the Tanimoto distance is meant for non-negative values such as counts\n"
    "and fingerprint bits, and on autoscaled values it reaches up to 4/3.";

constexpr const char* kPcaFooter =
    "\n\nThe numerical rank counts the eigenvalues above p * eps * lambda1 (p columns,\n"
    "eps = 2.2e-16 the rounding unit of double precision, lambda1 the largest\n"
    "eigenvalue). The components beyond it are null, their eigenvalues rounding\n"
    "of 0: the report, the JSON and --scores leave them out unless\n"
    "--all-components is given.\n"
    "\n"
    "--project NEW reads the file NEW as told under \"Reading a table of new\n"
    "compounds\" below and scales it with TABLE's offsets and scales. Each new\n"
    "compound gets its centred scores t_a on the components a = 1..A\n"
    "(A = --components, default the numerical rank) and two distances to the\n"
    "model:\n"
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
    "instead. FILE is read as told under \"Reading a table of new compounds\"\n"
    "below and scaled with TABLE's offsets and scales; --csv gives each query's\n"
    "--response and --classes where FILE has them, beside its neighbours'.";

constexpr const char* kMlrFooter =
    "\n\nThe model: y = b0 + sum of b_j x_j over the descriptors selected, fitted by\n"
    "least squares on the scaled descriptors (--scale) and reported in original\n"
    "units. Selection, step by step: the model's descriptor of smallest t^2 is\n"
    "removed when t^2 < --f-out; otherwise the candidate of largest partial\n"
    "correlation with the response enters, and it is taken out again, ending\n"
    "the selection, when its t^2 in the new model is below --f-in. A candidate\n"
    "whose |r| with a descriptor of the model exceeds --max-corr is passed over,\n"
    "and so is one the model already explains (an exact linear combination of\n"
    "its descriptors). --start all begins from every descriptor (those above\n"
    "--max-corr with an earlier one left out), and so do --f-in 0 and\n"
    "--max-steps 0, the last with no selection at all.\n"
    "\n"
    "Validation repeats the whole selection in every cycle and predicts the\n"
    "compounds left out: q^2 = 1 - PRESS / SYY. loo leaves out one compound per\n"
    "cycle; groups:G makes G groups of the compounds sorted by the response\n"
    "(every G-th); random:G,F draws G * F training sets, each leaving out about\n"
    "n / G compounds (G = 0: one compound, n * F times), from the generator\n"
    "started at --seed. The jackknife standard errors come from the final\n"
    "model's descriptors refitted in every cycle. An abandoned validation (a\n"
    "cycle meeting a singular matrix) gives no q^2.\n"
    "\n"
    "--predictions FILE writes, per compound, the observed response, the fitted\n"
    "value, the residual and, for loo and groups:G (where each compound is left\n"
    "out once), the cross-validated prediction of the cycle that left it out.\n"
    "\n"
    "On a terminal a progress bar shows the validation. Ctrl-C stops it: the\n"
    "report then holds the model selected on all compounds and the PRESS of the\n"
    "cycles completed, and the exit status is 130.";

constexpr const char* kDaFooter =
    "\n\nThe classes are the distinct labels of the --classes column, text or numbers,\n"
    "ordered by value when every label is a number and otherwise as they first\n"
    "appear. A compound without a label is not trained on; it is classified by\n"
    "every model, and its distances are in --distances. Every class needs at\n"
    "least two compounds. The descriptors are used as read: the classification\n"
    "does not depend on their scale.\n"
    "\n"
    "A compound is assigned to the class whose mean is nearest in the Mahalanobis\n"
    "distance of the pooled within-class covariance of the selected descriptors\n"
    "(equal priors; the lower class on a tie).\n"
    "  --select all        every descriptor at once (default);\n"
    "  --select forward    adds, step by step, the descriptor that best separates\n"
    "                      the classes (two classes: the best training rate; more:\n"
    "                      the largest sum of Mahalanobis distances between class\n"
    "                      means), while a step raises the training rate, or keeps\n"
    "                      it and grows that sum by more than 5 %, and the rate is\n"
    "                      below 100 %; a descriptor redundant with those selected\n"
    "                      is passed over;\n"
    "  --select steps:N    N forward steps.\n"
    "The validation repeats the whole selection without the compounds it leaves\n"
    "out, and classifies them:\n"
    "  --validate loo          each compound left out once (default);\n"
    "  --validate groups:G     G groups, the compounds ordered by class and dealt\n"
    "                          round the groups;\n"
    "  --validate random:G,F   G * F random subsets (at least 2) that each leave\n"
    "                          out about 1/G of the compounds, drawn from --seed;\n"
    "                          G = 0: one compound, n * F times.\n"
    "When a cycle's selection fails, the validation is redone with one compound\n"
    "per cycle, and the report says so.\n"
    "\n"
    "The discriminant functions are the generalized eigenvectors of the between-\n"
    "against the within-class scatter of the selected descriptors, as unit-length\n"
    "coefficients of the descriptors as read; their eigenvalues are the ratios of\n"
    "between- to within-class spread along them.\n"
    "\n"
    "On a terminal a progress bar shows the validation. Ctrl-C stops it: the\n"
    "report then holds the selection, the training classification and the\n"
    "validation counts of the cycles completed, no --distances file is written,\n"
    "and the exit status is 130.";

constexpr const char* kPlsFooter =
    "\n\nThe model is fitted to the scaled columns and responses (--scale), with no\n"
    "intercept of its own; its coefficients and intercepts are given in the units\n"
    "of the table. A row without a value in every column used and every response\n"
    "is dropped and listed.\n"
    "\n"
    "Validation: each cycle fits the model anew to the rows it keeps, as scaled once\n"
    "over the whole table, and predicts the rows it leaves out. loo and groups:G\n"
    "order the compounds by the first response and leave out every G-th together\n"
    "(loo: one at a time); random:G,F draws its subsets with the library's\n"
    "generator, started afresh in every run (at --seed when it is given).\n"
    "PRESS sums the squared prediction errors (weighted so that every compound\n"
    "counts about once with random subsets), Q2 = 1 - PRESS / SST, and the\n"
    "jackknife standard deviation of a coefficient is sqrt((G - 1) / G times the\n"
    "sum over the G cycles of its squared deviation from their mean).\n"
    "\n"
    "--predictions gives the cross-validated prediction of each compound by the\n"
    "model of the cycle that left it out (empty with random subsets, where a\n"
    "compound may be left out several times or never).\n"
    "\n"
    "On a terminal a progress bar shows the cycles. Ctrl-C stops them: the report\n"
    "then holds the fit of the model of all rows and the PRESS of the cycles\n"
    "completed, no --predictions file is written, and the exit status is 130.";

// A whole number from `minimum` up to the largest the library takes.
// (CLI11's PositiveNumber accepts fractions and reports its range in doubles.)
CLI::Validator WholeNumberFrom(std::int32_t minimum) {
  return CLI::Validator(
      [minimum](std::string& text) {
        std::int32_t n = 0;
        const char* end = text.data() + text.size();
        auto [stop, error] = std::from_chars(text.data(), end, n);
        if (error == std::errc() && stop == end && n >= minimum) return std::string();
        return "expects a whole number from " + std::to_string(minimum) + " to " +
               std::to_string(std::numeric_limits<std::int32_t>::max()) + ", not \"" + text + '"';
      },
      "");
}

// A count option, and a seed.
const CLI::Validator kCount = WholeNumberFrom(1);
const CLI::Validator kSeed = WholeNumberFrom(0);

// --threads of the validating commands: the threads their validation cycles
// run on. The results are the same bits for any number, so the program, its
// own host, takes every core unless told otherwise.
CLI::Option* AddThreadsOption(CLI::App* command, std::int32_t& threads) {
  return command
      ->add_option("--threads", threads,
                   "Threads the validation cycles run on; the results are the same for any "
                   "number (default: SARSTAT_THREADS when set, else 0: one per hardware thread)")
      ->check(kSeed)
      ->type_name("N");
}

// A fraction above 0 and at most 1.
const CLI::Validator kFraction(
    [](std::string& text) {
      double f = 0.0;
      const char* end = text.data() + text.size();
      auto [stop, error] = std::from_chars(text.data(), end, f);
      if (error == std::errc() && stop == end && f > 0.0 && f <= 1.0) return std::string();
      return "expects a fraction above 0 and at most 1, such as 0.95, not \"" + text + '"';
    },
    "");

// A limit of the prediction ratio: a number above 0.
const CLI::Validator kRatioLimit(
    [](std::string& text) {
      float h = 0.0f;
      const char* end = text.data() + text.size();
      auto [stop, error] = std::from_chars(text.data(), end, h);
      if (error == std::errc() && stop == end && h > 0.0f && std::isfinite(h)) return std::string();
      return "expects a number above 0, such as 0.95, not \"" + text + '"';
    },
    "");

// Returns the --response option, for a command that requires it. With
// severalResponses, --response may be given more than once (the first is the
// request's response, the others its moreResponses) and must be.
CLI::Option* AddTableOptions(CLI::App* command, TableOptions& options, const std::string& more,
                             bool severalResponses = false) {
  command->add_option("TABLE", options.file, "CSV descriptor table")->required()->type_name("FILE");
  command
      ->add_option("--id", options.columns.idColumn,
                   "Column that names the compounds (default: the first column); none numbers "
                   "the rows 1, 2, ...")
      ->type_name("COLUMN");
  // One value per use of the option: a value is split into names later, once
  // the header is known, so that a name may hold a comma.
  command
      ->add_option("--columns", options.columns.columns,
                   "Columns to use, in this order (default: all but the --id, --response and "
                   "--classes columns); comma-separated, repeatable")
      ->allow_extra_args(false)
      ->type_name("LIST");
  command
      ->add_option("--exclude", options.columns.exclude,
                   "Columns to leave out; comma-separated, repeatable")
      ->allow_extra_args(false)
      ->type_name("LIST");
  CLI::Option* response = nullptr;
  if (severalResponses) {
    ColumnRequest& columns = options.columns;
    response = command
                   ->add_option_function<std::vector<std::string>>(
                       "--response",
                       [&columns](const std::vector<std::string>& names) {
                         columns.response = names.front();
                         columns.moreResponses.assign(names.begin() + 1, names.end());
                       },
                       "Column of a measured response (an activity) that the model explains; "
                       "give it once for each response")
                   ->allow_extra_args(false)
                   ->required()
                   ->type_name("COLUMN");
  } else {
    response = command
                   ->add_option("--response", options.columns.response,
                                "Column of the measured response (an activity): described apart, "
                                "never analysed as a descriptor, carried into the output files")
                   ->type_name("COLUMN");
  }
  command
      ->add_option("--classes", options.columns.classes,
                   "Column of class labels: counted apart, never analysed as a descriptor, "
                   "carried into the output files")
      ->type_name("COLUMN");
  command
      ->add_option("--na", options.naTokens,
                   "More cell texts read as missing, comma-separated, repeatable (always missing: "
                   "empty, NA, NaN, #N/A, N/A, NULL, ?, -)")
      ->delimiter(',')
      ->allow_extra_args(false)
      ->type_name("TOKENS");
  command->add_flag("--drop-constant", options.drop.dropConstant,
                    "Leave out every column whose values are all equal, or that has none");
  command
      ->add_option("--drop-near-constant", options.drop.nearConstant,
                   "Leave out every column in which one value makes up at least this fraction of "
                   "the values it has (constant columns too)")
      ->check(kFraction)
      ->type_name("FRACTION");
  command->add_flag("--drop-duplicate-columns", options.drop.dropDuplicates,
                    "Leave out every column equal, cell for cell, to an earlier column kept");
  command->add_flag("--json", options.json, "Print the results as JSON instead of a text report");
  command
      ->add_option("--report", options.report,
                   "Also write an HTML report of the results, with interactive plots, that opens "
                   "offline in a browser as one file")
      ->type_name("FILE.html");
  command->footer(std::string(kTableFormat) + more);
  return response;
}

CLI::Option* AddScaleOption(CLI::App* command, std::string& scale, const std::string& byDefault) {
  return command
      ->add_option("--scale", scale,
                   "Column scaling: auto (mean 0, sd 1), range (onto [-1, 1]), center (mean 0) or "
                   "none (default: " +
                       byDefault + ")")
      ->check(CLI::IsMember({"auto", "range", "center", "none"}))
      ->type_name("HOW");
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
      "Univariate statistics of every column, each over the values it has: n, mean, sd, range, "
      "skewness, kurtosis");
  AddTableOptions(describeCommand, describe.table, "");

  PcaOptions pca;
  CLI::App* pcaCommand = app.add_subcommand(
      "pca",
      "Principal component analysis: eigenvalues, variance explained, loadings and each "
      "column's explained share");
  AddTableOptions(pcaCommand, pca.table, std::string(kScaledColumns) + kPcaFooter + kNewCompounds);
  AddScaleOption(pcaCommand, pca.scale, "auto");
  pcaCommand
      ->add_option("--scores", pca.scoresFile,
                   "Write the component scores (centred) as CSV, one row per compound, with its "
                   "--response and --classes")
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
  AddTableOptions(
      neighborsCommand, neighbors.table,
      std::string(kScaledColumns) + kTanimotoScaling + kNeighborsFooter + kNewCompounds);
  CLI::Option* neighborScale =
      AddScaleOption(neighborsCommand, neighbors.scale, "auto; none with --metric tanimoto");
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
      ->add_option("--threads", neighbors.threads,
                   "Threads for the neighbour lists (0: every hardware thread); the lists do not "
                   "depend on it")
      ->check(WholeNumberFrom(0))
      ->type_name("N")
      ->capture_default_str();
  neighborsCommand
      ->add_option("--csv", neighbors.csvFile,
                   "Write the neighbour lists as CSV: compound, rank, neighbor, distance, and "
                   "the --response and --classes of both")
      ->type_name("FILE");

  MlrOptions mlr;
  CLI::App* mlrCommand = app.add_subcommand(
      "mlr",
      "Multiple linear regression of the --response column with stepwise descriptor selection, "
      "validated (q^2, PRESS, jackknife errors)");
  AddTableOptions(mlrCommand, mlr.table, std::string(kScaledColumns) + kMlrFooter)->required();
  AddScaleOption(mlrCommand, mlr.scale, "auto");
  mlrCommand->add_option("--f-in", mlr.fIn, "F-to-enter: the t^2 a descriptor needs to stay in")
      ->check(CLI::NonNegativeNumber)
      ->type_name("F")
      ->capture_default_str();
  mlrCommand->add_option("--f-out", mlr.fOut, "F-to-remove: a descriptor below it leaves")
      ->check(CLI::NonNegativeNumber)
      ->type_name("F")
      ->capture_default_str();
  mlrCommand
      ->add_option("--max-steps", mlr.maxSteps,
                   "Largest number of selection steps; 0: no selection, the starting model "
                   "(default: twice the number of descriptors)")
      ->check(WholeNumberFrom(0))
      ->type_name("N");
  mlrCommand
      ->add_option("--max-corr", mlr.maxCorr,
                   "Largest |correlation| between two descriptors of the model (1 or more: no "
                   "limit)")
      ->check(CLI::PositiveNumber)
      ->type_name("R")
      ->capture_default_str();
  mlrCommand->add_option("--start", mlr.start, "Starting model: none (forward) or all (backward)")
      ->check(CLI::IsMember({"none", "all"}))
      ->type_name("MODEL")
      ->capture_default_str();
  mlrCommand
      ->add_option("--validate", mlr.validate,
                   "Validation: loo, groups:G or random:G,F (see below)")
      ->type_name("HOW")
      ->capture_default_str();
  mlrCommand->add_option("--seed", mlr.seed, "Seed of the random validation's generator (from 1)")
      ->check(kCount)
      ->type_name("S")
      ->capture_default_str();
  mlrCommand
      ->add_option("--predictions", mlr.predictionsFile,
                   "Write each compound's observed, fitted, residual and cross-validated values "
                   "as CSV")
      ->type_name("FILE");

  std::int32_t threads = 0;
  CLI::Option* mlrThreads = AddThreadsOption(mlrCommand, threads);

  DaOptions da;
  CLI::App* daCommand = app.add_subcommand(
      "da",
      "Discriminant analysis by the --classes column: selection, training and validated "
      "classification, discriminant functions");
  AddTableOptions(daCommand, da.table, kDaFooter);
  daCommand->add_option("--select", da.select, "Descriptors: all, forward or steps:N (see below)")
      ->type_name("HOW")
      ->capture_default_str();
  daCommand
      ->add_option("--validate", da.validate, "Validation: loo, groups:G or random:G,F (see below)")
      ->type_name("HOW")
      ->capture_default_str();
  daCommand->add_option("--seed", da.seed, "Seed of the random subsets of --validate random:G,F")
      ->check(kSeed)
      ->type_name("S")
      ->capture_default_str();
  daCommand
      ->add_option("--distances", da.distancesFile,
                   "Write each compound's distance to every class mean, and its assigned class, "
                   "as CSV")
      ->type_name("FILE");

  CLI::Option* daThreads = AddThreadsOption(daCommand, threads);

  PlsOptions pls;
  CLI::App* plsCommand = app.add_subcommand(
      "pls",
      "Partial least squares regression of one or more responses on the scaled columns, "
      "cross-validated: R2, Q2 and PRESS per number of components, coefficients with jackknife "
      "standard deviations");
  AddTableOptions(plsCommand, pls.table, std::string(kScaledColumns) + kPlsFooter, true);
  AddScaleOption(plsCommand, pls.scale, "auto; the responses are scaled alike");
  plsCommand
      ->add_option("--components", pls.components,
                   "Components extracted (default: 10, or fewer when the columns or rows allow "
                   "fewer)")
      ->check(kCount)
      ->type_name("K");
  CLI::Option* autoComponents = plsCommand->add_flag(
      "--auto-components", pls.autoComponents,
      "Retain the components up to the first whose prediction ratio exceeds --sig-limit "
      "(default: retain all)");
  plsCommand
      ->add_option("--sig-limit", pls.sigLimit,
                   "Largest prediction ratio sqrt(PRESS(k) / RSS(k - 1)) of a component retained")
      ->needs(autoComponents)
      ->check(kRatioLimit)
      ->type_name("H")
      ->capture_default_str();
  plsCommand
      ->add_option("--validate", pls.validate,
                   "Validation: loo (leave one out), groups:G (G systematic groups) or random:G,F "
                   "(random subsets, G groups or 0 for single compounds, F cycles per group)")
      ->type_name("HOW")
      ->capture_default_str();
  plsCommand
      ->add_option("--seed", pls.seed,
                   "Seed of the random subsets of --validate random:G,F (0: the generator's own "
                   "start)")
      ->check(kSeed)
      ->type_name("S")
      ->capture_default_str();
  plsCommand
      ->add_option("--predictions", pls.predictionsFile,
                   "Write each compound's observed, fitted and cross-validated values as CSV")
      ->type_name("FILE");

  CLI::Option* plsThreads = AddThreadsOption(plsCommand, threads);

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    if (e.get_exit_code() == 0) return app.exit(e, out, err);  // --help, --version
    Say(err, e.what());
    err << "Run 'sarstat --help' for usage.\n";
    return 2;
  }
  if (mlrThreads->count() + daThreads->count() + plsThreads->count() > 0) {
    SetEngineThreads(threads);
  } else if (std::getenv("SARSTAT_THREADS") == nullptr) {
    SetEngineThreads(0);
  }
  if (neighborScale->count() == 0 && neighbors.metric == "tanimoto") neighbors.scale = "none";

  // The report is written only once it is complete, so that an error met on
  // the way leaves one message and no half report.
  std::ostringstream report;
  report.exceptions(std::ios::badbit);  // a failure to grow the text is thrown, not swallowed
  int exitStatus = 0;
  try {
    if (*describeCommand) RunDescribe(describe, report, err);
    if (*pcaCommand) RunPca(pca, report, err);
    if (*neighborsCommand) RunNeighbors(neighbors, report, err);
    if (*daCommand) exitStatus = RunDa(da, report, err);
    if (*mlrCommand) exitStatus = RunMlr(mlr, report, err);
    if (*plsCommand) exitStatus = RunPls(pls, report, err);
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
  return exitStatus;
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
