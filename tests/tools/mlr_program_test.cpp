// sarstat mlr through the real program: the model and its validation against
// R's figures for mtcars (tests/engine/mlr/mlr_reference.inc, made by
// reference/make_mlr_reference.R), the predictions file, its refusals of bad
// input, and Ctrl-C during the validation.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "mlr_reference.inc"
#include "program_checks.hpp"
#include "run_program.hpp"

namespace sarstat_cli_test {
namespace {

using ::testing::HasSubstr;
using json = nlohmann::json;
namespace ref = mlr_reference;

// A number as the shortest text that reads back as the same double.
std::string fmt(double v) {
  char buffer[32];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, v);
  return std::string(buffer, end);
}

const char* const kMtcarsColumns[] = {"cyl",  "disp", "hp", "drat", "wt",
                                      "qsec", "vs",   "am", "gear", "carb"};

// mtcars as a CSV table: car, mpg (the response), then the ten descriptors.
std::string MtcarsCsv() {
  std::string csv = "car,mpg";
  for (const char* c : kMtcarsColumns) csv += std::string(",") + c;
  csv += '\n';
  for (int i = 0; i < ref::mtcarsN; ++i) {
    csv += "car" + std::to_string(i + 1) + "," + fmt(ref::mtcarsData[10 * ref::mtcarsN + i]);
    for (int j = 0; j < 10; ++j) csv += "," + fmt(ref::mtcarsData[j * ref::mtcarsN + i]);
    csv += '\n';
  }
  return csv;
}

// The model of R's forward selection (fIn 4, fOut 3.9, maxCorr 0.85) and the
// leave-one-out validation of the whole procedure. The program autoscales
// with its own means and standard deviations, so the figures agree to
// rounding of the scaling: 1e-10 relative.
TEST(Mlr, MatchesRsForwardSelectionAndItsLeaveOneOutValidation) {
  TempDir dir;
  const std::string table = dir.Write("mtcars.csv", MtcarsCsv());
  const std::string predictions = dir.Path("pred.csv");
  const json j = RunJson({"mlr", table, "--response", "mpg", "--max-corr", "0.85", "--json",
                          "--predictions", predictions});
  const auto near = [](const json& got, double want, const std::string& what) {
    ASSERT_TRUE(got.is_number()) << what;
    EXPECT_NEAR(got.get<double>(), want, 1e-10 * std::max(1.0, std::fabs(want))) << what;
  };
  const json& model = j["model"];
  ASSERT_EQ(model["descriptors"], ref::forwardK);
  near(model["intercept"], ref::forwardIntercept, "intercept");
  for (int i = 0; i < ref::forwardK; ++i) {
    const json& c = model["coefficients"][i];
    EXPECT_EQ(c["descriptor"], kMtcarsColumns[ref::forwardModelVars[i] - 1]);
    near(c["coefficient"], ref::forwardCoef[i], "coefficient");
    near(c["std_error"], ref::forwardCoefSe[i], "std_error");
    near(c["t"], ref::forwardTValue[i], "t");
    near(c["jackknife_se"], ref::forwardCoefJackSe[i], "jackknife_se");
  }
  near(model["intercept_jackknife_se"], ref::forwardInterceptJackSe, "intercept jackknife");
  near(j["anova"]["regression"]["sum_of_squares"], ref::forwardSsr, "SSR");
  near(j["anova"]["residual"]["sum_of_squares"], ref::forwardSse, "SSE");
  near(j["fit"]["std_error"], ref::forwardStdErr, "s");
  near(j["fit"]["f"], ref::forwardFValue, "F");
  near(j["validation"]["press"], ref::forwardPress, "PRESS");
  near(j["validation"]["q2"], ref::forwardQ2, "q2");
  EXPECT_EQ(j["selection"]["steps"].size(), std::size_t(ref::forwardNSteps));
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(j["selection_counts"][i]["cycles"], ref::forwardValSelCount[i]) << i;
  }
  EXPECT_THAT(model["equation"].get<std::string>(), HasSubstr("mpg = 39.686261480 - 1.507794968"));

  // The predictions: observed, fitted + residual, and the cross-validated
  // predictions whose squared errors add up to PRESS.
  const auto rows = CsvRows(ReadFile(predictions));
  ASSERT_EQ(rows.size(), std::size_t(ref::mtcarsN) + 1);  // the header, then the compounds
  EXPECT_EQ(rows[0],
            (std::vector<std::string>{"car", "observed", "fitted", "residual", "cross_validated"}));
  double press = 0.0;
  for (int i = 0; i < ref::mtcarsN; ++i) {
    const auto& r = rows[std::size_t(i) + 1];
    const double observed = std::stod(r[1]), fitted = std::stod(r[2]), residual = std::stod(r[3]);
    EXPECT_EQ(r[0], "car" + std::to_string(i + 1));
    EXPECT_EQ(observed, ref::mtcarsData[10 * ref::mtcarsN + i]);
    EXPECT_NEAR(fitted, ref::forwardFitted[i], 1e-10 * std::fabs(ref::forwardFitted[i]));
    EXPECT_NEAR(fitted + residual, observed, 1e-12 * std::fabs(observed));
    press += (std::stod(r[4]) - observed) * (std::stod(r[4]) - observed);
  }
  EXPECT_NEAR(press, ref::forwardPress, 1e-10 * ref::forwardPress);
}

// The text report: the equation in original units, the analysis of
// variance, the coefficients, the fit and validation, the history, the
// selection counts; every line within 100 columns.
TEST(Mlr, TextReportHoldsEverySection) {
  TempDir dir;
  const std::string table = dir.Write("mtcars.csv", MtcarsCsv());
  RunResult r = RunSarstat(
      {"mlr", table, "--response", "mpg", "--max-corr", "0.85", "--validate", "groups:4"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  for (const char* s :
       {"Model (2 descriptors), in original units:", "mpg = 39.686261480 - 1.507794968 * cyl",
        "Analysis of variance:", "Coefficients (original units", "jackknife s.e.",
        "Validation (4 cycles): q^2 = ", "Selection history (2 steps", "hp entered, but its t^2",
        "Descriptors chosen by the selections of the 4 validation cycles",
        "validation: 4 systematic groups"}) {
    EXPECT_THAT(r.out, HasSubstr(s));
  }
  ExpectLinesWithin100(r.out, "mlr");
}

// Random validation: a drawn number of training sets; its predictions file
// has no cross-validated column values (a compound is left out in any number
// of cycles), and the same seed gives the same PRESS.
TEST(Mlr, RandomValidationFollowsTheSeed) {
  TempDir dir;
  const std::string table = dir.Write("mtcars.csv", MtcarsCsv());
  const std::string predictions = dir.Path("pred.csv");
  const auto run = [&](const std::string& seed) {
    return RunJson({"mlr", table, "--response", "mpg", "--validate", "random:4,2", "--seed", seed,
                    "--json", "--predictions", predictions});
  };
  const json a = run("7"), b = run("7"), c = run("8");
  EXPECT_EQ(a["settings"]["validation"]["cycles"], 8);
  EXPECT_EQ(a["validation"]["press"], b["validation"]["press"]);
  EXPECT_NE(a["validation"]["press"], c["validation"]["press"]);
  const auto rows = CsvRows(ReadFile(predictions));
  EXPECT_EQ(rows[1].size(), 5u);
  EXPECT_EQ(rows[1][4], "");
}

// The validating commands give the same report and the same predictions,
// to the last digit printed, on any number of threads (random subsets, so
// that the draws are shared too); a negative count is refused.
TEST(ValidatingCommands, ReportTheSameOnAnyNumberOfThreads) {
  TempDir dir;
  const std::string table = dir.Write("mtcars.csv", MtcarsCsv());
  const std::string predictions = dir.Path("pred.csv");
  const std::vector<std::vector<std::string>> commands = {
      {"mlr", table, "--response", "mpg", "--validate", "random:4,2", "--seed", "7"},
      {"pls", table, "--response", "mpg", "--validate", "random:0,1", "--seed", "3"},
      {"da", table, "--classes", "cyl", "--select", "forward", "--validate", "loo"},
  };
  for (const auto& command : commands) {
    std::vector<std::string> base = command;
    base.insert(base.end(),
                {"--json", command[0] == "da" ? "--distances" : "--predictions", predictions});
    std::string reference, referenceFile;
    for (const char* threads : {"1", "2", "0"}) {
      std::vector<std::string> args = base;
      args.insert(args.end(), {"--threads", threads});
      const RunResult r = RunSarstat(args);
      ASSERT_EQ(r.status, 0) << command[0] << " --threads " << threads << ": " << r.err;
      if (reference.empty()) {
        reference = r.out;
        referenceFile = ReadFile(predictions);
        continue;
      }
      EXPECT_EQ(r.out, reference) << command[0] << " --threads " << threads;
      EXPECT_EQ(ReadFile(predictions), referenceFile) << command[0] << " --threads " << threads;
    }
    EXPECT_THAT(reference, HasSubstr("\"validation\"")) << command[0];
    std::vector<std::string> bad = command;
    bad.insert(bad.end(), {"--threads", "-1"});
    EXPECT_EQ(RunSarstat(bad).status, 2) << command[0];
  }
}

struct BadMlrInput {
  const char* what;
  std::string table;
  std::vector<std::string> args;  // after "mlr" and the table
  std::string message;            // {file} is the table's path
};

void PrintTo(const BadMlrInput& c, std::ostream* os) {
  *os << c.what;
}

class BadMlrInputs : public ::testing::TestWithParam<BadMlrInput> {};

TEST_P(BadMlrInputs, AreRefusedWithOneMessageAndStatus2) {
  const BadMlrInput& c = GetParam();
  TempDir dir;
  const std::string file = dir.Write("t.csv", c.table);
  std::vector<std::string> args{"mlr", file};
  args.insert(args.end(), c.args.begin(), c.args.end());
  RunResult r = RunSarstat(args);
  EXPECT_EQ(r.status, 2) << r.err;
  std::string message = c.message;
  for (std::size_t at = message.find("{file}"); at != std::string::npos;
       at = message.find("{file}")) {
    message.replace(at, 6, file);
  }
  EXPECT_EQ(r.err, "sarstat: " + message + "\n");
  EXPECT_EQ(r.out, "");
}

const std::string kTable =
    "id,y,a,b\n"
    "r1,1.3,0.1,2.2\n"
    "r2,2.9,0.7,1.9\n"
    "r3,2.1,0.4,2.8\n"
    "r4,3.8,1.1,2.3\n"
    "r5,4.6,1.6,3.1\n";

INSTANTIATE_TEST_SUITE_P(
    Program, BadMlrInputs,
    ::testing::Values(
        BadMlrInput{
            "no response", kTable, {}, "--response is required\nRun 'sarstat --help' for usage."},
        BadMlrInput{"unknown response column",
                    kTable,
                    {"--response", "pAct"},
                    "{file}:1: --response names \"pAct\", which is not a column of the header"},
        BadMlrInput{"response with missing values",
                    "id,y,a\nr1,1.5,0.1\nr2,NA,0.7\nr3,2.5,0.4\nr4,,1.1\n",
                    {"--response", "y"},
                    "{file}: the response column 2 \"y\" has no value for 2 compounds (r2, r4); "
                    "mlr needs a response for every compound: give it one or leave the row out"},
        BadMlrInput{"constant response",
                    "id,y,a\nr1,2,0.1\nr2,2,0.7\nr3,2,0.4\n",
                    {"--response", "y"},
                    "{file}: the response column 2 \"y\" has the same value 2 for every compound: "
                    "there is nothing to model"},
        BadMlrInput{"fewer rows than the full model needs",
                    "id,y,a,b\nr1,1.3,0.1,2.2\nr2,2.9,0.7,1.9\nr3,2.1,0.4,2.8\n",
                    {"--response", "y", "--start", "all"},
                    "{file}: mlr needs at least 4 rows, 3 are left"},
        BadMlrInput{"bad validation",
                    kTable,
                    {"--response", "y", "--validate", "groups:1"},
                    "--validate groups:1: expects loo, groups:G (G from 2) or random:G,F (G "
                    "groups from 2, or 0 for single compounds; F cycles per group, above 0)"}));

// Ctrl-C during the validation: the report holds the model selected on all
// compounds and the PRESS of the cycles completed, the predictions file is
// not written, and the exit status is 130. The table is large enough for a
// validation of several seconds in the test build, and the signal is sent as
// soon as the program catches it.
TEST(Mlr, CtrlCStopsTheValidationAndReportsWhatWasFinished) {
  TempDir dir;
  const std::string table = dir.Write("big.csv", LongValidationTable(3000, 12));
  const std::string predictions = dir.Path("pred.csv");
  bool caught = false;
  RunResult r = RunSarstatInterrupted(
      {"mlr", table, "--response", "y", "--predictions", predictions}, caught);
  ASSERT_TRUE(caught) << "the program ended before it caught SIGINT";
  EXPECT_EQ(r.status, 130) << r.err;
  EXPECT_EQ(
      r.err,
      "sarstat: mlr: interrupted during the validation; the report holds what was finished\n");
  EXPECT_THAT(r.out, HasSubstr("Model ("));
  EXPECT_THAT(r.out, HasSubstr("Selection history"));
  EXPECT_THAT(r.out, HasSubstr("Validation interrupted after "));
  EXPECT_THAT(r.out, ::testing::Not(HasSubstr("Analysis of variance")));
  EXPECT_FALSE(std::ifstream(predictions).good());
}

}  // namespace
}  // namespace sarstat_cli_test
