#include "csv_table.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <csignal>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "input_error_text.hpp"
#include "test_files.hpp"

namespace sarstat_cli {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

using Fields = std::vector<std::string>;

std::vector<Fields> FieldsOf(const std::vector<CsvRecord>& records) {
  std::vector<Fields> out;
  for (const CsvRecord& r : records) out.push_back(r.fields);
  return out;
}

std::vector<long> LinesOf(const std::vector<CsvRecord>& records) {
  std::vector<long> out;
  for (const CsvRecord& r : records) out.push_back(r.line);
  return out;
}

struct RecordCase {
  const char* what;
  std::string text;
  std::vector<Fields> fields;
  std::vector<long> lines;
};

void PrintTo(const RecordCase& c, std::ostream* os) {
  *os << c.what;
}

class CsvRecords : public ::testing::TestWithParam<RecordCase> {};

TEST_P(CsvRecords, SplitsFieldsAndCountsLines) {
  const RecordCase& c = GetParam();
  std::vector<CsvRecord> records = ParseCsvRecords(c.text, "t.csv");
  EXPECT_EQ(FieldsOf(records), c.fields) << c.what;
  EXPECT_EQ(LinesOf(records), c.lines) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CsvRecords,
    ::testing::Values(
        RecordCase{"LF", "a,b\n1,2\n", {{"a", "b"}, {"1", "2"}}, {1, 2}},
        RecordCase{"CRLF", "a,b\r\n1,2\r\n", {{"a", "b"}, {"1", "2"}}, {1, 2}},
        RecordCase{"no final line break", "a,b\n1,2", {{"a", "b"}, {"1", "2"}}, {1, 2}},
        RecordCase{"byte-order mark",
                   "\xEF\xBB\xBF"
                   "a,b\n1,2\n",
                   {{"a", "b"}, {"1", "2"}},
                   {1, 2}},
        RecordCase{"blank lines skipped, lines still counted",
                   "a,b\n\n1,2\r\n\r\n3,4\n",
                   {{"a", "b"}, {"1", "2"}, {"3", "4"}},
                   {1, 3, 5}},
        RecordCase{"quoted comma and doubled quote",
                   "\"x, y\",\"say \"\"hi\"\"\"\n",
                   {{"x, y", "say \"hi\""}},
                   {1}},
        RecordCase{"quoted line break, CRLF inside read as LF",
                   "\"two\r\nlines\",b\r\nc,d\r\n",
                   {{"two\nlines", "b"}, {"c", "d"}},
                   {1, 3}},
        RecordCase{"empty fields kept", ",,\n1,,3\n", {{"", "", ""}, {"1", "", "3"}}, {1, 2}},
        RecordCase{"a quoted empty field is a record", "\"\"\n", {{""}}, {1}},
        RecordCase{"unquoted fields trimmed, quoted ones kept",
                   " a ,\" b \" , c\t\n",
                   {{"a", " b ", "c"}},
                   {1}},
        RecordCase{"a quote inside an unquoted field is text", "5\"x,b\n", {{"5\"x", "b"}}, {1}},
        RecordCase{"UTF-8 text passes through",
                   "name,\xC3\xA9t\xC3\xA9\n",
                   {{"name", "\xC3\xA9t\xC3\xA9"}},
                   {1}}));

TEST(CsvRecordErrors, NameTheLine) {
  // An unclosed quote is reported on the line where the field opened.
  EXPECT_EQ(InputErrorText([] { ParseCsvRecords("a,b\n1,\"open\n\n", "t.csv"); }),
            "t.csv:2: a quoted field is never closed");
  EXPECT_EQ(InputErrorText([] { ParseCsvRecords("a,b\n\"1\"x,2\n", "t.csv"); }),
            "t.csv:2: unexpected text after a closing quote");
}

TEST(CsvTableShape, HeaderAndRows) {
  CsvTable t = ParseCsvTable("\n id,x\n c1,1\n c2,2\n", "t.csv");
  EXPECT_EQ(t.file, "t.csv");
  EXPECT_THAT(t.header, ElementsAre("id", "x"));
  EXPECT_EQ(t.headerLine, 2);
  ASSERT_EQ(t.rows.size(), 2u);
  EXPECT_THAT(t.rows[1].fields, ElementsAre("c2", "2"));
  EXPECT_EQ(t.rows[1].line, 4);
}

struct ShapeError {
  const char* what;
  std::string text;
  std::string message;
};

void PrintTo(const ShapeError& c, std::ostream* os) {
  *os << c.what;
}

class CsvTableErrors : public ::testing::TestWithParam<ShapeError> {};

TEST_P(CsvTableErrors, GivesOneLocatedMessage) {
  const ShapeError& c = GetParam();
  EXPECT_EQ(InputErrorText([&] { ParseCsvTable(c.text, "t.csv"); }), c.message) << c.what;
}

// A header of `names` columns id, d1, d2, ... whose last column takes the
// name of column `repeats` (1-based), and one row.
std::string HeaderRepeating(int names, int repeats) {
  std::string header = "id", row = "c";
  for (int j = 1; j < names - 1; ++j) {
    header += ",d" + std::to_string(j);
    row += ",0.1";
  }
  header += ",d" + std::to_string(repeats - 1);
  return header + "\n" + row + ",0.2\n";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CsvTableErrors,
    ::testing::Values(ShapeError{"empty", "", "t.csv: the file is empty"},
                      ShapeError{"only blank lines and a mark", "\xEF\xBB\xBF\r\n\n",
                                 "t.csv: the file is empty"},
                      ShapeError{"header without rows", "id,x,y\n\n",
                                 "t.csv:1: the header is not followed by any row"},
                      ShapeError{"duplicate column", "id,x,y,x\nc,1,2,3\n",
                                 "t.csv:1: column 4 \"x\" repeats the name of column 2"},
                      ShapeError{"duplicate among 20000 columns", HeaderRepeating(20000, 2),
                                 "t.csv:1: column 20000 \"d1\" repeats the name of column 2"},
                      ShapeError{"short row", "id,x,y\nc1,1,2\nc2,1\n",
                                 "t.csv:3: the row has 2 fields, the header (line 1) has 3"},
                      ShapeError{"long row", "id,x\nc1,1,2\n",
                                 "t.csv:2: the row has 3 fields, the header (line 1) has 2"}));

TEST(CsvFile, MissingFileIsAnInputError) {
  EXPECT_THAT([] { ReadCsvTable("/nonexistent/dir/t.csv"); },
              ::testing::ThrowsMessage<InputError>(
                  HasSubstr("/nonexistent/dir/t.csv: cannot open: No such file or directory")));
}

TEST(CsvFile, DirectoryCannotBeRead) {
  EXPECT_THAT([] { ReadCsvTable("/"); },
              ::testing::ThrowsMessage<InputError>(HasSubstr("/: cannot read: Is a directory")));
}

TEST(CsvFile, WideFileReadsAsItsTextParses) {
  // Rows far longer than one read of the file, rows of differing widths
  // after the first, and a quoted field with a line break.
  std::string text = "id";
  for (int j = 1; j <= 9000; ++j) text += ",v" + std::to_string(j);
  text += "\r\n";
  for (int i = 1; i <= 3; ++i) {
    text += "\"c\n" + std::to_string(i) + "\"";
    for (int j = 1; j <= 9000; ++j) text += "," + std::to_string(i * 0.1 + j / 3.0);
    text += "\r\n";
  }
  sarstat_cli_test::TempDir dir;
  const CsvTable read = ReadCsvTable(dir.Write("wide.csv", text));
  const CsvTable parsed = ParseCsvTable(text, read.file);
  EXPECT_EQ(read.header, parsed.header);
  ASSERT_EQ(read.rows.size(), 3u);
  for (std::size_t r = 0; r < 3; ++r) {
    EXPECT_EQ(read.rows[r].fields, parsed.rows[r].fields);
    EXPECT_EQ(read.rows[r].line, 2 + 2 * long(r));
  }
  EXPECT_EQ(read.rows[2].fields[0], "c\n3");
  EXPECT_EQ(read.rows[2].fields[9000], std::to_string(3 * 0.1 + 9000 / 3.0));

  // A row narrower or wider than the header is still named by its line.
  const std::string shortRow = "id,a,b,c\nr1,1,2,3\nr2,1,2\nr3,1,2,3,4\n";
  EXPECT_EQ(InputErrorText([&] { ReadCsvTable(dir.Write("short.csv", shortRow)); }),
            dir.Path("short.csv") + ":3: the row has 3 fields, the header (line 1) has 4");
}

TEST(CsvFile, RefusesMoreBytesThanATableMayHold) {
  sarstat_cli_test::TempDir dir;
  const std::string file = dir.Write("t.csv", "id,a\nr1,1\nr2,2\n");  // 15 bytes
  EXPECT_EQ(ReadCsvTable(file, 15).rows.size(), 2u);
  EXPECT_EQ(InputErrorText([&] { ReadCsvTable(file, 14); }),
            file + ": the file holds more than 14 bytes, the most a table may hold");

  // A pipe has no size to look at beforehand: reading stops at the limit.
  const std::string pipe = dir.Path("pipe");
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  auto* const savedHandler = std::signal(SIGPIPE, SIG_IGN);
  std::thread writer([&] {
    std::ofstream out(pipe, std::ios::binary);
    out << "id,a\n";
    for (int i = 0; i < 100000 && out; ++i) out << "r" << i << ",1\n";
  });
  EXPECT_EQ(InputErrorText([&] { ReadCsvTable(pipe, 4096); }),
            pipe + ": the file holds more than 4096 bytes, the most a table may hold");
  writer.join();
  std::signal(SIGPIPE, savedHandler);
}

}  // namespace
}  // namespace sarstat_cli
