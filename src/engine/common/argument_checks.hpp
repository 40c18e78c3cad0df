// The checks an engine makes on entry, before it writes anything: row lists
// and class numbers. An argument that fails gets the one status every engine
// uses for it, kStatusArgumentRefused (-1, SARSTAT_STATUS_ARGUMENT_REFUSED in
// engines.h).
//
//   if (!CheckRowList(sampleOrder, n, kRowPermutation, status)) return;
//
// The engines validate nothing else of what they are given: counts, extents
// and thresholds are the caller's to respect, as each engine documents.
#ifndef SARSTAT_ENGINE_COMMON_ARGUMENT_CHECKS_HPP
#define SARSTAT_ENGINE_COMMON_ARGUMENT_CHECKS_HPP

#include <cstdint>

namespace sarstat::engine {

/// What CheckRowList asks of a row list.
inline constexpr std::int32_t kRowNumbers = 0;      ///< every entry in 1..n, repeats allowed
inline constexpr std::int32_t kRowPermutation = 1;  ///< each of 1..n exactly once

/// CheckRowList: whether list(1..n) holds row numbers of an n-row table.
///
///   list    in   int32, n: the row list (an engine's sampleOrder).
///   n       in   number of rows.
///   kind    in   kRowNumbers: every entry must lie in 1..n; kRowPermutation:
///                besides, no entry may repeat, so the list is a permutation
///                of 1..n.
///   status  out  kStatusArgumentRefused when the list fails; 5 when the
///                storage of the permutation check (one byte per row) was not
///                obtained; not written when the list passes.
///
/// Returns true when the list passes. n <= 0 is an empty list, which passes.
bool CheckRowList(const std::int32_t* list, const std::int32_t& n, const std::int32_t& kind,
                  std::int32_t& status);

/// CheckClassNumbers: whether every sample's class number fits g classes.
///
///   classes  in   int32, n: the class number of each sample (column 1 of
///                 the discriminant's class array).
///   include  in   int32, n: 1 for a sample the model is trained on.
///   n        in   number of samples.
///   g        in   number of classes.
///   status   out  kStatusArgumentRefused when a sample fails; not written
///                 otherwise.
///
/// A training sample (include = 1) must belong to one of the classes 1..g;
/// any other sample is only classified, and may carry a class number below 1
/// to say that its class is unknown, but none above g. Returns true when
/// every sample passes.
bool CheckClassNumbers(const std::int32_t* classes, const std::int32_t* include,
                       const std::int32_t& n, const std::int32_t& g, std::int32_t& status);

}  // namespace sarstat::engine

#endif  // SARSTAT_ENGINE_COMMON_ARGUMENT_CHECKS_HPP
