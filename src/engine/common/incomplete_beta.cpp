// gammln, betacf, betai and the t probabilities.
#include "engine/common/incomplete_beta.hpp"

#include <cmath>
#include <cstdint>

#include "engine/common/status.hpp"

namespace sarstat::engine {

double gammln(const double& x) {
  static constexpr double kCoef[6] = {76.18009185791016,   -86.50531768798828, 24.01409912109375,
                                      -1.2317395210266113, 0.00120858003,      -5.36382e-6};
  const double y = x - 1.0;
  double tmp = y + 5.5;
  tmp = (y + 0.5) * std::log(tmp) - tmp;
  double ser = 1.0;
  for (int k = 0; k < 6; ++k) ser += kCoef[k] / (y + (k + 1));
  return tmp + std::log(2.5066282749176025 * ser);
}

double betacf(const double& a, const double& b, const double& x, std::int32_t& status) {
  constexpr int kMaxIterations = 100;
  constexpr double kEps = 3e-7;
  double am = 1.0, bm = 1.0, az = 1.0;
  const double qab = a + b, qap = a + 1.0, qam = a - 1.0;
  double bz = 1.0 - qab * x / qap;
  for (int m = 1; m <= kMaxIterations; ++m) {
    const double em = m, tem = em + em;
    double d = em * (b - em) * x / ((qam + tem) * (a + tem));
    const double ap = az + d * am;
    const double bp = bz + d * bm;
    d = -(a + em) * (qab + em) * x / ((qap + tem) * (a + tem));
    const double app = ap + d * az;
    const double bpp = bp + d * bz;
    const double aold = az;
    am = ap / bpp;
    bm = bp / bpp;
    az = app / bpp;
    bz = 1.0;
    if (std::fabs(az - aold) < kEps * std::fabs(az)) {
      status = kStatusOk;
      return az;
    }
  }
  status = kBetacfNotConverged;
  return 0.0;
}

void betai(const double& a, const double& b, const double& x, double& result,
           std::int32_t& status) {
  // I_x(a, b) exists for a, b > 0 only; NaN arguments go on to give NaN.
  if (x < 0.0 || x > 1.0 || a <= 0.0 || b <= 0.0) {
    status = kBetaiOutOfRange;
    return;
  }
  status = kStatusOk;
  double bt = 0.0;
  if (x != 0.0 && x != 1.0) {
    bt = std::exp(gammln(a + b) - gammln(a) - gammln(b) + a * std::log(x) + b * std::log(1.0 - x));
  }
  std::int32_t cfStatus = kStatusOk;
  if (x < (a + 1.0) / (a + b + 2.0)) {
    result = bt * betacf(a, b, x, cfStatus) / a;
  } else {
    const double y = 1.0 - x;
    result = 1.0 - bt * betacf(b, a, y, cfStatus) / b;
  }
  if (cfStatus != kStatusOk) status = kBetaiFractionFailed;
}

namespace {

// The argument x = nu / (nu + t^2) of the incomplete beta function behind
// both t probabilities.
double TArgument(const double& t, const std::int32_t& nu) {
  const double df = nu;
  return df / (df + t * t);
}

}  // namespace

void TProb(const double& t, const std::int32_t& nu, double& result, std::int32_t& status) {
  const double x = TArgument(t, nu);
  const double a = static_cast<double>(nu) / 2.0;
  const double b = 0.5;
  betai(a, b, x, result, status);
  result = 1.0 - result;
}

void TProbTwoSided(const double& t, const std::int32_t& nu, double& result, std::int32_t& status) {
  const double x = TArgument(t, nu);
  const double a = static_cast<double>(nu) / 2.0;
  const double b = 0.5;
  betai(a, b, x, result, status);
}

}  // namespace sarstat::engine
