// The data tables (CompleteDataArray, IncompleteDataArray,
// CompleteStringArray) and the extraction records (StatsDataInput,
// StatsDataFactoryResults) driven by a byte stream decoded as a sequence of
// operations. A plain model of each object follows every operation; the
// harness checks that getters return what was set (short columns reading as
// zeros, the metadata lists padded on insertion), that copies and assignments
// equal their originals and go on independently, that a getter given a null
// output throws TevResult(0x80070057, "Invalid argument to <operation>") and a
// negative count std::length_error, both leaving the object as it was, and
// that the derived-column count is exact or refused with std::overflow_error.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "fuzz_support.hpp"
#include "sarstat/sarstat.hpp"

namespace {

using sarstat_fuzz::ByteReader;
using Strings = std::vector<std::string>;
using Column = std::vector<double>;

bool SameBits(double a, double b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

bool SameColumns(const std::vector<double>& a, const std::vector<double>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t k = 0; k < a.size(); ++k) {
    if (!SameBits(a[k], b[k])) return false;
  }
  return true;
}

// Runs `call`, which must throw the invalid-argument error of `operation`.
template <class Call>
void ExpectNullRefused(const char* operation, Call call) {
  try {
    call();
  } catch (const TevResult& e) {
    FUZZ_CHECK(e.Code() == TevCode::kInvalidArg, "a null output gives the invalid-argument code");
    FUZZ_CHECK(e.Description() == std::string("Invalid argument to ") + operation,
               "a null output's error names the operation");
    FUZZ_CHECK(e.Action() == Tev::LastDescription::None, "a null output's error has no action");
    return;
  } catch (...) {
    sarstat_fuzz::Fail(__FILE__, __LINE__, "a null output throws TevResult only");
  }
  sarstat_fuzz::Fail(__FILE__, __LINE__, "a null output is refused");
}

// Runs `call`, which must throw std::length_error.
template <class Call>
void ExpectLengthError(Call call) {
  try {
    call();
  } catch (const std::length_error&) {
    return;
  } catch (...) {
    sarstat_fuzz::Fail(__FILE__, __LINE__, "a negative count throws std::length_error only");
  }
  sarstat_fuzz::Fail(__FILE__, __LINE__, "a negative count is refused");
}

Strings SomeStrings(ByteReader& in, std::size_t max) {
  Strings s(in.Byte() % (max + 1));
  for (auto& text : s) text = in.Bool() ? "Derived" : in.String(6);
  return s;
}

Column SomeValues(ByteReader& in, std::size_t max) {
  Column c(in.Byte() % (max + 1));
  for (double& v : c) v = in.Double();
  return c;
}

// ---- The metadata every table keeps ---------------------------------------

struct Metadata {
  Strings used, headings, formulas;
  void Insert(std::size_t count, std::size_t at) {
    for (Strings* list : {&used, &headings, &formulas}) {
      if (list->size() < at) list->resize(at);
      list->insert(list->begin() + static_cast<std::ptrdiff_t>(at), count, std::string());
    }
  }
  std::int32_t RealColumns() const {
    return static_cast<std::int32_t>(std::count_if(
        used.begin(), used.end(), [](const std::string& s) { return s != "Derived"; }));
  }
};

// Metadata operations on a table with `columns` columns (heading and formula
// indices stay below it, as the caller must keep them).
bool MetadataStep(ByteReader& in, StatsDataArray& table, Metadata& model, std::uint8_t op) {
  const std::size_t columns = model.headings.size();
  switch (op) {
    case 0:
      if (columns == 0) return true;
      {
        const std::int32_t c = static_cast<std::int32_t>(in.Byte() % columns);
        const std::string text = in.String(8);
        if (in.Bool()) {
          table.SetColumnHeading(c, text);
          model.headings[static_cast<std::size_t>(c)] = text;
        } else {
          table.SetColumnFormula(c, text);
          model.formulas[static_cast<std::size_t>(c)] = text;
        }
      }
      return true;
    case 1: {
      const Strings names = SomeStrings(in, 6);
      table.SetColumnsUsed(&names);
      model.used = names;
      return true;
    }
    default: return false;
  }
}

void CheckMetadata(const StatsDataArray& table, const Metadata& model) {
  for (std::size_t c = 0; c < model.headings.size(); ++c) {
    FUZZ_CHECK(table.GetColumnHeading(static_cast<std::int32_t>(c)) == model.headings[c],
               "a heading reads back");
    FUZZ_CHECK(table.GetColumnFormula(static_cast<std::int32_t>(c)) == model.formulas[c],
               "a formula reads back");
  }
  Strings used{"stale"};
  table.GetColumnsUsed(&used);
  FUZZ_CHECK(used == model.used, "the columns-used list reads back");
  ExpectNullRefused("GetColumnsUsed", [&] { table.GetColumnsUsed(nullptr); });
}

// ---- CompleteDataArray -----------------------------------------------------

struct DenseModel {
  std::size_t rows = 0;
  std::vector<Column> columns;  // as stored, any length
  Metadata meta;
  Strings rowNames;
  double Cell(std::size_t r, std::size_t c) const {
    return r < columns[c].size() ? columns[c][r] : 0.0;
  }
};

void CheckDense(const CompleteDataArray& t, const DenseModel& m) {
  const std::size_t R = m.rows, M = m.columns.size();
  FUZZ_CHECK(t.RowCount() == static_cast<std::int32_t>(R) &&
                 t.ColumnCount() == static_cast<std::int32_t>(M),
             "the counts read back");
  FUZZ_CHECK(t.GetData().size() == M, "the column store has every column");
  Column flat{1.5}, rowMajor{2.5}, row{3.5}, column{4.5};
  t.GetDataColumnMajor(&flat);
  t.GetDataRowMajor(&rowMajor);
  FUZZ_CHECK(flat.size() == M * R && rowMajor.size() == M * R, "flat copies hold R x M cells");
  for (std::size_t c = 0; c < M; ++c) {
    t.GetColumnData(static_cast<std::int32_t>(c), &column);
    FUZZ_CHECK(SameColumns(column, m.columns[c]), "a column reads back with its stored length");
    FUZZ_CHECK(SameColumns(t.GetData()[c], m.columns[c]), "the column store holds the columns");
    for (std::size_t r = 0; r < R; ++r) {
      const double want = m.Cell(r, c);
      FUZZ_CHECK(
          SameBits(t.GetDataItem(static_cast<std::int32_t>(r), static_cast<std::int32_t>(c)), want),
          "a cell reads back (0 past a short column)");
      FUZZ_CHECK(SameBits(flat[c * R + r], want), "the column-major copy");
      FUZZ_CHECK(SameBits(rowMajor[r * M + c], want), "the row-major copy");
    }
  }
  for (std::size_t r = 0; r < R; ++r) {
    t.GetRowData(static_cast<std::int32_t>(r), &row);
    FUZZ_CHECK(row.size() == M, "a row has a value per column");
    for (std::size_t c = 0; c < M; ++c)
      FUZZ_CHECK(SameBits(row[c], m.Cell(r, c)), "a row reads back");
  }
  std::vector<Column> nested{{9.0}};
  t.GetDataColumnMajor(&nested);
  FUZZ_CHECK(nested.size() == M, "one vector per column");
  for (std::size_t c = 0; c < M; ++c)
    FUZZ_CHECK(SameColumns(nested[c], m.columns[c]), "the nested copy holds the stored columns");
  Strings names{"stale"};
  t.GetRowsUsed(&names);
  FUZZ_CHECK(names == m.rowNames, "the row names read back");
  PooledStringSet set;
  set.insert("stale");
  t.GetRowsUsed(&set);
  FUZZ_CHECK(std::set<std::string>(m.rowNames.begin(), m.rowNames.end()) ==
                 std::set<std::string>(set.begin(), set.end()),
             "the row-name set holds each name once");
  FUZZ_CHECK(t.NumRealColumns() == m.meta.RealColumns(),
             "NumRealColumns counts what is not Derived");
  CheckMetadata(t, m.meta);
}

void FuzzDense(ByteReader& in) {
  DenseModel m;
  const std::int32_t rows =
      in.Byte() % 16 == 0 ? -static_cast<std::int32_t>(in.Byte() % 3) - 1 : in.Int(0, 12);
  const std::int32_t cols = in.Byte() % 16 == 0 ? -1 : in.Int(0, 5);
  if (rows < 0 || cols < 0) {
    ExpectLengthError([&] { CompleteDataArray t(rows, cols); });
    return;
  }
  CompleteDataArray t(rows, cols);
  m.rows = static_cast<std::size_t>(rows);
  m.columns.assign(static_cast<std::size_t>(cols), Column(m.rows, 0.0));
  m.meta.used = m.meta.headings = m.meta.formulas = Strings(static_cast<std::size_t>(cols));
  CheckDense(t, m);

  for (int steps = 0; steps < 24 && !in.Empty(); ++steps) {
    const std::uint8_t op = in.Byte() % 12;
    const std::size_t M = m.columns.size();
    if (MetadataStep(in, t, m.meta, op)) continue;
    switch (op) {
      case 2:  // a cell, perhaps past the end of a short column
        if (M == 0 || m.rows == 0) break;
        {
          const std::size_t r = in.Byte() % m.rows, c = in.Byte() % M;
          const double v = in.Double();
          t.SetDataItem(static_cast<std::int32_t>(r), static_cast<std::int32_t>(c), v);
          if (r >= m.columns[c].size()) m.columns[c].resize(r + 1, 0.0);
          m.columns[c][r] = v;
        }
        break;
      case 3:  // a column of any length
        if (M == 0) break;
        {
          const std::size_t c = in.Byte() % M;
          const Column values = SomeValues(in, 2 * m.rows + 1);
          t.SetColumnData(static_cast<std::int32_t>(c), &values);
          m.columns[c] = values;
        }
        break;
      case 4: {  // columns inserted, or a negative count refused
        const std::int32_t count =
            in.Byte() % 8 == 0 ? -static_cast<std::int32_t>(in.Byte() % 4) - 1 : in.Int(0, 3);
        const std::size_t at = in.Byte() % (M + 1);
        if (count < 0) {
          ExpectLengthError([&] { t.InsertColumns(count, static_cast<std::int32_t>(at)); });
          break;
        }
        t.InsertColumns(count, static_cast<std::int32_t>(at));
        m.columns.insert(m.columns.begin() + static_cast<std::ptrdiff_t>(at),
                         static_cast<std::size_t>(count), Column(m.rows, 0.0));
        m.meta.Insert(static_cast<std::size_t>(count), at);
        break;
      }
      case 5: {
        const Strings names = SomeStrings(in, m.rows + 2);
        t.SetRowsUsed(&names);
        m.rowNames = names;
        break;
      }
      case 6: {  // listed columns, repeats allowed
        std::vector<std::int32_t> list(M == 0 ? 0 : in.Byte() % 5);
        for (auto& c : list) c = static_cast<std::int32_t>(in.Byte() % M);
        Column flat{7.0};
        t.GetDataColumnMajor(list, &flat);
        FUZZ_CHECK(flat.size() == list.size() * m.rows,
                   "the listed columns' copy has R values per entry");
        std::vector<Column> nested{{7.0}};
        t.GetDataColumnMajor(list, &nested);
        FUZZ_CHECK(nested.size() == list.size(), "one copy per listed column");
        for (std::size_t k = 0; k < list.size(); ++k) {
          const std::size_t c = static_cast<std::size_t>(list[k]);
          FUZZ_CHECK(SameColumns(nested[k], m.columns[c]), "a listed column as stored");
          for (std::size_t r = 0; r < m.rows; ++r)
            FUZZ_CHECK(SameBits(flat[k * m.rows + r], m.Cell(r, c)), "a listed column's cells");
        }
        break;
      }
      case 7: {  // null outputs are refused and change nothing
        const CompleteDataArray before(t);
        ExpectNullRefused("GetDataColumnMajor",
                          [&] { t.GetDataColumnMajor(static_cast<Column*>(nullptr)); });
        ExpectNullRefused("GetDataColumnMajor", [&] {
          t.GetDataColumnMajor(std::vector<std::int32_t>{}, static_cast<Column*>(nullptr));
        });
        ExpectNullRefused("GetDataColumnMajor", [&] {
          t.GetDataColumnMajor(static_cast<std::vector<Column>*>(nullptr));
        });
        ExpectNullRefused("GetDataColumnMajor", [&] {
          t.GetDataColumnMajor(std::vector<std::int32_t>{},
                               static_cast<std::vector<Column>*>(nullptr));
        });
        ExpectNullRefused("GetDataRowMajor", [&] { t.GetDataRowMajor(nullptr); });
        ExpectNullRefused("GetRowsUsed", [&] { t.GetRowsUsed(static_cast<Strings*>(nullptr)); });
        ExpectNullRefused("GetRowsUsed",
                          [&] { t.GetRowsUsed(static_cast<PooledStringSet*>(nullptr)); });
        if (M > 0) ExpectNullRefused("GetColumnData", [&] { t.GetColumnData(0, nullptr); });
        if (m.rows > 0) ExpectNullRefused("GetRowData", [&] { t.GetRowData(0, nullptr); });
        break;
      }
      case 8: {  // a copy equals the original and goes on independently
        CompleteDataArray copy(t);
        CheckDense(copy, m);
        if (M > 0 && m.rows > 0) copy.SetDataItem(0, 0, 12345.5);
        CheckDense(t, m);
        break;
      }
      case 9: {  // assignment over a table of another shape
        CompleteDataArray other(in.Int(0, 4), in.Int(0, 3));
        other = t;
        CheckDense(other, m);
        CompleteDataArray& same = other;
        other = same;  // self-assignment keeps the table
        CheckDense(other, m);
        break;
      }
      default: CheckDense(t, m); break;
    }
  }
  CheckDense(t, m);
}

// ---- IncompleteDataArray ---------------------------------------------------

void CheckIncomplete(const IncompleteDataArray& t, const std::vector<Column>& columns,
                     const Metadata& meta) {
  FUZZ_CHECK(t.ColumnCount() == static_cast<std::int32_t>(columns.size()),
             "the column count reads back");
  Column flat{1.0}, column{2.0}, all;
  t.GetDataColumnMajor(&flat);
  for (std::size_t c = 0; c < columns.size(); ++c) {
    t.GetColumnData(static_cast<std::int32_t>(c), &column);
    FUZZ_CHECK(SameColumns(column, columns[c]), "a column reads back with its own length");
    all.insert(all.end(), columns[c].begin(), columns[c].end());
  }
  FUZZ_CHECK(SameColumns(flat, all), "the flat copy is every column after the other");
  CheckMetadata(t, meta);
}

void FuzzIncomplete(ByteReader& in) {
  const std::int32_t cols = in.Byte() % 16 == 0 ? -1 : in.Int(0, 5);
  if (cols < 0) {
    ExpectLengthError([&] { IncompleteDataArray t(cols); });
    return;
  }
  IncompleteDataArray t(cols);
  std::vector<Column> columns(static_cast<std::size_t>(cols));
  Metadata meta;
  meta.used = meta.headings = meta.formulas = Strings(columns.size());
  for (int steps = 0; steps < 16 && !in.Empty(); ++steps) {
    const std::uint8_t op = in.Byte() % 7;
    if (MetadataStep(in, t, meta, op)) continue;
    const std::size_t M = columns.size();
    switch (op) {
      case 2:
        if (M == 0) break;
        {
          const std::size_t c = in.Byte() % M;
          const Column values = SomeValues(in, 12);
          t.SetColumnData(static_cast<std::int32_t>(c), &values);
          columns[c] = values;
        }
        break;
      case 3: {
        std::vector<std::int32_t> list(M == 0 ? 0 : in.Byte() % 5);
        Column want;
        for (auto& c : list) {
          c = static_cast<std::int32_t>(in.Byte() % M);
          want.insert(want.end(), columns[static_cast<std::size_t>(c)].begin(),
                      columns[static_cast<std::size_t>(c)].end());
        }
        Column got{3.0};
        t.GetDataColumnMajor(list, &got);
        FUZZ_CHECK(SameColumns(got, want), "the listed columns, each with its own length");
        break;
      }
      case 4:
        ExpectNullRefused("GetDataColumnMajor", [&] { t.GetDataColumnMajor(nullptr); });
        ExpectNullRefused("GetDataColumnMajor",
                          [&] { t.GetDataColumnMajor(std::vector<std::int32_t>{}, nullptr); });
        if (M > 0) ExpectNullRefused("GetDataColumnMajor", [&] { t.GetColumnData(0, nullptr); });
        break;
      case 5: {
        IncompleteDataArray copy(t);
        CheckIncomplete(copy, columns, meta);
        IncompleteDataArray other(in.Int(0, 3));
        other = t;
        CheckIncomplete(other, columns, meta);
        break;
      }
      default: CheckIncomplete(t, columns, meta); break;
    }
  }
  CheckIncomplete(t, columns, meta);
}

// ---- CompleteStringArray ---------------------------------------------------

void CheckStrings(const CompleteStringArray& t, const std::vector<Strings>& columns,
                  const Strings& rowNames, const Metadata& meta) {
  const std::size_t R = columns.empty() ? 0 : columns[0].size();
  FUZZ_CHECK(t.ColumnCount() == static_cast<std::int32_t>(columns.size()) &&
                 t.RowCount() == static_cast<std::int32_t>(R),
             "the counts read back");
  Strings flat{"stale"};
  t.GetDataColumnMajor(&flat);
  FUZZ_CHECK(flat.size() == R * columns.size(), "the column-major copy holds R x M strings");
  for (std::size_t c = 0; c < columns.size(); ++c) {
    for (std::size_t r = 0; r < R; ++r)
      FUZZ_CHECK(flat[c * R + r] == columns[c][r], "a string cell reads back");
  }
  Strings names{"stale"};
  t.GetRowsUsed(&names);
  FUZZ_CHECK(names == rowNames, "the row names read back");
  // The numeric operations do nothing.
  Column untouched{0.25, 0.5};
  t.GetDataColumnMajor(&untouched);
  t.GetDataColumnMajor(std::vector<std::int32_t>{}, &untouched);
  if (!columns.empty()) t.GetColumnData(0, &untouched);
  FUZZ_CHECK(untouched == Column({0.25, 0.5}),
             "numeric read-outs of a string table leave their output");
  CheckMetadata(t, meta);
}

void FuzzStrings(ByteReader& in) {
  const std::int32_t rows = in.Int(0, 8), cols = in.Byte() % 16 == 0 ? -1 : in.Int(0, 4);
  if (cols < 0) {
    ExpectLengthError([&] { CompleteStringArray t(rows, cols); });
    return;
  }
  CompleteStringArray t(rows, cols);
  std::vector<Strings> columns(static_cast<std::size_t>(cols),
                               Strings(static_cast<std::size_t>(rows)));
  Strings rowNames;
  Metadata meta;
  meta.used = meta.headings = meta.formulas = Strings(columns.size());
  for (int steps = 0; steps < 16 && !in.Empty(); ++steps) {
    const std::uint8_t op = in.Byte() % 7;
    if (MetadataStep(in, t, meta, op)) continue;
    switch (op) {
      case 2:
        if (columns.empty()) break;
        {
          const std::size_t c = in.Byte() % columns.size();
          const Strings values = SomeStrings(in, static_cast<std::size_t>(rows) + 2);
          t.SetColumnData(static_cast<std::int32_t>(c), &values);
          for (std::size_t r = 0; r < values.size() && r < columns[c].size(); ++r)
            columns[c][r] = values[r];
          const Column numbers{1.0, 2.0};
          t.SetColumnData(static_cast<std::int32_t>(c), &numbers);  // does nothing
        }
        break;
      case 3: {
        const Strings names = SomeStrings(in, 6);
        t.SetRowsUsed(&names);
        rowNames = names;
        break;
      }
      case 4:
        ExpectNullRefused("GetDataColumnMajor",
                          [&] { t.GetDataColumnMajor(static_cast<Strings*>(nullptr)); });
        ExpectNullRefused("GetRowsUsed", [&] { t.GetRowsUsed(static_cast<Strings*>(nullptr)); });
        ExpectNullRefused("GetRowsUsed",
                          [&] { t.GetRowsUsed(static_cast<PooledStringSet*>(nullptr)); });
        t.GetDataColumnMajor(static_cast<Column*>(nullptr));  // numeric: not reported
        break;
      case 5: {
        CompleteStringArray copy(t);
        CheckStrings(copy, columns, rowNames, meta);
        CompleteStringArray other(in.Int(0, 3), in.Int(0, 3));
        other = t;
        CheckStrings(other, columns, rowNames, meta);
        break;
      }
      default: CheckStrings(t, columns, rowNames, meta); break;
    }
  }
  CheckStrings(t, columns, rowNames, meta);
}

// ---- StatsDataInput and StatsDataFactoryResults ----------------------------

void CheckInputEquals(const StatsDataInput& a, const StatsDataInput& b) {
  FUZZ_CHECK(a.GetGridGUID() == b.GetGridGUID() && a.GetSheet() == b.GetSheet(),
             "grid and sheet copied");
  Strings ca, cb, ra, rb;
  a.GetColumns(&ca);
  b.GetColumns(&cb);
  a.GetRows(&ra);
  b.GetRows(&rb);
  FUZZ_CHECK(ca == cb && ra == rb, "columns and rows copied");
  bool f1, s1, f2, s2;
  StatsDataInput::BadItemBehavior b1, b2;
  StatsDataInput::DataArrayType t1, t2;
  a.GetBehavior(f1, s1, b1, t1);
  b.GetBehavior(f2, s2, b2, t2);
  FUZZ_CHECK(f1 == f2 && s1 == s2 && b1 == b2 && t1 == t2 && a.GetArrayType() == b.GetArrayType(),
             "behaviour copied");
  FUZZ_CHECK(SameBits(a.GetDefaultValue(), b.GetDefaultValue()), "default value copied");
  StatsDataInput::DataInputDerivation d1, d2;
  std::int32_t p1, p2;
  a.GetDerivationType(d1, p1);
  b.GetDerivationType(d2, p2);
  FUZZ_CHECK(d1 == d2 && p1 == p2, "derivation copied");
}

void FuzzInput(ByteReader& in) {
  const std::string guid = in.String(8);
  const std::int32_t sheet = in.AnyInt32();
  const Strings columns = SomeStrings(in, 5), rows = SomeStrings(in, 5);
  const bool withRows = in.Bool();
  StatsDataInput input =
      withRows ? StatsDataInput(guid, sheet, columns, rows) : StatsDataInput(guid, sheet, columns);
  Strings got{"stale"};
  input.GetColumns(&got);
  FUZZ_CHECK(got == columns, "the columns read back");
  input.GetRows(&got);
  FUZZ_CHECK(got == (withRows ? rows : Strings{}), "the rows read back (none unless given)");
  FUZZ_CHECK(input.GetGridGUID() == guid && input.GetSheet() == sheet, "grid and sheet read back");
  bool first, second;
  StatsDataInput::BadItemBehavior bad;
  StatsDataInput::DataArrayType type;
  input.GetBehavior(first, second, bad, type);
  FUZZ_CHECK(!first && second && bad == 0 && type == 0 && input.GetDefaultValue() == 0.0,
             "the constructor's defaults");
  ExpectNullRefused("GetColumns", [&] { input.GetColumns(nullptr); });
  ExpectNullRefused("GetRows", [&] { input.GetRows(nullptr); });

  const bool f = in.Bool(), s = in.Bool();
  const auto b = static_cast<StatsDataInput::BadItemBehavior>(in.AnyInt32());
  const auto t = static_cast<StatsDataInput::DataArrayType>(in.AnyInt32());
  input.SetBehavior(f, s, b, t);
  input.GetBehavior(first, second, bad, type);
  FUZZ_CHECK(first == f && second == s && bad == b && type == t && input.GetArrayType() == t,
             "the behaviour reads back");
  const double value = in.Double();
  input.SetDefaultValue(value);
  FUZZ_CHECK(SameBits(input.GetDefaultValue(), value), "the default value reads back");
  const auto derivation = static_cast<StatsDataInput::DataInputDerivation>(
      in.Byte() % 8 == 0 ? in.AnyInt32() : in.Int(0, 6));
  const std::int32_t parameter = in.AnyInt32();
  input.SetDerivationType(derivation, parameter);
  StatsDataInput::DataInputDerivation d;
  std::int32_t p;
  input.GetDerivationType(d, p);
  FUZZ_CHECK(d == derivation && p == parameter, "the derivation reads back");

  StatsDataInput* copy = input.Copy();
  CheckInputEquals(*copy, input);
  StatsDataInput assigned("x", 0, {});
  assigned = *copy;
  delete copy;
  CheckInputEquals(assigned, input);

  // The derived-column count: exact in wide arithmetic, or refused.
  const std::int32_t n = in.Byte() % 4 == 0 ? in.AnyInt32() : in.Int(-3, 3000);
  bool sq = false, cu = false, pp = false, so = false, tp = false;
  std::int32_t count = -1;
  bool overflow = false;
  try {
    StatsDataInput::GetDerivationParameters(derivation, n, sq, cu, pp, so, tp, count);
  } catch (const std::overflow_error&) {
    overflow = true;
  }
  const int family = derivation >= 0 && derivation <= 5 ? derivation : 0;
  const bool wantSq = family == 2 || family == 3 || family == 5,
             wantCu = family == 4 || family == 5;
  const bool wantPp = family == 1 || family == 3 || family == 5, wantAll = family == 5;
  FUZZ_CHECK(sq == wantSq && cu == wantCu && pp == wantPp && so == wantAll && tp == wantAll,
             "the families of the derivation");
  const __int128 m = n;
  __int128 total = 0;
  if (wantSq) total += m;
  if (wantCu) total += m;
  if (wantPp) total += m * (m - 1) / 2;
  if (wantAll) total += m * (m - 1) + m * (m - 1) * (m - 2) / 6;
  const bool fits = total >= std::numeric_limits<std::int32_t>::min() &&
                    total <= std::numeric_limits<std::int32_t>::max();
  FUZZ_CHECK(overflow == !fits, "a count beyond 32 bits is refused, and only that");
  FUZZ_CHECK(overflow ? count == 0 : count == static_cast<std::int32_t>(total),
             "the exact derived-column count");
}

void FuzzResults(ByteReader& in) {
  StatsDataFactoryResults r;
  Strings rowsRequested, columnsExtracted, formulae, headings;
  for (int steps = 0; steps < 12 && !in.Empty(); ++steps) {
    switch (in.Byte() % 6) {
      case 0: {
        const Strings more = SomeStrings(in, 3);
        r.AddToRowsRequested(more);
        rowsRequested.insert(rowsRequested.end(), more.begin(), more.end());
        break;
      }
      case 1: {
        const std::string one = in.String(6);
        r.AddToColumnsExtracted(one);
        columnsExtracted.push_back(one);
        break;
      }
      case 2: {
        const Strings more = SomeStrings(in, 3);
        r.AddToColumnFormulae(more);
        formulae.insert(formulae.end(), more.begin(), more.end());
        r.AddToColumnHeadings(more);
        headings.insert(headings.end(), more.begin(), more.end());
        break;
      }
      case 3:
        r.SetNumCellsEliminated(in.AnyInt32());
        r.SetSheetUsed(in.AnyInt32());
        r.SetComments(in.String(8));
        break;
      default: {
        StatsDataFactoryResults* copy = r.Copy();
        Strings a, b;
        copy->GetRowsRequested(&a);
        r.GetRowsRequested(&b);
        FUZZ_CHECK(a == b && b == rowsRequested, "rows requested: kept in order and copied");
        copy->GetColumnsExtracted(&a);
        FUZZ_CHECK(a == columnsExtracted &&
                       copy->NumColumnsExtracted() == static_cast<std::int32_t>(a.size()),
                   "columns extracted: kept in order and counted");
        for (std::size_t k = 0; k < a.size(); ++k)
          FUZZ_CHECK(copy->GetColumnExtracted(static_cast<std::int32_t>(k)) == a[k],
                     "one column extracted");
        copy->GetColumnFormulae(&a);
        copy->GetColumnHeadings(&b);
        FUZZ_CHECK(a == formulae && b == headings &&
                       copy->NumColumnsGenerated() == static_cast<std::int32_t>(formulae.size()),
                   "formulae and headings kept");
        FUZZ_CHECK(copy->NumCellsEliminated() == r.NumCellsEliminated() &&
                       copy->GetSheetUsed() == r.GetSheetUsed() &&
                       copy->GetComments() == r.GetComments(),
                   "the counts and comments copied");
        StatsDataFactoryResults assigned;
        assigned = *copy;
        delete copy;
        assigned.GetRowsRequested(&a);
        FUZZ_CHECK(a == rowsRequested &&
                       assigned.NumRowsRequested() == static_cast<std::int32_t>(a.size()),
                   "an assignment copies");
        break;
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  ByteReader in(bytes, size);
  switch (in.Byte() % 5) {
    case 0: FuzzDense(in); break;
    case 1: FuzzIncomplete(in); break;
    case 2: FuzzStrings(in); break;
    case 3: FuzzInput(in); break;
    default: FuzzResults(in); break;
  }
  return 0;
}
