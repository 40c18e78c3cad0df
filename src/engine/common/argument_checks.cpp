// CheckRowList and CheckClassNumbers.
#include "engine/common/argument_checks.hpp"

#include <cstdint>

#include "engine/common/matrix_view.hpp"
#include "engine/common/status.hpp"
#include "engine/common/work_storage.hpp"

namespace sarstat::engine {

namespace {

struct SeenRows {
  explicit SeenRows(std::int32_t n) : seen(Extent(n)) {}
  WorkArray<std::uint8_t> seen;
};

}  // namespace

bool CheckRowList(const std::int32_t* list, const std::int32_t& n, const std::int32_t& kind,
                  std::int32_t& status) {
  VectorView<const std::int32_t> l(list);
  for (std::int32_t i = 1; i <= n; ++i) {
    if (l(i) < 1 || l(i) > n) {
      status = kStatusArgumentRefused;
      return false;
    }
  }
  if (kind != kRowPermutation || n <= 1) return true;
  auto work = MakeWork<SeenRows>(status, n);
  if (!work) return false;
  VectorView<std::uint8_t> seen = work->seen.vec();
  for (std::int32_t i = 1; i <= n; ++i) {
    if (seen(l(i)) != 0) {
      status = kStatusArgumentRefused;
      return false;
    }
    seen(l(i)) = 1;
  }
  return true;
}

bool CheckClassNumbers(const std::int32_t* classes, const std::int32_t* include,
                       const std::int32_t& n, const std::int32_t& g, std::int32_t& status) {
  VectorView<const std::int32_t> c(classes), inc(include);
  for (std::int32_t i = 1; i <= n; ++i) {
    const bool training = inc(i) == 1;
    if (c(i) > g || (training && c(i) < 1)) {
      status = kStatusArgumentRefused;
      return false;
    }
  }
  return true;
}

}  // namespace sarstat::engine
