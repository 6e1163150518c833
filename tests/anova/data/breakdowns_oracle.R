# Reference values of the breakdowns, computed with R 4.2 (run: Rscript breakdowns_oracle.R).
# The tests keep the numbers as literal tables; nothing here runs in CI.

## 3 x 2 factorial, 3 replicates
y <- c(10.1, 9.6, 10.8, 12.3, 11.7, 12.9, 14.2, 13.5, 14.9, 12.8, 12.1, 13.4, 19.7, 20.6, 19.9, 13.0, 13.9, 12.6)
A <- factor(rep(1:3, each=6)); B <- factor(rep(rep(1:2, each=3), 3))
fit <- aov(y ~ A*B); s <- summary(fit)[[1]]; print(s, digits=15)
qm <- s["Residuals","Mean Sq"]; v <- s["Residuals","Df"]
print(summary(aov(y ~ B/A)), digits=15); print(summary(aov(y ~ A/B)), digits=15)
runs_dms <- function(m, d) { k <- length(m); g <- list()
  for (a in 1:k) { b <- a; for (j in k:(a)) if (j > a && m[j] <= m[a] + d) { b <- j; break }
    if (length(g) == 0 || b > g[[length(g)]][2]) g[[length(g)+1]] <- c(a, b) }
  g }
sk <- function(m, alpha, v, qm, r) { g <- list()
  part <- function(a, b) { n <- b-a+1
    if (a == b) { g[[length(g)+1]] <<- c(a,a); return() }
    x <- m[a:b]; ssq <- sum(x^2) - sum(x)^2/n; B0 <- -1; cc <- a-1; tot <- sum(x)
    for (j in a:(b-1)) { tl <- sum(m[a:j]); nl <- j-a+1; tr <- tot-tl; nr <- n-nl
      B <- tl^2/nl + tr^2/nr - tot^2/n; if (B > B0) { B0 <- B; cc <- j } }
    s2 <- (ssq + v*qm/r)/(v+n); lam <- B0/s2 * pi/(2*(pi-2))
    P <- if (lam > 0) pchisq(lam, n/(pi-2), lower.tail=FALSE) else 1
    cat(sprintf("  SK(%d,%d) B0=%.10g s2=%.10g lambda=%.10g P=%.10g\n", a, b, B0, s2, lam, P))
    if (!(P <= alpha)) g[[length(g)+1]] <<- c(a,b) else { part(a, cc); part(cc+1, b) } }
  part(1, length(m)); g }
show <- function(g) paste(sapply(g, function(x) sprintf("(%d,%d)", x[1], x[2])), collapse=" ")
brk <- function(f, within) {
  tot <- 0
  for (l in levels(within)) {
    sel <- within == l; yy <- y[sel]; ff <- droplevels(f[sel])
    T <- tapply(yy, ff, sum); n <- tapply(yy, ff, length)
    ss <- sum(T^2/n) - sum(yy)^2/length(yy); df <- nlevels(ff)-1; tot <- tot + ss
    F <- ss/df/qm; p <- pf(F, df, v, lower.tail=FALSE)
    m <- tapply(yy, ff, mean); o <- order(m); ms <- m[o]
    r <- length(n)/sum(1/n); k <- length(m)
    d <- qtukey(0.95, k, v)*sqrt(qm/r)
    cat(sprintf("block %s: SS=%.10f df=%d QM=%.10f F=%.10f p=%.10f\n", l, ss, df, ss/df, F, p))
    cat("  means sorted:", paste(names(ms), format(ms, nsmall=6)), "\n")
    cat("  tukey dms", format(d, digits=17), show(runs_dms(ms, d)), "\n")
    cat("  sk", show(sk(ms, 0.05, v, qm, r)), "\n")
    cat("  se", format(sqrt(qm/r), digits=17), "\n")
  }
  cat("total", format(tot, digits=17), "\n")
}
cat("qm", format(qm, digits=17), "v", v, "SSres", format(qm*v, digits=17), "\n")
cat("== A within B\n"); brk(A, B)
cat("== B within A\n"); brk(B, A)

## Split plot A, Bloco, erro=A*Bloco, B, A*B with VC = (QME1 + QME2) / 2
y <- c(63.7, 54.3, 56.7, 63.5, 64.6, 62.8, 54.7, 53.4, 69.1, 61.5, 60.5, 59.3,
       52.8, 63.7, 58.7, 58.9, 65.6, 64.9, 68.4, 57.1, 63.9, 68.3, 53.3, 54.8)
A <- factor(rep(1:3, each=8)); Bl <- factor(rep(rep(1:4, each=2), 3)); B <- factor(rep(1:2, 12))
s <- summary(aov(y ~ A + Bl + A:Bl + B + A:B))[[1]]; print(s, digits=15)
qm1 <- s["A:Bl","Mean Sq"]; d1 <- s["A:Bl","Df"]; qm2 <- s["Residuals","Mean Sq"]; d2 <- s["Residuals","Df"]
vc <- (qm1 + 1*qm2)/2; df <- (qm1 + qm2)^2/(qm1^2/d1 + qm2^2/d2)
cat("qm1", format(qm1, digits=17), "qm2", format(qm2, digits=17), "vc", format(vc, digits=17), "df", format(df, digits=17), "\n")
gl <- round(df); cat("gl", gl, "sq", format(vc*gl, digits=17), "\n")
runs_dms <- function(m, d) { k <- length(m); g <- list()
  for (a in 1:k) { b <- a; for (j in k:(a)) if (j > a && m[j] <= m[a] + d) { b <- j; break }
    if (length(g) == 0 || b > g[[length(g)]][2]) g[[length(g)+1]] <- c(a, b) }
  g }
show <- function(g) paste(sapply(g, function(x) sprintf("(%d,%d)", x[1], x[2])), collapse=" ")
brk <- function(f, within) { tot <- 0
  for (l in levels(within)) { sel <- within == l; yy <- y[sel]; ff <- droplevels(f[sel])
    T <- tapply(yy, ff, sum); n <- tapply(yy, ff, length)
    ss <- sum(T^2/n) - sum(yy)^2/length(yy); dfb <- nlevels(ff)-1; tot <- tot + ss
    F <- ss/dfb/vc; p <- pf(F, dfb, gl, lower.tail=FALSE)
    m <- tapply(yy, ff, mean); o <- order(m); ms <- m[o]; r <- length(n)/sum(1/n); k <- length(m)
    d <- qtukey(0.95, k, gl)*sqrt(vc/r)
    cat(sprintf("block %s: SS=%.10f df=%d QM=%.10f F=%.10f p=%.10f\n", l, ss, dfb, ss/dfb, F, p))
    cat("  means sorted:", paste(names(ms), format(ms, nsmall=6)), "\n")
    cat("  tukey dms", format(d, digits=17), show(runs_dms(ms, d)), " se", format(sqrt(vc/r), digits=17), "\n")
  }
  cat("total", format(tot, digits=17), "\n") }
cat("== A within B\n"); brk(A, B)
cat("== B within A\n"); brk(B, A)

## B(A)
y <- c(28.7, 32.0, 31.0, 27.6, 34.7, 31.9, 30.3, 30.8, 32.0, 30.3, 21.0, 30.9,
       28.9, 30.6, 31.7, 34.2, 27.8, 33.9, 31.0, 33.1, 32.8, 32.2, 26.9, 29.7)
A <- factor(rep(1:3, each=8)); B <- factor(rep(rep(1:4, each=2), 3))
s <- summary(aov(y ~ A/B))[[1]]; print(s, digits=15)
qm <- s["Residuals","Mean Sq"]; v <- s["Residuals","Df"]
cat("qm", format(qm, digits=17), "v", v, "\n")
runs_dms <- function(m, d) { k <- length(m); g <- list()
  for (a in 1:k) { b <- a; for (j in k:(a)) if (j > a && m[j] <= m[a] + d) { b <- j; break }
    if (length(g) == 0 || b > g[[length(g)]][2]) g[[length(g)+1]] <- c(a, b) }
  g }
show <- function(g) paste(sapply(g, function(x) sprintf("(%d,%d)", x[1], x[2])), collapse=" ")
tot <- 0
for (l in levels(A)) { sel <- A == l; yy <- y[sel]; ff <- droplevels(B[sel])
  T <- tapply(yy, ff, sum); n <- tapply(yy, ff, length)
  ss <- sum(T^2/n) - sum(yy)^2/length(yy); df <- 3; tot <- tot + ss
  F <- ss/df/qm; p <- pf(F, df, v, lower.tail=FALSE)
  m <- tapply(yy, ff, mean); ms <- sort(m); d <- qt(0.975, v)*sqrt(2*qm/2)
  cat(sprintf("block %s: SS=%.10f QM=%.10f F=%.10f p=%.10f\n", l, ss, ss/df, F, p))
  cat("  means sorted:", paste(names(ms), format(ms, nsmall=6)), "\n")
  cat("  lsd", format(d, digits=17), show(runs_dms(ms, d)), "\n") }
cat("total", format(tot, digits=17), "\n")

## Regression within B and the main-effect Tukey against VC
qm <- 4.6066666666666709/12; for (m in list(c(10.1+9.6+10.8, 14.2+13.5+14.9, 19.7+20.6+19.9)/3, c(12.3+11.7+12.9, 12.8+12.1+13.4, 13.0+13.9+12.6)/3)) { x <- 1:3; l <- 3*sum((x-2)*m)^2/2; tot <- 3*sum((m-mean(m))^2); d <- tot-l; cat(sprintf("lin %.6f F %.6f p %.6f desvio %.6f F %.6f p %.6f\n", l, l/qm, pf(l/qm,1,12,lower.tail=FALSE), d, d/qm, pf(d/qm,1,12,lower.tail=FALSE))) }
cat(format(qtukey(0.95,2,15)*sqrt(22.919236111111104/12), digits=17), "\n")
