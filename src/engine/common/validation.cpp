// Validation planning: GrpSet, SubSet, TrnSet, TstSet.
#include "engine/common/validation.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/common/matrix_view.hpp"
#include "engine/common/random.hpp"
#include "engine/common/sort_column.hpp"
#include "engine/common/work_storage.hpp"

namespace sarstat::engine {

ValidationPlan validationPlan = {};

namespace {

// Truncation toward zero of a single-precision value into int32; values
// beyond the range saturate and not-a-number gives 0 (a plain conversion
// would be undefined there).
std::int32_t TruncToInt32(float v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483648.0f) return std::numeric_limits<std::int32_t>::max();
  if (v <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(v);
}

// W(1..n, 1..p) and wlabels(1..n, 1..2) set to 0.
void ClearSubset(double* W, std::int32_t* wlabels, std::int32_t n, std::int32_t p) {
  MatrixView<double> w(W, n);
  MatrixView<std::int32_t> wl(wlabels, n);
  for (std::int32_t j = 1; j <= p; ++j) std::fill(w.column(j), w.column(j) + n, 0.0);
  for (std::int32_t j = 1; j <= 2; ++j) std::fill(wl.column(j), wl.column(j) + n, 0);
}

// Row `row` of W and wlabels(row, 1) from sample s.
void CopySample(MatrixView<const double> a, MatrixView<const std::int32_t> labels,
                MatrixView<double> w, MatrixView<std::int32_t> wl, std::int32_t p, std::int32_t s,
                std::int32_t row) {
  for (std::int32_t j = 1; j <= p; ++j) w(row, j) = a(s, j);
  wl(row, 1) = labels(s, 1);
}

// Copies, in ascending sample number, every sample whose flag equals
// `wanted` into the top rows of W and wlabels, and sets the rest of
// W(1..n, 1..p) and wlabels(1..n, 1..2) to 0; returns how many. The samples
// are copied a run of consecutive ones at a time, each run column by column,
// so that reads and writes go down contiguous columns (a leave-one-out
// training subset is two runs).
std::int32_t CopyFlagged(const double* A, const std::int32_t* labels, double* W,
                         std::int32_t* wlabels, std::int32_t n, std::int32_t p,
                         const std::int32_t* flag, std::int32_t wanted) {
  MatrixView<const double> a(A, n);
  MatrixView<const std::int32_t> lab(labels, n);
  MatrixView<double> w(W, n);
  MatrixView<std::int32_t> wl(wlabels, n);
  VectorView<const std::int32_t> f(flag);
  std::int32_t rows = 0;
  for (std::int32_t s = 1; s <= n;) {
    if (f(s) != wanted) {
      ++s;
      continue;
    }
    const std::int32_t first = s;
    while (s <= n && f(s) == wanted) ++s;
    const std::int32_t count = s - first;
    for (std::int32_t j = 1; j <= p; ++j) Copy(a.col(j, first, count), w.col(j, rows + 1, count));
    Copy(lab.col(1, first, count), wl.col(1, rows + 1, count));
    rows += count;
  }
  for (std::int32_t j = 1; j <= p; ++j) std::fill(w.column(j) + rows, w.column(j) + n, 0.0);
  std::fill(wl.column(1) + rows, wl.column(1) + n, 0);
  std::fill(wl.column(2), wl.column(2) + n, 0);
  return rows;
}

// The 0-based sample a draw u names among n, or -1 when it names none (u =
// 1.0, or a product that rounds up to n).
std::int32_t DrawnIndex(float u, std::int32_t n) {
  const std::int32_t j = TruncToInt32(u * static_cast<float>(n));
  return j >= 0 && j < n ? j : -1;
}

// The random kind's training draw: n - leaveOut samples drawn one by one
// with ran3 (seed 0, continuing the process-wide sequence), as TrnSet
// describes; flag(s) becomes 0 for each sample taken (it is 1 for all on
// entry here) and take(s, row) is told each one with the row it fills.
// Returns the number taken.
//
// As in the systematic kind, only samples whose include is exactly 1 can be
// drawn; when there are fewer of them than the training subset needs, all of
// them are taken and the draw ends there.
template <class Take>
std::int32_t DrawTraining(std::int32_t n, const std::int32_t* include, std::int32_t* flag,
                          Take take) {
  VectorView<std::int32_t> f(flag);
  VectorView<const std::int32_t> inc(include);
  for (std::int32_t s = 1; s <= n; ++s) f(s) = 1;
  std::int32_t eligible = 0;
  for (std::int32_t s = 1; s <= n; ++s) eligible += inc(s) == 1 ? 1 : 0;
  const std::int32_t wanted = std::min(n - validationPlan.leaveOut, eligible);
  std::int32_t nOut = 0;
  // A run of rejected draws this long cannot happen by chance while an
  // eligible sample is left (probability about e^-64); it means the draw can
  // no longer name one. Above 2^24 samples a float product holds only even
  // integers, so odd sample numbers there are never drawn.
  const std::int64_t rejectLimit = test_hooks::trnSetRejectedDrawLimit > 0
                                       ? test_hooks::trnSetRejectedDrawLimit
                                       : 64 * static_cast<std::int64_t>(n) + 1000;
  std::int64_t rejected = 0;
  while (nOut < wanted && rejected < rejectLimit) {
    std::int32_t seed = 0;
    const std::int32_t j = DrawnIndex(ran3(seed), n);
    if (j < 0 || f(j + 1) == 0 || inc(j + 1) != 1) {
      ++rejected;
      continue;
    }
    rejected = 0;
    f(j + 1) = 0;
    take(j + 1, ++nOut);
  }
  // The rest of the training subset, if the draw gave up, in sample order.
  for (std::int32_t s = 1; s <= n && nOut < wanted; ++s) {
    if (f(s) == 0 || inc(s) != 1) continue;
    f(s) = 0;
    take(s, ++nOut);
  }
  return nOut;
}

}  // namespace

void PlanCycles(ValidationPlan& plan, const std::int32_t& n) {
  const std::int32_t g = plan.groups;
  if (plan.kind == 1) {
    if (g < 1) {
      plan.cycles = n;
      plan.leaveOut = 1;
    } else {
      plan.cycles = std::min(n, g);
      // With no samples there is no cycle to divide by.
      plan.leaveOut = plan.cycles > 0 ? n / plan.cycles : 0;
    }
    plan.pressWeight = 1.0;
    return;
  }
  if (g > 0 && g < n) {
    plan.cycles = std::max(2, TruncToInt32(static_cast<float>(g) * plan.factor));
    const float span = static_cast<float>(static_cast<std::int64_t>(n) + g - 1);
    plan.leaveOut = TruncToInt32(span / static_cast<float>(g));
  } else {
    plan.cycles = std::max(1, TruncToInt32(static_cast<float>(n) * plan.factor));
    plan.leaveOut = 1;
  }
  plan.pressWeight = static_cast<double>(n) / (static_cast<double>(plan.cycles) * plan.leaveOut);
}

GrpSetWork::GrpSetWork(std::int32_t n) : saved(Extent(n)) {}

void GrpSet(double* A, const std::int32_t* labels, std::int32_t* order, const std::int32_t& n,
            const std::int32_t& col, const std::int32_t& orderKind, std::int32_t* orderOut,
            const std::int32_t& sortCol, std::int32_t& status) {
  status = kStatusOk;
  auto work = MakeWork<GrpSetWork>(status, n);
  if (!work) return;
  GrpSet(A, labels, order, n, col, orderKind, orderOut, sortCol, status, *work);
}

void GrpSet(double* A, const std::int32_t* labels, std::int32_t* order, const std::int32_t& n,
            const std::int32_t& col, const std::int32_t& orderKind, std::int32_t* orderOut,
            const std::int32_t& sortCol, std::int32_t& status, GrpSetWork& work) {
  status = kStatusOk;
  PlanCycles(validationPlan, n);
  if (orderKind < 1 || orderKind > 3) return;

  // The row positions travel through the sort in orderOut, and order is
  // rebuilt from them, so that each entry of order stays beside its own row
  // even when the list repeats an entry.
  VectorView<std::int32_t> ord(order), out(orderOut), saved = work.saved.vec();
  for (std::int32_t i = 1; i <= n; ++i) {
    saved(i) = ord(i);
    out(i) = i;
  }
  std::int32_t sortColumn = sortCol;
  if (orderKind == 3) {
    MatrixView<double> a(A, n);
    MatrixView<const std::int32_t> lab(labels, n);
    for (std::int32_t i = 1; i <= n; ++i) a(i, col) = lab(i, 1);
    sortColumn = col;
  }
  const std::int32_t ascending = 0;
  const std::int32_t unusedColumns = 0;
  SrtCol(A, orderOut, n, unusedColumns, sortColumn, ascending);
  for (std::int32_t i = 1; i <= n; ++i) ord(i) = saved(out(i));
}

void SubSet(const double* A, const std::int32_t* labels, double* W, std::int32_t* wlabels,
            const std::int32_t* order, std::int32_t* flag, const std::int32_t* include,
            const std::int32_t& n, const std::int32_t& p, std::int32_t& nOut, std::int32_t& pOut,
            const std::int32_t& cycle, const std::int32_t& subsetKind) {
  if (subsetKind == kTrainingSubset) {
    TrnSet(A, labels, W, wlabels, n, p, order, flag, include, nOut, pOut, cycle);
  } else if (subsetKind == kTestSubset) {
    TstSet(A, labels, W, wlabels, n, p, order, flag, nOut, pOut);
  }
}

void TrnSet(const double* A, const std::int32_t* labels, double* W, std::int32_t* wlabels,
            const std::int32_t& n, const std::int32_t& p, const std::int32_t* order,
            std::int32_t* flag, const std::int32_t* include, std::int32_t& nOut,
            std::int32_t& /*pOut*/, const std::int32_t& cycle) {
  VectorView<std::int32_t> f(flag);
  VectorView<const std::int32_t> inc(include), ord(order);
  for (std::int32_t s = 1; s <= n; ++s) f(s) = 1;

  const ValidationPlan& plan = validationPlan;
  if (plan.kind == 1) {
    const std::int32_t groups = plan.cycles;
    for (std::int32_t i = 1; i <= n; ++i) {
      const std::int32_t s = ord(i);
      if (s < 1 || s > n) continue;  // an empty slot: a position, but no sample
      if (inc(s) == 1 && i % groups != cycle % groups) f(s) = 0;
    }
    nOut = CopyFlagged(A, labels, W, wlabels, n, p, flag, 0);
    return;
  }

  // Random kind: the draw, each sample copied into the next row as it is
  // taken, on a cleared table.
  ClearSubset(W, wlabels, n, p);
  MatrixView<const double> a(A, n);
  MatrixView<const std::int32_t> lab(labels, n);
  MatrixView<double> w(W, n);
  MatrixView<std::int32_t> wl(wlabels, n);
  nOut = DrawTraining(n, include, flag, [&](std::int32_t s, std::int32_t row) {
    CopySample(a, lab, w, wl, p, s, row);
  });
}

void DrawTrainingRows(const std::int32_t& n, const std::int32_t* include, std::int32_t* flag,
                      std::int32_t* rows, std::int32_t& nOut) {
  VectorView<std::int32_t> r(rows);
  nOut = DrawTraining(n, include, flag, [&](std::int32_t s, std::int32_t row) { r(row) = s; });
}

void TakeTrainingRows(const double* A, const std::int32_t* labels, double* W, std::int32_t* wlabels,
                      const std::int32_t& n, const std::int32_t& p, const std::int32_t* rows,
                      const std::int32_t& nRows, std::int32_t* flag) {
  VectorView<std::int32_t> f(flag);
  VectorView<const std::int32_t> r(rows);
  for (std::int32_t s = 1; s <= n; ++s) f(s) = 1;
  ClearSubset(W, wlabels, n, p);
  MatrixView<const double> a(A, n);
  MatrixView<const std::int32_t> lab(labels, n);
  MatrixView<double> w(W, n);
  MatrixView<std::int32_t> wl(wlabels, n);
  for (std::int32_t row = 1; row <= nRows; ++row) {
    f(r(row)) = 0;
    CopySample(a, lab, w, wl, p, r(row), row);
  }
}

namespace test_hooks {
std::int64_t trnSetRejectedDrawLimit = 0;
}  // namespace test_hooks

void CompactedRows(const std::int32_t* include, const std::int32_t& n, std::int32_t* rows,
                   std::int32_t& nIncluded) {
  VectorView<const std::int32_t> inc(include);
  VectorView<std::int32_t> r(rows);
  nIncluded = 0;
  for (std::int32_t s = 1; s <= n; ++s) {
    if (inc(s) == 1) r(++nIncluded) = s;
  }
  for (std::int32_t c = nIncluded + 1; c <= n; ++c) r(c) = 0;
}

void PositionsToRows(std::int32_t* order, const std::int32_t& n, const std::int32_t* rows) {
  VectorView<std::int32_t> ord(order);
  VectorView<const std::int32_t> r(rows);
  for (std::int32_t i = 1; i <= n; ++i) {
    const std::int32_t c = ord(i);
    ord(i) = c >= 1 && c <= n ? r(c) : 0;
  }
}

void TstSet(const double* A, const std::int32_t* labels, double* W, std::int32_t* wlabels,
            const std::int32_t& n, const std::int32_t& p, const std::int32_t* /*order*/,
            const std::int32_t* flag, std::int32_t& nOut, std::int32_t& pOut) {
  pOut = p;
  nOut = CopyFlagged(A, labels, W, wlabels, n, p, flag, 1);
}

void PlanIncluded(std::int32_t* order, const std::int32_t& n, const std::int32_t& nIncluded) {
  // The samples move up over the empty slots, keeping their order.
  VectorView<std::int32_t> ord(order);
  std::int32_t filled = 0;
  for (std::int32_t i = 1; i <= n; ++i) {
    if (ord(i) != 0) ord(++filled) = ord(i);
  }
  for (std::int32_t i = filled + 1; i <= n; ++i) ord(i) = 0;

  ValidationPlan& plan = validationPlan;
  PlanCycles(plan, nIncluded);
  if (plan.kind != 1) plan.leaveOut += n - nIncluded;
}

}  // namespace sarstat::engine
