# Oracle of RegressionFit units tests: the same straight lines with the predictor in other units
# or far from zero give the same slope's t, its probability and R^2 (only the slope and the
# intercept change, as the units do).
#
# Absorbance against concentration: conc in umol/L (the fit R computes), the program also reads
# it in mol/L (1e-9 .. 2e-8). The second line: y on i = 1..20, the program also reads 1e9 + i;
# R's own QR (tolerance 1e-7) would drop 1e9 + i as aliased with the intercept, so the oracle is
# the fit on i, whose slope, t and R^2 are those of 1e9 + i.
k <- 1:20
absorbance <- c(0.0015, 0.0044, 0.0073, 0.0102, 0.0131, 0.016, 0.0137, 0.0166, 0.0195, 0.0224,
                0.0253, 0.0282, 0.0259, 0.0288, 0.0317, 0.0346, 0.0375, 0.0404, 0.0433, 0.041)
conc_umol <- k / 1000
m1 <- lm(absorbance ~ conc_umol)
print(summary(m1)$coefficients, digits = 15)
print(summary(m1)$r.squared, digits = 15)
y <- c(6.2, 7.6, 9.0, 10.4, 11.8, 16.5, 17.9, 19.3, 20.7, 22.1,
       23.5, 28.2, 29.6, 31.0, 32.4, 33.8, 38.5, 39.9, 41.3, 42.7)
m2 <- lm(y ~ k)
print(summary(m2)$coefficients, digits = 15)
print(summary(m2)$r.squared, digits = 15)
# In R's hands the offset predictor is aliased:
print(coef(lm(y ~ I(1e9 + k))))
