// VarLst: the lists of the variables in and out of a model, from its
// inclusion flags (the regression's model lists, the discriminant's
// selection).
#ifndef SARSTAT_ENGINE_COMMON_VAR_LIST_HPP
#define SARSTAT_ENGINE_COMMON_VAR_LIST_HPP

#include <cstdint>

namespace sarstat::engine {

/// VarLst: splits variables 1..m by their flags.
///
///   pmax     in   entries of inList and outList (>= m).
///   m        in   number of variables.
///   flags    in   int32, m: 1 = in the model, any other value = out.
///   k        out  number of variables with flag 1.
///   inList   out  int32, pmax: those variables in ascending order, then 0
///                 up to entry pmax.
///   kOut     out  number of the other variables (m - k).
///   outList  out  int32, pmax: the other variables in ascending order, then
///                 0 up to entry pmax.
void VarLst(const std::int32_t& pmax, const std::int32_t& m, const std::int32_t* flags,
            std::int32_t& k, std::int32_t* inList, std::int32_t& kOut, std::int32_t* outList);

}  // namespace sarstat::engine

#endif  // SARSTAT_ENGINE_COMMON_VAR_LIST_HPP
