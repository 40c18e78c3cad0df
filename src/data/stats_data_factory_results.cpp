#include "sarstat/data/stats_data_factory_results.hpp"

#include <cstddef>
#include <utility>

namespace {

using Strings = std::vector<std::string>;

void Append(Strings& list, const Strings& entries) {
  list.reserve(list.size() + entries.size());
  list.insert(list.end(), entries.begin(), entries.end());
}

void Append(Strings& list, std::string entry) {
  list.push_back(std::move(entry));
}

void CopyTo(const Strings& list, Strings* out) {
  *out = list;
}

std::string At(const Strings& list, std::int32_t index) {
  return list[static_cast<std::size_t>(index)];
}

std::int32_t Count(const Strings& list) {
  return static_cast<std::int32_t>(list.size());
}

}  // namespace

StatsDataFactoryResults::StatsDataFactoryResults() = default;
StatsDataFactoryResults::StatsDataFactoryResults(const StatsDataFactoryResults& other) = default;
StatsDataFactoryResults& StatsDataFactoryResults::operator=(const StatsDataFactoryResults& other) =
    default;
StatsDataFactoryResults::~StatsDataFactoryResults() = default;

StatsDataFactoryResults* StatsDataFactoryResults::Copy() const {
  return new StatsDataFactoryResults(*this);
}

void StatsDataFactoryResults::SetStudyGUID(const std::string& guid) {
  studyGUID_ = guid;
}
std::string StatsDataFactoryResults::GetStudyGUID() const {
  return studyGUID_;
}
void StatsDataFactoryResults::SetSheetUsed(const std::int32_t& sheet) {
  sheetUsed_ = sheet;
}
std::int32_t StatsDataFactoryResults::GetSheetUsed() const {
  return sheetUsed_;
}
void StatsDataFactoryResults::SetNumCellsEliminated(std::int32_t count) {
  cellsEliminated_ = count;
}
std::int32_t StatsDataFactoryResults::NumCellsEliminated() const {
  return cellsEliminated_;
}
void StatsDataFactoryResults::SetNumCellsDefaulted(std::int32_t count) {
  cellsDefaulted_ = count;
}
std::int32_t StatsDataFactoryResults::NumCellsDefaulted() const {
  return cellsDefaulted_;
}
void StatsDataFactoryResults::SetDerivationType(StatsDataInput::DataInputDerivation derivation) {
  derivation_ = derivation;
}
StatsDataInput::DataInputDerivation StatsDataFactoryResults::GetDerivationType() const {
  return derivation_;
}
void StatsDataFactoryResults::SetComments(const std::string& comments) {
  comments_ = comments;
}
std::string StatsDataFactoryResults::GetComments() const {
  return comments_;
}

void StatsDataFactoryResults::AddToRowsRequested(const Strings& entries) {
  Append(rowsRequested_, entries);
}
void StatsDataFactoryResults::AddToRowsRequested(std::string entry) {
  Append(rowsRequested_, std::move(entry));
}
void StatsDataFactoryResults::GetRowsRequested(Strings* out) const {
  CopyTo(rowsRequested_, out);
}
std::int32_t StatsDataFactoryResults::NumRowsRequested() const {
  return Count(rowsRequested_);
}

void StatsDataFactoryResults::AddToRowsExtracted(const Strings& entries) {
  Append(rowsExtracted_, entries);
}
void StatsDataFactoryResults::AddToRowsExtracted(std::string entry) {
  Append(rowsExtracted_, std::move(entry));
}
void StatsDataFactoryResults::GetRowsExtracted(Strings* out) const {
  CopyTo(rowsExtracted_, out);
}
std::int32_t StatsDataFactoryResults::NumRowsExtracted() const {
  return Count(rowsExtracted_);
}

void StatsDataFactoryResults::AddToRowsMissing(const Strings& entries) {
  Append(rowsMissing_, entries);
}
void StatsDataFactoryResults::AddToRowsMissing(std::string entry) {
  Append(rowsMissing_, std::move(entry));
}
void StatsDataFactoryResults::GetRowsMissing(Strings* out) const {
  CopyTo(rowsMissing_, out);
}
std::int32_t StatsDataFactoryResults::NumRowsMissing() const {
  return Count(rowsMissing_);
}

void StatsDataFactoryResults::AddToRowsEliminated(const Strings& entries) {
  Append(rowsEliminated_, entries);
}
void StatsDataFactoryResults::AddToRowsEliminated(std::string entry) {
  Append(rowsEliminated_, std::move(entry));
}
void StatsDataFactoryResults::GetRowsEliminated(Strings* out) const {
  CopyTo(rowsEliminated_, out);
}
std::int32_t StatsDataFactoryResults::NumRowsEliminated() const {
  return Count(rowsEliminated_);
}

void StatsDataFactoryResults::AddToColumnsRequested(const Strings& entries) {
  Append(columnsRequested_, entries);
}
void StatsDataFactoryResults::AddToColumnsRequested(std::string entry) {
  Append(columnsRequested_, std::move(entry));
}
void StatsDataFactoryResults::GetColumnsRequested(Strings* out) const {
  CopyTo(columnsRequested_, out);
}
std::string StatsDataFactoryResults::GetColumnRequested(std::int32_t index) const {
  return At(columnsRequested_, index);
}
std::int32_t StatsDataFactoryResults::NumColumnsRequested() const {
  return Count(columnsRequested_);
}

void StatsDataFactoryResults::AddToColumnsExtracted(const Strings& entries) {
  Append(columnsExtracted_, entries);
}
void StatsDataFactoryResults::AddToColumnsExtracted(std::string entry) {
  Append(columnsExtracted_, std::move(entry));
}
void StatsDataFactoryResults::GetColumnsExtracted(Strings* out) const {
  CopyTo(columnsExtracted_, out);
}
std::string StatsDataFactoryResults::GetColumnExtracted(std::int32_t index) const {
  return At(columnsExtracted_, index);
}
std::int32_t StatsDataFactoryResults::NumColumnsExtracted() const {
  return Count(columnsExtracted_);
}

void StatsDataFactoryResults::AddToColumnsMissing(const Strings& entries) {
  Append(columnsMissing_, entries);
}
void StatsDataFactoryResults::AddToColumnsMissing(std::string entry) {
  Append(columnsMissing_, std::move(entry));
}
void StatsDataFactoryResults::GetColumnsMissing(Strings* out) const {
  CopyTo(columnsMissing_, out);
}
std::string StatsDataFactoryResults::GetColumnMissing(std::int32_t index) const {
  return At(columnsMissing_, index);
}
std::int32_t StatsDataFactoryResults::NumColumnsMissing() const {
  return Count(columnsMissing_);
}

void StatsDataFactoryResults::AddToColumnsEliminated(const Strings& entries) {
  Append(columnsEliminated_, entries);
}
void StatsDataFactoryResults::AddToColumnsEliminated(std::string entry) {
  Append(columnsEliminated_, std::move(entry));
}
void StatsDataFactoryResults::GetColumnsEliminated(Strings* out) const {
  CopyTo(columnsEliminated_, out);
}
std::string StatsDataFactoryResults::GetColumnEliminated(std::int32_t index) const {
  return At(columnsEliminated_, index);
}
std::int32_t StatsDataFactoryResults::NumColumnsEliminated() const {
  return Count(columnsEliminated_);
}

void StatsDataFactoryResults::AddToColumnFormulae(const Strings& entries) {
  Append(columnFormulae_, entries);
}
void StatsDataFactoryResults::AddToColumnFormulae(std::string entry) {
  Append(columnFormulae_, std::move(entry));
}
void StatsDataFactoryResults::GetColumnFormulae(Strings* out) const {
  CopyTo(columnFormulae_, out);
}
std::string StatsDataFactoryResults::GetColumnFormula(std::int32_t index) const {
  return At(columnFormulae_, index);
}
std::int32_t StatsDataFactoryResults::NumColumnsGenerated() const {
  return Count(columnFormulae_);
}

void StatsDataFactoryResults::AddToColumnHeadings(const Strings& entries) {
  Append(columnHeadings_, entries);
}
void StatsDataFactoryResults::GetColumnHeadings(Strings* out) const {
  CopyTo(columnHeadings_, out);
}
std::string StatsDataFactoryResults::GetColumnHeading(std::int32_t index) const {
  return At(columnHeadings_, index);
}
