// The ordered set of names whose nodes come from the process-wide memory pool.
#ifndef SARSTAT_DATA_POOLED_STRING_SET_HPP
#define SARSTAT_DATA_POOLED_STRING_SET_HPP

#include <functional>
#include <set>
#include <string>

#include "sarstat/foundation/pool.hpp"

/// A set of names ordered by byte-wise comparison (so case-sensitive), one
/// pool block per node. CompleteDataArray::GetRowsUsed and
/// CompleteStringArray::GetRowsUsed fill it; UniqueNameGenerator is built from
/// it.
using PooledStringSet =
    std::set<std::string, std::less<std::string>, okr::pool_allocator<std::string, 1>>;

#endif  // SARSTAT_DATA_POOLED_STRING_SET_HPP
