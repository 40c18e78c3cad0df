# DisAnl against R's MASS::lda(CV = TRUE), side by side in one R process, on
# the same data: leave-one-out with all variables (lda's closed-form
# leave-one-out against DisAnl's cycles) and, for DisAnl, forward selection
# (mode 0) repeated inside every cycle. Before timing, it checks that both
# give the same leave-one-out classification table (equal priors).
#
# DisAnl is reached through its C interface: a small shim, compiled here with
# R CMD SHLIB, passes R's vectors on to libsarstat.so. R with MASS comes with
# scripts/install-deps.sh reference. Run on one core, from the repository,
# after building the bench preset:
#
#   scripts/install-deps.sh bench && scripts/install-deps.sh reference
#   cmake --preset bench && cmake --build --preset bench
#   OPENBLAS_NUM_THREADS=1 taskset -c 2 Rscript bench/disanl_vs_r.R [build/bench] [repetitions]
suppressMessages(library(MASS))

args <- commandArgs(TRUE)
build <- normalizePath(if (length(args) >= 1) args[1] else "build/bench")
reps <- if (length(args) >= 2) as.integer(args[2]) else 15L
repo <- normalizePath(".")
lib <- file.path(build, "src")

shim <- '
#include <stdint.h>
#include "sarstat/engines.h"
void disanl_r(const double* data, const int* classInfo, int* sampleOrder, const int* include,
              const int* n, const int* p, const int* g, const int* selMode, const int* selSteps,
              const int* valKind, const int* valGroups, const double* valFactor, double* coef,
              double* eigVal, float* stepRate, float* stepClassRate, float* valRate,
              float* valClassRate, float* distance, int* selected, int* valSelCount,
              int* stepVar, int* trainTable, int* valTable, int* nSteps, int* nFunc,
              int* status, int* goOn) {
  DisAnl(data, classInfo, sampleOrder, include, *n, *p, *g, *selMode, *selSteps, *valKind,
         *valGroups, (float)*valFactor, coef, eigVal, stepRate, stepClassRate, valRate,
         valClassRate, distance, selected, valSelCount, stepVar, trainTable, valTable, nSteps,
         nFunc, status, 0, goOn);
}
'
dir <- tempfile("disanl_r")
dir.create(dir)
writeLines(shim, file.path(dir, "disanl_r.c"))
Sys.setenv(PKG_CPPFLAGS = paste0("-I", file.path(repo, "include")),
           PKG_LIBS = paste0("-L", lib, " -lsarstat -Wl,-rpath,", lib))
owd <- setwd(dir)
stopifnot(system2(file.path(R.home("bin"), "R"), c("CMD", "SHLIB", "-o", "disanl_r.so", "disanl_r.c"),
                  stdout = FALSE, stderr = FALSE) == 0)
setwd(owd)
dyn.load(file.path(dir, "disanl_r.so"))

# n samples of p descriptors in g classes of nearly equal size: the first
# quarter of the descriptors (at least two) shift with the class, the rest
# are noise, neighbouring descriptors correlated (as bench/disanl_bench.cpp).
make_data <- function(n, p, g, seed) {
  set.seed(seed)
  y <- (seq_len(n) - 1) %% g + 1
  x <- matrix(0, n, p)
  informative <- max(2, p %/% 4)
  previous <- 0
  for (j in seq_len(p)) {
    noise <- 0.6 * previous + rnorm(n)
    previous <- noise
    shift <- if (j <= informative) 0.8 * (((y - 1) * j) %% g) else 0
    x[, j] <- 10 + shift + noise
  }
  list(x = x, y = y, n = n, p = p, g = g)
}

disanl <- function(d, selMode) {
  n <- as.integer(d$n); p <- as.integer(d$p); g <- as.integer(d$g)
  .C("disanl_r", as.double(d$x), as.integer(c(d$y, rep(0L, n))), sampleOrder = seq_len(n),
     rep(1L, n), n, p, g, as.integer(selMode), 0L, 1L, 0L, 1.0,
     coef = double(p * max(1, g - 1)), eigVal = double(max(1, g - 1)),
     stepRate = single(p), stepClassRate = single(p * g), valRate = single(1),
     valClassRate = single(g), distance = single(n * g), selected = integer(p),
     valSelCount = integer(p), stepVar = integer(p), trainTable = integer(g * g),
     valTable = integer(g * g), nSteps = integer(1), nFunc = integer(1), status = integer(1),
     goOn = integer(1), NAOK = TRUE)
}

lda_cv <- function(d) lda(d$x, factor(d$y), prior = rep(1 / d$g, d$g), CV = TRUE)

seconds <- function(f) {
  t0 <- proc.time()[["elapsed"]]
  f()
  proc.time()[["elapsed"]] - t0
}

# Times f over enough calls to take about 0.2 s, per call.
per_call <- function(f) {
  calls <- 1L
  repeat {
    s <- seconds(function() for (i in seq_len(calls)) f())
    if (s >= 0.2 || calls >= 4096L) return(s / calls)
    calls <- calls * 2L
  }
}

cat(sprintf("%-12s %12s %12s %8s %14s %8s %6s\n", "n x p x g", "DisAnl all", "lda CV",
            "ratio", "DisAnl forward", "fwd/all", "steps"))
for (size in list(c(178, 13, 3), c(1000, 30, 4))) {
  d <- make_data(size[1], size[2], size[3], 20240611 + size[1])
  ours <- disanl(d, 2)
  stopifnot(ours$status == 0)
  cv <- lda_cv(d)
  expected <- as.vector(table(factor(d$y, levels = 1:d$g), factor(cv$class, levels = 1:d$g)))
  if (!identical(as.integer(expected), ours$valTable)) {
    stop("DisAnl's leave-one-out table differs from lda(CV = TRUE)'s")
  }
  forward <- disanl(d, 0)
  stopifnot(forward$status == 0)
  t_all <- t_lda <- numeric(reps)
  for (r in seq_len(reps)) {  # interleaved, so that both see the same machine state
    t_all[r] <- per_call(function() disanl(d, 2))
    t_lda[r] <- per_call(function() lda_cv(d))
  }
  forward_reps <- if (d$n > 500) 1L else reps
  t_fwd <- sapply(seq_len(forward_reps), function(r) per_call(function() disanl(d, 0)))
  cat(sprintf("%-12s %10.3f ms %10.3f ms %8.2f %11.1f ms %8.1f %6d\n",
              paste(size, collapse = " x "), 1e3 * median(t_all), 1e3 * median(t_lda),
              median(t_lda) / median(t_all), 1e3 * median(t_fwd), median(t_fwd) / median(t_all),
              forward$nSteps))
}
cat(sprintf("ratio = lda CV / DisAnl all (above 1: DisAnl faster); cores: %s, one used\n",
            parallel::detectCores()))
