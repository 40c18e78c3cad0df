// sarstat da: the program against R's MASS::lda on iris (the figures of
// tests/engine/da/da_reference.inc), its class labels, its files, the
// validation it reports, its refusals of bad input, and Ctrl-C during the
// validation.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "da_reference.inc"
#include "program_checks.hpp"
#include "run_program.hpp"

namespace sarstat_cli_test {
namespace {

using ::testing::HasSubstr;
using json = nlohmann::json;
namespace ref = da_reference;

const char* const kSpecies[] = {"setosa", "versicolor", "virginica"};

// Iris as a descriptor table with the species as text labels.
std::string IrisCsv() {
  std::string text = "plant,sepal_length,sepal_width,petal_length,petal_width,species\n";
  for (std::int32_t i = 0; i < ref::irisN; ++i) {
    text += "p" + std::to_string(i + 1);
    for (std::int32_t j = 0; j < ref::irisP; ++j) {
      char cell[32];
      std::snprintf(cell, sizeof cell, ",%.17g", ref::irisData[j * ref::irisN + i]);
      text += cell;
    }
    text += std::string(",") + kSpecies[ref::irisClass[i] - 1] + "\n";
  }
  return text;
}

// The report with its lines joined by spaces, as the sentences it wraps at
// spaces read.
std::string Unwrapped(std::string text) {
  for (char& ch : text) ch = ch == '\n' ? ' ' : ch;
  return text;
}

// A g x g table of the JSON report as the engine's column-major counts.
std::vector<std::int32_t> Counts(const json& table) {
  std::vector<std::int32_t> counts(9);
  for (std::int32_t a = 0; a < 3; ++a) {
    for (std::int32_t b = 0; b < 3; ++b) {
      counts[b * 3 + a] = table[kSpecies[a]][kSpecies[b]].get<std::int32_t>();
    }
  }
  return counts;
}

// With every descriptor, leave-one-out: the tables of R's lda and of
// lda(CV = TRUE) with equal priors, the labels as in the file, SciPy's
// generalized eigenvalues (1e-10: two decompositions against one), and a
// distances file whose assigned class is each compound's nearest.
TEST(Da, IrisMatchesRsLdaWithItsLabels) {
  TempDir dir;
  const std::string file = dir.Write("iris.csv", IrisCsv()), distances = dir.Path("d.csv");
  const json j = RunJson({"da", file, "--classes", "species", "--distances", distances, "--json"});
  ASSERT_EQ(j["classes"].size(), 3u);
  for (std::int32_t k = 0; k < 3; ++k) {
    EXPECT_EQ(j["classes"][k]["label"], kSpecies[k]);
    EXPECT_EQ(j["classes"][k]["compounds"], 50);
  }
  EXPECT_EQ(Counts(j["training"]["table"]),
            std::vector<std::int32_t>(ref::irisTrainTable, ref::irisTrainTable + 9));
  EXPECT_EQ(Counts(j["validation"]["table"]),
            std::vector<std::int32_t>(ref::irisLooTable, ref::irisLooTable + 9));
  EXPECT_EQ(j["validation"]["assignments"], 150);
  EXPECT_EQ(j["selection"]["selected"].size(), 4u);
  ASSERT_EQ(j["functions"].size(), 2u);
  for (std::int32_t k = 0; k < 2; ++k) {
    EXPECT_NEAR(j["functions"][k]["eigenvalue"].get<double>(), ref::irisEigVal[k],
                1e-10 * ref::irisEigVal[0]);
  }

  const std::vector<std::vector<std::string>> rows = CsvRows(ReadFile(distances));
  ASSERT_EQ(rows.size(), 151u);  // the header and 150 compounds
  EXPECT_EQ(rows[0], (std::vector<std::string>{"plant", "species", "assigned", "distance setosa",
                                               "distance versicolor", "distance virginica"}));
  std::int32_t agree = 0;
  for (std::size_t i = 1; i <= 150; ++i) {
    std::size_t nearest = 3;
    for (std::size_t k = 4; k <= 5; ++k) {
      if (std::stod(rows[i][k]) < std::stod(rows[i][nearest])) nearest = k;
    }
    EXPECT_EQ(rows[i][2], kSpecies[nearest - 3]) << rows[i][0];
    agree += rows[i][2] == rows[i][1] ? 1 : 0;
  }
  EXPECT_EQ(agree, ref::irisTrainTable[0] + ref::irisTrainTable[4] + ref::irisTrainTable[8]);
}

// Numeric labels are ordered by value, text labels as they first appear; a
// compound without a label is only classified: it is in the distances file,
// and in no table.
TEST(Da, OrdersTheLabelsAndClassifiesACompoundWithoutOne) {
  const std::string rows =
      "r1,0.31,1.7,{a}\nr2,0.52,1.1,{a}\nr3,0.43,1.9,{a}\nr4,1.21,0.4,{b}\nr5,1.37,0.9,{b}\n"
      "r6,1.12,0.3,{b}\nr7,2.23,2.6,{c}\nr8,2.41,2.2,{c}\nr9,2.05,2.9,{c}\nr10,1.3,0.5,\n";
  struct Case {
    std::vector<std::string> labels;    // of the rows' classes a, b, c
    std::vector<std::string> expected;  // the classes 1, 2, 3
  };
  const Case cases[] = {{{"10", "2", "1.5"}, {"1.5", "2", "10"}},
                        {{"tall", "short", "medium"}, {"tall", "short", "medium"}}};
  for (const Case& c : cases) {
    std::string text = "id,x,y,band\n" + rows;
    for (std::size_t k = 0; k < 3; ++k) {
      const std::string key = std::string("{") + char('a' + k) + "}";
      for (std::size_t at; (at = text.find(key)) != std::string::npos;) {
        text.replace(at, key.size(), c.labels[k]);
      }
    }
    TempDir dir;
    const std::string file = dir.Write("t.csv", text), distances = dir.Path("d.csv");
    const json j = RunJson({"da", file, "--classes", "band", "--distances", distances, "--json"});
    for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(j["classes"][k]["label"], c.expected[k]);
    EXPECT_EQ(j["unclassified_compounds"], 1);
    EXPECT_EQ(j["validation"]["assignments"], 9);
    const std::vector<std::vector<std::string>> csv = CsvRows(ReadFile(distances));
    ASSERT_EQ(csv.size(), 11u);
    EXPECT_EQ(csv[10][0], "r10");
    EXPECT_EQ(csv[10][1], "");
    EXPECT_EQ(csv[10][2], c.labels[1]);  // nearest the b compounds
  }
}

// The demo's bands with three forward steps validated in four groups; the
// text report is labelled with the bands.
TEST(Da, ForwardStepsOnTheDemoTable) {
  const std::vector<std::string> args = {"da",         SARSTAT_DEMO_CSV, "--classes", "potency",
                                         "--exclude",  "pAct",           "--select",  "steps:3",
                                         "--validate", "groups:4"};
  std::vector<std::string> json = args;
  json.push_back("--json");
  const nlohmann::json j = RunJson(json);
  ASSERT_EQ(j["selection"]["steps"].size(), 3u);
  EXPECT_EQ(j["selection"]["selected"].size(), 3u);
  EXPECT_EQ(j["validation"]["assignments"], 1017);
  for (const auto& [name, count] : j["validation"]["selection_counts"].items()) {
    EXPECT_LE(count.get<std::int32_t>(), 4) << name;
  }
  const RunResult text = RunSarstat(args);
  EXPECT_EQ(text.status, 0) << text.err;
  EXPECT_THAT(text.out, HasSubstr("\n  class   low  medium  high  correct %\n"));
  EXPECT_THAT(text.out, HasSubstr("Validation, 4 systematic groups"));
}

// Random subsets are drawn from --seed: the same seed, the same validation.
TEST(Da, RandomSubsetsFollowTheSeed) {
  TempDir dir;
  const std::string file = dir.Write("iris.csv", IrisCsv());
  std::vector<json> runs;
  for (const char* seed : {"7", "7"}) {
    runs.push_back(RunJson({"da", file, "--classes", "species", "--validate", "random:5,2",
                            "--seed", seed, "--json"})["validation"]);
  }
  EXPECT_EQ(runs[0], runs[1]);
  EXPECT_EQ(runs[0]["assignments"], 10 * 30);  // 5 * 2 cycles of 30 compounds
}

// The validation as run, in the report: the cycles the plan gives over the
// training compounds (a group count above them gives one compound per
// cycle), and a validation redone with one compound per cycle when a cycle's
// selection fails. In kSix, two groups train on three compounds, too few for
// a pooled covariance of two descriptors in two classes, and so does a
// random half; leave-one-out trains on five.
TEST(Da, ReportsTheValidationItRan) {
  const std::string kSix =
      "id,x,y,c\nr1,0.11,1.3,u\nr2,0.42,1.1,u\nr3,0.37,1.72,u\nr4,1.2,0.71,v\nr5,1.6,0.23,v\n"
      "r6,1.33,0.52,v\n";
  struct Case {
    bool iris;  // else kSix
    std::vector<std::string> validate;
    std::int32_t cycles, assignments;
    bool redone;
    std::string text;
  };
  const Case cases[] = {
      {true, {"groups:4"}, 4, 150, false, "4 systematic groups"},
      {true, {"groups:200"}, 150, 150, false, "leave-one-out (groups:200 for 150 training"},
      {true,
       {"random:5,2", "--seed", "3"},
       10,
       300,
       false,
       "random subsets, 5 groups, 2 cycles per group: 10 cycles leaving out 30 compounds each, "
       "seed 3"},
      {true,
       {"random:0,0.5", "--seed", "3"},
       75,
       75,
       false,
       "random single compounds, 0.5 cycles per compound: 75 cycles, seed 3"},
      {false,
       {"groups:2"},
       6,
       6,
       true,
       "2 systematic groups, redone leave-one-out (6 cycles) after a cycle's selection failed"},
      {false,
       {"random:2,5", "--seed", "4"},
       30,
       30,
       true,
       "10 cycles leaving out 3 compounds each, seed 4, redone with one compound per cycle (30 "
       "cycles)"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    std::vector<std::string> args = {"da", dir.Write("t.csv", c.iris ? IrisCsv() : kSix),
                                     "--classes", c.iris ? "species" : "c", "--validate"};
    args.insert(args.end(), c.validate.begin(), c.validate.end());
    std::vector<std::string> json = args;
    json.push_back("--json");
    const nlohmann::json v = RunJson(json)["validation"];
    EXPECT_EQ(v["cycles"], c.cycles) << c.validate[0];
    EXPECT_EQ(v["cycles_completed"], c.cycles) << c.validate[0];
    EXPECT_EQ(v["assignments"], c.assignments) << c.validate[0];
    EXPECT_EQ(v["redone_with_single_compounds"], c.redone) << c.validate[0];
    EXPECT_THAT(v["text"].get<std::string>(), HasSubstr(c.text));
    // The text report says the same, in lines of at most 100 characters
    // broken at spaces.
    const RunResult text = RunSarstat(args);
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_THAT(Unwrapped(text.out), HasSubstr(c.text)) << c.validate[0];
    ExpectLinesWithin100(text.out, c.validate[0]);
  }
}

// steps:N where fewer steps can be taken (x2 duplicates x, so it cannot
// join it): the report says how many were.
TEST(Da, SaysHowManyOfTheStepsAskedWereTaken) {
  TempDir dir;
  const std::string file =
      dir.Write("dup.csv",
                "id,x,x2,y,c\nr1,0.11,0.11,1.3,u\nr2,0.42,0.42,1.1,u\nr3,0.37,0.37,1.72,u\n"
                "r4,1.2,1.2,0.71,v\nr5,1.6,1.6,0.23,v\nr6,1.33,1.33,0.52,v\nr7,0.2,0.2,1.5,u\n"
                "r8,1.4,1.4,0.3,v\n");
  const json s =
      RunJson({"da", file, "--classes", "c", "--select", "steps:3", "--json"})["selection"];
  EXPECT_EQ(s["steps"].size(), 2u);
  EXPECT_EQ(s["text"], "forward, 3 steps, 2 taken: no other descriptor can join those selected");
}

struct Refusal {
  const char* what;
  std::string table;
  std::vector<std::string> args;  // after "da FILE"
  std::string message;            // expected within the one message
};

TEST(Da, RefusesWhatItCannotModel) {
  const std::string two = "id,x,y,c\nr1,0.1,1.3,u\nr2,0.4,1.1,u\nr3,1.2,0.7,v\nr4,1.6,0.2,v\n";
  // The one message of every --validate value that cannot be planned.
  const std::string expects =
      ": expects loo, groups:G (G from 2) or random:G,F (G groups from 2, or 0 for single "
      "compounds; F cycles per group, above 0)";
  const Refusal cases[] = {
      {"no classes column", "id,x,y\nr1,1,2\nr2,2,3.5\nr3,3,5\n", {}, "da needs --classes COLUMN"},
      {"one class",
       "id,x,c\nr1,1,u\nr2,2.5,u\nr3,3,u\n",
       {"--classes", "c"},
       "has one class, \"u\"; discriminant analysis needs two or more"},
      {"a class of one compound",
       "id,x,c\nr1,1,u\nr2,2.5,u\nr3,3,v\n",
       {"--classes", "c"},
       "has a class with one compound (\"v\"); every class needs at least two"},
      {"too few compounds for all at once",
       two,
       {"--classes", "c"},
       "4 classified compounds in 2 classes are too few for all 2 descriptors at once"},
      {"unknown selection",
       two,
       {"--classes", "c", "--select", "best"},
       "--select best: expected all, forward or steps:N"},
      {"no steps",
       two,
       {"--classes", "c", "--select", "steps:0"},
       "--select steps:0: expected all, forward or steps:N with N from 1 to the 2 descriptors"},
      {"too many steps",
       two,
       {"--classes", "c", "--select", "steps:3"},
       "--select steps:3: expected all, forward or steps:N with N from 1 to the 2 descriptors"},
      {"unknown validation",
       two,
       {"--classes", "c", "--validate", "lou"},
       "--validate lou" + expects},
      {"one group",
       two,
       {"--classes", "c", "--select", "forward", "--validate", "groups:1"},
       "--validate groups:1" + expects},
      {"one random group, which leaves every compound out",
       two,
       {"--classes", "c", "--select", "forward", "--validate", "random:1,2"},
       "--validate random:1,2" + expects},
      {"random without a factor",
       two,
       {"--classes", "c", "--validate", "random:2"},
       "--validate random:2" + expects},
      {"random with a factor of 0",
       two,
       {"--classes", "c", "--validate", "random:2,0"},
       "--validate random:2,0" + expects},
  };
  for (const Refusal& c : cases) {
    TempDir dir;
    std::vector<std::string> args = {"da", dir.Write("t.csv", c.table)};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const RunResult r = RunSarstat(args);
    EXPECT_EQ(r.status, 2) << c.what;
    EXPECT_THAT(r.err, HasSubstr(c.message)) << c.what;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << c.what << ": one line";
    EXPECT_EQ(r.out, "") << c.what;
  }
}

// Ctrl-C during the validation: the report holds the selection and the
// training classification of all compounds, and no discriminant functions;
// the --distances file is not written (one there before is left as it was),
// and the exit status is 130. Forward selection repeated in each of the
// demo table's 1017 leave-one-out cycles takes many seconds in the test
// build, and the signal is sent as soon as the program catches it.
TEST(Da, CtrlCStopsTheValidationAndReportsWhatWasFinished) {
  TempDir dir;
  const std::string distances = dir.Write("d.csv", "left as it was\n");
  const std::vector<std::string> args = {"da",          SARSTAT_DEMO_CSV, "--classes", "potency",
                                         "--exclude",   "pAct",           "--select",  "forward",
                                         "--distances", distances};
  for (const bool json : {false, true}) {
    std::vector<std::string> run = args;
    if (json) run.push_back("--json");
    bool caught = false;
    const RunResult r = RunSarstatInterrupted(run, caught);
    ASSERT_TRUE(caught) << "the program ended before it caught SIGINT";
    EXPECT_EQ(r.status, 130) << r.err;
    EXPECT_EQ(r.err,
              "sarstat: da: interrupted during the validation; the report holds what was "
              "finished\n");
    EXPECT_EQ(ReadFile(distances), "left as it was\n");
    if (json) {
      const nlohmann::json j = nlohmann::json::parse(r.out);
      EXPECT_EQ(j["validation"]["completed"], false);
      EXPECT_EQ(j["validation"]["cycles"], 1017);
      EXPECT_LT(j["validation"]["cycles_completed"].get<std::int32_t>(), 1017);
      EXPECT_GE(j["selection"]["steps"].size(), 1u);
      EXPECT_FALSE(j.contains("functions"));
      EXPECT_FALSE(j.contains("distances_file"));
    } else {
      EXPECT_THAT(r.out, HasSubstr("Descriptor selection: forward"));
      EXPECT_THAT(r.out, HasSubstr("Training classification"));
      EXPECT_THAT(r.out, HasSubstr("every cycle repeats the selection: interrupted after "));
      EXPECT_THAT(r.out, HasSubstr("of 1017 cycles"));
      EXPECT_THAT(r.out, ::testing::Not(HasSubstr("Discriminant functions:")));
      EXPECT_THAT(r.out, ::testing::Not(HasSubstr("written to")));
      EXPECT_THAT(Unwrapped(r.out), HasSubstr(distances + " was not written."));
    }
  }
  // A stopped run has no discriminant functions to draw: no page is written,
  // and the program says so.
  const std::string page = dir.Path("da.html");
  std::vector<std::string> run = args;
  run.insert(run.end(), {"--report", page});
  bool caught = false;
  const RunResult r = RunSarstatInterrupted(run, caught);
  if (r.err.find("--report is not available in this build") != std::string::npos) return;
  ASSERT_TRUE(caught) << "the program ended before it caught SIGINT";
  EXPECT_EQ(r.status, 130) << r.err;
  EXPECT_THAT(r.err, HasSubstr("--report " + page + " was not written"));
  EXPECT_FALSE(std::filesystem::exists(page));
}

}  // namespace
}  // namespace sarstat_cli_test
