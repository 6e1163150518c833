# Reference values of the calculator tests (R 4.2). Run: Rscript calculators_oracle.R
options(digits = 17)
print(c(F_p = pf(3.33, 5, 10, lower.tail = FALSE), F_q = qf(0.95, 5, 10), F_q_big = qf(0.99, 30000, 40000)))
print(c(N_p = pnorm(1.96, lower.tail = FALSE), N_q = qnorm(0.975), N_p2 = pnorm(12, 10, 2, lower.tail = FALSE),
        N_q2 = qnorm(0.9, 10, 2)))
print(c(t_p = pt(2, 10, lower.tail = FALSE), t_q_real = qt(0.9, 7.5), t_p_huge_df = pnorm(2, lower.tail = FALSE)))
print(c(X_p = pchisq(5, 3, lower.tail = FALSE), X_p_nc = pchisq(5, 3, 2.5, lower.tail = FALSE),
        X_q = qchisq(0.95, 3), X_q_big = qchisq(0.99, 200000)))
# Upper quantiles at 1e-19.
print(c(F = qf(1e-19, 5, 10, lower.tail = FALSE), N = qnorm(1e-19, lower.tail = FALSE),
        t = qt(1e-19, 10, lower.tail = FALSE), X = qchisq(1e-19, 3, lower.tail = FALSE)))
print(c(dpois(20, 2), ppois(20, 2, lower.tail = FALSE)))
# Rows of the largest tables that reach 1e-18.
print(range(which(dbinom(0:1000000, 1000000, 0.5) >= 1e-18) - 1))
print(min(which(dpois(0:1100000, 1e6) >= 1e-18)) - 1)
print(c(dbinom(3, 10, .5), pbinom(3, 10, .5), 1 - pbinom(3, 10, .5), dbinom(0, 5, .5), dpois(3, 2), ppois(3, 2)))
print(rbind(dpois(0:25, 2.5), ppois(0:25, 2.5)))
