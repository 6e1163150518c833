# One-way analysis of the finite rows of nonfinite.bdt (trat, y): the rows whose y is NaN or
# infinite, and the row whose trat is NaN, are left out.
# Run: Rscript nonfinite_oracle.R
trat <- factor(c(1, 1, 1, 2, 2, 2, 3, 3, 3))
y <- c(10.2, 11.5, 9.8, 14.1, 13.7, 15.2, 8.9, 9.6, 9.1)
print(anova(lm(y ~ trat)), digits = 10)
cat(sprintf("mean %.7f  n %d\n", mean(y), length(y)))
