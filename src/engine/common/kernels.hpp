// The numerical kernels shared by several engines, one routine group per
// header: include the one you need.
#ifndef SARSTAT_ENGINE_COMMON_KERNELS_HPP
#define SARSTAT_ENGINE_COMMON_KERNELS_HPP

#include "engine/common/gauss_jordan.hpp"
#include "engine/common/incomplete_beta.hpp"
#include "engine/common/sort_column.hpp"
#include "engine/common/sspmat.hpp"

#endif  // SARSTAT_ENGINE_COMMON_KERNELS_HPP
