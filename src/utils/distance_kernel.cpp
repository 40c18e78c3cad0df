#include "utils/distance_kernel.hpp"

#include <algorithm>

namespace sarstat::utils {

namespace {

// Samples handled per pass over the variables: the partial sums of a tile
// stay in the first-level cache while every variable's values stream past.
// One sample against all others keeps one or two rows of kTile sums; the
// all-pairs matrix keeps kRowBlock rows of kPairTile.
constexpr std::size_t kTile = 1024;
constexpr std::size_t kPairTile = 512;
// Variables added per pass over a tile.
constexpr std::size_t kUnroll = 4;
// Samples a that share one pass over a tile of samples b in the all-pairs
// matrix.
constexpr std::size_t kRowBlock = 8;
// Edge of the square blocks in which the upper triangle is mirrored.
constexpr std::size_t kMirrorBlock = 64;

}  // namespace

void DistancesFromSample(const DataMatrix& data, std::size_t i, std::size_t n,
                         StatsDistanceUtils::STATS_DIST_TYPE metric, double* d) {
  const bool tanimoto = IsTanimoto(metric);
  const std::size_t p = data.size();
  double sxx = 0.0;
  if (tanimoto) {
    for (const auto& column : data) sxx += column[i] * column[i];
  }
  double syy[kTile];
  for (std::size_t j0 = 0; j0 < n; j0 += kTile) {
    const std::size_t len = std::min(kTile, n - j0);
    double* __restrict acc = d + j0;
    std::fill_n(acc, len, 0.0);
    double* __restrict norm = syy;
    if (tanimoto) std::fill_n(norm, len, 0.0);
    // Four variables per pass over the tile, added one after the other, so
    // every sum still grows in variable order.
    std::size_t v = 0;
    for (; v + kUnroll <= p; v += kUnroll) {
      const double x0 = data[v][i], x1 = data[v + 1][i], x2 = data[v + 2][i], x3 = data[v + 3][i];
      const double* __restrict y0 = data[v].data() + j0;
      const double* __restrict y1 = data[v + 1].data() + j0;
      const double* __restrict y2 = data[v + 2].data() + j0;
      const double* __restrict y3 = data[v + 3].data() + j0;
      if (tanimoto) {
        for (std::size_t t = 0; t < len; ++t) {
          double s = acc[t];
          double q = norm[t];
          s += x0 * y0[t];
          q += y0[t] * y0[t];
          s += x1 * y1[t];
          q += y1[t] * y1[t];
          s += x2 * y2[t];
          q += y2[t] * y2[t];
          s += x3 * y3[t];
          q += y3[t] * y3[t];
          acc[t] = s;
          norm[t] = q;
        }
      } else {
        for (std::size_t t = 0; t < len; ++t) {
          const double d0 = x0 - y0[t];
          const double d1 = x1 - y1[t];
          const double d2 = x2 - y2[t];
          const double d3 = x3 - y3[t];
          double s = acc[t];
          s += d0 * d0;
          s += d1 * d1;
          s += d2 * d2;
          s += d3 * d3;
          acc[t] = s;
        }
      }
    }
    for (; v < p; ++v) {
      const double x = data[v][i];
      const double* __restrict y = data[v].data() + j0;
      if (tanimoto) {
        for (std::size_t t = 0; t < len; ++t) {
          acc[t] += x * y[t];
          norm[t] += y[t] * y[t];
        }
      } else {
        for (std::size_t t = 0; t < len; ++t) {
          const double diff = x - y[t];
          acc[t] += diff * diff;
        }
      }
    }
    if (tanimoto) {
      for (std::size_t t = 0; t < len; ++t) acc[t] = TanimotoFromSums(sxx, norm[t], acc[t]);
    } else {
      for (std::size_t t = 0; t < len; ++t) acc[t] = std::sqrt(acc[t]);
    }
  }
}

void AllPairsDistances(const DataMatrix& data, std::size_t n,
                       StatsDistanceUtils::STATS_DIST_TYPE metric, DataMatrix& out) {
  const bool tanimoto = IsTanimoto(metric);
  std::vector<double> norms;
  if (tanimoto) {
    norms.assign(n, 0.0);
    for (const auto& column : data) {
      for (std::size_t b = 0; b < n; ++b) norms[b] += column[b] * column[b];
    }
  }

  // Upper triangle: row a holds the sums for b > a while they accumulate.
  for (std::size_t a0 = 0; a0 < n; a0 += kRowBlock) {
    const std::size_t a1 = std::min(a0 + kRowBlock, n);
    for (std::size_t a = a0; a < a1; ++a) std::fill(out[a].begin() + a + 1, out[a].end(), 0.0);
    for (std::size_t b0 = a0 + 1; b0 < n; b0 += kPairTile) {
      const std::size_t b1 = std::min(b0 + kPairTile, n);
      for (const auto& column : data) {
        const double* __restrict y = column.data();
        for (std::size_t a = a0; a < a1; ++a) {
          const std::size_t lo = std::max(b0, a + 1);
          const double x = y[a];
          double* __restrict acc = out[a].data();
          if (tanimoto) {
            for (std::size_t b = lo; b < b1; ++b) acc[b] += x * y[b];
          } else {
            for (std::size_t b = lo; b < b1; ++b) {
              const double diff = x - y[b];
              acc[b] += diff * diff;
            }
          }
        }
      }
    }
    for (std::size_t a = a0; a < a1; ++a) {
      double* row = out[a].data();
      row[a] = 0.0;
      for (std::size_t b = a + 1; b < n; ++b) {
        row[b] = tanimoto ? TanimotoFromSums(norms[a], norms[b], row[b]) : std::sqrt(row[b]);
      }
    }
  }

  // Lower triangle: the mirror image, block by block so that both the rows
  // read and the rows written stay cached.
  for (std::size_t a0 = 0; a0 < n; a0 += kMirrorBlock) {
    const std::size_t a1 = std::min(a0 + kMirrorBlock, n);
    for (std::size_t b0 = a0; b0 < n; b0 += kMirrorBlock) {
      const std::size_t b1 = std::min(b0 + kMirrorBlock, n);
      for (std::size_t a = a0; a < a1; ++a) {
        for (std::size_t b = std::max(b0, a + 1); b < b1; ++b) out[b][a] = out[a][b];
      }
    }
  }
}

}  // namespace sarstat::utils
