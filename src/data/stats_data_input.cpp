#include "sarstat/data/stats_data_input.hpp"

#include <limits>
#include <stdexcept>

#include "data/table_support.hpp"

using sarstat::data::RequireOutput;

StatsDataInput::StatsDataInput(const std::string& gridGUID, std::int32_t sheet,
                               const std::vector<std::string>& columns)
    : gridGUID_(gridGUID), sheet_(sheet), columns_(columns) {}

StatsDataInput::StatsDataInput(const std::string& gridGUID, std::int32_t sheet,
                               const std::vector<std::string>& columns,
                               const std::vector<std::string>& rows)
    : gridGUID_(gridGUID), sheet_(sheet), columns_(columns), rows_(rows) {}

StatsDataInput::StatsDataInput(const StatsDataInput& other) = default;
StatsDataInput& StatsDataInput::operator=(const StatsDataInput& other) = default;
StatsDataInput::~StatsDataInput() = default;

StatsDataInput* StatsDataInput::Copy() const {
  return new StatsDataInput(*this);
}

std::string StatsDataInput::GetGridGUID() const {
  return gridGUID_;
}

std::int32_t StatsDataInput::GetSheet() const {
  return sheet_;
}

void StatsDataInput::GetColumns(std::vector<std::string>* out) const {
  RequireOutput(out, "GetColumns");
  *out = columns_;
}

void StatsDataInput::GetRows(std::vector<std::string>* out) const {
  RequireOutput(out, "GetRows");
  *out = rows_;
}

void StatsDataInput::SetBehavior(bool first, bool second, BadItemBehavior badItems,
                                 DataArrayType arrayType) {
  firstBehavior_ = first;
  secondBehavior_ = second;
  badItems_ = badItems;
  arrayType_ = arrayType;
}

void StatsDataInput::GetBehavior(bool& first, bool& second, BadItemBehavior& badItems,
                                 DataArrayType& arrayType) const {
  first = firstBehavior_;
  second = secondBehavior_;
  badItems = badItems_;
  arrayType = arrayType_;
}

StatsDataInput::DataArrayType StatsDataInput::GetArrayType() const {
  return arrayType_;
}

void StatsDataInput::SetDefaultValue(double value) {
  defaultValue_ = value;
}

double StatsDataInput::GetDefaultValue() const {
  return defaultValue_;
}

void StatsDataInput::SetDerivationType(DataInputDerivation derivation, std::int32_t parameter) {
  derivation_ = derivation;
  derivationParameter_ = parameter;
}

void StatsDataInput::GetDerivationType(DataInputDerivation& derivation,
                                       std::int32_t& parameter) const {
  derivation = derivation_;
  parameter = derivationParameter_;
}

void StatsDataInput::GetDerivationParameters(DataInputDerivation derivation, std::int32_t n,
                                             bool& squares, bool& cubes, bool& pairProducts,
                                             bool& squareByOther, bool& tripleProducts,
                                             std::int32_t& count) {
  squares = cubes = pairProducts = squareByOther = tripleProducts = false;
  count = 0;
  switch (derivation) {
    case DERIVE_PAIR_PRODUCTS: pairProducts = true; break;
    case DERIVE_SQUARES: squares = true; break;
    case DERIVE_SQUARES_AND_PAIR_PRODUCTS: squares = pairProducts = true; break;
    case DERIVE_CUBES: cubes = true; break;
    case DERIVE_FULL_CUBIC:
      squares = cubes = pairProducts = squareByOther = tripleProducts = true;
      break;
    default: return;
  }

  // Every family's size is an exact integer (n(n-1) is even, n(n-1)(n-2) a
  // multiple of 6), so forming them in 64 bits gives the exact count. Only
  // the triple product could leave 64 bits, and only for |n| far beyond the
  // point where the count has already left 32 bits.
  constexpr std::int64_t kLargestTripleBase = std::int64_t{1} << 20;
  const std::int64_t m = n;
  std::int64_t total = 0;
  if (squares) total += m;
  if (cubes) total += m;
  if (pairProducts) total += m * (m - 1) / 2;
  if (squareByOther) total += m * (m - 1);
  const bool tripleFits = m <= kLargestTripleBase && m >= -kLargestTripleBase;
  if (tripleProducts && tripleFits) total += m * (m - 1) * (m - 2) / 6;
  if ((tripleProducts && !tripleFits) || total > std::numeric_limits<std::int32_t>::max() ||
      total < std::numeric_limits<std::int32_t>::min()) {
    throw std::overflow_error("GetDerivationParameters: derived column count exceeds 32 bits");
  }
  count = static_cast<std::int32_t>(total);
}
