// PlsAnl on small tables of any content and on every setting, each array
// allocated on its own with exactly its documented extent (K x M and
// P x K x M with the K asked for, none when K < 1), so that AddressSanitizer
// reports any access beyond it. Checks what engines.h promises: the status is
// 0, 1 (exactly when K < 1), 2 or -1 (exactly when a sampleOrder entry lies
// outside 1..N, and then nothing is written, scale and sampleOrder
// included); a second call with the generator reset gives the same bits; the
// scale factors reset to 1 when the data are not scaled; on success
// sampleOrder is the validation order (included rows by their first
// response, then the others), the retained rows 1..A of pressRatio, q2 and r2
// are written and no others, A follows the documented choice, and the
// figures are those their definitions give from press, rss and sst.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <vector>

#include "fuzz_support.hpp"
#include "sarstat/engines.h"

namespace {

using sarstat_fuzz::Exact;
using sarstat_fuzz::SameBits;

constexpr auto Size = sarstat_fuzz::Extent;

struct Inputs {
  Inputs(std::int32_t N, std::int32_t L)
      : N(N),
        L(L),
        data(Size(N) * Size(L)),
        labels(2 * Size(N)),
        sampleOrder(Size(N)),
        include(Size(N)),
        scale(Size(L)),
        offset(Size(L)) {}
  std::int32_t N, L, P = 0, M = 0, K = 0, keepAll = 0, scaled = 0;
  float sigLimit = 0;
  sarstat_fuzz::Validation val{};
  Exact<double> data;
  Exact<std::int32_t> labels, sampleOrder, include;
  Exact<double> scale, offset;
};

struct Outputs {
  explicit Outputs(const Inputs& in)
      : sampleOrder(in.sampleOrder),
        scale(in.scale),
        coef(Size(in.P) * Size(in.K) * Size(in.M)),
        coefJackSd(coef.size()),
        pressRatio(Size(in.K) * Size(in.M)),
        q2(pressRatio.size()),
        r2(pressRatio.size()),
        rss(pressRatio.size()),
        sst(Size(in.M)),
        intercept(pressRatio.size()),
        fitted(Size(in.N) * Size(in.M)),
        press(pressRatio.size()) {}
  Exact<std::int32_t> sampleOrder;
  Exact<double> scale, coef, coefJackSd, pressRatio, q2, r2, rss, sst, intercept, fitted, press;
  std::int32_t status = sarstat_fuzz::UnsetValue<std::int32_t>();
  std::int32_t goOn = sarstat_fuzz::UnsetValue<std::int32_t>();

  bool SameBits(const Outputs& o) const {
    return sampleOrder.SameBits(o.sampleOrder) && scale.SameBits(o.scale) &&
           coef.SameBits(o.coef) && coefJackSd.SameBits(o.coefJackSd) &&
           pressRatio.SameBits(o.pressRatio) && q2.SameBits(o.q2) && r2.SameBits(o.r2) &&
           rss.SameBits(o.rss) && sst.SameBits(o.sst) && intercept.SameBits(o.intercept) &&
           fitted.SameBits(o.fitted) && press.SameBits(o.press) && status == o.status &&
           goOn == o.goOn;
  }
  bool ResultsUnset() const {
    return coef.AllUnset() && coefJackSd.AllUnset() && pressRatio.AllUnset() && q2.AllUnset() &&
           r2.AllUnset() && rss.AllUnset() && sst.AllUnset() && intercept.AllUnset() &&
           fitted.AllUnset() && press.AllUnset();
  }
};

void Call(const Inputs& in, Outputs& o) {
  Nmrrst();  // the random validation draws the same subsets in every call
  PlsAnl(in.data.data(), in.labels.data(), o.sampleOrder.data(), in.include.data(), in.N, in.L, 0,
         o.scale.data(), in.offset.data(), nullptr, in.M, in.P, in.keepAll, in.sigLimit, in.K,
         in.scaled, in.val.kind, in.val.groups, in.val.factor, o.coef.data(), o.coefJackSd.data(),
         o.pressRatio.data(), o.q2.data(), o.r2.data(), o.rss.data(), o.sst.data(),
         o.intercept.data(), o.fitted.data(), o.press.data(), &o.status, 0, &o.goOn);
}

// |a - b| within rounding of their size (NaN matching NaN).
bool Close(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  if (std::isinf(a) || std::isinf(b)) return a == b;
  return std::fabs(a - b) <= 1e-12 * std::max(std::fabs(a), std::fabs(b));
}

// The rows the cross-validation retained, as written: rows 1..A of every
// column of pressRatio, q2 and r2, and no row after.
std::int32_t RetainedRows(const Inputs& in, const Outputs& o) {
  const std::size_t K = Size(in.K);
  std::size_t A = 0;
  while (A < K && !o.q2.IsUnset(A)) ++A;
  for (std::size_t m = 0; m < Size(in.M); ++m) {
    for (std::size_t k = 0; k < K; ++k) {
      const std::size_t at = m * K + k;
      const bool written = k < A;
      FUZZ_CHECK(!o.q2.IsUnset(at) == written && !o.r2.IsUnset(at) == written &&
                     !o.pressRatio.IsUnset(at) == written,
                 "pressRatio, q2 and r2 hold rows 1..A of every response, and no other");
    }
  }
  return static_cast<std::int32_t>(A);
}

// The documented ratio r(k, m) from press, rss and sst.
double Ratio(const Outputs& o, std::size_t K, std::size_t k, std::size_t m) {
  const double D = k == 0 ? o.sst[m] : o.rss[m * K + k - 1];
  return D > 0.0 ? std::sqrt(o.press[m * K + k] / D) : 0.0;
}

void CheckSuccess(const Inputs& in, const Outputs& o) {
  const std::size_t N = Size(in.N), P = Size(in.P), M = Size(in.M), K = Size(in.K);
  if (M == 0) return;  // no response: nothing retained to check
  const std::int32_t A = RetainedRows(in, o);
  FUZZ_CHECK(A >= 1, "at least one component is retained");
  if (in.keepAll != 0) FUZZ_CHECK(A == in.K, "keepAll retains every component");
  FUZZ_CHECK(!o.fitted.AllUnset() || o.fitted.size() == 0, "fitted is written");
  for (std::size_t k = 0; k < o.fitted.size(); ++k) {
    FUZZ_CHECK(!o.fitted.IsUnset(k), "every row gets a fitted value");
  }

  // The validation order: included rows ascending by the first response,
  // then the others ascending.
  std::vector<std::int32_t> rows(N);
  std::iota(rows.begin(), rows.end(), 1);
  const double* y = in.data.data() + P * N;
  const bool ordered = M >= 1 && std::none_of(rows.begin(), rows.end(), [&](std::int32_t r) {
                         return in.include[r - 1] == 1 && std::isnan(y[r - 1]);
                       });
  if (ordered) {
    std::stable_partition(rows.begin(), rows.end(),
                          [&](std::int32_t r) { return in.include[r - 1] == 1; });
    const auto end = std::find_if(rows.begin(), rows.end(),
                                  [&](std::int32_t r) { return in.include[r - 1] != 1; });
    std::stable_sort(rows.begin(), end,
                     [&](std::int32_t a, std::int32_t b) { return y[a - 1] < y[b - 1]; });
    for (std::size_t i = 0; i < N; ++i) {
      FUZZ_CHECK(o.sampleOrder[i] == rows[i], "sampleOrder is the validation order");
    }
  }

  const bool moderate = sarstat_fuzz::Moderate(in.data);
  if (moderate) {
    // Deviations are square roots, taken to unscaled units by positive
    // factors (the harness's scales are positive).
    for (std::size_t k = 0; k < o.coefJackSd.size(); ++k) {
      const double sd = o.coefJackSd[k];
      FUZZ_CHECK(std::isnan(sd) || sd >= 0.0, "jackknife deviations are not negative");
    }
  }
  for (std::size_t m = 0; m < M; ++m) {
    const double sst = o.sst[m];
    if (moderate) FUZZ_CHECK(sst >= 0.0, "sst is not negative");
    for (std::size_t k = 0; k < K; ++k) {
      const std::size_t at = m * K + k;
      if (moderate) {
        FUZZ_CHECK(o.rss[at] >= 0.0 && o.press[at] >= 0.0, "rss and press are not negative");
      }
      if (static_cast<std::int32_t>(k) >= A) continue;
      FUZZ_CHECK(Close(o.pressRatio[at], Ratio(o, K, k, m)), "pressRatio as defined");
      FUZZ_CHECK(Close(o.q2[at], sst > 0.0 ? 1.0 - o.press[at] / sst : 0.0), "q2 as defined");
      FUZZ_CHECK(Close(o.r2[at], sst > 0.0 ? 1.0 - o.rss[at] / sst : 0.0), "r2 as defined");
    }
  }

  // The choice of A: components 1..A-1 significant, and component A + 1
  // (when there is one) not, with "significant" decided away from the limit
  // by more than rounding.
  if (in.keepAll == 0 && moderate && M >= 1) {
    const double h = static_cast<double>(in.sigLimit);
    const auto decided = [&](std::size_t k, bool& significant) {
      bool any = false, close = false;
      for (std::size_t m = 0; m < M; ++m) {
        const double r = Ratio(o, K, k, m);
        if (std::isnan(r)) continue;
        close = close || std::fabs(r - h) <= 1e-9 * std::max(1.0, std::fabs(h));
        any = any || r <= h;
      }
      significant = any;
      return !close;
    };
    for (std::int32_t k = 0; k + 1 < A; ++k) {
      bool significant = false;
      if (decided(static_cast<std::size_t>(k), significant)) {
        FUZZ_CHECK(significant, "every component before the A-th is significant");
      }
    }
    if (A < in.K && A > 1) {
      bool significant = true;
      if (decided(static_cast<std::size_t>(A), significant)) {
        FUZZ_CHECK(!significant, "the component after the A-th is not significant");
      }
    }
  }
}

const float kLimits[] = {0.0f, 0.5f, 0.9f, 0.95f, 1.0f, 2.0f};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  sarstat_fuzz::ByteReader in(bytes, size);
  const std::int32_t N = in.Int(0, 16), P = in.Int(0, 5), M = in.Int(0, 3);
  const std::int32_t L = P + M + in.Int(0, 1);
  Inputs x(N, L);
  x.P = P;
  x.M = M;
  sarstat_fuzz::ReadTable(in, x.data, Size(N), Size(L));
  for (std::size_t k = 0; k < x.labels.size(); ++k) x.labels[k] = in.AnyInt32();
  // Any row numbers, repeats allowed; a damaged entry may lie outside 1..N.
  sarstat_fuzz::ReadSampleOrder(in, x.sampleOrder.data(), N);
  if (N > 0 && in.Byte() % 4 == 0) x.sampleOrder[in.Int(0, N - 1)] = in.Int(1, N);
  for (std::int32_t i = 0; i < N; ++i) x.include[i] = sarstat_fuzz::ReadFlag(in);
  x.scaled = in.Byte() % 3 == 0 ? 0 : 1;
  for (std::int32_t c = 0; c < L; ++c) {
    const double s = std::fabs(in.FiniteDouble());
    x.scale[c] = s > 0.0 ? s : 1.0;  // non-zero, as documented
    x.offset[c] = in.Double();
  }
  x.K = in.Byte() % 8 == 0 ? -in.Int(0, 2) : in.Int(1, 6);
  x.keepAll = in.Byte() % 3 == 0 ? 1 : 0;
  x.sigLimit = sarstat_fuzz::ReadSetting(in, kLimits, std::size(kLimits));
  x.val = sarstat_fuzz::ReadValidation(in, N);

  Outputs first(x);
  Call(x, first);
  Outputs second(x);
  Call(x, second);
  if (std::getenv("SARSTAT_FUZZ_VERBOSE") != nullptr) {
    std::fprintf(stderr, "N %d L %d P %d M %d K %d keepAll %d h %g -> status %d\n", N, L, P, M, x.K,
                 x.keepAll, x.sigLimit, first.status);
    const auto print = [](const char* name, const Exact<double>& a) {
      std::fprintf(stderr, "%s:", name);
      for (std::size_t k = 0; k < a.size(); ++k) std::fprintf(stderr, " %.17g", a[k]);
      std::fprintf(stderr, "\n");
    };
    print("data", x.data);
    print("rss", first.rss);
    print("press", first.press);
    print("sst", first.sst);
    std::fprintf(stderr, "include:");
    for (std::int32_t i = 0; i < N; ++i) std::fprintf(stderr, " %d", x.include[i]);
    std::fprintf(stderr, "\nvalidation %d %d %g\n", x.val.kind, x.val.groups, x.val.factor);
  }
  FUZZ_CHECK(first.SameBits(second),
             "a repeated call with the generator reset gives the same bits");

  const Outputs& o = first;
  bool refused = false;
  for (std::int32_t i = 0; i < N; ++i)
    refused = refused || x.sampleOrder[i] < 1 || x.sampleOrder[i] > N;
  if (refused) {
    FUZZ_CHECK(o.status == SARSTAT_STATUS_ARGUMENT_REFUSED, "an entry outside 1..N: -1");
    FUZZ_CHECK(
        o.ResultsUnset() && o.scale.SameBits(x.scale) && o.sampleOrder.SameBits(x.sampleOrder),
        "a refused call writes nothing, scale and sampleOrder included");
    return 0;
  }
  FUZZ_CHECK(o.status == 0 || o.status == SARSTAT_PLS_STATUS_NO_COMPONENTS ||
                 o.status == SARSTAT_PLS_STATUS_NO_CONVERGENCE,
             "status 0, 1 or 2");
  FUZZ_CHECK((o.status == SARSTAT_PLS_STATUS_NO_COMPONENTS) == (x.K < 1),
             "status 1 exactly when no component is asked for");
  FUZZ_CHECK(o.goOn == 1, "goOn is 1");
  if (x.scaled == 0) {
    for (std::int32_t c = 0; c < L; ++c) FUZZ_CHECK(o.scale[c] == 1.0, "unscaled: scale is 1.0");
  } else {
    FUZZ_CHECK(o.scale.SameBits(x.scale), "scaled: scale is kept");
  }
  // Once planned, sampleOrder holds every row number once; a call that ends
  // before the plan (a component of the model that does not converge) puts
  // i at position i for every included row and keeps the other entries.
  bool before = o.status == SARSTAT_PLS_STATUS_NO_CONVERGENCE;
  for (std::int32_t i = 0; i < N && before; ++i) {
    before = o.sampleOrder[i] == (x.include[i] == 1 ? i + 1 : x.sampleOrder[i]);
  }
  std::vector<bool> seen(Size(N), false);
  for (std::int32_t i = 0; i < N && !before; ++i) {
    const std::int32_t r = o.sampleOrder[i];
    FUZZ_CHECK(r >= 1 && r <= N && !seen[r - 1], "sampleOrder holds every row number once");
    seen[r - 1] = true;
  }
  if (o.status == SARSTAT_PLS_STATUS_NO_COMPONENTS) {
    FUZZ_CHECK(o.sst.AllUnset() && o.fitted.AllUnset(), "no component: sst and fitted unwritten");
  } else if (o.status == 0) {
    CheckSuccess(x, o);
  }
  return 0;
}
