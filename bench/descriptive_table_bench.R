# The work of the descriptive statistics benchmark in R: mean, variance, standard deviation and
# the percentiles in steps of 5 % (type 4 is the benchmark's method 1) of the same column, read
# from the binary file of doubles the benchmark wrote. Prints the seconds of one run (best of 3).
args <- commandArgs(trailingOnly = TRUE)
n <- as.integer(args[2])
x <- readBin(args[1], "double", n)
stopifnot(length(x) == n)
times <- replicate(3, system.time({
  m <- mean(x); v <- var(x); s <- sd(x)
  q <- quantile(x, probs = seq(0.05, 1, by = 0.05), type = 4)
})[["elapsed"]])
cat(min(times), "\n")
