// SrtCol: stable sort of one column of a matrix, carrying an integer list
// along (the ordering of the samples in the validation planning).
//
// Method and source: sorting by straight insertion, as in the routines
// piksrt and piksr2 ("sort an array while making the corresponding
// rearrangement of a second array") of Numerical Recipes (W. H. Press,
// B. P. Flannery, S. A. Teukolsky, W. T. Vetterling, "Numerical Recipes: The
// Art of Scientific Computing", Cambridge University Press, 1986, section
// 8.1), after D. E. Knuth, "The Art of Computer Programming", vol. 3, section
// 5.2.1. Where the code departs from the published routines: the keys are one
// column of a column-major matrix, sorted in place with the other columns
// left where they are, and a direction argument chooses ascending or
// descending order. Straight insertion takes time of order n^2 but is stable,
// which the validation planning relies on.
#ifndef SARSTAT_ENGINE_COMMON_SORT_COLUMN_HPP
#define SARSTAT_ENGINE_COMMON_SORT_COLUMN_HPP

#include <cstdint>

namespace sarstat::engine {

/// SrtCol: stable straight-insertion sort of column col of A, carrying an
/// integer list along.
///
///   A          in/out  double, leading dimension n: only column col moves.
///   list       in/out  int32, n: entry i travels with A(i, col).
///   n          in      number of rows.
///   m          in      number of columns of A; not read.
///   col        in      the column sorted (1-based).
///   direction  in      < 1 ascending, >= 1 descending.
///
/// Equal values keep their relative order, and so do their list entries.
void SrtCol(double* A, std::int32_t* list, const std::int32_t& n, const std::int32_t& m,
            const std::int32_t& col, const std::int32_t& direction);

}  // namespace sarstat::engine

#endif  // SARSTAT_ENGINE_COMMON_SORT_COLUMN_HPP
