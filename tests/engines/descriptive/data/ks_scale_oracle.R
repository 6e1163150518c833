# Oracle for NormalityTests.KolmogorovSmirnovIsTheSameInAnyUnits (normality_tests_test.cpp): the
# Kolmogorov-Smirnov D of R's precip data against the normal with the sample's mean and sd, in its
# own units and times 1e-7 and 1e7, and the program's probability of it: the alternating series
# Q(lambda) = 2 sum (-1)^(k-1) exp(-2 k^2 lambda^2), stopped at the first term below 1e-4 times the
# one before or 1e-8 times the sum, at lambda = (sqrt(n) + 0.12 + 0.11/sqrt(n)) D.
ks_prob <- function(lambda) {
  s <- 0; prev <- 0; f <- 2
  for (k in 1:1000) {
    term <- f * exp(-2 * k^2 * lambda^2); s <- s + term
    if (abs(term) <= 1e-4 * prev || abs(term) <= 1e-8 * s) return(s)
    f <- -f; prev <- abs(term)
  }
  1
}
n <- length(precip); r <- sqrt(n)
for (scale in c(1, 1e-7, 1e7)) {
  y <- precip * scale
  d <- unname(suppressWarnings(ks.test(y, "pnorm", mean(y), sd(y)))$statistic)
  cat(sprintf("scale %g: D %.17g  p %.17g\n", scale, d, ks_prob((r + 0.12 + 0.11 / r) * d)))
}
