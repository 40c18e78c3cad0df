#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "csv_table.hpp"
#include "input_error_text.hpp"
#include "output.hpp"
#include "test_files.hpp"
#include "text_table.hpp"

namespace sarstat_cli {
namespace {

TEST(TextTable, AlignsNamesLeftAndNumbersRightCountingUtf8Characters) {
  TextTable t({"column", "mean"});
  t.AddRow({"\xC3\xA9t\xC3\xA9", "1.5"});  // "été": three characters, five bytes
  t.AddRow({"logP", "-12.25"});
  EXPECT_EQ(t.Render(),
            "  column    mean\n"
            "  \xC3\xA9t\xC3\xA9        1.5\n"
            "  logP    -12.25\n");
  TextTable two({"id", "list", "n"}, 2);
  two.AddRow({"a", "x, y", "3"});
  EXPECT_EQ(two.Render(0), "id  list  n\na   x, y  3\n");
}

TEST(TextTable, NumbersOfAColumnShareTheirDecimals) {
  TextTable t({"column", "mean", "n"});
  t.AddRow({"MolWt", 493.7536785, "1017"});
  t.AddRow({"FracSP3", 0.0749548, "1017"});
  t.AddRow({"skew", -1e-17, "3"});  // rounding noise of 0
  EXPECT_EQ(t.Render(),
            "  column       mean     n\n"
            "  MolWt    493.7537  1017\n"
            "  FracSP3    0.0750  1017\n"
            "  skew       0.0000     3\n");
  t.SetFormat(1, {false, 1});
  EXPECT_EQ(t.Render(0),
            "column    mean     n\nMolWt    493.8  1017\nFracSP3    0.1  1017\n"
            "skew       0.0     3\n");
}

TEST(TextTable, WideTablesArePagedRepeatingTheNameColumns) {
  TextTable t({"column", "PC1", "PC2", "PC3"});
  t.AddRow({"LogP", 0.5, -0.25, 0.125});
  t.AddRow({"TPSA", -0.5, 0.75, 1.0});
  // Each number column takes 2 + 9 characters after the name column's 6.
  EXPECT_EQ(t.Render(0, 28),
            "column        PC1        PC2\n"
            "LogP     0.500000  -0.250000\n"
            "TPSA    -0.500000   0.750000\n"
            "\n"
            "column      PC3\n"
            "LogP    0.12500\n"
            "TPSA    1.00000\n");
  // A column wider than the line still gets a page of its own.
  EXPECT_EQ(t.Render(0, 5).substr(0, 22), "column        PC1\nLogP");
}

TEST(TextTable, AGroupOfColumnsStartsAPageRatherThanBeingSplit) {
  TextTable t({"column", "n", "mean", "skew", "kurt"});
  t.AddRow({"LogP", "12", 0.5, -0.25, 0.125});
  // After the name's 6 characters: n takes 2 + 2, mean 2 + 8, skew 2 + 9, kurt 2 + 8.
  EXPECT_EQ(t.Render(0, 40),
            "column   n      mean       skew\n"
            "LogP    12  0.500000  -0.250000\n"
            "\n"
            "column      kurt\n"
            "LogP    0.125000\n");
  t.StartGroup(3);
  EXPECT_EQ(t.Render(0, 40),
            "column   n      mean\n"
            "LogP    12  0.500000\n"
            "\n"
            "column       skew      kurt\n"
            "LogP    -0.250000  0.125000\n");
  // A table that fits is not paged, and a group wider than a page is split
  // as any columns are.
  EXPECT_EQ(t.Render(0, 60),
            "column   n      mean       skew      kurt\n"
            "LogP    12  0.500000  -0.250000  0.125000\n");
  EXPECT_EQ(t.Render(0, 26),
            "column   n      mean\n"
            "LogP    12  0.500000\n"
            "\n"
            "column       skew\n"
            "LogP    -0.250000\n"
            "\n"
            "column      kurt\n"
            "LogP    0.125000\n");
}

TEST(WrapAfterCommas, TheFirstLineHasAWidthOfItsOwn) {
  using Lines = std::vector<std::string>;
  EXPECT_EQ(WrapAfterCommas("a, bb, ccc, dd", 14, 6), Lines({"a, bb, ccc, dd"}));
  EXPECT_EQ(WrapAfterCommas("a, bb, ccc, dd", 5, 8), Lines({"a,", "bb, ccc,", "dd"}));
  EXPECT_EQ(WrapAfterCommas("a, bb, ccc, dd", 6, 3), Lines({"a, bb,", "ccc,", "dd"}));
  EXPECT_EQ(WrapAfterCommas("longword", 3, 3), Lines({"longword"}));
}

TEST(TextTable, ALongLastNameColumnWrapsAfterItsCommas) {
  TextTable t({"id", "neighbours"}, 2);
  t.AddRow({"c1", "alpha (1), beta (2), gamma (3)"});
  t.AddRow({"c22", "x"});
  EXPECT_EQ(t.Render(2, 24),
            "  id   neighbours\n"
            "  c1   alpha (1),\n"
            "       beta (2),\n"
            "       gamma (3)\n"
            "  c22  x\n");
  EXPECT_EQ(t.Render(2, 40),
            "  id   neighbours\n  c1   alpha (1), beta (2), gamma (3)\n  c22  x\n");
}

// One column's values and how they are written.
struct FormatCase {
  const char* what;
  std::vector<double> values;
  std::vector<std::string> written;
};

TEST(NumberFormat, ChosenFromTheMagnitudesOfTheColumn) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const FormatCase cases[] = {
      {"whole numbers keep no decimals", {1, 4, 11, -3}, {"1", "4", "11", "-3"}},
      {"six digits of the largest, three of the smallest",
       {493.7536785, 0.0749548},
       {"493.7537", "0.0750"}},
      {"six digits of the largest", {2.25, -1.5}, {"2.25000", "-1.50000"}},
      {"noise near zero is 0 without a sign",
       {4.3087, 1.2e-15, -3e-17},
       {"4.30870", "0.00000", "0.00000"}},
      {"three digits of the smallest", {123456.7, 0.5}, {"123456.700", "0.500"}},
      {"a small value beside 1e-6 of the largest is ignored", {2.5, 1e-7}, {"2.50000", "0.00000"}},
      {"scientific from 1e7", {2.5e7, 3.0}, {"2.50000e+07", "3.00000e+00"}},
      {"scientific below 1e-4", {5e-5, -1e-6}, {"5.00000e-05", "-1.00000e-06"}},
      {"NaN and infinities are left out of the choice",
       {nan, inf, -inf, 0.5},
       {"NaN", "inf", "-inf", "0.500000"}},
      {"zeros", {0.0, -0.0}, {"0", "0"}},
  };
  for (const FormatCase& c : cases) {
    const NumberFormat format = ChooseFormat(c.values);
    std::vector<std::string> written;
    for (double v : c.values) written.push_back(FormatNumber(v, format));
    EXPECT_EQ(written, c.written) << c.what;
  }
  EXPECT_EQ(FormatNumber(-1e-20, {true, 2}), "-1.00e-20");
  EXPECT_EQ(FormatNumber(-0.0, {true, 2}), "0.00e+00");
}

TEST(Number, SixSignificantDigits) {
  EXPECT_EQ(Number(493.75368), "493.754");
  EXPECT_EQ(Number(0.0749548123), "0.0749548");
  EXPECT_EQ(Number(-0.0), "0");
  EXPECT_EQ(Number(1234567.0), "1.23457e+06");
  EXPECT_EQ(Number(std::numeric_limits<double>::quiet_NaN()), "NaN");
}

TEST(CsvField, QuotesWhatTheReaderWouldOtherwiseChange) {
  const std::string names[] = {"plain", "a,b", "say \"hi\"", "two\nlines", " padded", ""};
  std::string text = "id\n";
  for (const std::string& n : names) text += CsvField(n) + "\n";
  EXPECT_EQ(CsvField("a,b"), "\"a,b\"");
  EXPECT_EQ(CsvField("say \"hi\""), "\"say \"\"hi\"\"\"");
  EXPECT_EQ(CsvField("plain"), "plain");
  // Every name survives a round trip through the reader, except that an
  // empty line is not a row.
  CsvTable t = ParseCsvTable(text, "t.csv");
  ASSERT_EQ(t.rows.size(), 5u);
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(t.rows[i].fields[0], names[i]);
}

TEST(WriteFile, WritesOrNamesTheFileThatCannotBeWritten) {
  sarstat_cli_test::TempDir dir;
  WriteFile(dir.Path("x.csv"), "a,b\n");
  EXPECT_EQ(sarstat_cli_test::ReadFile(dir.Path("x.csv")), "a,b\n");
  const std::string bad = dir.Path("no/such/dir.csv");
  EXPECT_EQ(InputErrorText([&] { WriteFile(bad, "x"); }),
            bad + ": cannot write: No such file or directory");
}

TEST(OutputFile, LeavesTheOldFileUntilCommitted) {
  sarstat_cli_test::TempDir dir;
  const std::string path = dir.Write("x.csv", "old\n");
  {
    OutputFile file(path);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path("")), {}), 2);
    // Destroyed without Commit, as when an error is thrown after opening.
  }
  EXPECT_EQ(sarstat_cli_test::ReadFile(path), "old\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path("")), {}), 1);
  OutputFile(path).Commit("new\n");
  EXPECT_EQ(sarstat_cli_test::ReadFile(path), "new\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path("")), {}), 1);
}

// A pipe (or a device such as /dev/stdout) is written in place: renaming a
// file over it would replace it.
TEST(OutputFile, WritesAPipeInPlace) {
  sarstat_cli_test::TempDir dir;
  const std::string pipe = dir.Path("pipe");
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  const int reader =
      open(pipe.c_str(), O_RDONLY | O_NONBLOCK);  // so that opening to write does not wait
  ASSERT_GE(reader, 0);
  WriteFile(pipe, "a,b\n");
  char got[16] = {};
  EXPECT_EQ(read(reader, got, sizeof got), 4);
  EXPECT_STREQ(got, "a,b\n");
  close(reader);
  EXPECT_TRUE(std::filesystem::is_fifo(pipe));
}

}  // namespace
}  // namespace sarstat_cli
