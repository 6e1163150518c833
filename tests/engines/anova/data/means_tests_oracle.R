# Reference values of the tests of means, computed with R 4.2 (run: Rscript means_tests_oracle.R).
# qtukey stops 1e-4 from its root: the tests take the Tukey quantiles of three or more means from
# tukey_quantiles_oracle.py, and those of two means as sqrt(2) qt((1 + p)/2, v).
# The tests keep the numbers as literal tables; nothing here runs in CI.
source("means_groupings.R")

## One-way design, 5 levels
y <- c(10.2, 11.0, 9.8, 10.6,  12.1, 11.5, 12.8, 12.0,  13.0, 12.4, 13.9, 13.1,  14.5, 15.2, 14.1, 15.0,  11.0, 10.7, 11.6, 11.1)
trt <- factor(rep(c("T1","T2","T3","T4","T5"), each=4))
fit <- aov(y ~ trt); s <- summary(fit)[[1]]; print(s, digits=15)
qm <- s[2,"Mean Sq"]; v <- s[2,"Df"]; r <- 4
m <- tapply(y, trt, mean); o <- order(m); ms <- m[o]; print(ms, digits=15)
a <- 0.05
d <- qtukey(1-a, 5, v)*sqrt(qm/r); cat("tukey dms", format(d, digits=17), "\n"); cat(show(runs_dms(ms, d)), "\n")
print(TukeyHSD(fit, conf.level=1-a))
S <- snk(ms, a, v, qm, r); cat("snk", format(S$dms, digits=17), "\n", show(S$groups), "\n")
mm <- 10; d <- qt(1-a/(2*mm), v)*sqrt(2*qm/r); cat("bonf", format(d, digits=17), show(runs_dms(ms, d)), "\n")
d <- qt(1-a/2, v)*sqrt(2*qm/r); cat("lsd", format(d, digits=17), show(runs_dms(ms, d)), "\n")
cat(show(sk(ms, a, v, qm, r)), "\n")
cat("se", format(sqrt(qm/r), digits=17), "\n")

## Randomised blocks
y <- c(42.1, 45.0, 40.3, 43.6,
       47.5, 47.2, 46.9, 49.0,
       44.8, 46.1, 42.0, 46.5,
       50.3, 53.9, 51.8, 54.2,
       46.0, 48.9, 44.2, 46.5)
trt <- factor(rep(1:5, each=4)); blk <- factor(rep(1:4, 5))
fit <- aov(y ~ trt + blk); s <- summary(fit)[[1]]; print(s, digits=15)
qm <- s[3,"Mean Sq"]; v <- s[3,"Df"]; r <- 4
m <- tapply(y, trt, mean); o <- order(m); ms <- m[o]; print(ms, digits=15)
for (a in c(0.05, 0.01)) {
cat("alpha", a, "\n")
d <- qtukey(1-a, 5, v)*sqrt(qm/r); cat("tukey dms", format(d, digits=17), "\n"); cat(show(runs_dms(ms, d)), "\n")
th <- TukeyHSD(fit, "trt", conf.level=1-a)$trt; print(th[th[,4] > a, , drop=FALSE])
S <- snk(ms, a, v, qm, r); cat("snk", format(S$dms, digits=17), "\n", show(S$groups), "\n")
mm <- 10; d <- qt(1-a/(2*mm), v)*sqrt(2*qm/r); cat("bonf", format(d, digits=17), show(runs_dms(ms, d)), "\n")
d <- qt(1-a/2, v)*sqrt(2*qm/r); cat("lsd", format(d, digits=17), show(runs_dms(ms, d)), "\n")
cat(show(sk(ms, a, v, qm, r)), "\n")
}
cat("se", format(sqrt(qm/r), digits=17), "\n")

## Unequal replication; eleven separated means
# unequal replication: counts 3,4,5,4
y <- list(A=c(20.1, 21.3, 19.8), B=c(23.0, 22.4, 24.1, 23.5), C=c(21.0, 20.2, 21.9, 20.7, 21.4), D=c(25.2, 26.0, 24.8, 25.5))
yy <- unlist(y); g <- factor(rep(names(y), sapply(y, length)))
fit <- aov(yy ~ g); s <- summary(fit)[[1]]; print(s, digits=15)
qm <- s[2,3]; v <- s[2,1]; n <- sapply(y, length); r <- length(n)/sum(1/n)
cat("r", format(r, digits=17), "se", format(sqrt(qm/r), digits=17), "\n")
m <- sapply(y, mean); print(m, digits=17); ms <- sort(m)
d <- qtukey(0.95, 4, v)*sqrt(qm/r); cat("tukey", format(d, digits=17), show(runs_dms(ms, d)), "\n")
S <- snk(ms, 0.05, v, qm, r); cat("snk", format(S$dms, digits=17), show(S$groups), "\n")
d <- qt(1-0.05/2, v)*sqrt(2*qm/r); cat("lsd", format(d, digits=17), show(runs_dms(ms, d)), "\n")
cat(show(sk(ms, 0.05, v, qm, r)), "\n")
# eleven well separated means, LSD with error QM 1, df 30, r 5
ms <- c(1, 4, 7, 10, 13, 16, 19, 22, 25, 28, 31)
d <- qt(1-0.05/2, 30)*sqrt(2*1/5); cat("lsd11", format(d, digits=17), show(runs_dms(ms, d)), "\n")

## Split plot A, Bloco, erro=A*Bloco, B, A*B: standard errors of the Tukey tests on A (error A:Bloco)
## and on B (residual), and the Tukey critical value on B (two means: sqrt(2) qt(0.975, 9))
y <- c(24.7, 22.0, 20.9, 22.7, 17.0, 18.6, 21.9, 22.3, 23.0, 26.9, 22.3, 26.6,
       25.8, 25.0, 25.2, 25.0, 24.1, 26.3, 24.4, 27.1, 24.7, 26.0, 25.8, 24.1)
A <- factor(rep(c("a1", "a2", "a3"), each = 8)); Bloco <- factor(rep(rep(1:4, each = 2), 3)); B <- factor(rep(1:2, 12))
s <- summary(aov(y ~ A + Bloco + A:Bloco + B + A:B))[[1]]; print(s, digits = 15)
qmA <- s["A:Bloco", "Mean Sq"]; qmR <- s["Residuals", "Mean Sq"]
cat("split plot: se A", format(sqrt(qmA/8), digits = 17), " se B", format(sqrt(qmR/12), digits = 17),
    " Tukey B", format(sqrt(2)*qt(0.975, 9)*sqrt(qmR/12), digits = 17), "\n")
