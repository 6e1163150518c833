# The work of the descriptive statistics by levels in R: mean, variance, standard deviation and the
# percentiles in steps of 5 % (type 4 is the program's method 1) of a column per level of a
# classification field, with tapply. Reads the values (doubles) and the level codes (32-bit
# integers) the benchmark wrote; prints the seconds of one run (best of 3).
args <- commandArgs(trailingOnly = TRUE)
n <- as.integer(args[3])
x <- readBin(args[1], "double", n)
g <- readBin(args[2], "integer", n, size = 4)
stopifnot(length(x) == n, length(g) == n)
f <- factor(g)
times <- replicate(3, system.time({
  r <- tapply(x, f, function(v) c(mean(v), var(v), sd(v),
                                  quantile(v, probs = seq(0.05, 1, by = 0.05), type = 4)))
})[["elapsed"]])
cat(min(times), "\n")
