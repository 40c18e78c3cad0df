#include "new_compounds.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "engine/common/matrix_view.hpp"

#include "input_error.hpp"

namespace sarstat_cli {

using sarstat::engine::MatrixView;

namespace {

// A scaled value beyond this magnitude would overflow the sums of squares of
// distances and projections.
constexpr double kLargestScaled = 1e150;

std::string QuotedList(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& n : names) out += fmt::format("{}\"{}\"", out.empty() ? "" : ", ", n);
  return out;
}

}  // namespace

HostTable LoadNewCompounds(const std::string& path, const HostTable& reference,
                           const TableOptions& reading, const std::string& use, std::ostream& err) {
  const CsvTable table = ReadCsvTable(path);
  auto has = [&](const std::string& name) {
    return std::find(table.header.begin(), table.header.end(), name) != table.header.end();
  };
  // The columns analysed, whole names each (a name may hold a comma), after
  // the reference's own drops: a column dropped there is not needed here.
  ColumnRequest request;
  request.idColumn = reference.numberedRows ? std::string(kNumberedRows) : reference.idColumn;
  std::vector<std::string> missing;
  for (std::int32_t c = 0; c < reference.data.ColumnCount(); ++c) {
    const std::string name = reference.data.GetColumnHeading(c);
    (has(name) ? request.columns : missing).push_back(name);
  }
  if (!missing.empty()) {
    throw InputError(Located(
        table.file, table.headerLine,
        missing.size() == 1 ? fmt::format("the column {} that {} was analysed with is missing",
                                          QuotedList(missing), reference.file)
                            : fmt::format("the {} columns {} that {} was analysed with are missing",
                                          missing.size(), QuotedList(missing), reference.file)));
  }
  if (!reference.numberedRows && !has(reference.idColumn)) {
    throw InputError(
        Located(table.file, table.headerLine,
                fmt::format("the column \"{}\" that names the compounds in {} is missing",
                            reference.idColumn, reference.file)));
  }
  // The response and classes come along where the file has them (a test set
  // with measured activities); they are not needed.
  if (reference.response && has(reference.response->name)) {
    request.response = reference.response->name;
  }
  if (reference.classes && has(reference.classes->name)) request.classes = reference.classes->name;

  // The cells are read as the reference's were, but no column is dropped:
  // the columns must be the reference's.
  ReadingRules rules = reading.Rules();
  rules.drop = ColumnRules();
  HostTable out = MakeHostTable(table, request, rules);
  WriteWarnings(out, err);
  RequireRows(out, 1, use);
  return out;
}

std::vector<double> ScaleLikeReference(const HostTable& table, const ScaledColumns& reference,
                                       const std::string& referenceFile) {
  std::vector<double> values;
  table.data.GetDataColumnMajor(&values);
  const std::size_t rows = static_cast<std::size_t>(table.data.RowCount());
  std::vector<std::string> names;
  table.data.GetRowsUsed(&names);
  const MatrixView<double> cells(values.data(), static_cast<std::int32_t>(rows));
  for (std::size_t c = 0; c < reference.scale.size(); ++c) {
    for (std::size_t i = 0; i < rows; ++i) {
      double& v = cells(static_cast<std::int32_t>(i) + 1, static_cast<std::int32_t>(c) + 1);
      const double raw = v;
      v = (v - reference.offset[c]) / reference.scale[c];
      if (std::abs(v) <= kLargestScaled) continue;
      throw InputError(Located(
          table.file, 0,
          fmt::format("{} of compound \"{}\": {} is too far outside the values of {} to compute "
                      "with",
                      ColumnLabel(table.headerColumns[c],
                                  table.data.GetColumnHeading(static_cast<std::int32_t>(c))),
                      names[i], raw, referenceFile)));
    }
  }
  return values;
}

}  // namespace sarstat_cli
