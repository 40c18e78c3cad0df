// The log-gamma function, the regularised incomplete beta function and the
// Student's t probabilities built on it (the F and t probabilities of the
// regression engine).
//
// Method and source: the routines gammln (Lanczos's series), betacf
// (continued fraction of the incomplete beta function, evaluated by its
// two-term recurrence and renormalised at every step) and betai of the first
// edition of Numerical Recipes (W. H. Press, B. P. Flannery,
// S. A. Teukolsky, W. T. Vetterling, "Numerical Recipes: The Art of
// Scientific Computing", Cambridge University Press, 1986, sections 6.1 and
// 6.3), written here from their description. Where the code departs from
// the published routines:
//   - gammln keeps the first four coefficients and the scale factor at the
//     single precision in which they were published, so it is good to about
//     1.5e-7 absolute, not to double precision;
//   - betacf and betai report failure through a status argument (the named
//     codes of status.hpp) instead of stopping the program: betacf returns
//     0.0 when its 100 iterations do not converge, and betai leaves its
//     result unwritten for an argument outside [0, 1];
//   - TProb is the probability P(|T| < |t|) as 1 - I; TProbTwoSided gives
//     the two-sided tail P(|T| >= |t|) as I itself, so that tail
//     probabilities far below the rounding of 1 (under about 1e-16) keep
//     their value instead of becoming 1 - (1 - I) = 0.
//
// Every argument is passed by address, as everywhere inside the engine
// layer.
#ifndef SARSTAT_ENGINE_COMMON_INCOMPLETE_BETA_HPP
#define SARSTAT_ENGINE_COMMON_INCOMPLETE_BETA_HPP

#include <cstdint>

namespace sarstat::engine {

/// gammln: ln(Gamma(x)) for x > 0 by a six-term Lanczos series.
double gammln(const double& x);

/// betacf: the continued fraction of the incomplete beta function, for at
/// most 100 iterations.
///
///   a, b    in   the parameters (> 0).
///   x       in   the argument, 0 <= x <= 1.
///   status  out  0 when an iteration changed the value by less than 3e-7
///                relative; kBetacfNotConverged (1) after 100 iterations
///                without that, and 0.0 is returned.
double betacf(const double& a, const double& b, const double& x, std::int32_t& status);

/// betai: the regularised incomplete beta function I_x(a, b).
///
///   a, b    in   the parameters (> 0).
///   x       in   the argument.
///   result  out  I_x(a, b); not written when x lies outside [0, 1] or a or
///                b is not positive.
///   status  out  0 success; kBetaiOutOfRange (1) x outside [0, 1], or a or
///                b not positive (a t or F probability with no degrees of
///                freedom, or fewer than none);
///                kBetaiFractionFailed (2) the continued fraction did not
///                converge (result then holds the value computed with the
///                fraction taken as 0: 0 or 1).
///
/// Below x = (a + 1) / (a + b + 2) the fraction gives I directly, above it
/// gives 1 - I through the symmetry I_x(a, b) = 1 - I_(1-x)(b, a).
void betai(const double& a, const double& b, const double& x, double& result, std::int32_t& status);

/// TProb: the probability that |T| < |t| for Student's t with nu degrees of
/// freedom, 1 - I_x(nu/2, 1/2) with x = nu / (nu + t^2).
///
///   t       in   the t value.
///   nu      in   degrees of freedom (>= 1).
///   result  out  the probability; 1 minus its previous value when betai
///                rejected its argument (status 1).
///   status  out  as from betai.
///
/// A two-sided tail probability taken as 1 - result loses everything below
/// about 1e-16; TProbTwoSided gives it directly.
void TProb(const double& t, const std::int32_t& nu, double& result, std::int32_t& status);

/// TProbTwoSided: the two-sided tail probability P(|T| >= |t|) for Student's
/// t with nu degrees of freedom, I_x(nu/2, 1/2) with x = nu / (nu + t^2),
/// computed directly from the incomplete beta function.
///
///   t       in   the t value; an infinite t (or one whose square overflows)
///                gives 0.
///   nu      in   degrees of freedom (>= 1).
///   result  out  the probability; not written when betai rejected its
///                argument (status 1).
///   status  out  as from betai. A caller stores -1.0 in place of a
///                probability whose status is not 0.
void TProbTwoSided(const double& t, const std::int32_t& nu, double& result, std::int32_t& status);

}  // namespace sarstat::engine

#endif  // SARSTAT_ENGINE_COMMON_INCOMPLETE_BETA_HPP
