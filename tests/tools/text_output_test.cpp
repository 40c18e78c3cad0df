#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>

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
