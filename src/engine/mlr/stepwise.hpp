// Stepwise descriptor selection of the regression engine: ColFlt (the
// collinearity filter of a starting model) and StpWis (the steps).
//
// Method: Efroymson's stepwise regression (M. A. Efroymson, "Multiple
// regression analysis", in A. Ralston and H. S. Wilf (eds.), Mathematical
// Methods for Digital Computers, Wiley, 1960), in the form where every step
// first offers the model's weakest descriptor for removal (t^2 below the
// F-to-remove) and otherwise enters the candidate of largest squared partial
// correlation with y, whose own t^2 is then tested against the F-to-enter in
// the next fit. Each decision rests on one fit of the current model by
// RegFit (regression_fit.hpp). The lists of the descriptors in and out of a
// model come from VarLst (var_list.hpp).
//
// Every argument is passed by address, as everywhere inside the engine
// layer.
#ifndef SARSTAT_ENGINE_MLR_STEPWISE_HPP
#define SARSTAT_ENGINE_MLR_STEPWISE_HPP

#include <cstdint>

#include "engine/mlr/correlation.hpp"
#include "engine/mlr/regression_fit.hpp"

namespace sarstat::engine {

/// ColFlt: drops from a starting model the descriptors collinear with an
/// earlier one.
///
///   maxCorr  in      the largest absolute correlation allowed; the limit is
///                    maxCorr + 1e-5, added in single precision.
///   corr     in      double, ldc x m: correlations of the descriptors, a
///                    symmetric matrix of which only the columns of
///                    descriptors flagged on entry are read (corr(j, i) for
///                    |corr(i, j)|).
///   ldc      in      leading dimension of corr.
///   m        in      number of descriptors.
///   flags    in/out  int32, m: for i = 1..m in turn, a descriptor whose flag
///                    is 1 at that moment sets the flag of every later
///                    descriptor j with |corr(i, j)| above the limit to 0.
void ColFlt(const float& maxCorr, const double* corr, const std::int32_t& ldc,
            const std::int32_t& m, std::int32_t* flags);

/// StpWis: stepwise selection on the first nRows rows of X.
///
///   X          in      double, leading dimension n, p columns (y in p).
///   n, p       in      leading dimension and columns.
///   nRows      in      rows in use.
///   maxSteps   in      largest number of steps; below 1: the starting model
///                      is fitted once and is the result.
///   m          in      number of descriptors (p - 1).
///   W, means   in      SSPMat of the rows in use.
///   fIn, fOut  in      F-to-enter and F-to-remove, compared (strictly, as
///                      double) with the t^2 of a descriptor.
///   flags      in/out  int32, m: the starting model; the final one.
///   S          out     double p x p: the inverse of the final model's block
///                      of W (RegFit).
///   corr       in      double p x p: CorrelationMatrix of W (or the
///                      columns RegFit fills, see RegFitWork).
///   maxCorr    in      the entry test's collinearity limit (EntCnd).
///   b, b0      out     coefficients (model order) and intercept of the final
///                      model.
///   t          out     double, p: its t values, by descriptor.
///   action, var, partialF, modelF, modelSe
///              out     the step history, maxSteps entries each: per step
///                      s, 1 entered or 0 removed, the descriptor, its t^2,
///                      and the F and standard error (single precision) of
///                      the model fitted after the step. Valid for
///                      s = 1..nSteps; up to two further entries may hold the
///                      attempt that ended the selection. Null pointers: the
///                      history is not recorded (a validation cycle keeps
///                      none).
///   nSteps     out     the number of accepted steps.
///   startF, startSe
///              out     F and standard error of the starting model.
///   status     out     0; 1 a fit met a singular block (the flags then hold
///                      the model that failed, and its F and s were recorded
///                      as they came); 5 work storage not obtained (first
///                      form only).
///   inList, outList
///              out     int32, p: the lists of the last model fitted.
///
/// Every way out but a failed fit follows a fit of the flags as returned, so
/// b, b0, S and t belong to them. Each step either ends the selection or is
/// followed by one fit, so there are at most maxSteps + 1 fits (one when
/// maxSteps < 1). With fOut above fIn a selection can come back to a model
/// it had before; maxSteps is then what ends it.
void StpWis(const double* X, const std::int32_t& n, const std::int32_t& p,
            const std::int32_t& nRows, const std::int32_t& maxSteps, const std::int32_t& m,
            const double* W, const double* means, const float& fIn, const float& fOut,
            std::int32_t* flags, double* S, const double* corr, const float& maxCorr, double* b,
            double& b0, double* t, std::int32_t* action, std::int32_t* var, std::int32_t& nSteps,
            float& startF, float& startSe, float* partialF, float* modelF, float* modelSe,
            std::int32_t& status, std::int32_t* inList, std::int32_t* outList);
void StpWis(const double* X, const std::int32_t& n, const std::int32_t& p,
            const std::int32_t& nRows, const std::int32_t& maxSteps, const std::int32_t& m,
            const double* W, const double* means, const float& fIn, const float& fOut,
            std::int32_t* flags, double* S, const double* corr, const float& maxCorr, double* b,
            double& b0, double* t, std::int32_t* action, std::int32_t* var, std::int32_t& nSteps,
            float& startF, float& startSe, float* partialF, float* modelF, float* modelSe,
            std::int32_t& status, std::int32_t* inList, std::int32_t* outList, RegFitWork& work);

}  // namespace sarstat::engine

#endif  // SARSTAT_ENGINE_MLR_STEPWISE_HPP
