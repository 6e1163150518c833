# Forward selection on three records: the partial F tests of add1 (R 4.2).
# From the empty model x1 has Pr 0.08697 (enters at 0.1), x2 Pr 0.40079; with x1 in the model
# adding x2 leaves no residual degree of freedom: F and Pr are NaN, no test is possible.
d <- data.frame(x1 = c(1, 2, 3), x2 = c(2, 1, 5), y = c(1.1, 1.9, 3.2))
print(add1(lm(y ~ 1, d), ~ x1 + x2, test = "F"))
print(add1(lm(y ~ x1, d), ~ x1 + x2, test = "F"))
print(df.residual(lm(y ~ x1 + x2, d)))
