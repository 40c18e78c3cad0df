# Writes mlr_reference.inc: reference figures for the regression engine's
# tests, computed with R (Debian's r-base-core) from data sets that R ships.
#
#   Rscript make_mlr_reference.R > ../mlr_reference.inc
#
# Three sets:
#   - Longley (R's `longley`, taken back to the units of the NIST StRD file:
#     GNP, Population and Employed times 1000, Unemployed and Armed.Forces
#     times 10): the full model by lm (QR), its summary statistics and the
#     leave-one-out PRESS by explicit refits. The NIST certified values are
#     embedded beside these in the test, from the StRD page, not from here.
#   - mtcars (mpg on the other ten columns): stepwise selections by an
#     independent implementation of the selection rules below on R's lm
#     (every t value, F and standard error from a QR fit of its own, no
#     cross-product matrix), for several settings, each with its step
#     history and the final model's statistics; for one of them also the
#     leave-one-out validation of the whole procedure (selection repeated in
#     every cycle), its jackknife errors and selection counts.
#   - a straight line through 32 points with t = 40 on 30 degrees of freedom,
#     for a probability far below the rounding of 1.
#
# The selection rules (those the engine documents): from the starting model
# (every descriptor when fIn <= 1e-10 or maxSteps <= 0), each descriptor in
# ascending order drops every later one whose |correlation| with it exceeds
# maxCorr + 1e-5. Then each step: first the t^2 of the descriptor the
# previous step entered is tested, and when fIn > t^2 it is taken out again
# and the selection ends after one more fit (those two steps do not count);
# then the model's descriptor of smallest t^2 (the later on a tie) is removed
# when fOut > t^2 (ending the selection if it is the one just entered);
# otherwise the candidate of largest squared partial correlation with y given
# the model (the later on a tie) enters, candidates with |correlation| above
# the limit with a model descriptor being skipped.

options(digits = 17)
fmt <- function(x) {
  out <- ifelse(is.na(x), "kNaN", sprintf("%.17g", x))
  out[is.infinite(x) & x > 0] <- "kInf"
  out[is.infinite(x) & x < 0] <- "-kInf"
  out
}
emit_array <- function(type, name, x) {
  cat(sprintf("inline constexpr %s %s[] = {", type, name))
  if (length(x) == 0) {
    cat("0};\n")  # an empty table still needs one element in C++
    return(invisible())
  }
  vals <- if (type == "double") fmt(x) else sprintf("%d", as.integer(x))
  for (i in seq_along(vals)) {
    if ((i - 1) %% 4 == 0) cat("\n    ")
    cat(vals[i], ", ", sep = "")
  }
  cat("\n};\n")
}
emit_scalar <- function(type, name, x) {
  v <- if (type == "double") fmt(x) else sprintf("%d", as.integer(x))
  cat(sprintf("inline constexpr %s %s = %s;\n", type, name, v))
}

# ---- Fits ------------------------------------------------------------------

# The fit of y on the descriptors `inl` (column numbers of X) by lm: t values
# by descriptor, F, s, SSE, coefficients and the rest.
fit_of <- function(X, y, inl) {
  n <- length(y)
  if (length(inl) == 0) {
    fit <- lm(y ~ 1)
  } else {
    d <- data.frame(X[, inl, drop = FALSE])
    fit <- lm(y ~ ., data = d)
  }
  k <- length(inl)
  sse <- sum(residuals(fit)^2)
  syy <- sum((y - mean(y))^2)
  df <- n - k - 1
  tv <- rep(NA_real_, ncol(X))
  co <- summary(fit)$coefficients
  if (k > 0) tv[inl] <- co[-1, "t value"]
  F <- if (k >= 1) (syy - sse) / sse * (df / k) else (syy - sse) / ifelse(sse == 0, 1, sse) * df
  list(fit = fit, t = tv, F = F, s = sqrt(sse / df), sse = sse, syy = syy, k = k, df = df,
       coef = coef(fit))
}

col_filter <- function(R, flags, limit) {
  m <- length(flags)
  for (i in seq_len(m)) for (j in seq_len(m)) {
    if (j > i && flags[i] == 1 && abs(R[i, j]) > limit) flags[j] <- 0
  }
  flags
}

# The candidate to enter: largest squared partial correlation, i.e. largest
# t^2 in the model with it (the same order for equal degrees of freedom).
enter_of <- function(X, y, flags, R, limit) {
  inl <- which(flags == 1)
  best <- 0
  enter <- 0
  for (v in which(flags != 1)) {
    if (length(inl) > 0 && any(abs(R[v, inl]) > limit)) next
    f <- fit_of(X, y, sort(c(inl, v)))
    t2 <- f$t[v]^2
    crit <- t2 / (t2 + f$df)  # the squared partial correlation
    if (!is.na(crit) && crit >= best) {
      best <- crit
      enter <- v
    }
  }
  enter
}

remove_of <- function(f, flags) {
  inl <- which(flags == 1)
  remove <- 0
  best <- Inf
  for (i in seq_along(inl)) {
    t2 <- f$t[inl[i]]^2
    if (i == 1 || t2 <= best) {
      best <- t2
      remove <- inl[i]
    }
  }
  remove
}

stepwise <- function(X, y, flags, fin, fout, max_steps, max_corr) {
  limit <- max_corr + 1e-5
  R <- cor(X)
  if (fin <= 1e-10 || max_steps <= 0) flags[] <- 1
  flags <- col_filter(R, flags, limit)
  step <- 0
  last <- 0
  final <- FALSE
  h <- list(action = integer(0), var = integer(0), partialF = numeric(0), modelF = numeric(0),
            modelSe = numeric(0))
  repeat {
    f <- fit_of(X, y, which(flags == 1))
    if (step == 0) {
      h$startF <- f$F
      h$startSe <- f$s
    } else {
      h$modelF[step] <- f$F
      h$modelSe[step] <- f$s
    }
    if (final) return(list(flags = flags, nSteps = step - 2, h = h, fit = f))
    if (max_steps < 1 || step >= max_steps) return(list(flags = flags, nSteps = step, h = h, fit = f))
    step <- step + 1
    if (last > 0) {
      t2 <- f$t[last]^2
      h$partialF[step - 1] <- t2
      if (fin > t2) {
        flags[last] <- 0
        final <- TRUE
        next
      }
    }
    remove <- remove_of(f, flags)
    if (remove > 0) {
      t2 <- f$t[remove]^2
      if (fout > t2) {
        flags[remove] <- 0
        h$action[step] <- 0
        h$var[step] <- remove
        h$partialF[step] <- t2
        if (remove == last) final <- TRUE
        last <- 0
        next
      }
    }
    enter <- enter_of(X, y, flags, R, limit)
    if (enter <= 0) return(list(flags = flags, nSteps = step - 1, h = h, fit = f))
    flags[enter] <- 1
    last <- enter
    h$action[step] <- 1
    h$var[step] <- enter
  }
}

# The final model's statistics, as the engine reports them.
emit_model <- function(prefix, f, n) {
  inl <- which(!is.na(f$t))
  co <- summary(f$fit)$coefficients
  emit_scalar("int", paste0(prefix, "K"), f$k)
  emit_array("int", paste0(prefix, "ModelVars"), inl)
  emit_array("double", paste0(prefix, "Coef"), if (f$k > 0) co[-1, "Estimate"] else numeric(0))
  emit_array("double", paste0(prefix, "CoefSe"), if (f$k > 0) co[-1, "Std. Error"] else numeric(0))
  emit_array("double", paste0(prefix, "TValue"), if (f$k > 0) co[-1, "t value"] else numeric(0))
  emit_array("double", paste0(prefix, "PValue"), if (f$k > 0) co[-1, "Pr(>|t|)"] else numeric(0))
  emit_scalar("double", paste0(prefix, "Intercept"), co[1, "Estimate"])
  ssr <- f$syy - f$sse
  emit_scalar("double", paste0(prefix, "Ssr"), ssr)
  emit_scalar("double", paste0(prefix, "Sse"), f$sse)
  emit_scalar("double", paste0(prefix, "Syy"), f$syy)
  emit_scalar("double", paste0(prefix, "StdErr"), f$s)
  emit_scalar("double", paste0(prefix, "MultR"), sqrt(ssr / f$syy))
  fv <- if (f$k >= 1) (ssr / f$sse) * (f$df / f$k) else 0
  emit_scalar("double", paste0(prefix, "FValue"), fv)
  emit_scalar("double", paste0(prefix, "FProb"),
              if (f$k >= 1) pf(fv, f$k, f$df, lower.tail = FALSE) else 1)
  emit_array("double", paste0(prefix, "Fitted"), fitted(f$fit))
}

emit_history <- function(prefix, s) {
  emit_scalar("int", paste0(prefix, "NSteps"), s$nSteps)
  emit_array("int", paste0(prefix, "Selected"), s$flags)
  emit_scalar("double", paste0(prefix, "StartF"), s$h$startF)
  emit_scalar("double", paste0(prefix, "StartSe"), s$h$startSe)
  # Every history entry the selection wrote, the attempt that ended it too.
  emit_scalar("int", paste0(prefix, "Written"), length(s$h$modelF))
  emit_array("int", paste0(prefix, "Action"), ifelse(is.na(s$h$action), -1, s$h$action))
  emit_array("int", paste0(prefix, "Var"), ifelse(is.na(s$h$var), -1, s$h$var))
  # A t^2 never tested (maxSteps reached first) is not a number: unwritten.
  pf <- s$h$partialF
  length(pf) <- max(length(pf), length(s$h$action))
  emit_array("double", paste0(prefix, "PartialF"), pf)
  emit_array("double", paste0(prefix, "ModelF"), s$h$modelF)
  emit_array("double", paste0(prefix, "ModelSe"), s$h$modelSe)
}

cat("// Generated by tests/engine/mlr/reference/make_mlr_reference.R with Debian's\n")
cat(sprintf("// %s (lm: QR decomposition); do not edit.\n", R.version.string))
cat("#ifndef SARSTAT_TESTS_MLR_REFERENCE_INC\n#define SARSTAT_TESTS_MLR_REFERENCE_INC\n")
cat("#include <limits>\n")
cat("namespace mlr_reference {\n")
cat("inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();\n")
cat("inline constexpr double kInf = std::numeric_limits<double>::infinity();\n\n")

# ---- Longley ----------------------------------------------------------------

L <- longley
LX <- cbind(L$GNP.deflator, round(L$GNP * 1000), round(L$Unemployed * 10),
            round(L$Armed.Forces * 10), round(L$Population * 1000), L$Year)
Ly <- round(L$Employed * 1000)
cat("// Longley in the units of the NIST StRD file; columns x1..x6, then y.\n")
emit_scalar("int", "longleyN", nrow(LX))
emit_scalar("int", "longleyP", ncol(LX) + 1)
emit_array("double", "longleyData", c(as.vector(LX), Ly))
fl <- fit_of(LX, Ly, 1:6)
cat("// lm(y ~ x1 + ... + x6).\n")
emit_model("longley", fl, nrow(LX))
press <- 0
for (i in seq_len(nrow(LX))) {
  d <- data.frame(LX[-i, , drop = FALSE])
  fi <- lm(Ly[-i] ~ ., data = d)
  yhat <- sum(coef(fi) * c(1, LX[i, ]))
  press <- press + (Ly[i] - yhat)^2
}
cat("// Leave-one-out PRESS: sum over i of (y_i - prediction of the fit without i)^2.\n")
emit_scalar("double", "longleyPress", press)
cat("\n")

# ---- mtcars -------------------------------------------------------------------

M <- as.matrix(mtcars)
MX <- M[, -1]
My <- M[, 1]
n <- nrow(MX)
cat("// mtcars: cyl, disp, hp, drat, wt, qsec, vs, am, gear, carb, then mpg.\n")
emit_scalar("int", "mtcarsN", n)
emit_scalar("int", "mtcarsP", ncol(MX) + 1)
emit_array("double", "mtcarsData", c(as.vector(MX), My))
cat("// The descriptors' means and standard deviations (the tests' scaling).\n")
emit_array("double", "mtcarsMean", colMeans(MX))
emit_array("double", "mtcarsSd", apply(MX, 2, sd))

settings <- list(
  forward = list(start = rep(0, 10), fin = 4, fout = 3.9, steps = 20, corr = 0.85),
  backward = list(start = rep(0, 10), fin = 0, fout = 3.9, steps = 20, corr = 0.85),
  noEntry = list(start = rep(0, 10), fin = 1000, fout = 3.9, steps = 20, corr = 0.85),
  oneStep = list(start = rep(0, 10), fin = 1000, fout = 3.9, steps = 1, corr = 0.85),
  noSelection = list(start = rep(0, 10), fin = 4, fout = 3.9, steps = 0, corr = 0.85),
  removeAbove = list(start = rep(0, 10), fin = 2, fout = 12, steps = 20, corr = 2))
# Every correlation, over all samples and every leave-one-out subset, stays
# at least this far from the collinearity limit, so that the limit's single
# precision cannot decide a comparison.
margin <- Inf
for (s in settings) {
  limit <- s$corr + 1e-5
  for (i in 0:n) {
    rows <- if (i == 0) seq_len(n) else seq_len(n)[-i]
    R <- cor(MX[rows, ])
    margin <- min(margin, min(abs(abs(R[upper.tri(R)]) - limit)))
  }
}
cat(sprintf("// The correlations stay %.3g or more from every collinearity limit.\n", margin))
stopifnot(margin > 1e-4)
for (name in names(settings)) {
  s <- settings[[name]]
  r <- stepwise(MX, My, s$start, s$fin, s$fout, s$steps, s$corr)
  cat(sprintf("// %s: fIn %g, fOut %g, maxSteps %d, maxCorr %g, empty start.\n", name, s$fin,
              s$fout, s$steps, s$corr))
  emit_history(name, r)
  emit_model(name, r$fit, n)
  # No t^2 or F of the path may sit within single-precision rounding of a
  # threshold it is compared with.
  t2 <- c(r$h$partialF)
  stopifnot(all(abs(t2 - s$fin) > 1e-4 * s$fin + 1e-6), all(abs(t2 - s$fout) > 1e-4))
  cat("\n")
}

# Leave-one-out validation of the forward selection: the selection repeated
# on every subset, the sample left out predicted by that cycle's model; the
# final model (of all samples) refitted on the subset for the jackknife.
s <- settings$forward
full <- stepwise(MX, My, s$start, s$fin, s$fout, s$steps, s$corr)
final_vars <- which(full$flags == 1)
press <- 0
counts <- rep(0, 10)
coefs <- matrix(0, n, length(final_vars))
icepts <- numeric(n)
for (i in seq_len(n)) {
  r <- stepwise(MX[-i, ], My[-i], s$start, s$fin, s$fout, s$steps, s$corr)
  counts <- counts + (r$flags == 1)
  yhat <- sum(r$fit$coef * c(1, MX[i, which(r$flags == 1)]))
  press <- press + (yhat - My[i])^2
  rf <- fit_of(MX[-i, ], My[-i], final_vars)
  coefs[i, ] <- rf$coef[-1]
  icepts[i] <- rf$coef[1]
}
G <- n
jack <- apply(coefs, 2, function(c) sqrt(sum((mean(c) - c)^2) * (G - 1) / G))
jack0 <- sqrt((G - 1) * sum((mean(icepts) - icepts)^2) / G)
cat("// forward, validated leave-one-out (each cycle repeats the selection).\n")
emit_scalar("double", "forwardPress", press)
emit_scalar("double", "forwardQ2", 1 - press / full$fit$syy)
emit_array("int", "forwardValSelCount", counts)
emit_array("double", "forwardCoefJackSe", jack)
emit_scalar("double", "forwardInterceptJackSe", jack0)
cat("\n")

# ---- A probability far below the rounding of 1 -----------------------------------

x <- (1:32) / 3
noise <- sin(1:32)
t_of <- function(a) summary(lm(0.7 + 0.3 * x + a * noise ~ x))$coefficients[2, "t value"]
a <- uniroot(function(a) t_of(a) - 40, c(0.01, 1), tol = 1e-14)$root
y <- 0.7 + 0.3 * x + a * noise
ft <- summary(lm(y ~ x))$coefficients
cat("// y = 0.7 + 0.3 x + a sin(i), x = i / 3, i = 1..32, with a chosen for t = 40.\n")
emit_array("double", "steepData", c(x, y))
emit_scalar("double", "steepT", ft[2, "t value"])
emit_scalar("double", "steepP", 2 * pt(-abs(ft[2, "t value"]), 30))
cat("}  // namespace mlr_reference\n#endif  // SARSTAT_TESTS_MLR_REFERENCE_INC\n")
