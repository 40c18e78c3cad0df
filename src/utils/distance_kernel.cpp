#include "utils/distance_kernel.hpp"

#include <algorithm>

namespace sarstat::utils {

namespace {

// Samples handled per pass over the variables: the partial sums of a tile
// stay in the first-level cache while every variable's values stream past.
// One sample against all others keeps one or two rows of kTile sums.
constexpr std::size_t kTile = 1024;
// The all-pairs matrix takes kRowBlock samples a against one tile of
// kPairTile samples b, so that the tile's values stay cached for the block.
constexpr std::size_t kPairTile = 512;
constexpr std::size_t kRowBlock = 8;
// Variables added per pass over a tile.
constexpr std::size_t kUnroll = 4;
// Edge of the square blocks in which the upper triangle is mirrored.
constexpr std::size_t kMirrorBlock = 64;

// Adds every variable's term of the distance between sample i and samples
// j0 .. j0+len-1 to acc[0..len-1]: (x - y)^2 for Euclidean, x y for Tanimoto,
// whose y^2 terms go to norm[0..len-1] when norm is not null. Four variables
// per pass over the tile, added one after the other, so every sum still
// grows in variable order.
void AddVariables(const DataMatrix& data, std::size_t i, std::size_t j0, std::size_t len,
                  bool tanimoto, double* __restrict acc, double* __restrict norm) {
  const std::size_t p = data.size();
  std::size_t v = 0;
  for (; v + kUnroll <= p; v += kUnroll) {
    const double x0 = data[v][i], x1 = data[v + 1][i], x2 = data[v + 2][i], x3 = data[v + 3][i];
    const double* __restrict y0 = data[v].data() + j0;
    const double* __restrict y1 = data[v + 1].data() + j0;
    const double* __restrict y2 = data[v + 2].data() + j0;
    const double* __restrict y3 = data[v + 3].data() + j0;
    if (!tanimoto) {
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
    } else if (norm == nullptr) {
      for (std::size_t t = 0; t < len; ++t) {
        double s = acc[t];
        s += x0 * y0[t];
        s += x1 * y1[t];
        s += x2 * y2[t];
        s += x3 * y3[t];
        acc[t] = s;
      }
    } else {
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
    }
  }
  for (; v < p; ++v) {
    const double x = data[v][i];
    const double* __restrict y = data[v].data() + j0;
    if (!tanimoto) {
      for (std::size_t t = 0; t < len; ++t) {
        const double diff = x - y[t];
        acc[t] += diff * diff;
      }
    } else {
      for (std::size_t t = 0; t < len; ++t) acc[t] += x * y[t];
      if (norm != nullptr) {
        for (std::size_t t = 0; t < len; ++t) norm[t] += y[t] * y[t];
      }
    }
  }
}

// The squared norm sum x_j^2 of sample i, in variable order.
double SquaredNorm(const DataMatrix& data, std::size_t i) {
  double sum = 0.0;
  for (const auto& column : data) sum += column[i] * column[i];
  return sum;
}

}  // namespace

void DistancesFromSample(const DataMatrix& data, std::size_t i, std::size_t n,
                         StatsDistanceUtils::STATS_DIST_TYPE metric, double* d) {
  const bool tanimoto = IsTanimoto(metric);
  const double sxx = tanimoto ? SquaredNorm(data, i) : 0.0;
  double norm[kTile];
  for (std::size_t j0 = 0; j0 < n; j0 += kTile) {
    const std::size_t len = std::min(kTile, n - j0);
    double* acc = d + j0;
    std::fill_n(acc, len, 0.0);
    if (tanimoto) std::fill_n(norm, len, 0.0);
    AddVariables(data, i, j0, len, tanimoto, acc, tanimoto ? norm : nullptr);
    for (std::size_t t = 0; t < len; ++t) {
      acc[t] = tanimoto ? TanimotoFromSums(sxx, norm[t], acc[t]) : std::sqrt(acc[t]);
    }
  }
}

void AllPairsDistances(const DataMatrix& data, std::size_t n,
                       StatsDistanceUtils::STATS_DIST_TYPE metric, DataMatrix& out) {
  const bool tanimoto = IsTanimoto(metric);
  std::vector<double> norms;
  if (tanimoto) {
    norms.resize(n);
    for (std::size_t b = 0; b < n; ++b) norms[b] = SquaredNorm(data, b);
  }

  // Upper triangle: row a holds the sums for b > a while they accumulate.
  for (std::size_t a0 = 0; a0 < n; a0 += kRowBlock) {
    const std::size_t a1 = std::min(a0 + kRowBlock, n);
    for (std::size_t a = a0; a < a1; ++a) std::fill(out[a].begin() + a + 1, out[a].end(), 0.0);
    for (std::size_t b0 = a0 + 1; b0 < n; b0 += kPairTile) {
      const std::size_t b1 = std::min(b0 + kPairTile, n);
      for (std::size_t a = a0; a < a1; ++a) {
        const std::size_t lo = std::max(b0, a + 1);
        if (lo < b1) AddVariables(data, a, lo, b1 - lo, tanimoto, out[a].data() + lo, nullptr);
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
