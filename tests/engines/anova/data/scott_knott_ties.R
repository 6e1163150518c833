# Scott-Knott (1974) probabilities of the ranges the recursion visits on InsectSprays, for the
# test of means of the analysis of variance: error term of the one-way analysis, r = 12, and the
# cut of each range chosen as the first of equal maxima (the B0 of both cuts of {C, E, D} are equal
# in exact arithmetic, see scott_knott_ties.py; here they are compared with a tolerance). The
# bootstrap partitions take the later of equal maxima instead; both rules are printed.
# Run: Rscript tests/engines/anova/data/scott_knott_ties.R
d <- InsectSprays
a <- anova(lm(count ~ spray, d))
qm <- a[2, 3]; v <- a[2, 1]; r <- 12
m <- sort(tapply(d$count, d$spray, mean))
print(m)
cat(sprintf("error: %d df, QM %.15g\n", v, qm))
sk <- function(x, later) {
  n <- length(x); best <- -1; cc <- 0
  for (j in 1:(n - 1)) {
    tl <- sum(x[1:j]); tr <- sum(x) - tl
    B <- tl^2 / j + tr^2 / (n - j) - sum(x)^2 / n
    if (if (later) B >= best - 1e-12 else B > best + 1e-12) { best <- B; cc <- j }
  }
  ssq <- sum((x - mean(x))^2); s2 <- (ssq + v * qm / r) / (v + n); lam <- best / s2 * pi / (2 * (pi - 2))
  c(cut = cc, B0 = best, P = pchisq(lam, n / (pi - 2), lower.tail = FALSE))
}
for (later in c(FALSE, TRUE)) {
  cat(if (later) "later of equal maxima:\n" else "first of equal maxima:\n")
  for (g in list(1:6, 1:3, 1:2, 2:3, 4:6, 4:5)) {
    s <- sk(m[g], later)
    cat(paste(names(m)[g], collapse = ""), sprintf("cut %d B0 %.10g P %.7g\n", s[1], s[2], s[3]))
  }
}
