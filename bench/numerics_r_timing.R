# R's equivalents of the routines timed by numerics_dist_bench and numerics_library, on the same
# arguments, per call: a loop of single calls (what one call from R costs) and, for reference,
# one vectorised call per element. Run: Rscript bench/numerics_r_timing.R
per_call <- function(label, f, args, reps = 20000, vectorised = TRUE) {
  n <- length(args)
  t1 <- system.time(for (i in seq_len(reps)) f(args[[1 + (i %% n)]]))[["elapsed"]]
  line <- sprintf("%-34s %9.3f us/call", label, 1e6 * t1 / reps)
  if (vectorised) {
    big <- unlist(rep(args, length.out = 10 * reps))
    t2 <- system.time(f(big))[["elapsed"]]
    line <- sprintf("%s   %9.3f us/element vectorised", line, 1e6 * t2 / length(big))
  }
  cat(line, "\n")
}
x <- list(-4.5, -2.1, -0.7, 0, 0.4, 1.3, 2.6, 5.2)
p <- list(1e-6, 0.001, 0.025, 0.3, 0.5, 0.9, 0.975, 0.9995)
f <- list(0.05, 0.3, 0.8, 1.2, 2.0, 3.3, 5.5, 9.0)
sc <- c(0.05, 0.3, 0.7, 0.95, 1.05, 1.4, 2.0, 3.1)
per_call("pnorm", pnorm, x)
per_call("qnorm", qnorm, p)
for (df in c(3, 10, 120)) per_call(sprintf("pt df=%d", df), function(t) pt(t, df), x)
for (df in c(3, 10, 120)) per_call(sprintf("qt df=%d", df), function(q) qt(q, df), p)
for (df in c(4, 30)) per_call(sprintf("pchisq df=%d", df), function(r) pchisq(df * r, df), f)
for (df in c(4, 30)) per_call(sprintf("qchisq df=%d", df), function(q) qchisq(q, df), p, 5000)
per_call("qchisq df=999", function(q) qchisq(q, 999), p, 5000)
for (d in list(c(3, 20), c(4, 12), c(10, 50), c(2, 1000))) per_call(sprintf("pf %d,%d", d[1], d[2]), function(v) pf(v, d[1], d[2]), f)
for (d in list(c(4, 20), c(3, 10))) per_call(sprintf("qf %d,%d", d[1], d[2]), function(q) qf(q, d[1], d[2]), p, 5000)
for (a in list(c(5, 4), c(10, 3), c(20, 4), c(60, 10), c(1000, 3)))
  per_call(sprintf("ptukey v=%d r=%d", a[1], a[2]), function(q) ptukey(q, a[2], a[1]), list(2.5, 3.5, 4.5, 6.0), 400)
for (a in list(c(10, 3), c(20, 5), c(60, 10), c(5, 4), c(20, 20)))
  per_call(sprintf("qtukey v=%d r=%d", a[1], a[2]), function(q) qtukey(q, a[2], a[1]), list(0.95, 0.99), 60)
per_call("lgamma", lgamma, list(0.3, 1.7, 4.5, 12, 99.5, 5000.5))
for (a in c(3, 200)) per_call(sprintf("pgamma a=%d", a), function(r) pgamma(a * r, a), as.list(sc))
for (m in c(4, 1000)) per_call(sprintf("ppois mean=%d", m), function(r) ppois(floor(m * r), m), as.list(sc))
for (a in c(3, 100, 10000)) per_call(sprintf("qgamma a=%d", a), function(q) qgamma(q, a), p, 5000)
for (v in c(10, 1000, 150000)) per_call(sprintf("qchisq v=%d", v), function(q) qchisq(q, v), p, 5000)
per_call("pbeta 2.5,3.5", function(q) pbeta(q, 2.5, 3.5), list(0.02, 0.2, 0.45, 0.55, 0.8, 0.98))
for (n in c(10, 1000)) per_call(sprintf("pbinom n=%d", n), function(r) pbinom(floor(n * 0.3 * r), n, 0.3), as.list(sc))
for (d in c(1, 10, 100, 10000)) per_call(sprintf("pt ncp=%d df=20", d), function(r) pt(d * r, 20, d), as.list(sc), 2000)
for (d in c(0, 2, 50)) per_call(sprintf("qt ncp=%d df=10", d), function(q) qt(q, 10, d), p, 500)
for (l in c(1, 100, 10000)) per_call(sprintf("pchisq ncp=%d df=10", l), function(r) pchisq((l + 10) * r, 10, l), as.list(sc), 200)
per_call("pchisq ncp=1e6 df=10", function(r) pchisq((1e6 + 10) * r, 10, 1e6), as.list(sc), 4)
set.seed(7)
for (n in c(10, 50)) {
  X <- matrix(rnorm(2 * n * n), 2 * n); A <- crossprod(X)
  per_call(sprintf("solve %dx%d", n, n), function(k) solve(A), list(1), 2000, FALSE)
  per_call(sprintf("chol %dx%d", n, n), function(k) chol(A), list(1), 2000, FALSE)
  per_call(sprintf("eigen %dx%d", n, n), function(k) eigen(A, symmetric = TRUE), list(1), 2000, FALSE)
}
