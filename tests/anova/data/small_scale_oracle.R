# Reference values of the reports at small scale and of a regression on levels whose intercept is
# not estimable (R 4.2).
# Run: Rscript small_scale_oracle.R
options(digits = 17)
library(MASS)

# oats (MASS) in units of 1e-9: the variety means and the regression on nitrogen of the full
# split plot (B, V, error B:V, N, V:N), N's error the residual.
d <- oats; d$x <- as.numeric(sub("cwt", "", as.character(d$N))); d$y <- d$Y * 1e-9
cat("variety means", format(tapply(d$y, d$V, mean), digits = 17), "\n")
cat("general mean", format(mean(d$y), digits = 17), "\n")
a <- anova(lm(terms(y ~ B + V + B:V + N + V:N, keep.order = TRUE), d))
qm <- a["Residuals", "Mean Sq"]; v <- a["Residuals", "Df"]
m <- lm(tapply(d$y, d$x, mean) ~ c(0, 0.2, 0.4, 0.6) + I(c(0, 0.2, 0.4, 0.6)^2) + I(c(0, 0.2, 0.4, 0.6)^3))
X <- model.matrix(m); se <- sqrt(diag(solve(crossprod(X))) * qm / 18)
cat("N means", format(tapply(d$y, d$x, mean), digits = 17), "\ncubic b", format(coef(m), digits = 17),
    "\nse", format(se, digits = 17), "\n")

# CO2 (datasets), plants as blocks, with the rows 3, 10, 17, 24, 31, 38, 45, 52 and 59 lost; the
# regression on conc to the cubic after Plant (sum-to-zero contrasts: the intercept is the mean at
# conc 0 with the plants at their average effect); standard errors from the analysis's residual
# mean square.
c2 <- as.data.frame(CO2)[-c(3, 10, 17, 24, 31, 38, 45, 52, 59), ]
c2$Plant <- factor(as.character(c2$Plant))
e <- anova(lm(uptake ~ Plant + factor(conc), c2)); qm <- e["Residuals", "Mean Sq"]
mc <- lm(uptake ~ Plant + conc + I(conc^2) + I(conc^3), c2, contrasts = list(Plant = "contr.sum"))
sel <- c("(Intercept)", "conc", "I(conc^2)", "I(conc^3)")
cat("CO2 cubic b", format(coef(mc)[sel], digits = 17), "\nse",
    format(sqrt(diag(vcov(mc))[sel] / summary(mc)$sigma^2 * qm), digits = 17), "\n")
cat("CO2 curve at 1000", format(sum(coef(mc)[sel] * 1000^(0:3)), digits = 17), "\n")

# oats with the whole plot B I, V Victory lost (its four subplots): the regression on N after B, V
# and B:V. The slope is estimable; the intercept (the mean at N = 0 with blocks, varieties and
# whole plots at their average effect) is not: the function that picks it is not orthogonal to
# the null space of the model matrix.
w <- oats[!(oats$B == "I" & oats$V == "Victory"), ]; w$x <- as.numeric(sub("cwt", "", as.character(w$N)))
aw <- anova(lm(terms(Y ~ B + V + B:V + N + V:N, keep.order = TRUE), w))
qm <- aw["Residuals", "Mean Sq"]
mw <- lm(terms(Y ~ B + V + B:V + x, keep.order = TRUE), w, contrasts = list(B = "contr.sum", V = "contr.sum"))
X <- model.matrix(mw); N <- Null(t(X))
pick <- function(name) { l <- rep(0, ncol(X)); l[colnames(X) == name] <- 1; l }
cat("whole plot lost: intercept estimable", max(abs(t(N) %*% pick("(Intercept)"))) < 1e-8,
    " slope estimable", max(abs(t(N) %*% pick("x"))) < 1e-8, "\n")
cat("slope", format(coef(mw)["x"], digits = 17), "se", format(sqrt(vcov(mw)["x", "x"] / summary(mw)$sigma^2 * qm), digits = 17),
    "error", format(qm, digits = 17), "on", aw["Residuals", "Df"], "\n")
cat("N means", format(tapply(w$Y, w$x, mean), digits = 17), "\n")
