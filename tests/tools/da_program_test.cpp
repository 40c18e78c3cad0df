// sarstat da: the program against R's MASS::lda on iris (the figures of
// tests/engine/da/da_reference.inc), its class labels, its files and its
// refusals of bad input.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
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

struct Refusal {
  const char* what;
  std::string table;
  std::vector<std::string> args;  // after "da FILE"
  std::string message;            // expected within the one message
};

TEST(Da, RefusesWhatItCannotModel) {
  const std::string two = "id,x,y,c\nr1,0.1,1.3,u\nr2,0.4,1.1,u\nr3,1.2,0.7,v\nr4,1.6,0.2,v\n";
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
      {"too many steps",
       two,
       {"--classes", "c", "--select", "steps:3"},
       "--select steps:3: expected all, forward or steps:N with N from 1 to the 2 descriptors"},
      {"one group",
       two,
       {"--classes", "c", "--select", "forward", "--validate", "groups:1"},
       "--validate groups:1: expected loo, groups:G"},
      {"random without a factor",
       two,
       {"--classes", "c", "--validate", "random:2"},
       "--validate random:2: expected loo, groups:G"},
      {"random with a factor of 0",
       two,
       {"--classes", "c", "--validate", "random:2,0"},
       "--validate random:2,0: expected random:G,F"},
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

}  // namespace
}  // namespace sarstat_cli_test
