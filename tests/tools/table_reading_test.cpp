// Runs the real sarstat program on tables as descriptor exports have them:
// constant and duplicate columns, a response and classes among the
// descriptors, spreadsheet missing-value tokens, names with commas, and
// empty or repeated compound names. Every command reads its table the same
// way, so most cases run each of them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <map>
#include <string>
#include <vector>

#include "program_checks.hpp"
#include "run_program.hpp"

namespace sarstat_cli_test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using json = nlohmann::json;

// The ways of running each command on a table (a path appended).
const std::vector<std::vector<std::string>> kCommands = {
    {"describe"}, {"pca"}, {"neighbors", "-k", "1"}};

std::vector<std::string> With(std::vector<std::string> command, const std::string& file,
                              const std::vector<std::string>& more) {
  command.push_back(file);
  command.insert(command.end(), more.begin(), more.end());
  return command;
}

// Options added to a command, and the message of its refusal after
// "sarstat: FILE".
using Refusals = std::vector<std::pair<std::vector<std::string>, std::string>>;

void ExpectRefusals(const std::string& command, const std::string& file, const Refusals& cases) {
  for (const auto& [more, message] : cases) {
    RunResult r = RunSarstat(With({command}, file, more));
    EXPECT_EQ(r.status, 2) << ::testing::PrintToString(more);
    EXPECT_EQ(r.err, "sarstat: " + file + message + "\n");
    EXPECT_EQ(r.out, "");
  }
}

std::vector<std::string> Names(const json& statistics) {
  std::vector<std::string> out;
  for (const json& s : statistics) out.push_back(s["name"]);
  return out;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  for (std::size_t a = 0; a < text.size();) {
    std::size_t b = text.find('\n', a);
    if (b == std::string::npos) b = text.size();
    out.push_back(text.substr(a, b - a));
    a = b + 1;
  }
  return out;
}

// A descriptor export: fr_ester and ring are constant, fr_nitro is 0 in 4 of
// 5 rows, TPSA_copy repeats TPSA, nothing is written under "empty".
const std::string kExport =
    "id,logP,fr_ester,fr_nitro,TPSA,empty,HBD,TPSA_copy,ring\n"
    "c1,1.21,0,0,20.23,,1,20.23,1\n"
    "c2,2.35,0,0,40.46,,0,40.46,1\n"
    "c3,0.87,0,1,12.03,,2,12.03,1\n"
    "c4,3.14,0,0,55.12,,1,55.12,1\n"
    "c5,1.62,0,0,33.3,,1,33.3,1\n";

TEST(DroppingColumns, EveryColumnWithoutVarianceIsNamedAtOnce) {
  TempDir dir;
  const std::string file = dir.Write("t.csv", kExport);
  for (const auto& command : {kCommands[1], kCommands[2]}) {
    RunResult r = RunSarstat(With(command, file, {"--exclude", "empty"}));
    EXPECT_EQ(r.status, 2) << command[0];
    EXPECT_EQ(r.err,
              "sarstat: " + file +
                  ": 2 columns have no variance: column 3 \"fr_ester\" (every row used holds "
                  "0), column 9 \"ring\" (every row used holds 1) (leave them out with "
                  "--exclude, or all of them with --drop-constant)\n")
        << command[0];
  }
}

TEST(DroppingColumns, DropConstantLeavesOutAndReportsEachColumn) {
  TempDir dir;
  const std::string file = dir.Write("t.csv", kExport);
  json j = RunJson({"pca", file, "--drop-constant", "--json"});
  EXPECT_EQ(j["data"]["columns"]["eliminated"], json::parse(R"([
      {"name": "fr_ester", "column": 3, "reason": "constant", "value": 0.0},
      {"name": "empty", "column": 6, "reason": "empty"},
      {"name": "ring", "column": 9, "reason": "constant", "value": 1.0}])"));
  EXPECT_EQ(j["data"]["columns"]["extracted"],
            json({"logP", "fr_nitro", "TPSA", "HBD", "TPSA_copy"}));
  EXPECT_EQ(j["data"]["rows"]["extracted"], 5);
  // The analysis is that of the table without them.
  json without = RunJson({"pca", file, "--exclude", "fr_ester,empty,ring", "--json"});
  EXPECT_EQ(j["components"], without["components"]);

  RunResult text = RunSarstat({"pca", file, "--drop-constant"});
  EXPECT_EQ(text.status, 0) << text.err;
  EXPECT_THAT(text.out, HasSubstr("  columns: 8 requested, 5 extracted, 0 missing, 3 eliminated\n"
                                  "  3 columns eliminated:\n"
                                  "    column 3 \"fr_ester\": constant (every value 0)\n"
                                  "    column 6 \"empty\": empty (no value)\n"
                                  "    column 9 \"ring\": constant (every value 1)\n"));

  // describe judges each column by the values it has in the same way.
  json d = RunJson({"describe", file, "--drop-constant", "--json"});
  EXPECT_EQ(Names(d["statistics"]),
            (std::vector<std::string>{"logP", "fr_nitro", "TPSA", "HBD", "TPSA_copy"}));
  EXPECT_EQ(d["data"]["columns"]["eliminated"], j["data"]["columns"]["eliminated"]);
}

TEST(DroppingColumns, NearConstantAndDuplicateColumns) {
  TempDir dir;
  const std::string file = dir.Write("t.csv", kExport);
  json j = RunJson({"neighbors", file, "-k", "1", "--drop-near-constant", "0.8",
                    "--drop-duplicate-columns", "--json"});
  EXPECT_EQ(j["data"]["columns"]["eliminated"], json::parse(R"([
      {"name": "fr_ester", "column": 3, "reason": "constant", "value": 0.0},
      {"name": "fr_nitro", "column": 4, "reason": "near-constant", "fraction": 0.8, "value": 0.0},
      {"name": "empty", "column": 6, "reason": "empty"},
      {"name": "TPSA_copy", "column": 8, "reason": "duplicate", "duplicate_of": 5},
      {"name": "ring", "column": 9, "reason": "constant", "value": 1.0}])"));
  EXPECT_EQ(j["data"]["columns"]["extracted"], json({"logP", "TPSA", "HBD"}));

  RunResult text =
      RunSarstat({"describe", file, "--drop-near-constant", "0.8", "--drop-duplicate-columns"});
  EXPECT_EQ(text.status, 0) << text.err;
  EXPECT_THAT(text.out, HasSubstr("    column 4 \"fr_nitro\": near-constant (0 in 80.0% of its "
                                  "values)\n"));
  EXPECT_THAT(text.out, HasSubstr("    column 8 \"TPSA_copy\": duplicate of column 5 \"TPSA\"\n"));

  // HBD holds 1 in 3 of its 5 values: a fraction above that keeps it, and
  // fr_nitro too above 0.8; the duplicate goes only when asked for.
  json kept = RunJson({"describe", file, "--drop-near-constant", "0.81", "--json"});
  EXPECT_EQ(Names(kept["statistics"]),
            (std::vector<std::string>{"logP", "fr_nitro", "TPSA", "HBD", "TPSA_copy"}));
}

TEST(DroppingColumns, ConstantOnlyOverTheRowsUsed) {
  TempDir dir;
  // x differs only in the row that a missing value of y removes.
  const std::string file = dir.Write("t.csv",
                                     "id,x,y,z\n"
                                     "a,5,0.1,1.5\n"
                                     "b,5,0.7,2.25\n"
                                     "c,7,NA,3.125\n"
                                     "d,5,0.3,0.5\n");
  RunResult refused = RunSarstat({"pca", file});
  EXPECT_EQ(refused.status, 2);
  EXPECT_THAT(refused.err, HasSubstr("column 2 \"x\" has no variance: every row used holds 5"));
  json j = RunJson({"pca", file, "--drop-constant", "--json"});
  EXPECT_EQ(j["data"]["columns"]["eliminated"],
            json::parse(R"([{"name": "x", "column": 2, "reason": "constant-in-rows-used",
                             "value": 5.0}])"));
  EXPECT_EQ(j["data"]["rows"]["extracted"], 3);
  RunResult text = RunSarstat({"pca", file, "--drop-constant"});
  EXPECT_THAT(text.out,
              HasSubstr("    column 2 \"x\": constant over the rows used (every value 5)\n"));
}

TEST(DroppingColumns, RefusalsOfTheOptions) {
  TempDir dir;
  const std::string file = dir.Write("t.csv", "id,a,b\nr1,0,1\nr2,0,1\nr3,0,1\n");
  RunResult none = RunSarstat({"describe", file, "--drop-constant"});
  EXPECT_EQ(none.status, 2);
  EXPECT_EQ(none.err, "sarstat: " + file +
                          ": no data column is left once every column is dropped: column 2 \"a\": "
                          "constant (every value 0); column 3 \"b\": constant (every value 1)\n");
  for (const char* fraction : {"0", "1.5", "-0.2", "most", "0.9x"}) {
    RunResult r = RunSarstat({"pca", file, "--drop-near-constant", fraction});
    EXPECT_EQ(r.status, 2) << fraction;
    EXPECT_THAT(r.err, HasSubstr("--drop-near-constant: expects a fraction above 0 and at most 1, "
                                 "such as 0.95, not \"" +
                                 std::string(fraction) + "\""))
        << fraction;
  }
}

// An activity and a class among the descriptors.
const std::string kAssay =
    "id,pAct,logP,TPSA,species\n"
    "c1,5.48,1.21,20.23,A\n"
    "c2,6.1,2.35,40.46,B\n"
    "c3,NA,0.87,12.03,A\n"
    "c4,7.02,3.14,55.12,\n"
    "c5,4.9,1.62,33.3,B\n";

TEST(ResponseAndClasses, DescribeReportsThemApart) {
  TempDir dir;
  const std::string file = dir.Write("t.csv", kAssay);
  json j = RunJson({"describe", file, "--response", "pAct", "--classes", "species", "--json"});
  EXPECT_EQ(Names(j["statistics"]), (std::vector<std::string>{"logP", "TPSA"}));
  EXPECT_EQ(j["data"]["response_column"], "pAct");
  EXPECT_EQ(j["data"]["classes_column"], "species");
  json alone = RunJson({"describe", file, "--columns", "pAct", "--json"});
  EXPECT_EQ(j["response"], alone["statistics"][0]);
  EXPECT_EQ(j["response"]["n"], 4);
  EXPECT_EQ(j["classes"], json::parse(R"({"name": "species", "n": 4, "unlabelled": 1,
      "classes": [{"label": "A", "n": 2}, {"label": "B", "n": 2}]})"));

  RunResult text = RunSarstat({"describe", file, "--response", "pAct", "--classes", "species"});
  EXPECT_EQ(text.status, 0) << text.err;
  EXPECT_THAT(text.out,
              HasSubstr("  response: column 2 \"pAct\" (kept apart from the descriptors)\n"
                        "  classes:  column 5 \"species\" (kept apart from the "
                        "descriptors)\n"));
  EXPECT_THAT(text.out, HasSubstr("\nResponse column \"pAct\", over the values it has:\n"));
  EXPECT_THAT(text.out, HasSubstr("\nClasses of column \"species\": 2 classes, 4 rows labelled, 1 "
                                  "without a class\n"
                                  "  class  n\n"
                                  "  A      2\n"
                                  "  B      2\n"));
}

TEST(ResponseAndClasses, AnalysesLeaveThemOutAndCarryThemIntoTheirFiles) {
  TempDir dir;
  const std::string file = dir.Write("t.csv", kAssay);
  const std::string scores = dir.Path("scores.csv");
  json j = RunJson(
      {"pca", file, "--response", "pAct", "--classes", "species", "--scores", scores, "--json"});
  json without = RunJson({"pca", file, "--exclude", "pAct,species", "--json"});
  EXPECT_EQ(j["components"], without["components"]);
  EXPECT_EQ(j["data"]["rows"]["extracted"], 5);  // a missing response drops no row
  const std::vector<std::string> lines = Lines(ReadFile(scores));
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], "id,PC1,PC2,pAct,species");
  EXPECT_THAT(lines[1], ::testing::EndsWith(",5.48,A"));
  EXPECT_THAT(lines[3], ::testing::EndsWith(",,A"));
  EXPECT_THAT(lines[4], ::testing::EndsWith(",7.02,"));

  const std::string csv = dir.Path("nn.csv");
  json n = RunJson({"neighbors", file, "-k", "1", "--response", "pAct", "--classes", "species",
                    "--exact", "--csv", csv, "--json"});
  EXPECT_EQ(n["data"]["columns"]["extracted"], json({"logP", "TPSA"}));
  const json& c3 = n["compounds"][2];
  EXPECT_EQ(c3["name"], "c3");
  EXPECT_TRUE(c3["response"].is_null());
  EXPECT_EQ(c3["class"], "A");
  // c3's nearest neighbour is c1 (logP and TPSA both closest).
  EXPECT_EQ(c3["neighbors"][0]["name"], "c1");
  EXPECT_EQ(c3["neighbors"][0]["response"], 5.48);
  EXPECT_EQ(c3["neighbors"][0]["class"], "A");
  EXPECT_TRUE(n["compounds"][3]["class"].is_null());
  const std::vector<std::string> rows = Lines(ReadFile(csv));
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_EQ(rows[0], "id,rank,neighbor,distance,pAct,neighbor_pAct,species,neighbor_species");
  EXPECT_THAT(rows[3], ::testing::StartsWith("c3,1,c1,"));
  EXPECT_THAT(rows[3], ::testing::EndsWith(",,5.48,A,A"));
}

TEST(ResponseAndClasses, EveryCommandTakesThem) {
  TempDir dir;
  const std::string file = dir.Write("t.csv", kAssay);
  for (const auto& command : kCommands) {
    json j = RunJson(With(command, file, {"--response", "2", "--classes", "species", "--json"}));
    EXPECT_EQ(j["data"]["response_column"], "pAct") << command[0];
    EXPECT_EQ(j["data"]["columns"]["requested"], json({"logP", "TPSA"})) << command[0];
  }
}

TEST(ResponseAndClasses, RefusedWhereTheyClash) {
  TempDir dir;
  const std::string file = dir.Write("t.csv", kAssay);
  const Refusals cases = {
      {{"--response", "id"},
       ":1: --response names column 1 \"id\", which is the identifier column "
       "(name another with --id, or number the rows with --id none)"},
      {{"--id", "species", "--classes", "species"},
       ":1: --classes names column 5 \"species\", which is the --id column"},
      {{"--response", "pAct", "--classes", "pAct"},
       ":1: --classes names column 2 \"pAct\", which is the --response column"},
      {{"--response", "pAct", "--columns", "logP,pAct"},
       ":1: --columns names \"pAct\", which is the --response column"},
      {{"--response", "pIC50"},
       ":1: --response names \"pIC50\", which is not a column of the header"},
      {{"--response", "species"},
       ":2: column 5 \"species\": \"A\" is not a number"
       " (--na reads such cells as missing; a column of labels is named with --classes or left out "
       "with --exclude)"},
  };
  ExpectRefusals("pca", file, cases);
}

TEST(MissingValues, MoreTokensWithNa) {
  TempDir dir;
  const std::string file = dir.Write("t.csv",
                                     "id,a,b\n"
                                     "r1,1.5,nd\n"
                                     "r2,-999,0.25\n"
                                     "r3,2.5,0.5\n"
                                     "r4,4.25,ND\n"
                                     "r5,3,0.75\n");
  RunResult plain = RunSarstat({"describe", file});
  EXPECT_EQ(plain.status, 2);
  EXPECT_EQ(plain.err,
            "sarstat: " + file +
                ":2: column 3 \"b\": \"nd\" is not a number (--na reads such cells as missing; a "
                "column of labels is named with --classes or left out with --exclude)\n");
  for (const auto& more : std::vector<std::vector<std::string>>{
           {"--na", "nd,-999"}, {"--na", "nd", "--na", "-999"}, {"--na=-999,nd"}}) {
    json j = RunJson(With({"describe", "--json"}, file, more));
    EXPECT_EQ(j["statistics"][0]["n"], 4) << ::testing::PrintToString(more);
    ExpectNear(j["statistics"][0]["mean"], 2.8125, "mean of a");
    EXPECT_EQ(j["statistics"][1]["n"], 3);
    ExpectNear(j["statistics"][1]["mean"], 0.5, "mean of b");
  }
  json pca = RunJson({"pca", file, "--na", "nd,-999", "--json"});
  EXPECT_EQ(pca["data"]["rows"]["extracted"], 2);
  EXPECT_EQ(pca["data"]["rows"]["eliminated"][1]["name"], "r2");
}

// Names as RDKit writes them: a comma in fr_1,2-diol, a quote in one.
const std::string kNames =
    "id,\"fr_1,2-diol\",TPSA,\"say \"\"hi\"\"\",logP\n"
    "m1,0,20.23,1.5,1.21\n"
    "m2,1,40.46,2.5,2.35\n"
    "m3,0,12.03,0.5,0.87\n";

TEST(ColumnNames, ListsTakeNamesQuotedNamesNumbersAndRanges) {
  TempDir dir;
  const std::string file = dir.Write("t.csv", kNames);
  using Names_ = std::vector<std::string>;
  const std::vector<std::pair<std::vector<std::string>, Names_>> cases = {
      {{"--columns", "fr_1,2-diol"}, {"fr_1,2-diol"}},
      {{"--columns", "\"fr_1,2-diol\",TPSA"}, {"fr_1,2-diol", "TPSA"}},
      {{"--columns", "fr_1,2-diol", "--columns", "logP"}, {"fr_1,2-diol", "logP"}},
      {{"--columns", "logP, \"say \"\"hi\"\"\""}, {"logP", "say \"hi\""}},
      {{"--columns", "5,2"}, {"logP", "fr_1,2-diol"}},
      {{"--columns", "3-5"}, {"TPSA", "say \"hi\"", "logP"}},
      {{"--exclude", "\"fr_1,2-diol\",4"}, {"TPSA", "logP"}},
      {{"--exclude", "fr_1,2-diol", "--exclude", "TPSA"}, {"say \"hi\"", "logP"}},
      {{"--id", "5", "--columns", "2-3"}, {"fr_1,2-diol", "TPSA"}},
  };
  for (const auto& [more, names] : cases) {
    json j = RunJson(With({"describe"}, file, [&] {
      std::vector<std::string> args = more;
      args.push_back("--json");
      return args;
    }()));
    EXPECT_EQ(Names(j["statistics"]), names) << ::testing::PrintToString(more);
  }
}

TEST(ColumnNames, ListsThatNameNoColumn) {
  TempDir dir;
  const std::string file = dir.Write("t.csv", kNames);
  const Refusals cases = {
      {{"--columns", "fr_1,2-diol,TPSA"},
       ":1: --columns names \"fr_1\", which is not a column of the header; to name column 2 "
       "\"fr_1,2-diol\", which holds a comma, give it as an --columns of its own or in double "
       "quotes within the list ('\"fr_1,2-diol\"' in a shell)"},
      {{"--exclude", "logP,diol"},
       ":1: --exclude names \"diol\", which is not a column of the header"},
      {{"--columns", "9"}, ":1: --columns names column 9, but the header has 5 columns"},
      {{"--columns", "2-7"}, ":1: --columns names column 7, but the header has 5 columns"},
      {{"--columns", "4-2"}, ": --columns names the range 4-2, which runs backwards"},
      {{"--columns", "\"fr_1,2-diol"}, ": --columns \"fr_1,2-diol: a quoted name is never closed"},
      {{"--columns", "\"TPSA\"x"}, ": --columns \"TPSA\"x: unexpected text after a closing quote"},
      {{"--columns", "TPSA,3"}, ": --columns names \"TPSA\" twice"},
      {{"--id", "0"}, ":1: --id names \"0\", which is not a column of the header"},
  };
  ExpectRefusals("describe", file, cases);
}

TEST(CompoundNames, EmptyAndRepeatedNamesAreWarnedOf) {
  TempDir dir;
  // Without an id column the first descriptor names the compounds.
  const std::string file = dir.Write("t.csv",
                                     "HBD,logP,TPSA\n"
                                     "1,1.21,20.23\n"
                                     "0,2.35,40.46\n"
                                     "1,0.87,12.03\n"
                                     ",3.14,55.12\n"
                                     "2,1.62,33.3\n"
                                     "0,2.75,28.5\n"
                                     "1,0.5,15.25\n");
  const std::string warnings =
      "sarstat: warning: " + file +
      ": 1 row has an empty name in column 1 \"HBD\" (line 5)\n"
      "sarstat: warning: " +
      file +
      ": 2 names in column 1 \"HBD\" are given to more than one row: \"1\" (lines 2, 4 and 8) and "
      "\"0\" (lines 3 and 7); column 1 \"HBD\" names the compounds unless --id names another, and "
      "--id none numbers the rows\n";
  for (const auto& command : kCommands) {
    RunResult r = RunSarstat(With(command, file, {}));
    EXPECT_EQ(r.status, 0) << command[0] << r.err;
    EXPECT_EQ(r.err, warnings) << command[0];
  }
  RunResult j = RunSarstat({"describe", file, "--json"});
  EXPECT_EQ(j.err, warnings);
  json report = json::parse(j.out);
  ASSERT_EQ(report["data"]["warnings"].size(), 2u);
  EXPECT_THAT(report["data"]["warnings"][0].get<std::string>(),
              HasSubstr("1 row has an empty name in column 1 \"HBD\" (line 5)"));

  // Named explicitly, the column is not questioned, only its names.
  RunResult named = RunSarstat({"describe", file, "--id", "HBD"});
  EXPECT_THAT(named.err, HasSubstr("\"0\" (lines 3 and 7)\n"));
  EXPECT_THAT(named.err, Not(HasSubstr("--id none")));
}

TEST(CompoundNames, AWarningQuotingALineBreakStaysOnOneLine) {
  TempDir dir;
  const std::string file = dir.Write("t.csv", "id,a\n\"x\ny\",1.5\n\"x\ny\",2.25\nz,3.75\n");
  RunResult r = RunSarstat({"describe", file});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "sarstat: warning: " + file +
                       ": 1 name in column 1 \"id\" is given to more than one row: \"x\\ny\" "
                       "(lines 2 and 4); column 1 \"id\" names the compounds unless --id names "
                       "another, and --id none numbers the rows\n");
}

TEST(CompoundNames, TheFirstFewOfManyAreShown) {
  TempDir dir;
  std::string text = "name,x\n";
  for (int i = 0; i < 16; ++i)
    text += "n" + std::to_string(i % 7) + "," + std::to_string(i) + ".5\n";
  for (int i = 0; i < 7; ++i) text += "," + std::to_string(i) + ".25\n";
  const std::string file = dir.Write("t.csv", text);
  RunResult r = RunSarstat({"describe", file, "--id", "name"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "sarstat: warning: " + file +
                       ": 7 rows have an empty name in column 1 \"name\" (lines 18, 19, 20, 21, "
                       "22 and 2 more)\n"
                       "sarstat: warning: " +
                       file +
                       ": 7 names in column 1 \"name\" are given to more than one row: \"n0\" "
                       "(lines 2, 9 and 16), \"n1\" (lines 3, 10 and 17), \"n2\" (lines 4 and 11), "
                       "\"n3\" (lines 5 and 12), \"n4\" (lines 6 and 13) and 2 more\n");
}

TEST(CompoundNames, IdNoneNumbersTheRows) {
  TempDir dir;
  const std::string file = dir.Write("t.csv",
                                     "HBD,logP,TPSA\n"
                                     "1,1.21,20.23\n"
                                     "0,2.35,40.46\n"
                                     "1,0.87,12.03\n");
  const std::string scores = dir.Path("scores.csv");
  json j = RunJson({"pca", file, "--id", "none", "--scores", scores, "--json"});
  EXPECT_TRUE(j["data"]["id_column"].is_null());
  EXPECT_EQ(j["data"]["columns"]["requested"], json({"HBD", "logP", "TPSA"}));
  const std::vector<std::string> lines = Lines(ReadFile(scores));
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "row,PC1,PC2");
  EXPECT_THAT(lines[3], ::testing::StartsWith("3,"));
  RunResult text = RunSarstat({"neighbors", file, "--id", "none", "-k", "1"});
  EXPECT_EQ(text.err, "");
  EXPECT_THAT(text.out, HasSubstr("  compounds numbered by row (--id none)\n"));
  EXPECT_THAT(text.out, HasSubstr("\n  row  neighbours"));
}

TEST(Tanimoto, UsesTheValuesAsReadUnlessAskedToScale) {
  TempDir dir;
  const std::string file = dir.Write("t.csv",
                                     "id,u,v,w\n"
                                     "p0,1,0,2\n"
                                     "p1,1,1,0\n"
                                     "p2,0,3,1\n"
                                     "p3,2,1,1\n");
  json byDefault = RunJson({"neighbors", file, "-k", "1", "--metric", "tanimoto", "--json"});
  json none =
      RunJson({"neighbors", file, "-k", "1", "--metric", "tanimoto", "--scale", "none", "--json"});
  json autoscaled =
      RunJson({"neighbors", file, "-k", "1", "--metric", "tanimoto", "--scale", "auto", "--json"});
  EXPECT_EQ(byDefault["scaling"]["method"], "none");
  EXPECT_EQ(byDefault["compounds"], none["compounds"]);
  EXPECT_EQ(autoscaled["scaling"]["method"], "auto");
  EXPECT_NE(autoscaled["compounds"], none["compounds"]);
  // Unscaled, a Tanimoto distance lies within [0, 1]: p0 = (1,0,2) and
  // p3 = (2,1,1) give s = 4, |p0|^2 = 5, |p3|^2 = 6, distance 1 - 4/7.
  ExpectNear(byDefault["compounds"][0]["neighbors"][0]["distance"], 3.0 / 7.0, "p0-p3");
  json euclidean = RunJson({"neighbors", file, "-k", "1", "--json"});
  EXPECT_EQ(euclidean["scaling"]["method"], "auto");
}

// A table analysed with its constant columns dropped, and new compounds for
// it: in another column order, without the dropped columns, with HBD constant
// over them, a missing value written "nd" in n2 and "#N/A" in n3, and the
// response missing for n3 and n4.
const std::string kTrainingExport =
    "id,pAct,logP,fr_ester,TPSA,HBD,ring\n"
    "c1,5.48,1.21,0,20.23,1,1\n"
    "c2,6.1,2.35,0,40.46,0,1\n"
    "c3,7.02,0.87,0,12.03,2,1\n"
    "c4,4.95,3.14,0,55.12,1,1\n"
    "c5,6.33,1.62,0,33.3,1,1\n";
const std::string kNewCompounds =
    "TPSA,id,HBD,logP,pAct\n"
    "25.25,n1,1,1.5,6.2\n"
    "nd,n2,1,2.2,5.1\n"
    "44.4,n3,1,#N/A,\n"
    "30.3,n4,1,2.75,\n";
// The same compounds as the analysis sees them: n2 and n3 left out.
const std::string kNewCompoundsKept =
    "id,logP,TPSA,HBD\n"
    "n1,1.5,25.25,1\n"
    "n4,2.75,30.3,1\n";

TEST(NewCompounds, ReadAsTheAnalysedTableIsRead) {
  TempDir dir;
  const std::string train = dir.Write("train.csv", kTrainingExport);
  const std::string fresh = dir.Write("new.csv", kNewCompounds);
  const std::string projected = dir.Path("projected.csv");
  const std::vector<std::string> reading = {"--response", "pAct", "--drop-constant", "--na", "nd"};

  json j = RunJson(With({"pca", "--json"}, train,
                        With(reading, "--project", {fresh, "--project-csv", projected})));
  const json& data = j["projection"]["data"];
  EXPECT_EQ(data["columns"]["requested"], json({"logP", "TPSA", "HBD"}));
  EXPECT_EQ(data["columns"]["eliminated"], json::array());  // HBD, constant here, is kept
  EXPECT_EQ(data["response_column"], "pAct");
  ASSERT_EQ(data["rows"]["eliminated"].size(), 2u);
  EXPECT_EQ(data["rows"]["eliminated"][0]["name"], "n2");
  EXPECT_EQ(data["rows"]["eliminated"][1]["name"], "n3");
  const json& compounds = j["projection"]["compounds"];
  ASSERT_EQ(compounds.size(), 2u);
  EXPECT_EQ(compounds[0]["response"], 6.2);
  EXPECT_TRUE(compounds[1]["response"].is_null());
  const std::vector<std::string> lines = Lines(ReadFile(projected));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "id,PC1,PC2,PC3,score_distance,residual_distance,pAct");
  EXPECT_THAT(lines[1], ::testing::StartsWith("n1,"));
  EXPECT_THAT(lines[1], ::testing::EndsWith(",6.2"));
  EXPECT_THAT(lines[2], ::testing::EndsWith(","));

  // The numbers are those of the tables written without what the options
  // leave out.
  const std::string plainTrain = dir.Write("plain.csv",
                                           "id,logP,TPSA,HBD\nc1,1.21,20.23,1\nc2,2.35,40.46,0\n"
                                           "c3,0.87,12.03,2\nc4,3.14,55.12,1\nc5,1.62,33.3,1\n");
  const std::string plainNew = dir.Write("plain-new.csv", kNewCompoundsKept);
  json plain = RunJson({"pca", plainTrain, "--project", plainNew, "--json"});
  for (std::size_t i = 0; i < 2; ++i) {
    const json& a = compounds[i];
    const json& b = plain["projection"]["compounds"][i];
    EXPECT_EQ(a["name"], b["name"]);
    EXPECT_EQ(a["scores"], b["scores"]);
    EXPECT_EQ(a["score_distance"], b["score_distance"]);
    EXPECT_EQ(a["residual_distance"], b["residual_distance"]);
  }

  // neighbors --query reads the queries the same way; each one's response
  // (empty where missing) stands beside its neighbour's.
  const std::string nn = dir.Path("nn.csv");
  json q = RunJson(With({"neighbors", "--json", "-k", "1", "--exact"}, train,
                        With(reading, "--query", {fresh, "--csv", nn})));
  EXPECT_EQ(q["queries"]["rows"]["extracted"], 2);
  const std::vector<std::vector<std::string>> rows = CsvRows(ReadFile(nn));
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"id", "rank", "neighbor", "distance", "pAct",
                                               "neighbor_pAct"}));
  const std::map<std::string, std::string> trainingResponse = {
      {"c1", "5.48"}, {"c2", "6.1"}, {"c3", "7.02"}, {"c4", "4.95"}, {"c5", "6.33"}};
  for (std::size_t r = 1; r < 3; ++r) {
    ASSERT_EQ(rows[r].size(), 6u);
    EXPECT_EQ(rows[r][4], r == 1 ? "6.2" : "");
    EXPECT_EQ(rows[r][5], trainingResponse.at(rows[r][2]));
    EXPECT_EQ(q["compounds"][r - 1]["neighbors"][0]["response"], std::stod(rows[r][5]));
  }
  // A query file without the response column gives an empty one.
  const std::string unmeasured = dir.Write("unmeasured.csv", kNewCompoundsKept);
  RunResult u = RunSarstat(
      With({"neighbors", "-k", "1"}, train, With(reading, "--query", {unmeasured, "--csv", nn})));
  EXPECT_EQ(u.status, 0) << u.err;
  const std::vector<std::vector<std::string>> unmeasuredRows = CsvRows(ReadFile(nn));
  ASSERT_EQ(unmeasuredRows.size(), 3u);
  EXPECT_EQ(unmeasuredRows[1][4], "");
  EXPECT_EQ(unmeasuredRows[1][5], trainingResponse.at(unmeasuredRows[1][2]));

  // Without the options the file is refused as the table would be.
  for (const char* command : {"pca", "neighbors"}) {
    const std::string option = std::string(command) == "pca" ? "--project" : "--query";
    RunResult noTokens =
        RunSarstat({command, train, "--response", "pAct", "--drop-constant", option, fresh});
    EXPECT_EQ(noTokens.status, 2) << command;
    EXPECT_EQ(noTokens.err, "sarstat: " + fresh +
                                ":3: column 1 \"TPSA\": \"nd\" is not a number (--na reads such "
                                "cells as missing; a column of labels is named with --classes or "
                                "left out with --exclude)\n");
    // Only the columns analysed are needed.
    RunResult analysedOnly = RunSarstat({command, train, "--response", "pAct", "--drop-constant",
                                         "--na", "nd", option, plainTrain});
    EXPECT_EQ(analysedOnly.status, 0) << analysedOnly.err;
    const std::string lacking = dir.Write("lacking.csv", "id,logP,TPSA\nn1,1.5,25.25\n");
    RunResult noDrops = RunSarstat(
        {command, train, "--response", "pAct", "--drop-constant", "--na", "nd", option, lacking});
    EXPECT_EQ(noDrops.status, 2) << command;
    EXPECT_EQ(noDrops.err, "sarstat: " + lacking + ":1: the column \"HBD\" that " + train +
                               " was analysed with is missing\n");
  }
}

TEST(NewCompounds, NamedOrNumberedAsTheAnalysedTable) {
  TempDir dir;
  const std::string train = dir.Write("train.csv",
                                      "logP,TPSA,HBD\n"
                                      "1.21,20.23,1\n"
                                      "2.35,40.46,0\n"
                                      "0.87,12.03,2\n");
  // With --id none the rows of both are numbered: no id column is needed.
  const std::string numbered = dir.Write("numbered.csv", "HBD,logP,TPSA\n1,1.5,25.25\n0,2.2,3\n");
  json j = RunJson({"pca", train, "--id", "none", "--project", numbered, "--json"});
  EXPECT_TRUE(j["projection"]["data"]["id_column"].is_null());
  EXPECT_EQ(j["projection"]["compounds"][1]["name"], "2");
  json q = RunJson({"neighbors", train, "--id", "none", "-k", "1", "--query", numbered, "--json"});
  EXPECT_EQ(q["compounds"][0]["name"], "1");

  // Repeated and empty names among the new compounds are warned of.
  const std::string named = dir.Write("named.csv",
                                      "logP,TPSA,HBD\n"
                                      "1.5,25.25,1\n"
                                      "1.5,30.5,0\n"
                                      ",31.25,2\n");
  const std::string trainNamed = dir.Write("named-train.csv",
                                           "logP,TPSA,HBD\n"
                                           "a,20.23,1\nb,40.46,0\nc,12.03,2\n");
  RunResult r = RunSarstat({"neighbors", trainNamed, "-k", "1", "--query", named});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "sarstat: warning: " + named +
                       ": 1 row has an empty name in column 1 \"logP\" (line 4)\n"
                       "sarstat: warning: " +
                       named +
                       ": 1 name in column 1 \"logP\" is given to more than one row: \"1.5\" "
                       "(lines 2 and 3)\n");
}

TEST(DemoData, TheActivityIsTheResponse) {
  json d = RunJson(
      {"describe", SARSTAT_DEMO_CSV, "--response", "pAct", "--classes", "potency", "--json"});
  EXPECT_EQ(d["statistics"].size(), 12u);
  EXPECT_EQ(d["response"]["name"], "pAct");
  EXPECT_EQ(d["response"]["n"], 1017);
  EXPECT_EQ(d["data"]["warnings"], json::array());
  json pca =
      RunJson({"pca", SARSTAT_DEMO_CSV, "--response", "pAct", "--classes", "potency", "--json"});
  json excluded =
      RunJson({"pca", SARSTAT_DEMO_CSV, "--exclude", "pAct", "--classes", "potency", "--json"});
  EXPECT_EQ(pca["components"], excluded["components"]);
  // Nothing in the demo table is constant or repeated.
  json dropped = RunJson({"pca", SARSTAT_DEMO_CSV, "--response", "pAct", "--classes", "potency",
                          "--drop-constant", "--drop-duplicate-columns", "--json"});
  EXPECT_EQ(dropped["data"]["columns"]["eliminated"], json::array());
  EXPECT_EQ(dropped["components"], excluded["components"]);
}

}  // namespace
}  // namespace sarstat_cli_test
