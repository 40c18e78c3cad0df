// VarLst: in-list and out-list of a model.
#include "engine/common/var_list.hpp"

#include <cstdint>

#include "engine/common/matrix_view.hpp"

namespace sarstat::engine {

void VarLst(const std::int32_t& pmax, const std::int32_t& m, const std::int32_t* flags,
            std::int32_t& k, std::int32_t* inList, std::int32_t& kOut, std::int32_t* outList) {
  VectorView<const std::int32_t> f(flags);
  VectorView<std::int32_t> in(inList), out(outList);
  for (std::int32_t i = 1; i <= pmax; ++i) {
    in(i) = 0;
    out(i) = 0;
  }
  k = 0;
  kOut = 0;
  for (std::int32_t j = 1; j <= m; ++j) {
    if (f(j) == 1) {
      in(++k) = j;
    } else {
      out(++kOut) = j;
    }
  }
}

}  // namespace sarstat::engine
