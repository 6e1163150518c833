# Oracle for RegressionReport.LongTablePredictedValuesInOrder: the least-squares line of
# y = 2x + 1 + ((x * 7919) %% 13) / 10 on x = 1..20001 (regression_fixture.h longLineColumns),
# its predicted values, their standard errors, 95% limits and studentized residuals, for records
# at the edges of the blocks of 4,096 records the report is made in.
x <- 1:20001
y <- 2 * x + 1 + ((x * 7919) %% 13) / 10
fit <- lm(y ~ x)
p <- predict(fit, se.fit = TRUE)
h <- hatvalues(fit)
mse <- summary(fit)$sigma^2
q <- qt(0.975, fit$df.residual)
for (o in c(1, 4096, 4097, 16384, 16385, 20001)) {
  e <- y[o] - p$fit[o]
  se <- sqrt(mse * (1 - h[o]))
  cat(sprintf("%4d %16.5f %16.5f  %16.5f  %15.5f\n", o, y[o], p$fit[o], p$se.fit[o], e))
  cat(sprintf("%4d %19.7f %19.5f %16.5f %17.5f\n", o, p$fit[o] - q * p$se.fit[o], p$fit[o] + q * p$se.fit[o], se, e / se))
}
