# Reference values of the regression on factor levels and of the contrasts (R 4.2).
# Run: Rscript level_regression_oracle.R
options(digits = 17)

# One-way dose design: 4 doses, 3 observations each.
x <- rep(c(0, 10, 20, 30), each = 3)
y <- c(12.1, 13.4, 12.8, 16.2, 15.9, 17.1, 18.4, 19.6, 18.9, 19.2, 18.1, 19.9)
fit <- aov(y ~ factor(x))
print(summary(fit))
QM <- deviance(fit) / df.residual(fit); v <- df.residual(fit); r <- 3
cat("QM", QM, "SQ", deviance(fit), "v", v, "\n")
means <- tapply(y, x, mean); xs <- c(0, 10, 20, 30)
cat("means", means, "\n")
for (form in list(means ~ xs, means ~ xs + I(xs^2))) {
  m <- lm(form)
  X <- model.matrix(m)
  se <- sqrt(diag(solve(crossprod(X))) * QM / r)
  b <- coef(m)
  t <- b / se
  cat("b", b, "\nse", se, "\nt", t, "\np", 2 * pt(-abs(t), v), "\nR2", 100 * summary(m)$r.squared,
      "\nfitted", fitted(m), "\n")
}
print(anova(lm(y ~ x + I(x^2) + factor(x))))
a <- anova(lm(y ~ x + I(x^2) + factor(x)))
cat("SS", a[["Sum Sq"]], "\nF", a[["Sum Sq"]][1:3] / QM, "\nP", pf(a[["Sum Sq"]][1:3] / QM, a$Df[1:3], v, lower.tail = FALSE), "\n")

# Breakdown: dose within each variety (2 varieties x 4 doses x 2 observations); the error term is
# the residual of the factorial.
d <- expand.grid(rep = 1:2, x = c(0, 10, 20, 30), B = 1:2)
d$y <- c(20.1, 21.3, 24.0, 25.2, 27.9, 26.5, 28.2, 29.0,
         18.2, 17.6, 22.9, 21.7, 23.4, 24.8, 23.9, 23.1)
fa <- aov(y ~ factor(B) * factor(x), data = d)
QM <- deviance(fa) / df.residual(fa); v <- df.residual(fa)
cat("breakdown QM", QM, "SQ", deviance(fa), "v", v, "\n")
for (j in 1:2) {
  s <- d[d$B == j, ]
  means <- tapply(s$y, s$x, mean); xs <- c(0, 10, 20, 30)
  m <- lm(means ~ xs + I(xs^2)); X <- model.matrix(m)
  se <- sqrt(diag(solve(crossprod(X))) * QM / 2); b <- coef(m); t <- b / se
  a <- anova(lm(y ~ x + I(x^2) + factor(x), data = s))
  cat("B", j, "means", means, "\nb", b, "\nse", se, "\nt", t, "\np", 2 * pt(-abs(t), v),
      "\nR2", 100 * summary(m)$r.squared, "\nfitted", fitted(m), "\nSS", a[["Sum Sq"]][1:3],
      "\nF", a[["Sum Sq"]][1:3] / QM, "\nP", pf(a[["Sum Sq"]][1:3] / QM, a$Df[1:3], v, lower.tail = FALSE), "\n")
  m1 <- lm(means ~ xs); X1 <- model.matrix(m1); se1 <- sqrt(diag(solve(crossprod(X1))) * QM / 2)
  cat("step1 b", coef(m1), "\nse", se1, "\nt", coef(m1) / se1, "\np", 2 * pt(-abs(coef(m1) / se1), v),
      "\nR2", 100 * summary(m1)$r.squared, "\nfitted", fitted(m1), "\n")
}

# Unequal numbers of observations: the means enter unweighted, the sums of squares are scaled by
# the harmonic mean of the counts.
n <- c(2, 3, 4, 3); xs <- c(1, 2, 4, 8); means <- c(5.5, 7.25, 8.0, 8.6)
rh <- length(n) / sum(1 / n)
m <- lm(means ~ log(xs) + xs)
cat("unequal rh", rh, "b", coef(m), "SS", rh * anova(m)[["Sum Sq"]], "\n")

# Contrasts on a one-way design: 4 varieties (text levels A..D), 4 observations each.
tr <- factor(rep(c("A", "B", "C", "D"), each = 4))
yc <- c(25.1, 26.3, 24.8, 25.9, 28.4, 29.1, 27.6, 28.8, 31.2, 30.5, 32.0, 31.1, 29.9, 30.8, 31.5, 30.2)
C <- cbind(c(3, -1, -1, -1), c(0, 2, -1, -1), c(0, 0, 1, -1))
contrasts(tr) <- C
fc <- aov(yc ~ tr)
print(summary(fc, split = list(tr = list(c1 = 1, c2 = 2, c3 = 3))))
QM <- deviance(fc) / df.residual(fc); v <- df.residual(fc); r <- 4; k <- 4
cat("contrasts QM", QM, "SQ", deviance(fc), "v", v, "\n")
mc <- tapply(yc, tr, mean); cat("means", mc, "\n")
for (cc in list(c(3, -1, -1, -1), c(0, 2, -1, -1), c(0, 0, 1, -1), c(1, -1, 0, 0))) {
  sp <- sum(cc[cc > 0]); sn <- -sum(cc[cc < 0])
  Y <- sum(cc[cc > 0] * mc[cc > 0]) / sp + sum(cc[cc < 0] * mc[cc < 0]) / sn
  V <- (sum(cc[cc > 0]^2) / sp^2 + sum(cc[cc < 0]^2) / sn^2) * QM / r
  t <- Y / sqrt(V); F <- t^2
  cat("c", cc, "Y", Y, "V", V, "SE", sqrt(V), "t", t, "p", 2 * pt(-abs(t), v), "F", F,
      "pF", pf(F, 1, v, lower.tail = FALSE), "SS", r * sum(cc * mc)^2 / sum(cc^2),
      "DMS", sqrt((k - 1) * qf(0.95, k - 1, v) * V),
      "pS", pf(Y^2 / ((k - 1) * V), k - 1, v, lower.tail = FALSE), "\n")
}
