#!/usr/bin/Rscript
# Prints the reference figures of the `sarstat pls` tests (tests/tools/
# pls_program_test.cpp), computed with R's pls package (Debian's r-base-core
# and r-cran-pls): plsr(method = "oscorespls") on the eight compounds below.
#
#     Rscript make_pls_reference.R
#
# The program autoscales the descriptors and the response over the whole
# table (sd with divisor n - 1, as R's scale()), fits the model to those
# values with no intercept, and every validation cycle fits the rows it keeps
# as they were scaled; so R gets the scaled values and center = FALSE, also
# in each cycle. Coefficients and intercepts are taken back to the units of
# the table: b_j = b_j' s_y / s_j, b_0 = mean(y) - sum_j mean(x_j) b_j.
suppressMessages(library(pls))

tab <- data.frame(
  id = c("c1", "c2", "c3", "c4", "c5", "c6", "c7", "c8"),
  logp = c(1.21, 2.73, 0.37, 3.18, 1.94, 2.22, 0.81, 2.61),
  tpsa = c(71.3, 40.1, 95.6, 33.4, 60.2, 52.9, 88.7, 45.5),
  mw = c(310.4, 288.3, 402.9, 351.2, 298.7, 377.1, 330.6, 265.8),
  pact = c(5.12, 6.43, 4.27, 6.91, 5.85, 6.02, 4.66, 6.37))
X <- as.matrix(tab[, c("logp", "tpsa", "mw")])
y <- tab$pact
xs <- scale(X)
ys <- scale(y)
sx <- attr(xs, "scaled:scale"); mx <- attr(xs, "scaled:center")
sy <- attr(ys, "scaled:scale"); my <- attr(ys, "scaled:center")
K <- 2

fit <- function(rows) {
  d <- data.frame(r = seq_along(rows))
  d$X <- I(unclass(xs)[rows, , drop = FALSE])
  d$Y <- I(as.matrix(ys[rows]))
  plsr(Y ~ X, ncomp = K, data = d, method = "oscorespls", center = FALSE)
}
unscaled <- function(m) coef(m, ncomp = K)[, 1, 1] * sy / sx

m <- fit(seq_len(nrow(X)))
b <- unscaled(m)
cat("coefficients (logp, tpsa, mw):", sprintf("%.17g", b), "\n")
cat("intercept:", sprintf("%.17g", my - sum(mx * b)), "\n")
cat("fitted:", sprintf("%.17g", fitted(m)[, 1, K] * sy + my), "\n")

# Three systematic groups: the compounds ordered by the response (stably),
# group g holding the g-th, (g + 3)-th, ... of them.
pos <- order(y, method = "radix")
cv <- numeric(nrow(X))
for (g in 1:3) {
  out <- pos[seq_along(pos) %% 3 == g %% 3]
  mg <- fit(setdiff(seq_len(nrow(X)), out))
  cv[out] <- unclass(xs)[out, , drop = FALSE] %*% coef(mg, ncomp = K)[, 1, 1] * sy + my
}
cat("cross-validated (groups:3):", sprintf("%.17g", cv), "\n")
