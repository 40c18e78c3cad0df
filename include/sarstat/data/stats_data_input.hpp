// The description of the data a computation wants extracted from the host's
// data grid.
#ifndef SARSTAT_DATA_STATS_DATA_INPUT_HPP
#define SARSTAT_DATA_STATS_DATA_INPUT_HPP

#include <cstdint>
#include <string>
#include <vector>

#include "sarstat/export.h"

/// Which grid and sheet to read, which columns and rows to take, how to treat
/// bad cells, what kind of table to build, which derived columns to generate
/// and the value for defaulted cells. The class keeps these settings for the
/// host; the meanings of the behaviour flags, of the BadItemBehavior and
/// DataArrayType values and of the derivation parameter are the host's.
class SARSTAT_API StatsDataInput {
 public:
  /// How bad cells are treated; the values are the host's.
  enum BadItemBehavior : std::int32_t {};
  /// The kind of table to build; the values are the host's.
  enum DataArrayType : std::int32_t {};
  /// Which families of derived columns to generate (see
  /// GetDerivationParameters). Any other value generates none.
  enum DataInputDerivation : std::int32_t {
    DERIVE_NONE = 0,
    DERIVE_PAIR_PRODUCTS = 1,
    DERIVE_SQUARES = 2,
    DERIVE_SQUARES_AND_PAIR_PRODUCTS = 3,
    DERIVE_CUBES = 4,
    DERIVE_FULL_CUBIC = 5,
  };

  /// Grid GUID, sheet and columns from the arguments; no rows; the behaviour
  /// flags false and true, bad-item behaviour, array type, derivation and
  /// derivation parameter 0, default value 0.0.
  StatsDataInput(const std::string& gridGUID, std::int32_t sheet,
                 const std::vector<std::string>& columns);
  /// The same, with the rows.
  StatsDataInput(const std::string& gridGUID, std::int32_t sheet,
                 const std::vector<std::string>& columns, const std::vector<std::string>& rows);
  StatsDataInput(const StatsDataInput& other);
  StatsDataInput& operator=(const StatsDataInput& other);
  ~StatsDataInput();

  /// A new object equal in every field; the caller owns and deletes it.
  /// Allocation failure: std::bad_alloc.
  StatsDataInput* Copy() const;

  std::string GetGridGUID() const;
  std::int32_t GetSheet() const;
  /// `*out` = a copy of the columns. Null: TevResult(0x80070057, "Invalid
  /// argument to GetColumns", 0), nothing changed.
  void GetColumns(std::vector<std::string>* out) const;
  /// `*out` = a copy of the rows. Null: "Invalid argument to GetRows".
  void GetRows(std::vector<std::string>* out) const;

  /// Sets the two behaviour flags, the bad-item behaviour and the array type.
  void SetBehavior(bool first, bool second, BadItemBehavior badItems, DataArrayType arrayType);
  /// Returns what SetBehavior set.
  void GetBehavior(bool& first, bool& second, BadItemBehavior& badItems,
                   DataArrayType& arrayType) const;
  DataArrayType GetArrayType() const;

  void SetDefaultValue(double value);
  double GetDefaultValue() const;

  /// Sets the derivation and the parameter stored with it.
  void SetDerivationType(DataInputDerivation derivation, std::int32_t parameter);
  void GetDerivationType(DataInputDerivation& derivation, std::int32_t& parameter) const;

  /// Sets the five flags to the families of product terms that `derivation`
  /// generates, and `count` to the number of derived columns that `n` source
  /// columns give, adding for each family that is set:
  ///   squares n, cubes n, pair products n(n-1)/2, square-by-other n(n-1),
  ///   triple products n(n-1)(n-2)/6.
  /// 1: pair products; 2: squares; 3: squares and pair products; 4: cubes;
  /// 5: all five; 0 and any other value: none (count 0).
  ///
  /// The count is a 32-bit value, but the products are formed exactly in
  /// wider arithmetic, so the count is right whenever it fits in 32 bits (for
  /// derivation 5 up to n = 2342; the 32-bit product n(n-1)(n-2) alone would
  /// overflow from n = 1292). When the count does not fit (derivation 5 from
  /// n = 2343, 1 and 3 from n = 65537 and 65536), the flags are set as
  /// always, `count` is set to 0 and std::overflow_error is thrown. A
  /// negative n is not a column count; the same formulas are applied to it.
  static void GetDerivationParameters(DataInputDerivation derivation, std::int32_t n, bool& squares,
                                      bool& cubes, bool& pairProducts, bool& squareByOther,
                                      bool& tripleProducts, std::int32_t& count);

 private:
  std::string gridGUID_;
  std::int32_t sheet_;
  std::vector<std::string> columns_;
  std::vector<std::string> rows_;
  bool firstBehavior_ = false;
  bool secondBehavior_ = true;
  BadItemBehavior badItems_{};
  DataArrayType arrayType_{};
  DataInputDerivation derivation_ = DERIVE_NONE;
  std::int32_t derivationParameter_ = 0;
  double defaultValue_ = 0.0;
};

#endif  // SARSTAT_DATA_STATS_DATA_INPUT_HPP
