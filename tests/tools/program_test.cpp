// Runs the real sarstat program on small files and checks its reports, its
// files and its refusals of bad input.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "program_checks.hpp"
#include "run_program.hpp"

namespace sarstat_cli_test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using json = nlohmann::json;

const std::string kSmall =
    "id,a,b\n"
    "r1,1,2\n"
    "r2,2,3\n"
    "r3,3,5\n"
    "r4,4,11\n";

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
    text.replace(at, from.size(), to);
    at += to.size();
  }
  return text;
}

// One bad input: the file's text (none: the path names no file), the
// arguments ({file} stands for its path) and the one message expected.
struct BadInput {
  const char* what;
  const char* text;  // nullptr: no file is written
  std::vector<std::string> args;
  std::string message;
};

void PrintTo(const BadInput& c, std::ostream* os) {
  *os << c.what;
}

class BadInputs : public ::testing::TestWithParam<BadInput> {};

TEST_P(BadInputs, AreRefusedWithOneLocatedMessageAndStatus2) {
  const BadInput& c = GetParam();
  TempDir dir;
  const std::string file = c.text ? dir.Write("t.csv", c.text) : dir.Path("absent.csv");
  std::vector<std::string> args;
  for (const std::string& a : c.args) args.push_back(Replace(a, "{file}", file));
  RunResult r = RunSarstat(args);
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_EQ(r.err, "sarstat: " + Replace(c.message, "{file}", file) + "\n");
  EXPECT_EQ(r.out, "");
}

INSTANTIATE_TEST_SUITE_P(
    Program, BadInputs,
    ::testing::Values(
        BadInput{"file that does not exist",
                 nullptr,
                 {"describe", "{file}"},
                 "{file}: cannot open: No such file or directory"},
        BadInput{"empty file", "", {"describe", "{file}"}, "{file}: the file is empty"},
        BadInput{"header without rows",
                 "id,a,b\r\n",
                 {"describe", "{file}"},
                 "{file}:1: the header is not followed by any row"},
        BadInput{"row of the wrong length",
                 "id,a,b\nr1,1,2\nr2,1\n",
                 {"describe", "{file}"},
                 "{file}:3: the row has 2 fields, the header (line 1) has 3"},
        BadInput{"non-numeric cell",
                 "id,a,b\nr1,1,2\nr2,1,high\n",
                 {"describe", "{file}"},
                 "{file}:3: column 3 \"b\": \"high\" is not a number"
                 " (--na reads such cells as missing; a column of labels is named with --classes "
                 "or left out with --exclude)"},
        BadInput{"number beyond double precision",
                 "id,a,b\nr1,1,2\nr2,1,1e400\n",
                 {"describe", "{file}"},
                 "{file}:3: column 3 \"b\": \"1e400\" is a number too large or too small to "
                 "hold in double precision"},
        BadInput{"non-numeric cell after a quoted line break",
                 "id,a\n\"r\n1\",1\nr2,x\n",
                 {"pca", "{file}"},
                 "{file}:4: column 2 \"a\": \"x\" is not a number"
                 " (--na reads such cells as missing; a column of labels is named with --classes "
                 "or left out with --exclude)"},
        BadInput{"line break inside a quoted cell the message quotes",
                 "id,a\nr1,\"1\n2\"\nr2,3\n",
                 {"describe", "{file}"},
                 "{file}:2: column 2 \"a\": \"1\\n2\" is not a number"
                 " (--na reads such cells as missing; a column of labels is named with --classes "
                 "or left out with --exclude)"},
        BadInput{"semicolon-separated file",
                 "id;a;b\nr1;1,5;2\nr2;3;4\n",
                 {"describe", "{file}"},
                 "{file}:1: the header is one column \"id;a;b\": the fields of a table must be "
                 "separated by commas"},
        BadInput{"tab-separated file",
                 "id\ta\nr1\t1\nr2\t3\n",
                 {"pca", "{file}"},
                 "{file}:1: the header is one column \"id\ta\": the fields of a table must be "
                 "separated by commas"},
        BadInput{"duplicate column name",
                 "id,a,b,a\nr1,1,2,3\n",
                 {"describe", "{file}"},
                 "{file}:1: column 4 \"a\" repeats the name of column 2"},
        BadInput{"unclosed quote",
                 "id,a\n\"r1,1\n",
                 {"describe", "{file}"},
                 "{file}:2: a quoted field is never closed"},
        BadInput{"unknown column in --columns",
                 kSmall.c_str(),
                 {"describe", "{file}", "--columns", "a,logP"},
                 "{file}:1: --columns names \"logP\", which is not a column of the header"},
        BadInput{"unknown column in --exclude",
                 kSmall.c_str(),
                 {"pca", "{file}", "--exclude", "c"},
                 "{file}:1: --exclude names \"c\", which is not a column of the header"},
        BadInput{"unknown column in --id",
                 kSmall.c_str(),
                 {"neighbors", "{file}", "--id", "name"},
                 "{file}:1: --id names \"name\", which is not a column of the header"},
        BadInput{"no column left",
                 kSmall.c_str(),
                 {"describe", "{file}", "--exclude", "a,b"},
                 "{file}: no data column is left besides the identifier column 1 \"id\""},
        BadInput{"column with no variance",
                 "id,a,b\nr1,1,7\nr2,2,7\nr3,4,7\n",
                 {"pca", "{file}"},
                 "{file}: column 3 \"b\" has no variance: every row used holds 7 (leave it out "
                 "with --exclude, or every such column with --drop-constant)"},
        BadInput{"no variance once rows with missing values are dropped",
                 "id,a,b\nr1,1,7\nr2,2,NA\nr3,4,7\n",
                 {"neighbors", "{file}", "-k", "1"},
                 "{file}: column 3 \"b\" has no variance: every row used holds 7 (leave it out "
                 "with --exclude, or every such column with --drop-constant)"},
        BadInput{"values whose squares overflow",
                 "id,a,b\nr1,1e300,2\nr2,3e300,4\nr3,-2e300,1\n",
                 {"pca", "{file}"},
                 "{file}: column 2 \"a\": its values are too large to compute with (the largest "
                 "magnitude is 3e+300)"},
        BadInput{"values whose fourth powers overflow",
                 "id,a,b\nr1,1e90,2\nr2,3e90,4\nr3,-2e90,1\n",
                 {"describe", "{file}"},
                 "{file}: column 2 \"a\": its values are too large to compute with (the largest "
                 "magnitude is 3e+90)"},
        BadInput{"values whose cubed differences underflow",
                 "id,a,b\nr1,1e-120,2\nr2,3e-120,4\nr3,-2e-120,1\n",
                 {"describe", "{file}"},
                 "{file}: column 2 \"a\": its values are too small to compute with (the largest "
                 "magnitude is 3e-120)"},
        BadInput{"every column that cannot be computed with, at once",
                 "id,a,b,c\nr1,1e300,2,1e-300\nr2,3e300,4,3e-300\nr3,-2e300,1,-2e-300\n",
                 {"pca", "{file}"},
                 "{file}: 2 columns have values that cannot be computed with in double precision: "
                 "column 2 \"a\": values are too large (the largest magnitude is 3e+300); column 4 "
                 "\"c\": values differ by too little (the standard deviation underflows to 0)"},
        BadInput{"values whose differences underflow",
                 "id,a,b\nr1,1e-300,2\nr2,3e-300,4\nr3,-2e-300,1\n",
                 {"neighbors", "{file}", "-k", "1"},
                 "{file}: column 2 \"a\": its values differ by too little to compute with (the "
                 "standard deviation underflows to 0)"},
        BadInput{"too few rows for describe",
                 "id,a\nr1,1\n",
                 {"describe", "{file}"},
                 "{file}: describe needs at least 2 rows, 1 is left"},
        BadInput{"too few rows once rows with missing values are dropped",
                 "id,a,b\nr1,1,2\nr2,,3\nr3,NaN,4\n",
                 {"pca", "{file}"},
                 "{file}: pca needs at least 2 rows, 1 is left after 2 rows with missing values "
                 "were dropped (missing: column 2 \"a\" in 2 rows)"},
        BadInput{"a column entirely missing",
                 "id,a,b\nr1,1,NA\nr2,,NA\nr3,3,\n",
                 {"pca", "{file}"},
                 "{file}: pca needs at least 2 rows, 0 are left after 3 rows with missing "
                 "values were dropped (missing: column 2 \"a\" in 1 row, column 3 \"b\" in "
                 "every row)"},
        BadInput{"a trailing comma on every line",
                 "id,a,b,\nr1,1,2,\nr2,2,3,\n",
                 {"pca", "{file}"},
                 "{file}: pca needs at least 2 rows, 0 are left after 2 rows with missing values "
                 "were dropped (missing: column 4 \"\" in every row)"},
        BadInput{"too few rows for the neighbour count",
                 kSmall.c_str(),
                 {"neighbors", "{file}", "-k", "4"},
                 "{file}: neighbors with -k 4 needs at least 5 rows, 4 are left"},
        BadInput{
            "the largest neighbour count",
            kSmall.c_str(),
            {"neighbors", "{file}", "-k", "2147483647"},
            "{file}: neighbors with -k 2147483647 needs at least 2147483648 rows, 4 are left"}));

TEST(ProgramErrors, UnreadableFile) {
  TempDir dir;
  const std::string path = dir.Path(".");  // a directory opens, but cannot be read
  RunResult r = RunSarstat({"describe", path});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "sarstat: " + path + ": cannot read: Is a directory\n");
  EXPECT_EQ(r.out, "");
}

// A NUL byte is no text a table holds: the file is refused at the first one,
// on the line where it stands as the reader counts lines.
TEST(ProgramErrors, BinaryDataIsRefusedAtTheFirstNul) {
  using namespace std::string_literals;
  const std::pair<std::string, long> cases[] = {
      {"id,\0a\nr1,1\nr2,2\n"s, 1},          {"id,a\nr1,1\nr2,2\0\n"s, 3},
      {"id,a\n\"r\n1\",1\n\"r\0\",2\n"s, 4},  // after a quoted line break
      {"id,a\r\nr1,1\rr2,2\r\n\nr3,\0"s, 5},  // CRLF, a lone CR, a blank line
      {"id,a\nr1,1\nr2,2\n\0\0\0\0"s, 4},     // after the last row
      {"id,a\n\"\r\n\r\n\0\""s, 4},           // inside an unclosed quote
  };
  TempDir dir;
  for (const auto& [text, line] : cases) {
    const std::string file = dir.Write("t.csv", text);
    RunResult r = RunSarstat({"pca", file, "--json"});
    EXPECT_EQ(r.status, 2) << line;
    EXPECT_EQ(r.err, "sarstat: " + file + ": binary data at line " + std::to_string(line) + "\n");
    EXPECT_EQ(r.out, "");
  }
}

// Reading stops at the first NUL: a device that gives NUL bytes for ever is
// refused at once instead of being read until memory runs out.
TEST(ProgramErrors, EndlessBinaryDeviceIsRefusedAtOnce) {
  RunResult zero = RunSarstat({"describe", "/dev/zero"});
  EXPECT_EQ(zero.status, 2);
  EXPECT_EQ(zero.err, "sarstat: /dev/zero: binary data at line 1\n");
}

TEST(ProgramErrors, UsageErrorsExitWith2) {
  TempDir dir;
  const std::string file = dir.Write("t.csv", kSmall);
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"fit", file},
      {"describe"},
      {"describe", file, "--bogus"},
      {"pca", file, "--scale", "log"},
      {"neighbors", file, "-k", "0"},
      {"neighbors", file, "--metric", "manhattan"},
  };
  for (const auto& args : cases) {
    RunResult r = RunSarstat(args);
    EXPECT_EQ(r.status, 2) << ::testing::PrintToString(args) << r.err;
    EXPECT_THAT(r.err, HasSubstr("Run 'sarstat --help' for usage."));
  }
}

TEST(ProgramErrors, CountOptionsSayWhatTheyTake) {
  TempDir dir;
  const std::string file = dir.Write("t.csv", kSmall);
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"neighbors", file, "-k", "0"},
       "-k: expects a whole number from 1 to 2147483647, not \"0\""},
      {{"neighbors", file, "-k", "-1"},
       "-k: expects a whole number from 1 to 2147483647, not \"-1\""},
      {{"neighbors", file, "-k", "abc"},
       "-k: expects a whole number from 1 to 2147483647, not \"abc\""},
      {{"neighbors", file, "-k", "1.5"},
       "-k: expects a whole number from 1 to 2147483647, not \"1.5\""},
      {{"neighbors", file, "-k", "99999999999"},
       "-k: expects a whole number from 1 to 2147483647, not \"99999999999\""},
      {{"pca", file, "--show", "0"},
       "--show: expects a whole number from 1 to 2147483647, not \"0\""},
  };
  for (const auto& [args, message] : cases) {
    RunResult r = RunSarstat(args);
    EXPECT_EQ(r.status, 2) << ::testing::PrintToString(args);
    EXPECT_EQ(r.err, "sarstat: " + message + "\nRun 'sarstat --help' for usage.\n");
    EXPECT_EQ(r.out, "");
  }
}

TEST(ProgramHelp, EveryCommandExplainsItsOptions) {
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"", {"describe", "pca", "neighbors", "mlr", "--version"}},
      {"describe", {"each over the values it has"}},
      {"pca",
       {"--scale", "--scores", "--show", "auto", "--all-components", "p * eps * lambda1",
        "--project", "--project-csv", "--components", "score distance", "residual distance",
        "Reading a table of new compounds"}},
      {"mlr",
       {"--response", "--f-in", "--f-out", "--max-steps", "--max-corr", "--start", "--validate",
        "loo", "groups:G", "random:G,F", "--seed", "--predictions", "q^2 = 1 - PRESS / SYY",
        "exit status is 130"}},
      {"da",
       {"--select", "forward", "steps:N", "--validate", "groups:G", "random:G,F", "--seed",
        "--distances", "exit status is 130"}},
      {"neighbors",
       {"-k", "--metric", "--exact", "--csv", "tanimoto",
        "(default: auto; none with --metric tanimoto)",
        "the values are used as read unless --scale is\ngiven", "relative 1e-11", "--query",
        "Reading a table of new compounds"}},
  };
  // What every command takes for reading its table.
  const std::vector<std::string> tableWords = {"TABLE",
                                               "--id",
                                               "--id none",
                                               "--columns",
                                               "--exclude",
                                               "--response",
                                               "--classes",
                                               "--na",
                                               "--drop-constant",
                                               "--drop-near-constant",
                                               "--drop-duplicate-columns",
                                               "--json",
                                               "empty cells, NA, NaN, #N/A, N/A, NULL, ? and -",
                                               "\"quoted names\"",
                                               "ranges such as 5-12"};
  for (const auto& [command, words] : cases) {
    std::vector<std::string> args;
    if (!command.empty()) args.push_back(command);
    args.push_back("--help");
    RunResult r = RunSarstat(args);
    EXPECT_EQ(r.status, 0) << command;
    EXPECT_EQ(r.err, "");
    for (const std::string& w : words) EXPECT_THAT(r.out, HasSubstr(w)) << command;
    ExpectLinesWithin100(r.out, command + " --help");
    if (command.empty()) continue;
    for (const std::string& w : tableWords) EXPECT_THAT(r.out, HasSubstr(w)) << command;
  }
  RunResult v = RunSarstat({"--version"});
  EXPECT_EQ(v.status, 0);
  EXPECT_THAT(v.out, ::testing::MatchesRegex("sarstat [0-9]+\\.[0-9]+\\.[0-9]+\n"));
}

TEST(Describe, StatisticsOfEveryColumn) {
  TempDir dir;
  const std::string file = dir.Write("t.csv", kSmall);
  json j = RunJson({"describe", file, "--json"});
  EXPECT_EQ(j["command"], "describe");
  EXPECT_EQ(j["data"]["id_column"], "id");
  EXPECT_EQ(j["data"]["rows"]["extracted"], 4);
  ASSERT_EQ(j["statistics"].size(), 2u);
  // numpy: mean, std(ddof=1), mean(|d|), mean(d**3)/s**3, mean(d**4)/s**4 - 3, var(ddof=0);
  // scipy.stats skew and kurtosis with bias=False (G1, G2); describe_reference.py.
  struct Expected {
    const char* name;
    double mean, sd, mad, skewness, kurtosis, variance, minimum, maximum, g1, g2;
  };
  const Expected expected[] = {
      {"a", 2.5, 1.2909944487358056, 1.0, 0.0, -2.0775, 1.25, 1, 4, 0.0, -1.1999999999999993},
      {"b", 5.25, 4.031128874149275, 2.875, 0.5510004555789838, -1.8351923076923073, 12.1875, 2, 11,
       1.4693345482106233, 2.0307692307692307},
  };
  for (std::size_t c = 0; c < 2; ++c) {
    const json& s = j["statistics"][c];
    const Expected& e = expected[c];
    EXPECT_EQ(s["name"], e.name);
    EXPECT_EQ(s["n"], 4);
    ExpectNear(s["mean"], e.mean, "mean");
    ExpectNear(s["sd"], e.sd, "sd");
    ExpectNear(s["mean_absolute_deviation"], e.mad, "mad");
    ExpectNear(s["skewness"], e.skewness, "skewness");
    ExpectNear(s["excess_kurtosis"], e.kurtosis, "kurtosis");
    ExpectNear(s["skewness_adjusted"], e.g1, "G1");
    ExpectNear(s["excess_kurtosis_adjusted"], e.g2, "G2");
    ExpectNear(s["variance_n"], e.variance, "variance");
    ExpectNear(s["minimum"], e.minimum, "minimum");
    ExpectNear(s["maximum"], e.maximum, "maximum");
    ExpectNear(s["range"], e.maximum - e.minimum, "range");
  }

  RunResult text = RunSarstat({"describe", file});
  EXPECT_EQ(text.status, 0);
  EXPECT_THAT(text.out, HasSubstr("rows:    4 requested, 4 extracted, 0 missing, 0 eliminated"));
  // Each column's numbers share their decimals; a's skewness is 0 up to rounding.
  EXPECT_THAT(text.out,
              HasSubstr("\n  a       4  2.50000  1.29099    1    4       1.00000  0.000000  "
                        "-2.07750  0.00000  -1.20000\n"
                        "  b       4  5.25000  4.03113    2   11       2.87500  0.551000  "
                        "-1.83519  1.46933   2.03077\n"));
  // The report states what it computes.
  EXPECT_THAT(text.out,
              HasSubstr("  sd: standard deviation, divisor n - 1; mean abs dev: the mean of "
                        "|x - mean|;\n"
                        "  skewness b1 = m3 / sd^3 and kurtosis b2 = m4 / sd^4 - 3, mk the mean "
                        "of (x - mean)^k;\n"
                        "  G1, G2: the adjusted skewness and excess kurtosis that pandas and "
                        "spreadsheets print;\n"));
}

// An en dash: what the report shows for a statistic that is not defined.
const std::string kDash = "\xE2\x80\x93";

TEST(Describe, StatisticsNotDefinedForAColumnAreShownAsADash) {
  TempDir dir;
  // flat is constant; one has a single value; none has no value; three has
  // three values, too few for G2.
  const std::string file = dir.Write("t.csv",
                                     "id,flat,one,none,three\n"
                                     "r1,0.1,,,0.5\n"
                                     "r2,0.1,2.5,NA,1.5\n"
                                     "r3,0.1,,,4\n");
  json j = RunJson({"describe", file, "--json"});
  const json& s = j["statistics"];
  ASSERT_EQ(s.size(), 4u);
  // The mean of three values 0.1 computed as a sum over n differs from 0.1
  // in the last bit; a constant column's statistics are exact nonetheless.
  EXPECT_EQ(s[0]["n"], 3);
  EXPECT_EQ(s[0]["mean"], 0.1);
  EXPECT_EQ(s[0]["sd"], 0.0);
  EXPECT_EQ(s[0]["variance_n"], 0.0);
  EXPECT_EQ(s[0]["mean_absolute_deviation"], 0.0);
  for (const char* key :
       {"skewness", "excess_kurtosis", "skewness_adjusted", "excess_kurtosis_adjusted"}) {
    EXPECT_TRUE(s[0][key].is_null()) << key;
    EXPECT_TRUE(s[1][key].is_null()) << key;
    EXPECT_TRUE(s[2][key].is_null()) << key;
  }
  EXPECT_EQ(s[1]["n"], 1);
  ExpectNear(s[1]["mean"], 2.5, "mean of one");
  EXPECT_TRUE(s[1]["sd"].is_null());
  EXPECT_EQ(s[2]["n"], 0);
  for (const char* key : {"mean", "sd", "minimum", "maximum", "range", "mean_absolute_deviation"}) {
    EXPECT_TRUE(s[2][key].is_null()) << key;
  }
  // b1 and scipy.stats.skew([0.5, 1.5, 4], bias=False); describe_reference.py.
  ExpectNear(s[3]["skewness"], 0.25601547518087503, "b1");
  ExpectNear(s[3]["skewness_adjusted"], 1.1520696383139375, "G1");
  EXPECT_TRUE(s[3]["excess_kurtosis_adjusted"].is_null());

  RunResult text = RunSarstat({"describe", file});
  EXPECT_EQ(text.status, 0) << text.err;
  const std::string d = " +" + kDash;
  EXPECT_THAT(text.out,
              ::testing::ContainsRegex("\n  flat +3 +0\\.10000 +0\\.00000 +0\\.10000 +0\\.10000 "
                                       "+0\\.00000" +
                                       d + d + d + d + "\n"));
  EXPECT_THAT(text.out,
              ::testing::ContainsRegex("\n  none +0" + d + d + d + d + d + d + d + d + d + "\n"));
}

TEST(Describe, EachColumnOverTheValuesItHas) {
  TempDir dir;
  // One value missing in each of three columns, in three different rows, each
  // written as spreadsheets write it: every column keeps n - 1 values.
  const std::string withMissing = dir.Write("m.csv",
                                            "id,a,b,c,note\n"
                                            "r1,1.1,2,#N/A,x\n"
                                            "r2,2.3,N/A,0.5,y\n"
                                            "r3,NULL,5,0.25,\n"
                                            "r4,4.7,?,-,z\n"
                                            "r5,4,3.5,0.125,w\n");
  json j = RunJson({"describe", withMissing, "--exclude", "note", "--json"});
  const char* alone[] = {"id,a\nr1,1.1\nr2,2.3\nr4,4.7\nr5,4\n", "id,b\nr1,2\nr3,5\nr5,3.5\n",
                         "id,c\nr2,0.5\nr3,0.25\nr5,0.125\n"};
  const int n[] = {4, 3, 3};
  ASSERT_EQ(j["statistics"].size(), 3u);
  for (std::size_t c = 0; c < 3; ++c) {
    json reference = RunJson({"describe", dir.Write("alone.csv", alone[c]), "--json"});
    EXPECT_EQ(j["statistics"][c], reference["statistics"][0]) << c;
    EXPECT_EQ(j["statistics"][c]["n"], n[c]);
  }
  EXPECT_EQ(j["data"]["rows"]["requested"], 5);
  EXPECT_EQ(j["data"]["rows"]["extracted"], 5);
  EXPECT_EQ(j["data"]["rows"]["eliminated"], json::array());
  EXPECT_EQ(j["data"]["cells_eliminated"], 5);
  EXPECT_EQ(j["data"]["columns"]["requested"], json({"a", "b", "c"}));

  RunResult text = RunSarstat({"describe", withMissing, "--exclude", "note"});
  EXPECT_EQ(text.status, 0);
  EXPECT_THAT(text.out, HasSubstr("rows:    5 requested, 5 extracted, 0 missing, 0 eliminated\n"
                                  "  5 missing values, each left out of its own column only\n"));
  EXPECT_THAT(text.out, ::testing::ContainsRegex("\n  b +3 "));

  // The analyses still drop every row with a missing value in a column used.
  RunResult pca = RunSarstat({"pca", withMissing, "--exclude", "note"});
  EXPECT_EQ(pca.status, 2);
  EXPECT_THAT(pca.err, HasSubstr("pca needs at least 2 rows, 1 is left after 4 rows with missing "
                                 "values were dropped"));
}

TEST(Describe, FileFormatVariantsReadTheSame) {
  TempDir dir;
  const std::string plain = dir.Write("plain.csv", kSmall);
  const std::string variant = dir.Write("variant.csv",
                                        "\xEF\xBB\xBF\"id\",\"a\", b \r\n"
                                        "\"r1\",1,\" 2\"\r\n"
                                        "r2 , 2.0 ,3e0\r\n"
                                        "\r\n"
                                        "\"r3\",\"3\",+5\r\n"
                                        "r4,4,11");
  json a = RunJson({"describe", plain, "--json"});
  json b = RunJson({"describe", variant, "--json"});
  EXPECT_EQ(a["statistics"], b["statistics"]);
}

TEST(Describe, IdAndColumnsChooseWhatIsUsed) {
  TempDir dir;
  const std::string file = dir.Write("t.csv", "a,name,b\n1,r1,2\n2,r2,3\n3,r3,5\n4,r4,11\n");
  json j = RunJson({"describe", file, "--id", "name", "--columns", "b,a", "--json"});
  EXPECT_EQ(j["data"]["id_column"], "name");
  ASSERT_EQ(j["statistics"].size(), 2u);
  EXPECT_EQ(j["statistics"][0]["name"], "b");
  EXPECT_EQ(j["statistics"][1]["name"], "a");
  ExpectNear(j["statistics"][0]["mean"], 5.25, "mean of b");
}

TEST(Neighbors, TiesAtTheKthDistance) {
  TempDir dir;
  const std::string file = dir.Write("t.csv", "id,x\np0,0\np1,1\np2,2\n");
  const std::string csv = dir.Path("n.csv");
  RunResult r = RunSarstat({"neighbors", file, "-k", "1", "--scale", "none", "--csv", csv});
  EXPECT_EQ(r.status, 0) << r.err;
  // p1 lies at distance 1 from both others: without --exact both are listed.
  EXPECT_EQ(ReadFile(csv),
            "id,rank,neighbor,distance\n"
            "p0,1,p1,1\n"
            "p1,1,p0,1\n"
            "p1,2,p2,1\n"
            "p2,1,p1,1\n");
  EXPECT_THAT(r.out, HasSubstr("  p1  p0 (1), p2 (1)\n"));

  json j = RunJson({"neighbors", file, "-k", "1", "--scale", "none", "--exact", "--json"});
  EXPECT_EQ(j["compounds"][1]["neighbors"], json::parse(R"([{"name":"p0","distance":1.0}])"));
}

TEST(Neighbors, AutoscaledEuclideanAndTanimoto) {
  TempDir dir;
  // Autoscaled, x = (-1, 0, 1) and y = (-1, 1, 0) (means 1 and 4, sd 1 and 2).
  const std::string file = dir.Write("t.csv", "id,x,y\np0,0,2\np1,1,6\np2,2,4\n");
  json j = RunJson({"neighbors", file, "-k", "1", "--json"});
  // p0 = (-1,-1), p1 = (0,1), p2 = (1,0): p0-p1 and p0-p2 are sqrt(5), p1-p2 is sqrt(2).
  EXPECT_EQ(j["compounds"][0]["neighbors"].size(), 2u);
  ExpectNear(j["compounds"][0]["neighbors"][0]["distance"], std::sqrt(5.0), "p0");
  EXPECT_EQ(j["compounds"][1]["neighbors"][0]["name"], "p2");
  ExpectNear(j["compounds"][1]["neighbors"][0]["distance"], std::sqrt(2.0), "p1");
  ExpectNear(j["scaling"]["columns"][1]["scale"], 2.0, "scale of y");
  ExpectNear(j["scaling"]["columns"][1]["offset"], 4.0, "offset of y");

  // Unscaled Tanimoto: p0 = (1,0), p1 = (1,1), p2 = (0,3). s(p0,p1) = 1, d = 1 + 2 - 1,
  // distance 0.5; s(p0,p2) = 0, distance 1; s(p1,p2) = 3, d = 2 + 9 - 3, distance 0.625.
  const std::string counts = dir.Write("c.csv", "id,u,v\np0,1,0\np1,1,1\np2,0,3\n");
  json t = RunJson(
      {"neighbors", counts, "-k", "1", "--scale", "none", "--metric", "tanimoto", "--json"});
  EXPECT_EQ(t["compounds"][0]["neighbors"][0]["name"], "p1");
  ExpectNear(t["compounds"][0]["neighbors"][0]["distance"], 0.5, "p0-p1");
  EXPECT_EQ(t["compounds"][2]["neighbors"][0]["name"], "p1");
  ExpectNear(t["compounds"][2]["neighbors"][0]["distance"], 0.625, "p2-p1");
}

// A table of names with accents, as a spreadsheet saves it in Windows-1252
// (0xE9 e acute, 0x80 euro sign, 0x96 en dash) and in UTF-8.
const std::string kLatinTable =
    "id,pK\xE9,logP\n"
    "caf\xE9,1.5,0.25\n"
    "\x80-1,2.5,1.75\n"
    "r\x96"
    "3,4.25,0.5\n";
const std::string kUtf8Table =
    "id,pK\xC3\xA9,logP\n"
    "caf\xC3\xA9,1.5,0.25\n"
    "\xE2\x82\xAC-1,2.5,1.75\n"
    "r\xE2\x80\x93"
    "3,4.25,0.5\n";

TEST(Encodings, TextThatIsNotUtf8IsReadAsWindows1252AndSaidSo) {
  TempDir dir;
  const std::string latin = dir.Write("latin.csv", kLatinTable);
  const std::string utf8 = dir.Write("utf8.csv", kUtf8Table);

  json j = RunJson({"describe", latin, "--json"});
  EXPECT_EQ(j["data"]["encoding"], "Windows-1252");
  EXPECT_EQ(j["statistics"][0]["name"], "pK\xC3\xA9");
  json u = RunJson({"describe", utf8, "--json"});
  EXPECT_EQ(u["data"]["encoding"], "UTF-8");
  EXPECT_EQ(j["statistics"], u["statistics"]);

  RunResult text = RunSarstat({"describe", latin});
  EXPECT_EQ(text.status, 0) << text.err;
  EXPECT_THAT(text.out, HasSubstr("Data: " + latin +
                                  "\n  text: not UTF-8, read as Windows-1252 and converted to "
                                  "UTF-8\n  compounds named by column \"id\"\n"));
  EXPECT_THAT(text.out, HasSubstr("\n  pK\xC3\xA9   "));
  EXPECT_THAT(RunSarstat({"describe", utf8}).out, Not(HasSubstr("text:")));

  // The files written hold the converted names.
  const std::string nn = dir.Path("nn.csv"), scores = dir.Path("scores.csv");
  EXPECT_EQ(RunSarstat({"neighbors", latin, "-k", "1", "--scale", "none", "--csv", nn}).status, 0);
  EXPECT_EQ(ReadFile(nn),
            "id,rank,neighbor,distance\n"
            "caf\xC3\xA9,1,\xE2\x82\xAC-1,1.8027756377319946\n"
            "\xE2\x82\xAC-1,1,caf\xC3\xA9,1.8027756377319946\n"
            "r\xE2\x80\x93"
            "3,1,\xE2\x82\xAC-1,2.1505813167606567\n");
  EXPECT_EQ(RunSarstat({"pca", latin, "--scores", scores}).status, 0);
  const std::string scoresText = ReadFile(scores);
  EXPECT_EQ(scoresText.substr(0, 11), "id,PC1,PC2\n");
  EXPECT_THAT(scoresText, HasSubstr("\ncaf\xC3\xA9,"));
  EXPECT_THAT(scoresText, HasSubstr("\nr\xE2\x80\x93"
                                    "3,"));
}

// The bytes of UTF-16 text, little- or big-endian, as the compiler encodes
// the literal.
std::string Utf16Bytes(std::u16string_view text, bool littleEndian) {
  std::string out;
  for (char16_t unit : text) {
    const char low = static_cast<char>(unit & 0xFF), high = static_cast<char>(unit >> 8);
    out += littleEndian ? low : high;
    out += littleEndian ? high : low;
  }
  return out;
}

TEST(Encodings, Utf16WithAByteOrderMarkIsDecoded) {
  // The UTF-8 table above, with CRLF line ends and a compound named by a
  // character beyond the BMP (U+1D70B, a surrogate pair in UTF-16).
  const std::u16string table =
      u"\uFEFFid,pK\u00E9,logP\r\ncaf\u00E9,1.5,0.25\r\n\u20AC-1,2.5,1.75\r\n"
      u"r\u2013"
      u"3,4.25,0.5\r\n\U0001D70B,3,1\r\n";
  TempDir dir;
  json reference =
      RunJson({"describe", dir.Write("u.csv", kUtf8Table + "\xF0\x9D\x9C\x8B,3,1\n"), "--json"});
  for (bool littleEndian : {true, false}) {
    const std::string encoding = littleEndian ? "UTF-16LE" : "UTF-16BE";
    const std::string file = dir.Write("t.csv", Utf16Bytes(table, littleEndian));
    json j = RunJson({"neighbors", file, "-k", "1", "--json"});
    EXPECT_EQ(j["data"]["encoding"], encoding);
    EXPECT_EQ(j["compounds"][3]["name"], "\xF0\x9D\x9C\x8B");
    EXPECT_EQ(j["compounds"][0]["name"], "caf\xC3\xA9");
    EXPECT_EQ(RunJson({"describe", file, "--json"})["statistics"], reference["statistics"]);
    RunResult text = RunSarstat({"describe", file});
    EXPECT_THAT(text.out, HasSubstr("\n  text: " + encoding +
                                    " (byte-order mark), converted to "
                                    "UTF-8\n"));
  }
}

// Encodings that cannot be read are refused with a message naming them.
TEST(Encodings, WhatCannotBeDecodedIsRefusedByName) {
  using namespace std::string_literals;
  const std::pair<std::string, std::string> cases[] = {
      {"\xFF\xFE\0\0i\0\0\0"s,
       "{file}: the file is UTF-32LE (its byte-order mark says so), which is not read; save the "
       "table as UTF-8"},
      {"\0\0\xFE\xFF\0\0\0i"s,
       "{file}: the file is UTF-32BE (its byte-order mark says so), which is not read; save the "
       "table as UTF-8"},
      {"\xEF\xBB\xBFid,a\nr1,1\nr\xE9,2\n",
       "{file}:3: the file is marked as UTF-8 by its byte-order mark, but this line holds bytes "
       "that are not UTF-8"},
      {Utf16Bytes(u"\uFEFFid,a\nr1,1\n", true) + "r",
       "{file}:3: a character cut short at the end of the file in UTF-16LE text"},
      {Utf16Bytes(u"\uFEFFid,a\nr", false) + "\xD8\x35" + Utf16Bytes(u",1\n", false),
       "{file}:2: an unpaired surrogate 0xD835 in UTF-16BE text"},
      {Utf16Bytes(u"\uFEFFid,a\nr1,1\nr2,\0\n"s, true), "{file}: binary data at line 3"},
  };
  TempDir dir;
  const std::string file = dir.Path("t.csv");
  for (const auto& [bytes, message] : cases) {
    dir.Write("t.csv", bytes);
    RunResult r = RunSarstat({"describe", file, "--json"});
    EXPECT_EQ(r.status, 2) << message;
    EXPECT_EQ(r.err, "sarstat: " + Replace(message, "{file}", file) + "\n");
    EXPECT_EQ(r.out, "");
  }
}

// A file name is any bytes; the reports and messages that show it stay
// UTF-8, with U+FFFD for each byte that is not.
TEST(Encodings, ReportsStayUtf8WhateverTheFileIsCalled) {
  TempDir dir;
  const std::string file = dir.Write("t\xE9.csv", kSmall);
  const std::string shown = dir.Path("t\xEF\xBF\xBD.csv");
  json j = RunJson({"pca", file, "--json"});
  EXPECT_EQ(j["data"]["file"], shown);
  RunResult text = RunSarstat({"pca", file});
  EXPECT_EQ(text.status, 0);
  EXPECT_THAT(text.out, ::testing::StartsWith("Data: " + shown + "\n"));
  RunResult bad = RunSarstat({"describe", file, "--columns", "pK\xE9"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.err, "sarstat: " + shown +
                         ":1: --columns names \"pK\xEF\xBF\xBD\", which is not a column of the "
                         "header\n");
}

// The names in a directory, sorted.
std::vector<std::string> Listing(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// An output file naming the input table, however it is spelt or linked, is
// refused before anything is read or written.
TEST(OutputFiles, AnOutputThatIsTheInputTableIsRefused) {
  TempDir dir;
  const std::string file = dir.Write("t.csv", kSmall);
  std::filesystem::create_directory(dir.Path("sub"));
  std::filesystem::create_symlink(file, dir.Path("link.csv"));
  std::filesystem::create_hard_link(file, dir.Path("hard.csv"));
  const std::vector<std::string> before = Listing(dir.Path(""));
  const std::pair<const char*, const char*> options[] = {{"pca", "--scores"},
                                                         {"neighbors", "--csv"}};
  for (const std::string& output : {dir.Path("./t.csv"), dir.Path("sub/../t.csv"),
                                    dir.Path("link.csv"), dir.Path("hard.csv")}) {
    for (const auto& [command, option] : options) {
      RunResult r = RunSarstat({command, file, option, output});
      EXPECT_EQ(r.status, 2) << output;
      EXPECT_EQ(r.err, "sarstat: " + output + ": " + option + " would overwrite the input table " +
                           file + "; choose another file\n");
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(ReadFile(file), kSmall);
      EXPECT_EQ(Listing(dir.Path("")), before);
    }
  }
  // The same when the input is named through the link and the output is the file.
  RunResult r = RunSarstat({"pca", dir.Path("link.csv"), "--scores", file});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(ReadFile(file), kSmall);

  // The same for the table of new compounds or queries that a command reads
  // beside TABLE, and for TABLE when there is one.
  const std::string train = dir.Write("train.csv", kSmall);
  const std::vector<std::string> withTrain = Listing(dir.Path(""));
  const std::string link = dir.Path("link.csv");
  const std::vector<std::pair<std::vector<std::string>, std::string>> second = {
      {{"pca", train, "--project", file, "--project-csv", link}, "--project-csv"},
      {{"pca", train, "--project", file, "--scores", link}, "--scores"},
      {{"neighbors", train, "-k", "1", "--query", file, "--csv", link}, "--csv"},
  };
  for (const auto& [args, option] : second) {
    RunResult refused = RunSarstat(args);
    EXPECT_EQ(refused.status, 2) << option;
    EXPECT_EQ(refused.err, "sarstat: " + link + ": " + option +
                               " would overwrite the input table " + file +
                               "; choose another file\n");
    EXPECT_EQ(ReadFile(file), kSmall);
    EXPECT_EQ(Listing(dir.Path("")), withTrain);
  }
  RunResult refused = RunSarstat({"pca", train, "--project", file, "--project-csv", train});
  EXPECT_EQ(refused.err, "sarstat: " + train + ": --project-csv would overwrite the input table " +
                             train + "; choose another file\n");
}

// An output file is written under another name beside it and renamed into
// place when complete: whatever fails, the file named is its old self, and
// no temporary file is left.
TEST(OutputFiles, AFailureLeavesAnOldFileAsItWas) {
  TempDir dir;
  const std::string old = "an older file\n";
  const std::string scores = dir.Write("scores.csv", old);

  // An input error met after the output was opened.
  const std::string bad = dir.Write("bad.csv", "id,a,b\nr1,1,2\nr2,3,x\n");
  RunResult r = RunSarstat({"pca", bad, "--scores", scores});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(ReadFile(scores), old);
  EXPECT_EQ(Listing(dir.Path("")), (std::vector<std::string>{"bad.csv", "scores.csv"}));

  // A write that fails part-way: the scores of 300 compounds are far larger
  // than the 8192 bytes the program may write, its text report far smaller.
  std::string big = "id,x,y,z\n";
  for (int i = 0; i < 300; ++i) {
    big += "c" + std::to_string(i) + "," + std::to_string(0.1 * i) + "," +
           std::to_string((i * i % 17) / 3.0) + "," + std::to_string(std::sin(0.3 * i)) + "\n";
  }
  const std::string table = dir.Write("big.csv", big);
  r = RunSarstat({"pca", table, "--scores", scores}, 8192);
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_EQ(r.err, "sarstat: " + scores + ": cannot write: File too large\n");
  EXPECT_EQ(ReadFile(scores), old);
  EXPECT_EQ(Listing(dir.Path("")), (std::vector<std::string>{"bad.csv", "big.csv", "scores.csv"}));
  EXPECT_EQ(RunSarstat({"pca", table, "--scores", scores}).status, 0);
  EXPECT_EQ(ReadFile(scores).substr(0, 15), "id,PC1,PC2,PC3\n");

  // A destination that is a directory.
  std::filesystem::create_directory(dir.Path("out"));
  dir.Write("out/kept.txt", old);
  r = RunSarstat({"neighbors", bad, "--exclude", "b", "-k", "1", "--csv", dir.Path("out")});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "sarstat: " + dir.Path("out") + ": cannot write: Is a directory\n");
  EXPECT_EQ(ReadFile(dir.Path("out/kept.txt")), old);
  EXPECT_EQ(Listing(dir.Path("")),
            (std::vector<std::string>{"bad.csv", "big.csv", "out", "scores.csv"}));
}

// Replacing a file keeps what a user set on it: its permissions, and a
// symbolic link, whose target is replaced.
TEST(OutputFiles, ReplacingAFileKeepsItsModeAndLinks) {
  TempDir dir;
  const std::string file = dir.Write("t.csv", kSmall);
  const std::string scores = dir.Write("scores.csv", "old\n");
  std::filesystem::permissions(scores, std::filesystem::perms(0640));
  std::filesystem::create_directory(dir.Path("real"));
  const std::string target = dir.Write("real/nn.csv", "old\n");
  std::filesystem::create_symlink(target, dir.Path("nn.csv"));

  EXPECT_EQ(RunSarstat({"pca", file, "--scores", scores}).status, 0);
  EXPECT_EQ(ReadFile(scores).substr(0, 11), "id,PC1,PC2\n");
  EXPECT_EQ(std::filesystem::status(scores).permissions(), std::filesystem::perms(0640));

  EXPECT_EQ(RunSarstat({"neighbors", file, "-k", "1", "--csv", dir.Path("nn.csv")}).status, 0);
  EXPECT_TRUE(std::filesystem::is_symlink(dir.Path("nn.csv")));
  EXPECT_EQ(ReadFile(target).substr(0, 26), "id,rank,neighbor,distance\n");
  EXPECT_EQ(Listing(dir.Path("")),
            (std::vector<std::string>{"nn.csv", "real", "scores.csv", "t.csv"}));
  EXPECT_EQ(Listing(dir.Path("real")), std::vector<std::string>{"nn.csv"});
}

// Six rows of three columns; the references below come from numpy
// (np.linalg.eigh of np.cov of the scaled columns, sorted descending).
const std::string kThree =
    "id,x,y,z\n"
    "s1,1,2,0.5\n"
    "s2,2,1,1.5\n"
    "s3,3,4,1\n"
    "s4,4,3,3.5\n"
    "s5,5,6,2\n"
    "s6,6,4,4.5\n";

// Eigenvectors from another solver agree only up to sign, and to rounding
// of the order of 1e-15 for these well-separated eigenvalues.
constexpr double kVectorTolerance = 1e-12;

TEST(Pca, TwoCorrelatedColumnsAutoscaled) {
  TempDir dir;
  const std::string file = dir.Write("t.csv", kSmall);
  json j = RunJson({"pca", file, "--json"});
  // With correlation r between a and b, the eigenvalues are 1 + r and 1 - r and
  // each column's share of PC1 is (1 + r) / 2. numpy: np.corrcoef(a, b)[0, 1].
  const double r = 0.9287432920695055;
  ASSERT_EQ(j["components"].size(), 2u);
  ExpectNear(j["total_variance"], 2.0, "total");
  ExpectNear(j["components"][0]["eigenvalue"], 1 + r, "lambda1");
  ExpectNear(j["components"][1]["eigenvalue"], 1 - r, "lambda2");
  ExpectNear(j["components"][0]["variance_fraction"], (1 + r) / 2, "fraction1");
  ExpectNear(j["components"][1]["cumulative_fraction"], 1.0, "cumulative2");
  EXPECT_NEAR(std::abs(j["components"][0]["loadings"]["a"].get<double>()), std::sqrt(0.5),
              kVectorTolerance);
  for (const json& v : j["variables"]) {
    ExpectNear(v["cumulative_share"][0], (1 + r) / 2, "share by PC1");
    EXPECT_LE(v["cumulative_share"][1].get<double>(), 1.0);
    EXPECT_NEAR(v["cumulative_share"][1].get<double>(), 1.0, 1e-12);
  }
  EXPECT_EQ(j["scaling"]["method"], "auto");
  ExpectNear(j["scaling"]["columns"][1]["offset"], 5.25, "offset of b");
  ExpectNear(j["scaling"]["columns"][1]["scale"], 4.031128874149275, "scale of b");
}

TEST(Pca, ThreeColumnsAgainstNumpy) {
  TempDir dir;
  const std::string file = dir.Write("t.csv", kThree);
  const std::string scores = dir.Path("scores.csv");
  json j = RunJson({"pca", file, "--scores", scores, "--json"});
  const double eig[] = {2.253560796725182, 0.7303665563469481, 0.01607264692786933};
  const double absLoad[3][3] = {// rows x, y, z; columns PC1..PC3
                                {0.6628251736760006, 0.035801610432091006, 0.7479177988468039},
                                {0.5069960270756605, 0.7565068535603875, 0.4131009671323206},
                                {0.5510152608330149, 0.6530050728797069, 0.5195830608502292}};
  const double share[3][3] = {{0.9900731149335718, 0.9910092661450735, 1.0},
                              {0.5792664707012704, 0.9972571640820186, 1.0},
                              {0.6842212110903391, 0.9956609228450373, 1.0}};
  const char* names[] = {"x", "y", "z"};
  ASSERT_EQ(j["components"].size(), 3u);
  for (int k = 0; k < 3; ++k) {
    const json& c = j["components"][k];
    EXPECT_NEAR(c["eigenvalue"].get<double>(), eig[k], 1e-12 * eig[0]) << k;
    for (int v = 0; v < 3; ++v) {
      EXPECT_NEAR(std::abs(c["loadings"][names[v]].get<double>()), absLoad[v][k], kVectorTolerance);
      EXPECT_NEAR(j["variables"][v]["cumulative_share"][k].get<double>(), share[v][k], 1e-12);
    }
  }

  // The scores file: one row per compound, centred scores; numpy's
  // |(Z - mean) @ V| for the first and last rows.
  std::vector<std::vector<std::string>> rows = CsvRows(ReadFile(scores));
  ASSERT_EQ(rows.size(), 7u);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"id", "PC1", "PC2", "PC3"}));
  rows.erase(rows.begin());
  EXPECT_EQ(rows[0][0], "s1");
  EXPECT_EQ(rows[5][0], "s6");
  const double first[] = {1.8687156462382875, 0.1792990800334447, 0.12201239376798262};
  const double last[] = {1.9144887865441298, 0.7502769732300217, 0.0541152025943343};
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(std::abs(std::stod(rows[0][std::size_t(k) + 1])), first[k], kVectorTolerance);
    EXPECT_NEAR(std::abs(std::stod(rows[5][std::size_t(k) + 1])), last[k], kVectorTolerance);
  }
}

TEST(Pca, UnscaledSharesAreFractionsOfEachColumnsVariance) {
  TempDir dir;
  const std::string file = dir.Write("t.csv", kThree);
  json j = RunJson({"pca", file, "--scale", "none", "--json"});
  // numpy: eigenvalues of np.cov(X) and cumsum(V**2 * w) / diag(cov).
  const double eig[] = {6.881639873048801, 2.0029395459199764, 0.0487539143645538};
  const double share[3][3] = {{0.9842074902940625, 0.9932634959856871, 1.0},
                              {0.640039592619811, 0.9973333849901203, 1.0},
                              {0.6228699604164036, 0.9928175221334493, 1.0}};
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(j["components"][k]["eigenvalue"].get<double>(), eig[k], 1e-12 * eig[0]);
    for (int v = 0; v < 3; ++v) {
      EXPECT_NEAR(j["variables"][v]["cumulative_share"][k].get<double>(), share[v][k], 1e-12);
    }
  }
  EXPECT_EQ(j["scaling"]["method"], "none");
}

TEST(Pca, FewerRowsThanColumnsGiveRowsMinusOneComponents) {
  TempDir dir;
  const std::string file = dir.Write("t.csv", "id,p,q,r,s\nc1,1,0,2,5\nc2,0,1,3,1\nc3,2,2,1,0\n");
  json j = RunJson({"pca", file, "--json"});
  EXPECT_EQ(j["components"].size(), 2u);
  RunResult text = RunSarstat({"pca", file});
  EXPECT_EQ(text.status, 0);
  EXPECT_THAT(text.out, HasSubstr("Principal components: numerical rank 2 of 4 columns from 3 rows "
                                  "(total variance 4)\n"));
  EXPECT_THAT(text.out, HasSubstr("  3 rows give at most n - 1 = 2 components\n"));
}

// Three columns whose third is the sum of the first two in the file's
// decimals: numerical rank 2.
const std::string kDependent =
    "id,a,b,c\n"
    "m1,0.1,1.3,1.4\n"
    "m2,0.7,0.2,0.9\n"
    "m3,1.1,0.9,2.0\n"
    "m4,0.4,1.7,2.1\n"
    "m5,1.5,0.6,2.1\n"
    "m6,0.3,0.3,0.6\n";

TEST(Pca, NullComponentsBeyondTheNumericalRankAreLeftOut) {
  TempDir dir;
  const std::string file = dir.Write("t.csv", kDependent);
  const std::string scores = dir.Path("scores.csv");
  // numpy (tests/tools/reference/make_projection_reference.py): the
  // eigenvalues of the autoscaled table, the third 3.5e-17, and matrix_rank 2.
  const double eig[] = {1.694211374790896, 1.305788625209104};
  json j = RunJson({"pca", file, "--scores", scores, "--json"});
  EXPECT_EQ(j["numerical_rank"], 2);
  ASSERT_EQ(j["components"].size(), 2u);
  for (int k = 0; k < 2; ++k) ExpectNear(j["components"][k]["eigenvalue"], eig[k], "eigenvalue");
  ExpectNear(j["rank_tolerance"], 3 * std::numeric_limits<double>::epsilon() * eig[0], "tolerance");
  EXPECT_EQ(j["variables"][0]["cumulative_share"].size(), 2u);
  EXPECT_EQ(CsvRows(ReadFile(scores))[0], (std::vector<std::string>{"id", "PC1", "PC2"}));

  RunResult text = RunSarstat({"pca", file});
  EXPECT_EQ(text.status, 0) << text.err;
  EXPECT_THAT(text.out,
              HasSubstr("Principal components: numerical rank 2 of 3 columns from 6 rows "
                        "(total variance 3)\n"
                        "  rank: the eigenvalues above p * eps * lambda1 = 3 * 2.22045e-16 * "
                        "1.69421 = 1.12857e-15\n"
                        "  1 null component is left out of this report and of --scores "
                        "(--all-components shows them)\n"));
  EXPECT_THAT(text.out, Not(HasSubstr("PC3")));

  json all = RunJson({"pca", file, "--all-components", "--scores", scores, "--json"});
  EXPECT_EQ(all["numerical_rank"], 2);
  ASSERT_EQ(all["components"].size(), 3u);
  EXPECT_LE(all["components"][2]["eigenvalue"].get<double>(), j["rank_tolerance"].get<double>());
  EXPECT_EQ(CsvRows(ReadFile(scores))[0], (std::vector<std::string>{"id", "PC1", "PC2", "PC3"}));
  RunResult allText = RunSarstat({"pca", file, "--all-components"});
  EXPECT_THAT(allText.out, HasSubstr("  component 3 is null: its eigenvalue is rounding of 0\n"));
  EXPECT_THAT(allText.out, ::testing::ContainsRegex("\n  PC3 +0\\.0+ +0\\.00 +100\\.00\n"));
}

// New compounds for kThree: columns in another order, one more column that is
// not a number, and a row (n3) with a missing value in a column used.
const std::string kThreeNew =
    "z,id,x,note,y\n"
    "1.2,n1,2.5,first,3\n"
    "5,n2,7,,1\n"
    "NA,n3,1,x,1\n"
    "2.25,n4,3.5,x,3.5\n";

// The projection of kThreeNew onto kThree's components, with numpy's figures
// from tests/tools/reference/make_projection_reference.py.
struct ProjectionCase {
  const char* what;
  std::vector<std::string> options;
  std::size_t components;
  double absScores[3][3];  // n1, n2, n4 by component (up to the sign of a loading)
  double scoreDistance[3];
  double residualDistance[3];
  double trainingScoreDistance, trainingResidualDistance;  // largest of the training rows
};

TEST(PcaProject, ScoresAndDistancesOfNewCompoundsAgainstNumpy) {
  const ProjectionCase cases[] = {
      {"autoscaled, every component",
       {},
       3,
       {{0.7970356849674891, 0.28546009837548003, 0.005338506092245787},
        {1.5793257665848182, 2.277636798269483, 0.9927143780329343},
        {0.07810042587459286, 0.03662672729132163, 0.06746146782494894}},
       {0.6286796443643575, 8.338093878327934, 0.5363752536223253},
       {0, 0, 0},  // the components span the columns (numpy: 8e-16 and less)
       1.8753306586746463,
       0},
      {"autoscaled, two components",
       {"--components", "2"},
       2,
       {{0.7970356849674891, 0.28546009837548003},
        {1.5793257665848182, 2.277636798269483},
        {0.07810042587459286, 0.03662672729132163}},
       {0.6272678202117717, 2.8652378377036127, 0.0674051647575913},
       {0.005338506092245844, 0.9927143780329342, 0.06746146782494894},
       1.624349855194049,
       0.1759206990079521},
      {"unscaled, two components: centred on the training means",
       {"--scale", "none", "--components", "2"},
       2,
       {{1.3329304225322989, 0.5183731021464238},
        {2.5414871702868407, 4.039360007199924},
        {0.1275792862700048, 0.068174549888388}},
       {0.626369224753789, 3.014108284812598, 0.06845200444635298},
       {0.011889962763365345, 1.7165768021627925, 0.11746479763986328},
       1.6227972112943982,
       0.30614152349658813},
  };
  TempDir dir;
  const std::string train = dir.Write("train.csv", kThree);
  const std::string fresh = dir.Write("new.csv", kThreeNew);
  const std::string csv = dir.Path("projection.csv");
  for (const ProjectionCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args{"pca", train, "--project", fresh, "--project-csv", csv, "--json"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const json j = RunJson(args);
    const json& p = j["projection"];
    EXPECT_EQ(p["components"], c.components);
    EXPECT_EQ(p["data"]["file"], fresh);
    EXPECT_EQ(p["data"]["rows"]["eliminated"][0]["name"], "n3");
    ExpectNear(p["training_largest_score_distance"], c.trainingScoreDistance, "training SD");
    ExpectNear(p["training_largest_residual_distance"], c.trainingResidualDistance, "training RD");
    ASSERT_EQ(p["compounds"].size(), 3u);
    const char* names[] = {"n1", "n2", "n4"};
    for (std::size_t i = 0; i < 3; ++i) {
      const json& compound = p["compounds"][i];
      EXPECT_EQ(compound["name"], names[i]);
      ASSERT_EQ(compound["scores"].size(), c.components);
      for (std::size_t k = 0; k < c.components; ++k) {
        EXPECT_NEAR(std::abs(compound["scores"][k].get<double>()), c.absScores[i][k],
                    kVectorTolerance);
      }
      ExpectNear(compound["score_distance"], c.scoreDistance[i], "score distance");
      ExpectNear(compound["residual_distance"], c.residualDistance[i], "residual distance");
    }
    // The CSV file holds the same numbers, written to round trip.
    const std::vector<std::vector<std::string>> rows = CsvRows(ReadFile(csv));
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].front(), "id");
    EXPECT_EQ(rows[0][rows[0].size() - 2], "score_distance");
    EXPECT_EQ(rows[0].back(), "residual_distance");
    EXPECT_EQ(rows[0].size(), c.components + 3);
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(rows[i + 1][0], names[i]);
      for (std::size_t k = 0; k < c.components; ++k) {
        EXPECT_EQ(std::stod(rows[i + 1][k + 1]), p["compounds"][i]["scores"][k].get<double>());
      }
      EXPECT_EQ(std::stod(rows[i + 1][c.components + 1]),
                p["compounds"][i]["score_distance"].get<double>());
    }
  }

  RunResult text = RunSarstat({"pca", train, "--project", fresh, "--components", "2"});
  EXPECT_EQ(text.status, 0) << text.err;
  EXPECT_THAT(text.out, HasSubstr("New compounds projected onto components 1 to 2 after the "
                                  "training scaling:\nData: " +
                                  fresh + "\n"));
  EXPECT_THAT(text.out, HasSubstr("    line 4: n3 (missing z)\n"));
  EXPECT_THAT(text.out, HasSubstr("  largest among the training compounds: score distance "
                                  "1.62435, residual distance 0.175921\n"));
  EXPECT_THAT(text.out,
              ::testing::ContainsRegex("\n  id +PC1 +PC2 +score distance +residual distance\n"
                                       "  n1 +-?0\\.79704 +-?0\\.28546 +0\\.62727 +0\\.005339\n"));
}

TEST(PcaProject, TheTrainingTableProjectedOntoItself) {
  TempDir dir;
  const std::string train = dir.Write("train.csv", kThree);
  const std::string scores = dir.Path("scores.csv");
  const json j = RunJson(
      {"pca", train, "--project", train, "--components", "2", "--scores", scores, "--json"});
  const std::vector<std::vector<std::string>> rows = CsvRows(ReadFile(scores));
  const json& compounds = j["projection"]["compounds"];
  ASSERT_EQ(compounds.size(), 6u);
  double sumOfSquares = 0.0, largest = 0.0;
  for (std::size_t i = 0; i < 6; ++i) {
    for (std::size_t k = 0; k < 2; ++k) {
      EXPECT_NEAR(compounds[i]["scores"][k].get<double>(), std::stod(rows[i + 1][k + 1]), 1e-12);
    }
    const double d = compounds[i]["score_distance"].get<double>();
    sumOfSquares += d * d;
    largest = std::max(largest, d);
  }
  // Each score column has variance lambda_a, so the squared score distances
  // of the training rows add up to a (n - 1) = 2 * 5.
  EXPECT_NEAR(sumOfSquares, 10.0, 1e-12);
  EXPECT_EQ(j["projection"]["training_largest_score_distance"].get<double>(), largest);
}

// A table of new compounds that pca --project or neighbors --query refuses:
// the file's text, the extra options and the message ({train} and {new}
// stand for the paths).
struct BadNewTable {
  const char* what;
  const char* text;
  std::vector<std::string> args;
  std::string message;
};

TEST(PcaProject, RefusesNewTablesItCannotUse) {
  const BadNewTable cases[] = {
      {"columns missing",
       "id,y,w\nn1,1,2\n",
       {"pca", "--project"},
       "{new}:1: the 2 columns \"x\", \"z\" that {train} was analysed with are "
       "missing"},
      {"a column missing",
       "id,z,x\nn1,1,2\n",
       {"neighbors", "-k", "2", "--query"},
       "{new}:1: the column \"y\" that {train} was analysed with is missing"},
      {"no query left",
       "id,x,y,z\nn1,1,,2\n",
       {"neighbors", "--query"},
       "{new}: neighbors --query needs at least 1 row, 0 are left after 1 row with missing "
       "values was dropped (missing: column 3 \"y\" in every row)"},
      {"no file",
       nullptr,
       {"neighbors", "--query"},
       "{new}: cannot open: No such file or directory"},
      {"no identifier column of the same name",
       "name,x,y,z\nn1,1,2,3\n",
       {"pca", "--project"},
       "{new}:1: the column \"id\" that names the compounds in {train} is "
       "missing"},
      {"no row left",
       "id,x,y,z\nn1,1,NA,2\n",
       {"pca", "--project"},
       "{new}: pca --project needs at least 1 row, 0 are left after 1 row with missing values "
       "was dropped (missing: column 3 \"y\" in every row)"},
      {"a cell that is not a number",
       "id,x,y,z\nn1,1,2,3\nn2,1,abc,2\n",
       {"pca", "--project"},
       "{new}:3: column 3 \"y\": \"abc\" is not a number (--na reads such cells as missing; a "
       "column of labels is named with --classes or left out with --exclude)"},
      {"a value too far out to compute with",
       "id,x,y,z\nn1,1,2,-1e200\n",
       {"pca", "--project"},
       "{new}: column 4 \"z\" of compound \"n1\": -1e+200 is too far outside the values of "
       "{train} to compute with"},
      {"more components than the rank",
       "id,x,y,z\nn1,1,2,3\n",
       {"pca", "--components", "4", "--project"},
       "{train}: --components 4 is more than the numerical rank 3"},
  };
  for (const BadNewTable& c : cases) {
    TempDir dir;
    const std::string train = dir.Write("train.csv", kThree);
    const std::string fresh = c.text ? dir.Write("new.csv", c.text) : dir.Path("absent.csv");
    std::vector<std::string> args{c.args.front(), train};
    args.insert(args.end(), c.args.begin() + 1, c.args.end());
    args.push_back(fresh);
    RunResult r = RunSarstat(args);
    EXPECT_EQ(r.status, 2) << c.what << ": " << r.err;
    EXPECT_EQ(r.err,
              "sarstat: " + Replace(Replace(c.message, "{new}", fresh), "{train}", train) + "\n")
        << c.what;
    EXPECT_EQ(r.out, "") << c.what;
  }
  // The options of a projection need one.
  TempDir dir;
  const std::string train = dir.Write("train.csv", kThree);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"pca", train, "--project-csv", dir.Path("p.csv")},
        std::vector<std::string>{"pca", train, "--components", "2"}}) {
    RunResult r = RunSarstat(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_THAT(r.err, HasSubstr("requires --project"));
  }
}

// p's neighbours a, b and c all lie sqrt(0.02) away in the file's decimals;
// computed, their distances differ in the last bits, c's the smallest and a's
// the largest. d, earlier in the file, is 7e-7 (relatively) farther: no tie.
const std::string kTiedReference =
    "id,x,y\n"
    "d,0.4000001,0.8\n"
    "a,0.4,0.8\n"
    "b,0.4,0.6\n"
    "c,0.2,0.6\n"
    "far,1,1\n";

// One neighbour search: options and the names listed for the compound.
struct TieCase {
  std::vector<std::string> options;
  std::vector<std::string> names;
};

std::vector<std::string> NeighborNames(const json& compound) {
  std::vector<std::string> names;
  for (const json& n : compound["neighbors"]) names.push_back(n["name"]);
  return names;
}

TEST(Neighbors, RoundingNoiseIsATieDecidedByRowOrder) {
  const TieCase cases[] = {
      {{"-k", "1", "--exact"}, {"a"}},
      {{"-k", "2", "--exact"}, {"a", "b"}},
      {{"-k", "1"}, {"a", "b", "c"}},
      {{"-k", "3"}, {"a", "b", "c"}},
      {{"-k", "4", "--exact"}, {"a", "b", "c", "d"}},
  };
  TempDir dir;
  const std::string table = dir.Write("t.csv", "id,x,y\np,0.3,0.7\n" + kTiedReference.substr(7));
  const std::string reference = dir.Write("r.csv", kTiedReference);
  const std::string query = dir.Write("q.csv", "id,x,y\np,0.3,0.7\n");
  for (const TieCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.options));
    // The compound's own neighbours, and the same point as a query.
    std::vector<std::string> own{"neighbors", table, "--scale", "none", "--json"};
    std::vector<std::string> asQuery{"neighbors", reference, "--query", query,
                                     "--scale",   "none",    "--json"};
    own.insert(own.end(), c.options.begin(), c.options.end());
    asQuery.insert(asQuery.end(), c.options.begin(), c.options.end());
    const json j = RunJson(own), q = RunJson(asQuery);
    EXPECT_EQ(NeighborNames(j["compounds"][0]), c.names);
    EXPECT_EQ(NeighborNames(q["compounds"][0]), c.names);
    EXPECT_EQ(q["compounds"][0]["name"], "p");
    EXPECT_NEAR(q["compounds"][0]["neighbors"][0]["distance"].get<double>(), std::sqrt(0.02),
                1e-15);
  }
  RunResult text = RunSarstat({"neighbors", table, "--scale", "none", "-k", "1"});
  EXPECT_THAT(text.out, HasSubstr("  (distances that agree to a relative 1e-11 are ties, ranked in "
                                  "row order)\n"));
  EXPECT_THAT(text.out, HasSubstr("\n  p    a (0.141421), b (0.141421), c (0.141421)\n"));
}

TEST(Neighbors, QueriesAmongTheCompoundsOfTheTable) {
  TempDir dir;
  // Autoscaled (means 1 and 4, sd 1 and 2): p0 = (-1,-1), p1 = (0,1), p2 = (1,0).
  const std::string reference = dir.Write("r.csv", "id,x,y\np0,0,2\np1,1,6\np2,2,4\n");
  // Columns matched by name; scaled as the reference: q0 = (0,0), q1 = p0,
  // q2 = (2,2); q3 has a missing value and is dropped.
  const std::string queries =
      dir.Write("q.csv", "y,id,note,x\n4,q0,a,1\n2,q1,b,0\n8,q2,,3\n,q3,c,1\n");
  const std::string csv = dir.Path("n.csv");
  const json j = RunJson({"neighbors", reference, "--query", queries, "-k", "1", "--json"});
  EXPECT_EQ(j["queries"]["file"], queries);
  EXPECT_EQ(j["queries"]["rows"]["eliminated"][0]["name"], "q3");
  ASSERT_EQ(j["compounds"].size(), 3u);
  // q0 is 1 from p1 and p2, sqrt(2) from p0; q1 is p0; q2 is sqrt(5) from p1
  // and p2, sqrt(18) from p0.
  const std::vector<std::pair<std::string, std::vector<std::pair<std::string, double>>>> expected =
      {{"q0", {{"p1", 1.0}, {"p2", 1.0}}},
       {"q1", {{"p0", 0.0}}},
       {"q2", {{"p1", std::sqrt(5.0)}, {"p2", std::sqrt(5.0)}}}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const json& compound = j["compounds"][i];
    EXPECT_EQ(compound["name"], expected[i].first);
    ASSERT_EQ(compound["neighbors"].size(), expected[i].second.size()) << i;
    for (std::size_t r = 0; r < expected[i].second.size(); ++r) {
      EXPECT_EQ(compound["neighbors"][r]["name"], expected[i].second[r].first);
      ExpectNear(compound["neighbors"][r]["distance"], expected[i].second[r].second, "distance");
    }
  }

  // Every compound of the table may be a query's neighbour: -k 3 of 3 rows.
  RunResult r =
      RunSarstat({"neighbors", reference, "--query", queries, "-k", "3", "--exact", "--csv", csv});
  EXPECT_EQ(r.status, 0) << r.err;
  const std::vector<std::vector<std::string>> rows = CsvRows(ReadFile(csv));
  ASSERT_EQ(rows.size(), 10u);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"id", "rank", "neighbor", "distance"}));
  EXPECT_EQ(rows[4], (std::vector<std::string>{"q1", "1", "p0", "0"}));
  EXPECT_THAT(r.out, HasSubstr("Queries, scaled as above:\nData: " + queries + "\n"));
  EXPECT_THAT(r.out, HasSubstr("Nearest neighbours of each query: k = 3"));

  RunResult tooMany = RunSarstat({"neighbors", reference, "--query", queries, "-k", "4"});
  EXPECT_EQ(tooMany.status, 2);
  EXPECT_EQ(tooMany.err,
            "sarstat: " + reference + ": neighbors with -k 4 needs at least 4 rows, 3 are left\n");
}

TEST(Program, ReportsFitOneHundredColumns) {
  // 16 descriptors with long names and ids, inexact values.
  std::string text = "compound_identifier";
  for (int c = 0; c < 16; ++c) text += ",fr_descriptor_long_name_" + std::to_string(c);
  text += '\n';
  for (int i = 0; i < 24; ++i) {
    text += "CHEMBL" + std::to_string(1000000 + 7919 * i);
    for (int c = 0; c < 16; ++c) {
      text += ',' + std::to_string(std::sin(0.37 * (i + 1) * (c + 2)) * (c + 1) * 10.0 + i / 3.0);
    }
    text += '\n';
  }
  // A compound without a value: the report lists the 16 long names it lacks.
  text += "CHEMBL999";
  for (int c = 0; c < 16; ++c) text += ",NA";
  text += '\n';
  TempDir dir;
  const std::string file = dir.Write("wide.csv", text);
  const std::vector<std::vector<std::string>> commands = {
      {"describe", file},
      {"pca", file, "--show", "16", "--project", file},
      {"neighbors", file, "-k", "8"},
  };
  for (const auto& args : commands) {
    RunResult r = RunSarstat(args);
    EXPECT_EQ(r.status, 0) << r.err;
    ExpectLinesWithin100(r.out, ::testing::PrintToString(args));
  }
  RunResult dropped = RunSarstat({"pca", file});
  EXPECT_THAT(dropped.out,
              HasSubstr("    line 26: CHEMBL999 (missing fr_descriptor_long_name_0, "));
  EXPECT_THAT(dropped.out, HasSubstr("\n      fr_descriptor_long_name_"));
  EXPECT_THAT(dropped.out, HasSubstr("fr_descriptor_long_name_15)\n"));
  // The loadings of 16 components come in pages, each naming the columns.
  RunResult pca = RunSarstat({"pca", file, "--show", "16"});
  const std::string loadings = pca.out.substr(pca.out.find("Loadings"));
  EXPECT_THAT(loadings, ::testing::ContainsRegex("\n  column +PC1 +PC2 "));
  EXPECT_THAT(loadings, ::testing::ContainsRegex("\n\n  column +PC[0-9]+ +PC[0-9]+ "));
}

TEST(DemoData, DescribeReadsTheShippedTable) {
  json j = RunJson({"describe", SARSTAT_DEMO_CSV, "--classes", "potency", "--json"});
  EXPECT_EQ(j["data"]["rows"]["extracted"], 1017);
  EXPECT_EQ(j["data"]["rows"]["eliminated"].size(), 0u);
  EXPECT_EQ(j["statistics"].size(), 13u);
  // Eleven statistics do not fit in a line: the shape statistics make the
  // second page.
  RunResult text =
      RunSarstat({"describe", SARSTAT_DEMO_CSV, "--response", "pAct", "--classes", "potency"});
  EXPECT_EQ(text.status, 0) << text.err;
  ExpectLinesWithin100(text.out, "describe of the demo table");
  EXPECT_THAT(text.out,
              HasSubstr("\n  column          n      mean       sd      min      max  mean "
                        "abs dev\n  MolWt        1017  493.7536"));
  EXPECT_THAT(text.out, HasSubstr("\n\n  column       skewness  kurtosis        G1       G2\n"
                                  "  MolWt         0.30556    0.0233   0.30646   0.0353\n"));
}

TEST(DemoData, PcaOfTheDescriptors) {
  RunResult r = RunSarstat({"pca", SARSTAT_DEMO_CSV, "--exclude", "pAct", "--classes", "potency"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("Principal components: numerical rank 12 of 12 columns from 1017 "
                               "rows (total variance 12)"));
  EXPECT_THAT(r.out, HasSubstr("Loadings (components 1 to 5):"));
}

// The demo table split as the README does: every tenth compound is new.
struct DemoSplit {
  TempDir dir;
  std::string train, fresh;
  DemoSplit() {
    const std::string text = ReadFile(SARSTAT_DEMO_CSV);
    std::string a, b;
    std::size_t line = 0;
    for (std::size_t start = 0, end; start < text.size(); start = end + 1, ++line) {
      end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      const std::string row = text.substr(start, end - start + 1);
      if (line == 0 || line % 10 != 0) a += row;
      if (line == 0 || line % 10 == 0) b += row;
    }
    train = dir.Write("train.csv", a);
    fresh = dir.Write("new.csv", b);
  }
};

TEST(DemoData, NewCompoundsOnTheComponentsOfTheOthers) {
  DemoSplit split;
  const json all = RunJson({"pca", split.train, "--exclude", "pAct", "--classes", "potency",
                            "--project", split.fresh, "--json"});
  const json three = RunJson({"pca", split.train, "--exclude", "pAct", "--classes", "potency",
                              "--project", split.fresh, "--components", "3", "--json"});
  const json& p12 = all["projection"];
  const json& p3 = three["projection"];
  EXPECT_EQ(p12["components"], 12);
  ASSERT_EQ(p12["compounds"].size(), 101u);
  ASSERT_EQ(p3["compounds"].size(), 101u);
  for (std::size_t i = 0; i < 101; ++i) {
    const json& c12 = p12["compounds"][i];
    const json& c3 = p3["compounds"][i];
    // Twelve components span the twelve columns; with three, the residual is
    // what components 4 to 12 hold: RD(3)^2 = t_4^2 + ... + t_12^2, and the
    // score distance can only grow with the components.
    EXPECT_EQ(c12["residual_distance"].get<double>(), 0.0);
    double rest = 0.0;
    for (std::size_t k = 3; k < 12; ++k) rest += std::pow(c12["scores"][k].get<double>(), 2);
    EXPECT_NEAR(std::pow(c3["residual_distance"].get<double>(), 2), rest, 1e-12 * (1 + rest));
    EXPECT_LE(c3["score_distance"].get<double>(), c12["score_distance"].get<double>());
    for (std::size_t k = 0; k < 3; ++k) {
      EXPECT_EQ(c3["scores"][k].get<double>(), c12["scores"][k].get<double>());
    }
  }

  const json q = RunJson({"neighbors", split.train, "--exclude", "pAct", "--classes", "potency",
                          "--query", split.fresh, "-k", "5", "--json"});
  ASSERT_EQ(q["compounds"].size(), 101u);
  for (const json& compound : q["compounds"]) {
    ASSERT_GE(compound["neighbors"].size(), 5u);
    for (std::size_t r = 1; r < compound["neighbors"].size(); ++r) {
      EXPECT_LE(compound["neighbors"][r - 1]["distance"].get<double>(),
                compound["neighbors"][r]["distance"].get<double>() * (1 + 1e-11));
    }
  }
}

}  // namespace
}  // namespace sarstat_cli_test
