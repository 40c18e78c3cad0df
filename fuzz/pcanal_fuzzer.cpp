// PCAnal on tables of any shape and content, every array allocated on its own
// with exactly its documented extent, so that AddressSanitizer reports any
// access beyond it. Checks what engines.h promises: the status is 0 or a
// documented one; a status between 1 and p leaves the later outputs unwritten;
// with fewer than two samples the documented fixed result; finite data give
// status 0 with finite orthonormal loadings and finite eigenvalues whose
// decomposition reproduces the covariance, descending and not negative, and
// scores equal to data times loadings, or status -2 with valid loadings where
// a figure lies beyond the range of double; and a second call gives the same
// bits.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "fuzz_support.hpp"
#include "sarstat/engines.h"

namespace {

using sarstat_fuzz::ByteReader;

// A pattern no computation writes: a NaN with a payload of its own.
constexpr std::uint64_t kUnsetBits = 0x7FF4DEADBEEF0001ull;

double Unset() {
  double v;
  std::memcpy(&v, &kUnsetBits, sizeof v);
  return v;
}

bool IsUnset(double v) {
  return std::memcmp(&v, &kUnsetBits, sizeof v) == 0;
}

// One array on its own heap block of exactly `count` doubles.
struct Array {
  explicit Array(std::size_t count) : count(count), values(new double[count]) {
    for (std::size_t k = 0; k < count; ++k) values[k] = Unset();
  }
  double& operator[](std::size_t k) { return values[k]; }
  double operator[](std::size_t k) const { return values[k]; }
  bool SameBits(const Array& other) const {
    return count == other.count && (count == 0 || std::memcmp(values.get(), other.values.get(),
                                                              count * sizeof(double)) == 0);
  }
  bool AllUnset() const {
    for (std::size_t k = 0; k < count; ++k) {
      if (!IsUnset(values[k])) return false;
    }
    return true;
  }
  std::size_t count;
  std::unique_ptr<double[]> values;
};

struct Outputs {
  Outputs(std::size_t n, std::size_t p)
      : eigVal(p),
        loadings(p * p),
        cov(p * p),
        cumShare(p * p),
        scores(n * p),
        scoreMean(p),
        scoreSd(p) {}
  std::int32_t nComp = -7, status = -7;
  Array eigVal, loadings, cov, cumShare, scores, scoreMean, scoreSd;
  bool SameBits(const Outputs& o) const {
    return nComp == o.nComp && status == o.status && eigVal.SameBits(o.eigVal) &&
           loadings.SameBits(o.loadings) && cov.SameBits(o.cov) && cumShare.SameBits(o.cumShare) &&
           scores.SameBits(o.scores) && scoreMean.SameBits(o.scoreMean) &&
           scoreSd.SameBits(o.scoreSd);
  }
};

void Call(const Array& data, std::int32_t n, std::int32_t p, Outputs& o) {
  PCAnal(data.values.get(), n, p, &o.nComp, o.eigVal.values.get(), o.loadings.values.get(),
         o.cov.values.get(), o.cumShare.values.get(), o.scores.values.get(),
         o.scoreMean.values.get(), o.scoreSd.values.get(), &o.status);
}

double MaxAbs(const Array& a) {
  double m = 0.0;
  for (std::size_t k = 0; k < a.count; ++k) m = std::fmax(m, std::fabs(a[k]));
  return m;
}

bool AllFinite(const Array& a) {
  for (std::size_t k = 0; k < a.count; ++k) {
    if (!std::isfinite(a[k])) return false;
  }
  return true;
}

// The fixed result of a table with fewer than two samples.
void CheckFewerThanTwoSamples(const Array& data, std::size_t n, std::size_t p, const Outputs& o) {
  FUZZ_CHECK(o.nComp == 0, "n < 2: nComp is 0");
  for (std::size_t k = 0; k < p; ++k) {
    FUZZ_CHECK(o.eigVal[k] == 0.0, "n < 2: every eigenvalue is 0");
    FUZZ_CHECK(o.scoreSd[k] == 1.0, "n < 2: every score standard deviation is 1.0");
    for (std::size_t r = 0; r < p; ++r) {
      FUZZ_CHECK(o.loadings[k * p + r] == (r == p - 1 - k ? 1.0 : 0.0),
                 "n < 2: the loadings are the identity's columns in reverse order");
      FUZZ_CHECK(o.cumShare[k * p + r] == 0.0, "n < 2: cumShare is 0");
      FUZZ_CHECK(o.cov[k * p + r] == 0.0, "n < 2: the covariance is 0");
    }
    for (std::size_t i = 0; i < n; ++i) {
      const double x = data[(p - 1 - k) * n + i], s = o.scores[k * n + i];
      FUZZ_CHECK(s == x || (std::isnan(s) && std::isnan(x)),
                 "n < 2: the scores are the data with its columns reversed");
    }
    if (n == 0) FUZZ_CHECK(std::isnan(o.scoreMean[k]), "n = 0: the score mean is 0/0");
    if (n == 1) {
      const double m = o.scoreMean[k], s = o.scores[k];
      FUZZ_CHECK(m == s || (std::isnan(m) && std::isnan(s)), "n = 1: the score mean is the score");
    }
  }
}

// Finite loadings with orthonormal columns.
void CheckOrthonormal(const Array& V, std::size_t p) {
  FUZZ_CHECK(AllFinite(V), "finite data: the loadings are finite");
  for (std::size_t a = 0; a < p; ++a) {
    for (std::size_t b = 0; b <= a; ++b) {
      double dot = 0.0;
      for (std::size_t r = 0; r < p; ++r) dot += V[a * p + r] * V[b * p + r];
      FUZZ_CHECK(std::fabs(dot - (a == b ? 1.0 : 0.0)) <= 1e-10,
                 "finite data: the loadings are orthonormal");
    }
  }
}

// Status SARSTAT_STATUS_OUT_OF_RANGE (-2), a figure beyond the range of double: every output
// written, the loadings valid, the overflowing figures infinite and none not a number.
void CheckOverflow(const Outputs& o, std::size_t p) {
  CheckOrthonormal(o.loadings, p);
  bool infinite = false;
  for (const Array* a : {&o.eigVal, &o.cov, &o.scores, &o.scoreMean, &o.scoreSd}) {
    for (std::size_t k = 0; k < a->count; ++k) {
      FUZZ_CHECK(!std::isnan((*a)[k]), "out of range: figures are numbers or infinite");
      infinite = infinite || std::isinf((*a)[k]);
    }
  }
  FUZZ_CHECK(infinite, "out of range: some figure is beyond the range of double");
  FUZZ_CHECK(!o.cumShare.AllUnset() || o.cumShare.count == 0, "out of range: cumShare is written");
}

// The promises of status 0 on finite data.
void CheckFiniteSuccess(const Array& data, std::size_t n, std::size_t p, const Outputs& o) {
  const Array& V = o.loadings;
  // Finite data give finite results or a nonzero status, also when the
  // covariance itself would overflow.
  CheckOrthonormal(V, p);
  FUZZ_CHECK(AllFinite(o.eigVal), "finite data: the eigenvalues are finite");
  for (std::size_t k = 0; k < p; ++k) {
    FUZZ_CHECK(std::isnan(o.eigVal[k]) || o.eigVal[k] >= 0.0, "eigenvalues are not negative");
    if (k > 0 && !std::isnan(o.eigVal[k]) && !std::isnan(o.eigVal[k - 1])) {
      FUZZ_CHECK(o.eigVal[k] <= o.eigVal[k - 1], "eigenvalues descend");
    }
  }

  // A finite covariance: eigenvalues whose decomposition gives it back
  // (QL on a symmetric matrix is backward stable: error of order p eps |S|;
  // negative eigenvalues raised to 0 change it by rounding only).
  if (AllFinite(o.cov)) {
    const double tolerance = 1e-10 * MaxAbs(o.cov) + 1e-290;
    for (std::size_t i = 0; i < p; ++i) {
      for (std::size_t j = 0; j < p; ++j) {
        double s = 0.0;
        for (std::size_t k = 0; k < p; ++k) s += V[k * p + i] * o.eigVal[k] * V[k * p + j];
        FUZZ_CHECK(std::fabs(s - o.cov[j * p + i]) <= tolerance,
                   "loadings and eigenvalues reproduce the covariance");
      }
    }
    for (std::size_t r = 0; r < p; ++r) {
      double last = 0.0;
      for (std::size_t k = 0; k < p; ++k) {
        const double c = o.cumShare[k * p + r];
        FUZZ_CHECK(c >= last && c <= 1.0, "cumShare rises from 0 to at most 1");
        last = c;
      }
    }
  }

  // scores = data * loadings, to rounding relative to the sum of the terms'
  // magnitudes (where that sum is a number).
  for (std::size_t k = 0; k < p; ++k) {
    for (std::size_t i = 0; i < n; ++i) {
      double s = 0.0, magnitude = 0.0;
      for (std::size_t j = 0; j < p; ++j) {
        s += data[j * n + i] * V[k * p + j];
        magnitude += std::fabs(data[j * n + i] * V[k * p + j]);
      }
      if (!std::isfinite(magnitude)) continue;
      FUZZ_CHECK(std::fabs(o.scores[k * n + i] - s) <= 1e-12 * magnitude + 1e-300,
                 "scores = data * loadings");
    }
    FUZZ_CHECK(std::isnan(o.scoreSd[k]) || o.scoreSd[k] > 0.0,
               "score standard deviations are positive (1.0 where 0)");
  }
}

// With SARSTAT_FUZZ_VERBOSE set (when replaying an artefact), the table and
// what the call returned.
void Print(const char* name, const Array& a) {
  std::fprintf(stderr, "%s:", name);
  for (std::size_t k = 0; k < a.count; ++k) std::fprintf(stderr, " %.17g", a[k]);
  std::fprintf(stderr, "\n");
}

void Show(std::int32_t n, std::int32_t p, const Array& data, const Outputs& o) {
  if (std::getenv("SARSTAT_FUZZ_VERBOSE") == nullptr) return;
  std::fprintf(stderr, "n = %d, p = %d, status = %d, nComp = %d\n", n, p, o.status, o.nComp);
  Print("data (column-major)", data);
  Print("eigVal", o.eigVal);
  Print("loadings", o.loadings);
  Print("cov", o.cov);
  Print("scores", o.scores);
  Print("scoreSd", o.scoreSd);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  ByteReader in(bytes, size);
  const std::int32_t n = in.Int(0, 40);
  const std::int32_t p = in.Int(0, 10);
  const std::uint8_t shape = in.Byte();
  // A common scale factor takes the table far from unit scale (2^-1100 to
  // 2^1100 covers underflow to subnormals and overflow of the products).
  const int exponent = (shape & 1) ? static_cast<std::int8_t>(in.Byte()) * 9 : 0;
  const std::size_t rows = static_cast<std::size_t>(n), cols = static_cast<std::size_t>(p);

  Array data(rows * cols);
  for (std::size_t j = 0; j < cols; ++j) {
    // Some columns repeat an earlier one, scaled, for rank-deficient tables.
    const bool repeat = j > 0 && (shape & 2) && in.Byte() % 3 == 0;
    const double factor = repeat ? in.FiniteDouble() : 1.0;
    for (std::size_t i = 0; i < rows; ++i) {
      const double v = repeat ? factor * data[i] : in.Double();
      data[j * rows + i] = std::ldexp(v, exponent);
    }
  }
  const bool finite = AllFinite(data);

  Outputs first(rows, cols);
  Call(data, n, p, first);
  Show(n, p, data, first);
  Outputs second(rows, cols);
  Call(data, n, p, second);
  FUZZ_CHECK(first.SameBits(second), "a repeated call gives the same bits");

  const Outputs& o = first;
  FUZZ_CHECK(
      o.status == 0 || o.status == SARSTAT_STATUS_OUT_OF_RANGE || (o.status >= 1 && o.status <= p),
      "status is 0, -2 (a figure beyond double range) or the eigenvalue that did not "
      "converge");
  if (o.status > 0) {
    FUZZ_CHECK(o.nComp == -7 && o.cumShare.AllUnset() && o.scores.AllUnset() &&
                   o.scoreMean.AllUnset() && o.scoreSd.AllUnset(),
               "non-convergence leaves nComp, cumShare and the scores unwritten");
    return 0;
  }
  FUZZ_CHECK(o.nComp == (n > p ? p : (n >= 1 ? n - 1 : 0)), "nComp as documented");
  if (o.status == SARSTAT_STATUS_OUT_OF_RANGE) {
    FUZZ_CHECK(finite && n >= 2, "only finite data of two or more rows overflow");
    CheckOverflow(o, cols);
    return 0;
  }
  for (std::size_t i = 0; i < cols; ++i) {
    for (std::size_t j = 0; j < cols; ++j) {
      const double upper = o.cov[j * cols + i], lower = o.cov[i * cols + j];
      FUZZ_CHECK(std::memcmp(&upper, &lower, sizeof upper) == 0,
                 "the covariance holds both triangles");
    }
  }
  if (n < 2) {
    CheckFewerThanTwoSamples(data, rows, cols, o);
  } else if (finite) {
    CheckFiniteSuccess(data, rows, cols, o);
  }
  return 0;
}
