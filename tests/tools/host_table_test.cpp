#include "host_table.hpp"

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

}  // namespace
}  // namespace sarstat_cli
