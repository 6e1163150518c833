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

# Unbalanced data: oats (MASS), blocks B, varieties V on the whole plots (error B:V), nitrogen N on
# the subplots, with the observations 2, 16, 17, 33 and 55 lost. Each degree of the regression on N
# is the sequential reduction of its column after the lines above N (B, V, B:V) and the lower
# degrees; the estimates are those of that fit with sum-to-zero contrasts (the intercept: the mean
# at N = 0, blocks and varieties at their average effect), their standard errors from the ANOVA's
# error mean square (the residual, 40 df).
library(MASS)
d <- oats[-c(2, 16, 17, 33, 55), ]; d$x <- as.numeric(sub("cwt", "", as.character(d$N)))
a <- anova(lm(terms(Y ~ B + V + B:V + N + V:N, keep.order = TRUE), d))
qm <- a["Residuals", "Mean Sq"]; v <- a["Residuals", "Df"]
cat("oats: N line SS", format(a["N", "Sum Sq"], digits = 17), "error", format(qm, digits = 17), "on", v, "\n")
print(tapply(d$Y, d$x, mean), digits = 17)
forms <- list(Y ~ B + V + B:V + x, Y ~ B + V + B:V + x + I(x^2), Y ~ B + V + B:V + x + I(x^2) + I(x^3))
for (j in 1:3) {
  m <- lm(terms(forms[[j]], keep.order = TRUE), d, contrasts = list(B = "contr.sum", V = "contr.sum"))
  cf <- coef(m); sel <- c("(Intercept)", c("x", "I(x^2)", "I(x^3)")[1:j])
  se <- sqrt(diag(vcov(m))[sel] / summary(m)$sigma^2 * qm); t <- cf[sel] / se
  cat("step", j, "\n"); print(cbind(b = cf[sel], se = se, t = t, p = 2 * pt(-abs(t), v)), digits = 15)
  ss <- anova(m)[c("x", "I(x^2)", "I(x^3)")[1:j], "Sum Sq"]
  cat("R2", format(100 * sum(ss) / a["N", "Sum Sq"], digits = 15), "fitted",
      format(sapply(c(0, 0.2, 0.4, 0.6), function(x) sum(cf[sel] * x^(0:j))), digits = 15), "\n")
}
ss <- anova(m)[c("x", "I(x^2)", "I(x^3)"), "Sum Sq"]
cat("type I", format(ss, digits = 15), "F", format(ss / qm, digits = 15), "p", format(pf(ss / qm, 1, v, lower.tail = FALSE), digits = 15),
    "lack of fit", format(a["N", "Sum Sq"] - sum(ss), digits = 15), "\n")

# Unbalanced breakdown: the blocked 3 x 4 factorial with the plot Bloco 2, A 3, B 2 lost
# (unbalanced_oracle.R, section 2); regression on B (X, X^2) within A = 3: its columns (B and B^2
# where A = 3, 0 elsewhere) enter after the breakdown's model without that slice (Bloco, A and the
# slices of B within A = 1 and 2), each the sequential reduction; the lack of fit is the slice's
# sum of squares less theirs. The intercept is the combination's own (A = 3, blocks at their
# average effect); the error is the whole model's residual (21 df).
y2 <- c(45.2, 47, 51.4, 51.9, 53.1, 52.4, 49.2, 46.4, 49.6, 55.1, 41.8, 50.7, 47.7, 54, 48.5, 56.6, 50.5, 56.2,
        51, 51.5, 50.3, 56.3, 47.4, 53, 55.5, 62.9, 48.4, 55.4, 55, 59, 53.9, 60.8, 52.3, 54.7, 50.1, 51.9)
d2 <- expand.grid(B = 1:4, A = 1:3, Bloco = 1:3)[, 3:1]; d2$y <- y2
d2 <- d2[!(d2$Bloco == 2 & d2$A == 3 & d2$B == 2), ]
d2$Bf <- factor(d2$B); d2$Af <- factor(d2$A); d2$Bloco <- factor(d2$Bloco)
e <- anova(lm(y ~ Bloco + Af + Bf + Af:Bf, d2)); qm <- e["Residuals", "Mean Sq"]; v <- e["Residuals", "Df"]
for (l in 1:2) d2[[paste0("S", l)]] <- factor(ifelse(d2$A == l, d2$B, 0))
d2$x3 <- ifelse(d2$A == 3, d2$B, 0)
m <- lm(y ~ 0 + Af + Bloco + S1 + S2 + x3 + I(x3^2), d2, contrasts = list(Bloco = "contr.sum"))
ss <- anova(m)[c("x3", "I(x3^2)"), "Sum Sq"]
slice <- deviance(lm(y ~ 0 + Af + Bloco + S1 + S2, d2)) - deviance(lm(y ~ 0 + Af + Bloco + S1 + S2 + factor(ifelse(d2$A == 3, d2$B, 0)), d2))
cf <- coef(m)[c("Af3", "x3", "I(x3^2)")]; se <- sqrt(diag(vcov(m))[c("Af3", "x3", "I(x3^2)")] / summary(m)$sigma^2 * qm)
cat("breakdown A = 3: slice", format(slice, digits = 15), "type I", format(ss, digits = 15), "F", format(ss / qm, digits = 15),
    "p", format(pf(ss / qm, 1, v, lower.tail = FALSE), digits = 15), "lack of fit", format(slice - sum(ss), digits = 15),
    "F", format((slice - sum(ss)) / qm, digits = 15), "p", format(pf((slice - sum(ss)) / qm, 1, v, lower.tail = FALSE), digits = 15), "\n")
print(cbind(b = cf, se = se), digits = 15)
