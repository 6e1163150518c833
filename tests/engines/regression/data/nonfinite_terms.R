# Oracle of RegressionReport.TermsWithoutFiniteValueLeaveTheirRecordsOut: the records of
# x = 0, 1, 2, 3, 4, 6 on which 1/x and (x-2)^0.5 are both finite, fitted by lm.
d <- data.frame(x=c(2,3,4,6), y=c(2,4,3,5))
m <- lm(y ~ I(1/x) + I(sqrt(x-2)), data=d)
print(summary(m)$coefficients, digits=15)
print(anova(m), digits=15)
print(summary(m)$r.squared, digits=15)
