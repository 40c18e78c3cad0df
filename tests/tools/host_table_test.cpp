#include "host_table.hpp"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "csv_table.hpp"
#include "input_error_text.hpp"

namespace sarstat_cli {
namespace {

using ::testing::ElementsAre;

std::vector<std::string> Get(void (StatsDataFactoryResults::*getter)(std::vector<std::string>*)
                                 const,
                             const StatsDataFactoryResults& r) {
  std::vector<std::string> out;
  (r.*getter)(&out);
  return out;
}

const char* const kTable =
    "name,x,y,z\n"
    "c1,1,2,3\n"
    "c2,4,NA,6\n"
    "c3,7,8,9\n"
    "c4,10,11,12\n";

TEST(HostTable, HandsTheKeptRowsOverAsAHostWould) {
  HostTable t = MakeHostTable(ParseCsvTable(kTable, "t.csv"), {"", {"z", "y"}, {}});

  std::vector<std::string> v;
  t.input.GetColumns(&v);
  EXPECT_THAT(v, ElementsAre("z", "y"));
  t.input.GetRows(&v);
  EXPECT_THAT(v, ElementsAre("c1", "c2", "c3", "c4"));
  EXPECT_EQ(t.input.GetGridGUID(), "t.csv");

  const StatsDataFactoryResults& r = t.results;
  EXPECT_EQ(r.GetStudyGUID(), "t.csv");
  EXPECT_THAT(Get(&StatsDataFactoryResults::GetRowsRequested, r),
              ElementsAre("c1", "c2", "c3", "c4"));
  EXPECT_THAT(Get(&StatsDataFactoryResults::GetRowsExtracted, r), ElementsAre("c1", "c3", "c4"));
  EXPECT_THAT(Get(&StatsDataFactoryResults::GetRowsEliminated, r), ElementsAre("c2"));
  EXPECT_EQ(r.NumRowsMissing(), 0);
  EXPECT_THAT(Get(&StatsDataFactoryResults::GetColumnsRequested, r), ElementsAre("z", "y"));
  EXPECT_THAT(Get(&StatsDataFactoryResults::GetColumnsExtracted, r), ElementsAre("z", "y"));
  EXPECT_EQ(r.NumCellsEliminated(), 1);

  ASSERT_EQ(t.data.RowCount(), 3);
  ASSERT_EQ(t.data.ColumnCount(), 2);
  std::vector<double> flat;
  t.data.GetDataColumnMajor(&flat);
  EXPECT_THAT(flat, ElementsAre(3, 9, 12, 2, 8, 11));
  t.data.GetRowsUsed(&v);
  EXPECT_THAT(v, ElementsAre("c1", "c3", "c4"));
  t.data.GetColumnsUsed(&v);
  EXPECT_THAT(v, ElementsAre("z", "y"));
  EXPECT_EQ(t.data.GetColumnHeading(1), "y");
  EXPECT_THAT(t.headerColumns, ElementsAre(3u, 2u));
  EXPECT_EQ(t.idColumn, "name");

  EXPECT_EQ(DataSectionText(t),
            "Data: t.csv\n"
            "  compounds named by column \"name\"\n"
            "  columns: 2 requested, 2 extracted, 0 missing, 0 eliminated\n"
            "  rows:    4 requested, 3 extracted, 0 missing, 1 eliminated\n"
            "  1 row eliminated for 1 missing value:\n"
            "    line 3: c2 (missing y)\n");
  nlohmann::ordered_json j = DataSectionJson(t);
  EXPECT_EQ(j["rows"]["eliminated"][0]["line"], 3);
  EXPECT_EQ(j["columns"]["extracted"], nlohmann::ordered_json({"z", "y"}));
}

TEST(HostTable, ExtractionServesTheInputDescription) {
  // A host may ask for rows and columns the table does not have: they are
  // recorded as missing, and only the rows asked for are extracted.
  CsvTable csv = ParseCsvTable(kTable, "t.csv");
  HostTable t =
      ExtractHostTable(csv, {0, {}}, StatsDataInput("grid", 2, {"x", "w"}, {"c4", "c9", "c1"}));
  const StatsDataFactoryResults& r = t.results;
  EXPECT_EQ(r.GetSheetUsed(), 2);
  EXPECT_THAT(Get(&StatsDataFactoryResults::GetColumnsMissing, r), ElementsAre("w"));
  EXPECT_THAT(Get(&StatsDataFactoryResults::GetColumnsExtracted, r), ElementsAre("x"));
  EXPECT_THAT(Get(&StatsDataFactoryResults::GetRowsMissing, r), ElementsAre("c9"));
  EXPECT_THAT(Get(&StatsDataFactoryResults::GetRowsExtracted, r), ElementsAre("c1", "c4"));
  std::vector<double> flat;
  t.data.GetDataColumnMajor(&flat);
  EXPECT_THAT(flat, ElementsAre(1, 10));
}

// A wide table: 3000 columns named d1..d3000 over four rows; cell (i, j)
// holds (i + 1) / 3 + j / 7 written with 17 digits, so no two cells agree.
CsvTable WideTable(std::size_t columns) {
  std::string text = "name";
  for (std::size_t j = 1; j <= columns; ++j) text += fmt::format(",d{}", j);
  text += '\n';
  for (int i = 0; i < 4; ++i) {
    text += fmt::format("c{}", i + 1);
    for (std::size_t j = 1; j <= columns; ++j) {
      text += fmt::format(",{:.17g}", (i + 1) / 3.0 + double(j) / 7.0);
    }
    text += '\n';
  }
  return ParseCsvTable(text, "wide.csv");
}

TEST(HostTable, WideTableArrivesCellForCellInTheOrderAsked) {
  constexpr std::size_t kColumns = 3000;
  const CsvTable csv = WideTable(kColumns);
  // Every column, last first, with names the header lacks among them.
  std::vector<std::string> asked;
  for (std::size_t j = kColumns; j >= 1; --j) {
    asked.push_back(fmt::format("d{}", j));
    if (j % 1000 == 0) asked.push_back(fmt::format("e{}", j));
  }
  HostTable t =
      ExtractHostTable(csv, {0, {}}, StatsDataInput("grid", 1, asked, {"c1", "c2", "c3", "c4"}));
  const StatsDataFactoryResults& r = t.results;
  EXPECT_THAT(Get(&StatsDataFactoryResults::GetColumnsMissing, r),
              ElementsAre("e3000", "e2000", "e1000"));
  ASSERT_EQ(t.data.RowCount(), 4);
  ASSERT_EQ(t.data.ColumnCount(), std::int32_t(kColumns));
  std::vector<std::string> used;
  t.data.GetColumnsUsed(&used);
  std::vector<double> column;
  for (std::int32_t c = 0; c < t.data.ColumnCount(); ++c) {
    const std::size_t j = kColumns - std::size_t(c);
    const std::string name = fmt::format("d{}", j);
    ASSERT_EQ(t.headerColumns[std::size_t(c)], j) << name;
    ASSERT_EQ(t.data.GetColumnHeading(c), name);
    ASSERT_EQ(used[std::size_t(c)], name);
    ASSERT_EQ(t.data.GetColumnFormula(c), "");
    t.data.GetColumnData(c, &column);
    ASSERT_EQ(column.size(), 4u) << name;
    for (int i = 0; i < 4; ++i) {
      // The file holds each value to 17 digits: it reads back exactly.
      ASSERT_EQ(column[std::size_t(i)], (i + 1) / 3.0 + double(j) / 7.0) << name << " row " << i;
    }
  }
  EXPECT_EQ(t.data.NumRealColumns(), std::int32_t(kColumns));
}

TEST(HostTable, RepeatedNameInAHandMadeHeaderTakesItsFirstColumn) {
  // Files with repeated names are refused when read; a table made by hand
  // may still have them, and a name then means its first column.
  CsvTable csv;
  csv.file = "hand.csv";
  csv.header = {"name", "x", "y", "x"};
  csv.headerLine = 1;
  csv.rows = {{{"c1", "0.1", "0.2", "0.3"}, 2}, {{"c2", "0.4", "0.5", "0.7"}, 3}};
  HostTable t = ExtractHostTable(csv, {0, {}}, StatsDataInput("grid", 1, {"x", "y"}, {"c1", "c2"}));
  EXPECT_THAT(t.headerColumns, ElementsAre(1u, 2u));
  std::vector<double> flat;
  t.data.GetDataColumnMajor(&flat);
  EXPECT_THAT(flat, ElementsAre(0.1, 0.4, 0.2, 0.5));
}

TEST(HostTable, RowAndVarianceRequirements) {
  HostTable t = MakeHostTable(ParseCsvTable(kTable, "t.csv"), {});
  EXPECT_EQ(InputErrorText([&] { RequireRows(t, 3, "pca"); }), "(no error)");
  EXPECT_EQ(InputErrorText([&] { RequireRows(t, 4, "pca"); }),
            "t.csv: pca needs at least 4 rows, 3 are left after 1 row with missing values was "
            "dropped (missing: column 3 \"y\" in 1 row)");
  EXPECT_EQ(InputErrorText([&] { RequireVariance(t); }), "(no error)");

  HostTable flat = MakeHostTable(ParseCsvTable("name,x,y,z\nc1,1,2.5,3\nc2,4,2.5,6\n", "f.csv"),
                                 {"", {"x", "y"}, {}});
  EXPECT_EQ(InputErrorText([&] { RequireVariance(flat); }),
            "f.csv: column 3 \"y\" has no variance: every row used holds 2.5 (leave it out with "
            "--exclude, or every such column with --drop-constant)");
  // Every column without variance is named at once.
  HostTable flats = MakeHostTable(
      ParseCsvTable("name,x,y,z\nc1,-0,2.5,3\nc2,0,2.5,6\nc3,0,2.5,NA\n", "f.csv"), {});
  EXPECT_EQ(InputErrorText([&] { RequireVariance(flats); }),
            "f.csv: 2 columns have no variance: column 2 \"x\" (every row used holds 0), column 3 "
            "\"y\" (every row used holds 2.5) (leave them out with --exclude, or all of them with "
            "--drop-constant)");
}

// A model's responses: kept apart from the descriptors, never dropped, and,
// when the rows need them, a row without one goes like a row without a
// descriptor, listed with the response it lacks.
TEST(HostTable, RowsThatNeedTheirResponsesDropThoseWithoutOne) {
  const CsvTable csv = ParseCsvTable(
      "name,x,y,a,b\n"
      "c1,1,2,0.5,7\n"
      "c2,4,5,NA,7\n"
      "c3,7,8,0.25,7\n"
      "c4,10,NA,0.75,7\n"
      "c5,12,11,0.125,\n",
      "t.csv");
  ColumnRequest request;
  request.response = "a";
  request.moreResponses = {"b"};
  ReadingRules rules;
  rules.drop.dropConstant = true;  // b is constant, but a response is never dropped

  // Without the need, only the descriptors choose the rows.
  HostTable loose = MakeHostTable(csv, request, rules);
  EXPECT_EQ(loose.data.ColumnCount(), 2);
  EXPECT_THAT(loose.rowNames, ElementsAre("c1", "c2", "c3", "c5"));
  ASSERT_EQ(loose.moreResponses.size(), 1u);
  EXPECT_THAT(loose.moreResponses[0].cells, ElementsAre("7", "7", "7", ""));

  rules.needResponses = true;
  HostTable t = MakeHostTable(csv, request, rules);
  EXPECT_EQ(t.data.ColumnCount(), 2);
  EXPECT_TRUE(t.dropped.empty());
  EXPECT_THAT(t.rowNames, ElementsAre("c1", "c3"));
  ASSERT_EQ(t.eliminated.size(), 3u);
  EXPECT_THAT(t.eliminated[0].missingColumns, ElementsAre("a"));
  EXPECT_THAT(t.eliminated[1].missingColumns, ElementsAre("y"));
  EXPECT_THAT(t.eliminated[2].missingColumns, ElementsAre("b"));
  EXPECT_EQ(t.results.NumCellsEliminated(), 3);
  ASSERT_TRUE(t.response);
  EXPECT_THAT(t.response->values, ElementsAre(0.5, 0.25));
  EXPECT_THAT(t.moreResponses[0].values, ElementsAre(7, 7));
  EXPECT_THAT(LabelHeadings(t), ElementsAre("a", "b"));
  EXPECT_THAT(DataSectionText(t),
              ::testing::HasSubstr("  responses: column 4 \"a\", column 5 \"b\" (kept apart from "
                                   "the descriptors)\n"));
  EXPECT_EQ(InputErrorText([&] { RequireRows(t, 3, "pls"); }),
            "t.csv: pls needs at least 3 rows, 2 are left after 3 rows with missing values were "
            "dropped (missing: column 3 \"y\" in 1 row, column 4 \"a\" in 1 row, column 5 \"b\" "
            "in 1 row)");

  // A response given twice, or as a descriptor, is refused.
  request.moreResponses = {"a"};
  EXPECT_EQ(InputErrorText([&] { MakeHostTable(csv, request, rules); }),
            "t.csv:1: --response names column 4 \"a\" twice");
  request.moreResponses = {"b"};
  request.columns = {"x,b"};
  EXPECT_EQ(InputErrorText([&] { MakeHostTable(csv, request, rules); }),
            "t.csv:1: --columns names \"b\", which is the --response column");
}

}  // namespace
}  // namespace sarstat_cli
