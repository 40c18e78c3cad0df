// sarstat pls: the real program on small tables and on the demo set.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "program_checks.hpp"
#include "run_program.hpp"

namespace sarstat_cli_test {
namespace {

using ::testing::HasSubstr;
using json = nlohmann::json;

// Eight compounds, three descriptors and an activity (inexact values).
const std::string kEight =
    "id,logp,tpsa,mw,pact\n"
    "c1,1.21,71.3,310.4,5.12\n"
    "c2,2.73,40.1,288.3,6.43\n"
    "c3,0.37,95.6,402.9,4.27\n"
    "c4,3.18,33.4,351.2,6.91\n"
    "c5,1.94,60.2,298.7,5.85\n"
    "c6,2.22,52.9,377.1,6.02\n"
    "c7,0.81,88.7,330.6,4.66\n"
    "c8,2.61,45.5,265.8,6.37\n";

// The coefficient of each descriptor with the retained components, by name.
std::vector<double> Coefficients(const json& response) {
  std::vector<double> out;
  for (const json& c : response["coefficients"]) out.push_back(c["coefficient"].get<double>());
  return out;
}

// R's pls::plsr(method = "oscorespls") on kEight autoscaled, two components,
// center = FALSE in the model and in each cycle of the three systematic
// groups (tests/tools/reference/make_pls_reference.R).
TEST(Pls, TwoComponentsInThreeGroupsMatchR) {
  TempDir dir;
  const std::string table = dir.Write("t.csv", kEight);
  const std::string predictions = dir.Path("p.csv");
  const json j = RunJson({"pls", table, "--response", "pact", "--components", "2", "--validate",
                          "groups:3", "--predictions", predictions, "--json"});
  ASSERT_EQ(j["responses"].size(), 1u);
  const json& r = j["responses"][0];
  EXPECT_EQ(j["components_retained"], 2);
  const std::vector<double> coef = Coefficients(r);
  ASSERT_EQ(coef.size(), 3u);
  ExpectNear(r["coefficients"][0]["coefficient"], 0.47236306089026153, "logp");
  ExpectNear(r["coefficients"][1]["coefficient"], -0.020278658942977059, "tpsa");
  EXPECT_NEAR(coef[2], 3.6593630107833586e-05, 1e-12 * 0.5) << "mw";  // relative to logp's
  ExpectNear(r["intercept"], 6.0381665449800757, "intercept");

  const double fitted[] = {5.1752161288084988, 6.525093421157198,  4.2890446561313116,
                           6.8758255528095447, 5.7447061320531736, 6.0278709399866335,
                           4.6341614301727718, 6.3580817388808635};
  const double cv[] = {5.1837291948201312, 6.533635232693582,  4.2744091376593261,
                       6.8485885274986495, 5.7434053168050472, 6.0054754998578419,
                       4.659025687589156,  6.3581185857878735};
  const auto rows = CsvRows(ReadFile(predictions));
  ASSERT_EQ(rows.size(), 9u);  // header, 8 compounds
  EXPECT_EQ(rows[0], (std::vector<std::string>{"id", "pact", "pact_fitted", "pact_cv"}));
  // PRESS(2) is the sum of the squared cross-validated errors in scaled units.
  const double sy = j["scaling"]["responses"][0]["scale"].get<double>();
  double press = 0.0;
  for (std::size_t i = 0; i < 8; ++i) {
    const std::vector<std::string>& row = rows[i + 1];
    EXPECT_EQ(row[0], "c" + std::to_string(i + 1));
    EXPECT_NEAR(std::stod(row[2]), fitted[i], 1e-12 * 7) << i;
    EXPECT_NEAR(std::stod(row[3]), cv[i], 1e-12 * 7) << i;
    const double e = (std::stod(row[1]) - cv[i]) / sy;
    press += e * e;
  }
  ExpectNear(r["components"][1]["press"], press, "PRESS(2)");
}

// The component counts are tested in turn against the limit: with 0.9 the
// first ratio passes and the second does not on these compounds, so one
// component is retained, and its coefficients are those of a one-component
// model.
TEST(Pls, AutoComponentsRetainsTheCountsBeforeTheFirstRatioAboveTheLimit) {
  TempDir dir;
  const std::string table = dir.Write("t.csv", kEight);
  const json all = RunJson({"pls", table, "--response", "pact", "--components", "3", "--json"});
  const json& components = all["responses"][0]["components"];
  ASSERT_EQ(components.size(), 3u);
  // Pick a limit between the ratios of the first two components.
  const double r1 = components[0]["prediction_ratio"].get<double>();
  const double r2 = components[1]["prediction_ratio"].get<double>();
  ASSERT_LT(r1, r2) << "the fixture needs a second component that predicts worse";
  const std::string limit = std::to_string((r1 + r2) / 2);
  const json chosen = RunJson({"pls", table, "--response", "pact", "--components", "3",
                               "--auto-components", "--sig-limit", limit, "--json"});
  EXPECT_EQ(chosen["components_retained"], 1);
  EXPECT_EQ(chosen["responses"][0]["components"][0]["retained"], true);
  EXPECT_EQ(chosen["responses"][0]["components"][1]["retained"], false);
  const json one = RunJson({"pls", table, "--response", "pact", "--components", "1", "--json"});
  const std::vector<double> a = Coefficients(chosen["responses"][0]);
  const std::vector<double> b = Coefficients(one["responses"][0]);
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) EXPECT_NEAR(a[i], b[i], 1e-12 * std::fabs(b[i])) << i;
}

// Several responses: a row without one of them is dropped and listed, like
// a row without a descriptor.
TEST(Pls, SeveralResponsesAndRowsMissingOne) {
  TempDir dir;
  const std::string table =
      dir.Write("t.csv",
                "id,x1,x2,x3,y1,y2\n"
                "a,0.1,1.2,3.3,1.0,2.2\nb,0.5,0.7,2.9,1.4,2.0\nc,0.9,0.1,3.8,2.1,1.1\n"
                "d,1.3,0.4,2.2,2.5,1.7\ne,1.1,1.9,3.1,1.9,2.9\nf,0.2,0.8,NA,1.2,2.4\n"
                "g,0.7,1.1,2.6,,2.3\nh,1.6,0.3,3.4,2.9,1.3\n");
  const std::string predictions = dir.Path("p.csv");
  const json j = RunJson({"pls", table, "--response", "y1", "--response", "y2", "--components", "2",
                          "--predictions", predictions, "--json"});
  EXPECT_EQ(j["data"]["response_columns"], json({"y1", "y2"}));
  const json& eliminated = j["data"]["rows"]["eliminated"];
  ASSERT_EQ(eliminated.size(), 2u);
  EXPECT_EQ(eliminated[0]["missing_columns"], json({"x3"}));
  EXPECT_EQ(eliminated[1]["missing_columns"], json({"y1"}));
  ASSERT_EQ(j["responses"].size(), 2u);
  EXPECT_EQ(j["responses"][1]["name"], "y2");
  const auto rows = CsvRows(ReadFile(predictions));
  EXPECT_EQ(rows[0], (std::vector<std::string>{"id", "y1", "y1_fitted", "y1_cv", "y2", "y2_fitted",
                                               "y2_cv"}));
  EXPECT_EQ(rows.size(), 7u);  // header, six compounds
  // Leave-one-out: the cross-validated errors give each response's PRESS.
  for (std::size_t m = 0; m < 2; ++m) {
    const double sy = j["scaling"]["responses"][m]["scale"].get<double>();
    double press = 0.0;
    for (std::size_t i = 1; i <= 6; ++i) {
      const double e = (std::stod(rows[i][1 + 3 * m]) - std::stod(rows[i][3 + 3 * m])) / sy;
      press += e * e;
    }
    ExpectNear(j["responses"][m]["components"][1]["press"], press, "PRESS");
  }
}

// Random subsets come from the library's generator, afresh in every run:
// the same without --seed, another sequence with one.
TEST(Pls, RandomSubsetsRepeatAndFollowTheSeed) {
  TempDir dir;
  const std::string table = dir.Write("t.csv", kEight);
  const std::string predictions = dir.Path("p.csv");
  const std::vector<std::string> args = {"pls",        table,        "--response", "pact",
                                         "--validate", "random:4,2", "--json"};
  const json a = RunJson(args), b = RunJson(args);
  EXPECT_EQ(a["responses"][0]["components"], b["responses"][0]["components"]);
  std::vector<std::string> seeded = args;
  seeded.insert(seeded.end(), {"--seed", "17", "--predictions", predictions});
  const json c = RunJson(seeded);
  EXPECT_NE(a["responses"][0]["components"], c["responses"][0]["components"]);
  EXPECT_EQ(c["validation"]["seed"], 17);
  // No cross-validated column: a compound may be left out many times or never.
  const auto rows = CsvRows(ReadFile(predictions));
  EXPECT_EQ(rows[1].size(), 4u);
  EXPECT_EQ(rows[1][3], "");
}

TEST(Pls, TheTextReportMarksTheRetainedCountAndTheCoefficients) {
  TempDir dir;
  const std::string table = dir.Write("t.csv", kEight);
  RunResult r = RunSarstat({"pls", table, "--response", "pact", "--components", "2"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_THAT(r.out, HasSubstr("validation: leave-one-out (8 cycles)"));
  EXPECT_THAT(r.out, HasSubstr("<- retained"));
  EXPECT_THAT(r.out, HasSubstr("Coefficients with 2 components in the units of the table"));
  EXPECT_THAT(r.out, HasSubstr("(intercept)"));
}

struct BadPls {
  const char* what;
  std::vector<std::string> args;  // after "pls TABLE"
  std::string message;            // after "sarstat: "; {file} is the table
  const char* text = nullptr;     // the table, kEight when null
};

void PrintTo(const BadPls& c, std::ostream* os) {
  *os << c.what;
}

class PlsBadInputs : public ::testing::TestWithParam<BadPls> {};

TEST_P(PlsBadInputs, AreRefusedWithOneMessageAndStatus2) {
  const BadPls& c = GetParam();
  TempDir dir;
  const std::string file = dir.Write("t.csv", c.text ? c.text : kEight);
  std::vector<std::string> args = {"pls", file};
  for (const std::string& a : c.args) args.push_back(a == "{file}" ? file : a);
  RunResult r = RunSarstat(args);
  EXPECT_EQ(r.status, 2) << r.err;
  std::string expected = c.message;
  for (auto at = expected.find("{file}"); at != std::string::npos; at = expected.find("{file}")) {
    expected.replace(at, 6, file);
  }
  EXPECT_THAT(r.err, ::testing::StartsWith("sarstat: " + expected + "\n"));
  EXPECT_EQ(r.out, "");
}

INSTANTIATE_TEST_SUITE_P(
    Program, PlsBadInputs,
    ::testing::Values(
        BadPls{"no response", {}, "--response is required"},
        BadPls{"a response that is no column",
               {"--response", "pIC50"},
               "{file}:1: --response names \"pIC50\", which is not a column of the header"},
        BadPls{"one response twice",
               {"--response", "pact", "--response", "5"},
               "{file}:1: --response names column 5 \"pact\" twice"},
        BadPls{"a response among the columns",
               {"--response", "pact", "--columns", "logp,pact"},
               "{file}:1: --columns names \"pact\", which is the --response column"},
        BadPls{"a constant response",
               {"--response", "pact"},
               "{file}: the response column 4 \"pact\" has no variance: every row used holds 5.5",
               "id,a,b,pact\nr1,1,2,5.5\nr2,2,3.5,5.5\nr3,3,5,5.5\nr4,4,4,5.5\n"},
        BadPls{"more components than columns",
               {"--response", "pact", "--components", "4"},
               "{file}: --components 4 is more than the 3 that 3 columns and 8 rows allow"},
        BadPls{"too few rows",
               {"--response", "pact"},
               "{file}: pls needs at least 3 rows, 2 are left after 1 row with missing values "
               "was dropped (missing: column 4 \"pact\" in 1 row)",
               "id,a,b,pact\nr1,1,2,5.5\nr2,2,3.5,6.1\nr3,3,5,NA\n"},
        BadPls{"one systematic group",
               {"--response", "pact", "--validate", "groups:1"},
               "--validate groups:1: expects loo, groups:G (G from 2) or random:G,F (G groups from "
               "2, or 0 for single compounds; F cycles per group, above 0)"},
        BadPls{"random subsets without their factor",
               {"--response", "pact", "--validate", "random:3"},
               "--validate random:3: expects loo, groups:G (G from 2) or random:G,F (G groups from "
               "2, or 0 for single compounds; F cycles per group, above 0)"},
        BadPls{"an unknown validation",
               {"--response", "pact", "--validate", "lou"},
               "--validate lou: expects loo, groups:G (G from 2) or random:G,F (G groups from "
               "2, or 0 for single compounds; F cycles per group, above 0)"},
        BadPls{"a seed without random subsets",
               {"--response", "pact", "--seed", "4"},
               "--seed starts the random subsets of --validate random:G,F, which is not given"},
        BadPls{"a limit without the choice",
               {"--response", "pact", "--sig-limit", "0.9"},
               "--sig-limit requires --auto-components"},
        BadPls{"a limit of 0",
               {"--response", "pact", "--auto-components", "--sig-limit", "0"},
               "--sig-limit: expects a number above 0, such as 0.95, not \"0\""},
        BadPls{"predictions over the table",
               {"--response", "pact", "--predictions", "{file}"},
               "{file}: --predictions would overwrite the input table {file}; choose another "
               "file"}));

// Ctrl-C during the validation: the report holds the fit of the model of
// all rows and the PRESS of the cycles completed, the predictions file is
// not written, and the exit status is 130. The signal is sent as soon as the
// program catches it, on a table whose leave-one-out takes seconds.
TEST(Pls, CtrlCStopsTheValidationAndReportsWhatWasFinished) {
  TempDir dir;
  const std::string table = dir.Write("big.csv", LongValidationTable(2000, 12));
  const std::string predictions = dir.Path("pred.csv");
  bool caught = false;
  RunResult r = RunSarstatInterrupted(
      {"pls", table, "--response", "y", "--predictions", predictions}, caught);
  ASSERT_TRUE(caught) << "the program ended before it caught SIGINT";
  EXPECT_EQ(r.status, 130) << r.err;
  EXPECT_EQ(r.err,
            "sarstat: pls: interrupted during the validation; the report holds what was "
            "finished\n");
  EXPECT_THAT(r.out, HasSubstr("validation interrupted after "));
  EXPECT_THAT(r.out, HasSubstr("PRESS so far"));
  EXPECT_THAT(r.out, ::testing::Not(HasSubstr("Coefficients with")));
  EXPECT_FALSE(std::ifstream(predictions).good());
}

// A PLS model of pAct on the demo set's twelve descriptors, five systematic
// groups: the activity is explained in part, and predicted nearly as well.
TEST(DemoData, PlsOfTheActivity) {
  const json j =
      RunJson({"pls", SARSTAT_DEMO_CSV, "--response", "pAct", "--classes", "potency", "--validate",
               "groups:5", "--components", "4", "--auto-components", "--json"});
  EXPECT_EQ(j["data"]["rows"]["extracted"], 1017);
  const json& r = j["responses"][0];
  EXPECT_EQ(r["coefficients"].size(), 12u);
  const std::int32_t a = j["components_retained"].get<std::int32_t>();
  ASSERT_GE(a, 1);
  const json& best = r["components"][static_cast<std::size_t>(a - 1)];
  EXPECT_GT(best["r2"].get<double>(), 0.2);
  EXPECT_GT(best["q2"].get<double>(), best["r2"].get<double>() - 0.05);
  EXPECT_LE(best["q2"].get<double>(), best["r2"].get<double>());
}

}  // namespace
}  // namespace sarstat_cli_test
