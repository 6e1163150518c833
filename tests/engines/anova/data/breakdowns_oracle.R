# Reference values of the breakdowns, computed with R 4.2 (run: Rscript breakdowns_oracle.R).
# The tests keep the numbers as literal tables; nothing here runs in CI.
source("means_groupings.R")

# One-way analysis of factor f within each level of `within`, every F against the error mean square
# qm on v degrees of freedom: sums of squares, F, probability, sorted means, Tukey (or LSD) difference
# and groups, Scott-Knott groups, standard error.
brk <- function(y, f, within, qm, v, lsd = FALSE) {
  tot <- 0
  for (l in levels(within)) {
    sel <- within == l; yy <- y[sel]; ff <- droplevels(f[sel])
    T <- tapply(yy, ff, sum); n <- tapply(yy, ff, length)
    ss <- sum(T^2/n) - sum(yy)^2/length(yy); df <- nlevels(ff)-1; tot <- tot + ss
    F <- ss/df/qm; p <- pf(F, df, v, lower.tail=FALSE)
    m <- tapply(yy, ff, mean); ms <- m[order(m)]
    r <- length(n)/sum(1/n); k <- length(m)
    # (qtukey stops 1e-4 from its root: the tests take the Tukey quantiles of three or more means
    # from tukey_quantiles_oracle.py)
    d <- if (lsd) qt(0.975, v)*sqrt(2*qm/r) else qtukey(0.95, k, v)*sqrt(qm/r)
    cat(sprintf("block %s: SS=%.10f df=%d QM=%.10f F=%.10f p=%.10f\n", l, ss, df, ss/df, F, p))
    cat("  means sorted:", paste(names(ms), format(ms, nsmall=6)), "\n")
    cat("  dms", format(d, digits=17), show(runs_dms(ms, d)), "\n")
    cat("  sk", show(sk(ms, 0.05, v, qm, r)), "\n")
    cat("  se", format(sqrt(qm/r), digits=17), "\n")
  }
  cat("total", format(tot, digits=17), "\n")
}

## 3 x 2 factorial, 3 replicates
y <- c(10.1, 9.6, 10.8, 12.3, 11.7, 12.9, 14.2, 13.5, 14.9, 12.8, 12.1, 13.4, 19.7, 20.6, 19.9, 13.0, 13.9, 12.6)
A <- factor(rep(1:3, each=6)); B <- factor(rep(rep(1:2, each=3), 3))
s <- summary(aov(y ~ A*B))[[1]]; print(s, digits=15)
print(summary(aov(y ~ B/A)), digits=15); print(summary(aov(y ~ A/B)), digits=15)
qm <- s["Residuals","Mean Sq"]; v <- s["Residuals","Df"]
cat("== A within B\n"); brk(y, A, B, qm, v)
cat("== B within A\n"); brk(y, B, A, qm, v)
# Regression on the levels of A within B, model X: linear and lack-of-fit sums of squares of the means
for (l in 1:2) { m <- tapply(y[B == l], A[B == l], mean); x <- 1:3
  lin <- 3*sum((x-2)*m)^2/2; d <- 3*sum((m-mean(m))^2) - lin
  cat(sprintf("lin %.6f F %.6f p %.6f desvio %.6f F %.6f p %.6f\n", lin, lin/qm, pf(lin/qm, 1, v, lower.tail=FALSE),
              d, d/qm, pf(d/qm, 1, v, lower.tail=FALSE))) }
# Without the response 20.6
keep <- -14
for (l in 1:2) { s1 <- B[keep] == l; print(summary(aov(y[keep][s1] ~ A[keep][s1]))[[1]], digits=15) }

## Split plot A, Bloco, erro=A*Bloco, B, A*B with VC = (QME1 + QME2) / 2
y <- c(63.7, 54.3, 56.7, 63.5, 64.6, 62.8, 54.7, 53.4, 69.1, 61.5, 60.5, 59.3,
       52.8, 63.7, 58.7, 58.9, 65.6, 64.9, 68.4, 57.1, 63.9, 68.3, 53.3, 54.8)
A <- factor(rep(1:3, each=8)); Bl <- factor(rep(rep(1:4, each=2), 3)); B <- factor(rep(1:2, 12))
s <- summary(aov(y ~ A + Bl + A:Bl + B + A:B))[[1]]; print(s, digits=15)
qm1 <- s["A:Bl","Mean Sq"]; d1 <- s["A:Bl","Df"]; qm2 <- s["Residuals","Mean Sq"]; d2 <- s["Residuals","Df"]
vc <- (qm1 + qm2)/2; df <- (qm1 + qm2)^2/(qm1^2/d1 + qm2^2/d2); gl <- round(df)
cat("vc", format(vc, digits=17), "df", format(df, digits=17), "gl", gl, "sq", format(vc*gl, digits=17), "\n")
cat("== A within B\n"); brk(y, A, B, vc, gl)
cat("== B within A\n"); brk(y, B, A, vc, gl)
# two means: the studentized range is sqrt(2) |t|
cat("main-effect Tukey on B", format(sqrt(2)*qt(0.975, gl)*sqrt(vc/12), digits=17), "\n")

## B(A)
y <- c(28.7, 32.0, 31.0, 27.6, 34.7, 31.9, 30.3, 30.8, 32.0, 30.3, 21.0, 30.9,
       28.9, 30.6, 31.7, 34.2, 27.8, 33.9, 31.0, 33.1, 32.8, 32.2, 26.9, 29.7)
A <- factor(rep(1:3, each=8)); B <- factor(rep(rep(1:4, each=2), 3))
s <- summary(aov(y ~ A/B))[[1]]; print(s, digits=15)
brk(y, B, A, s["Residuals","Mean Sq"], s["Residuals","Df"], lsd = TRUE)
