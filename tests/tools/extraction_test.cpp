#include "extraction.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "input_error_text.hpp"

namespace sarstat_cli {
namespace {

using ::testing::ElementsAre;

struct CellCase {
  std::string text;
  CellKind kind;
  double value;  // checked only for numbers
};

TEST(ParseCell, NumbersMissingAndInvalid) {
  const CellCase cases[] = {
      {"1.5", CellKind::Number, 1.5},     {" -2e-3 ", CellKind::Number, -2e-3},
      {"+7", CellKind::Number, 7.0},      {".25", CellKind::Number, 0.25},
      {"3.", CellKind::Number, 3.0},      {"0", CellKind::Number, 0.0},
      {"", CellKind::Missing, 0},         {"  ", CellKind::Missing, 0},
      {"NA", CellKind::Missing, 0},       {"na", CellKind::Missing, 0},
      {"NaN", CellKind::Missing, 0},      {"NAN", CellKind::Missing, 0},
      {"abc", CellKind::Invalid, 0},      {"1.5x", CellKind::Invalid, 0},
      {"1 2", CellKind::Invalid, 0},      {"inf", CellKind::Invalid, 0},
      {"-inf", CellKind::Invalid, 0},     {"nan(1)", CellKind::Invalid, 0},
      {"1e999", CellKind::OutOfRange, 0}, {"-1e-999", CellKind::OutOfRange, 0},
      {"1e99x", CellKind::Invalid, 0},    {"0x10", CellKind::Invalid, 0},
      {"+", CellKind::Invalid, 0},        {"+-1", CellKind::Invalid, 0},
      {"N/A", CellKind::Invalid, 0},
  };
  for (const CellCase& c : cases) {
    double value = -99.0;
    EXPECT_EQ(ParseCell(c.text, value), c.kind) << '"' << c.text << '"';
    if (c.kind == CellKind::Number) {
      EXPECT_EQ(value, c.value) << c.text;
    } else {
      EXPECT_EQ(value, -99.0) << c.text;
    }
  }
}

CsvTable Table() {
  return ParseCsvTable(
      "id,a,b,c\n"
      "r1,1,2,3\n"
      "r2,4,NA,6\n"
      "r3,7,8,9\n"
      "r4,,,12\n",
      "t.csv");
}

TEST(ResolveColumns, DefaultsToEveryColumnButTheFirst) {
  ColumnSelection s = ResolveColumns(Table(), {});
  EXPECT_EQ(s.id, 0u);
  EXPECT_THAT(s.columns, ElementsAre(1u, 2u, 3u));
}

TEST(ResolveColumns, IdColumnsAndExcludeTogether) {
  ColumnSelection s = ResolveColumns(Table(), {"b", {}, {"c"}});
  EXPECT_EQ(s.id, 2u);
  EXPECT_THAT(s.columns, ElementsAre(0u, 1u));
  s = ResolveColumns(Table(), {"", {"c", "a", "b"}, {"b"}});
  EXPECT_THAT(s.columns, ElementsAre(3u, 1u));
}

struct SelectionError {
  ColumnRequest request;
  std::string message;
};

TEST(ResolveColumns, RefusesWhatTheHeaderDoesNotHave) {
  const SelectionError cases[] = {
      {{"name", {}, {}}, "t.csv:1: --id names \"name\", which is not a column of the header"},
      {{"", {"a", "z"}, {}}, "t.csv:1: --columns names \"z\", which is not a column of the header"},
      {{"", {}, {"q"}}, "t.csv:1: --exclude names \"q\", which is not a column of the header"},
      {{"", {"id"}, {}}, "t.csv:1: --columns names \"id\", which is the identifier column"},
      {{"", {"a", "a"}, {}}, "t.csv: --columns names \"a\" twice"},
      {{"", {}, {"a", "b", "c"}},
       "t.csv: no data column is left besides the identifier column 1 \"id\""},
  };
  CsvTable table = Table();
  for (const SelectionError& c : cases) {
    EXPECT_EQ(InputErrorText([&] { ResolveColumns(table, c.request); }), c.message);
  }
}

TEST(ExtractColumns, DropsRowsWithMissingCellsAndRecordsThem) {
  CsvTable table = Table();
  Extraction x = ExtractColumns(table, ResolveColumns(table, {}));
  EXPECT_THAT(x.columnNames, ElementsAre("a", "b", "c"));
  EXPECT_THAT(x.rowNames, ElementsAre("r1", "r3"));
  EXPECT_THAT(x.rowLines, ElementsAre(2, 4));
  EXPECT_THAT(x.values, ElementsAre(1, 7, 2, 8, 3, 9));  // column-major
  EXPECT_EQ(x.At(1, 2), 9.0);
  ASSERT_EQ(x.eliminated.size(), 2u);
  EXPECT_EQ(x.eliminated[0].name, "r2");
  EXPECT_EQ(x.eliminated[0].line, 3);
  EXPECT_THAT(x.eliminated[0].missingColumns, ElementsAre("b"));
  EXPECT_EQ(x.eliminated[1].name, "r4");
  EXPECT_THAT(x.eliminated[1].missingColumns, ElementsAre("a", "b"));
  EXPECT_EQ(x.missingCells, 3);
}

TEST(ExtractColumns, MissingCellsOutsideTheSelectionDoNotDropRows) {
  CsvTable table = Table();
  Extraction x = ExtractColumns(table, ResolveColumns(table, {"", {"c"}, {}}));
  EXPECT_THAT(x.rowNames, ElementsAre("r1", "r2", "r3", "r4"));
  EXPECT_THAT(x.values, ElementsAre(3, 6, 9, 12));
  EXPECT_TRUE(x.eliminated.empty());
}

TEST(ExtractColumns, NonNumericCellNamesLineAndColumn) {
  CsvTable table = ParseCsvTable("id,a,b\nr1,1,2\n\"r 2\",3,\"4 mg\"\n", "t.csv");
  EXPECT_EQ(InputErrorText([&] { ExtractColumns(table, ResolveColumns(table, {})); }),
            "t.csv:3: column 3 \"b\": \"4 mg\" is not a number");
  // The identifier column is never parsed as a number.
  EXPECT_NO_THROW(ExtractColumns(table, ResolveColumns(table, {"b", {"a"}, {}})));
}

}  // namespace
}  // namespace sarstat_cli
