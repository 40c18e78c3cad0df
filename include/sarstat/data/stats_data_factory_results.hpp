// The record of what a data extraction produced.
#ifndef SARSTAT_DATA_STATS_DATA_FACTORY_RESULTS_HPP
#define SARSTAT_DATA_STATS_DATA_FACTORY_RESULTS_HPP

#include <cstdint>
#include <string>
#include <vector>

#include "sarstat/data/stats_data_input.hpp"
#include "sarstat/export.h"

/// What the host's extraction of a StatsDataInput produced: the rows and
/// columns requested, extracted, missing and eliminated, one formula per
/// generated column, the column headings, the numbers of cells eliminated and
/// defaulted, the study and sheet used, the derivation applied and comments.
///
/// Lists keep the order of addition and may hold repeated entries. "Add
/// many" appends all entries in order; "add one" appends one; "get all" sets
/// `*out` to a copy of the list (the caller guarantees a valid pointer); "get
/// one" returns a copy of entry `index` (0-based, within the list: not
/// tested). Nothing reports an error; allocation failures surface as
/// std::bad_alloc.
class SARSTAT_API StatsDataFactoryResults {
 public:
  /// Empty study GUID, sheet used 1, counts 0, lists and comments empty,
  /// derivation 0.
  StatsDataFactoryResults();
  StatsDataFactoryResults(const StatsDataFactoryResults& other);
  StatsDataFactoryResults& operator=(const StatsDataFactoryResults& other);
  ~StatsDataFactoryResults();

  /// A new object equal in every field; the caller owns and deletes it.
  StatsDataFactoryResults* Copy() const;

  void SetStudyGUID(const std::string& guid);
  std::string GetStudyGUID() const;
  void SetSheetUsed(const std::int32_t& sheet);
  std::int32_t GetSheetUsed() const;
  void SetNumCellsEliminated(std::int32_t count);
  std::int32_t NumCellsEliminated() const;
  void SetNumCellsDefaulted(std::int32_t count);
  std::int32_t NumCellsDefaulted() const;
  void SetDerivationType(StatsDataInput::DataInputDerivation derivation);
  StatsDataInput::DataInputDerivation GetDerivationType() const;
  void SetComments(const std::string& comments);
  std::string GetComments() const;

  // Rows: add many, add one, get all, count (no access by index).
  void AddToRowsRequested(const std::vector<std::string>& entries);
  void AddToRowsRequested(std::string entry);
  void GetRowsRequested(std::vector<std::string>* out) const;
  std::int32_t NumRowsRequested() const;

  void AddToRowsExtracted(const std::vector<std::string>& entries);
  void AddToRowsExtracted(std::string entry);
  void GetRowsExtracted(std::vector<std::string>* out) const;
  std::int32_t NumRowsExtracted() const;

  void AddToRowsMissing(const std::vector<std::string>& entries);
  void AddToRowsMissing(std::string entry);
  void GetRowsMissing(std::vector<std::string>* out) const;
  std::int32_t NumRowsMissing() const;

  void AddToRowsEliminated(const std::vector<std::string>& entries);
  void AddToRowsEliminated(std::string entry);
  void GetRowsEliminated(std::vector<std::string>* out) const;
  std::int32_t NumRowsEliminated() const;

  // Columns: add many, add one, get all, get one, count.
  void AddToColumnsRequested(const std::vector<std::string>& entries);
  void AddToColumnsRequested(std::string entry);
  void GetColumnsRequested(std::vector<std::string>* out) const;
  std::string GetColumnRequested(std::int32_t index) const;
  std::int32_t NumColumnsRequested() const;

  void AddToColumnsExtracted(const std::vector<std::string>& entries);
  void AddToColumnsExtracted(std::string entry);
  void GetColumnsExtracted(std::vector<std::string>* out) const;
  std::string GetColumnExtracted(std::int32_t index) const;
  std::int32_t NumColumnsExtracted() const;

  void AddToColumnsMissing(const std::vector<std::string>& entries);
  void AddToColumnsMissing(std::string entry);
  void GetColumnsMissing(std::vector<std::string>* out) const;
  std::string GetColumnMissing(std::int32_t index) const;
  std::int32_t NumColumnsMissing() const;

  void AddToColumnsEliminated(const std::vector<std::string>& entries);
  void AddToColumnsEliminated(std::string entry);
  void GetColumnsEliminated(std::vector<std::string>* out) const;
  std::string GetColumnEliminated(std::int32_t index) const;
  std::int32_t NumColumnsEliminated() const;

  /// Column formulae, one per generated column; NumColumnsGenerated is their
  /// number.
  void AddToColumnFormulae(const std::vector<std::string>& entries);
  void AddToColumnFormulae(std::string entry);
  void GetColumnFormulae(std::vector<std::string>* out) const;
  std::string GetColumnFormula(std::int32_t index) const;
  std::int32_t NumColumnsGenerated() const;

  /// Column headings: add many, get all, get one (no single add, no count).
  void AddToColumnHeadings(const std::vector<std::string>& entries);
  void GetColumnHeadings(std::vector<std::string>* out) const;
  std::string GetColumnHeading(std::int32_t index) const;

 private:
  std::string studyGUID_;
  std::int32_t sheetUsed_ = 1;
  std::vector<std::string> rowsRequested_;
  std::vector<std::string> rowsExtracted_;
  std::vector<std::string> rowsMissing_;
  std::vector<std::string> rowsEliminated_;
  std::vector<std::string> columnsRequested_;
  std::vector<std::string> columnsExtracted_;
  std::vector<std::string> columnsMissing_;
  std::vector<std::string> columnsEliminated_;
  std::int32_t cellsEliminated_ = 0;
  std::int32_t cellsDefaulted_ = 0;
  std::vector<std::string> columnFormulae_;
  std::vector<std::string> columnHeadings_;
  StatsDataInput::DataInputDerivation derivation_ = StatsDataInput::DERIVE_NONE;
  std::string comments_;
};

#endif  // SARSTAT_DATA_STATS_DATA_FACTORY_RESULTS_HPP
