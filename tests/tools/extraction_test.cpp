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
      {"1.5", CellKind::Number, 1.5},
      {" -2e-3 ", CellKind::Number, -2e-3},
      {"+7", CellKind::Number, 7.0},
      {".25", CellKind::Number, 0.25},
      {"3.", CellKind::Number, 3.0},
      {"0", CellKind::Number, 0.0},
      {"", CellKind::Missing, 0},
      {"  ", CellKind::Missing, 0},
      {"NA", CellKind::Missing, 0},
      {"na", CellKind::Missing, 0},
      {"NaN", CellKind::Missing, 0},
      {"NAN", CellKind::Missing, 0},
      {"abc", CellKind::Invalid, 0},
      {"1.5x", CellKind::Invalid, 0},
      {"1 2", CellKind::Invalid, 0},
      {"inf", CellKind::Invalid, 0},
      {"-inf", CellKind::Invalid, 0},
      {"nan(1)", CellKind::Invalid, 0},
      {"1e999", CellKind::OutOfRange, 0},
      {"-1e-999", CellKind::OutOfRange, 0},
      {"1e99x", CellKind::Invalid, 0},
      {"0x10", CellKind::Invalid, 0},
      {"+", CellKind::Invalid, 0},
      {"+-1", CellKind::Invalid, 0},
      // The spreadsheet tokens, in any letter case; only a whole cell.
      {"#N/A", CellKind::Missing, 0},
      {"N/A", CellKind::Missing, 0},
      {" n/a ", CellKind::Missing, 0},
      {"NULL", CellKind::Missing, 0},
      {"null", CellKind::Missing, 0},
      {"?", CellKind::Missing, 0},
      {"-", CellKind::Missing, 0},
      {"--", CellKind::Invalid, 0},
      {"-.5", CellKind::Number, -0.5},
      {"#N/A!", CellKind::Invalid, 0},
      {"??", CellKind::Invalid, 0},
      {"none", CellKind::Invalid, 0},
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

TEST(ParseCell, TokensGivenAsMissingComeFirst) {
  MissingTokens missing;
  missing.Add(" -999 ");
  missing.Add("nd");
  missing.Add("");  // adds nothing: an empty cell is missing anyway
  double value = 7.0;
  EXPECT_EQ(ParseCell("-999", value, missing), CellKind::Missing);
  EXPECT_EQ(ParseCell("ND", value, missing), CellKind::Missing);
  EXPECT_EQ(ParseCell("#n/a", value, missing), CellKind::Missing);   // the defaults stay
  EXPECT_EQ(ParseCell("-999.0", value, missing), CellKind::Number);  // text, not value, is matched
  EXPECT_EQ(value, -999.0);
  EXPECT_EQ(ParseCell("nd", value), CellKind::Invalid);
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
            "t.csv:3: column 3 \"b\": \"4 mg\" is not a number"
            " (--na reads such cells as missing; a column of labels is named with --classes or "
            "left out with --exclude)");
  // The identifier column is never parsed as a number.
  EXPECT_NO_THROW(ExtractColumns(table, ResolveColumns(table, {"b", {"a"}, {}})));
}

TEST(DropColumns, JudgesEachColumnByTheValuesItHas) {
  CsvTable table = ParseCsvTable(
      "id,a,b,c,d,e,f\n"
      "r1,1.5,1.5,1.5,-0,0.1,0.1\n"
      "r2,NA,,3,0,0.1,0.2\n"
      "r3,2.5,2.5,2.5,NA,0.1,0.1\n",
      "t.csv");
  const std::vector<std::size_t> columns{1, 2, 3, 4, 5, 6}, rows{0, 1, 2};
  MissingTokens missing;
  // b repeats a, missing where a is; c differs from a only where a is
  // missing, so it is no duplicate; -0 and 0 are one value.
  CellGrid grid = ReadCells(table, columns, rows, missing);
  std::vector<DroppedColumn> dropped = DropColumns(table, grid, {true, 0.0, true});
  ASSERT_EQ(dropped.size(), 3u);
  EXPECT_EQ(dropped[0].name, "b");
  EXPECT_EQ(dropped[0].reason, DroppedColumn::Reason::Duplicate);
  EXPECT_EQ(dropped[0].duplicateOfName, "a");
  EXPECT_EQ(dropped[1].name, "d");
  EXPECT_EQ(dropped[1].reason, DroppedColumn::Reason::Constant);
  EXPECT_EQ(dropped[1].value, 0.0);
  EXPECT_FALSE(std::signbit(dropped[1].value));
  EXPECT_EQ(dropped[2].name, "e");
  EXPECT_THAT(grid.headerColumns, ElementsAre(1u, 3u, 6u));
  EXPECT_EQ(grid.cells.size(), 3u);

  // Without rules nothing goes; f has 0.1 in two of its three values.
  grid = ReadCells(table, columns, rows, missing);
  EXPECT_TRUE(DropColumns(table, grid, {}).empty());
  dropped = DropColumns(table, grid, {false, 0.6, false});
  ASSERT_EQ(dropped.size(), 3u);  // d and e are constant, f near-constant
  EXPECT_EQ(dropped[2].name, "f");
  EXPECT_EQ(dropped[2].reason, DroppedColumn::Reason::NearConstant);
  EXPECT_EQ(dropped[2].value, 0.1);
  EXPECT_DOUBLE_EQ(dropped[2].fraction, 2.0 / 3.0);
}

TEST(ResolveColumns, IdNoneNumbersTheRowsAndLeavesEveryColumnToUse) {
  CsvTable table = Table();
  ColumnSelection s = ResolveColumns(table, {"none", {}, {"c"}});
  EXPECT_FALSE(s.id.has_value());
  EXPECT_THAT(s.columns, ElementsAre(0u, 1u, 2u));
  EXPECT_THAT(RowNames(table, s), ElementsAre("1", "2", "3", "4"));
  EXPECT_EQ(InputErrorText([&] {
              ResolveColumns(table, {"none", {}, {"id", "a", "b", "c"}});
            }),
            "t.csv: no data column is left");
}

}  // namespace
}  // namespace sarstat_cli
