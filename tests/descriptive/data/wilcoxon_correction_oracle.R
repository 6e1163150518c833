# Wilcoxon signed-rank test with |T+ - E(T+)| below the continuity correction: women$height
# (R datasets) against m0 = 65 (R 4.2). With the correction capped at |T+ - E(T+)| the corrected
# statistic is 0 and its two-sided probability 1, as R's, which takes no correction when
# T+ - E(T+) = 0; without the cap it was 0.5 / sd and the probability 0.9749, below the
# uncorrected one.
# Run: Rscript wilcoxon_correction_oracle.R
options(digits = 17)
h <- women$height
cat("heights", h, "\n")
cat("corrected p", wilcox.test(h, mu = 65, correct = TRUE, exact = FALSE)$p.value, "\n")
cat("uncorrected p", wilcox.test(h, mu = 65, correct = FALSE, exact = FALSE)$p.value, "\n")
d <- h - 65; d <- d[d != 0]; r <- rank(abs(d)); tp <- sum(r[d > 0]); n <- length(d)
cat("T+", tp, "E", n * (n + 1) / 4, "\n")
