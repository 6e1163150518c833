# Forward selection in R, the work of BM_ForwardSelectionMillionRows (regression_bench.cpp): from
# y ~ 1, add1(..., test = "F") over the candidates not yet in, the largest F enters while its
# probability is at most 0.05. Reads the binary file of doubles the benchmark wrote (x1..x8 then
# y, column by column) and prints the seconds the selection took, then the terms that entered on
# the line before (a check that both programs chose alike).
# Usage: Rscript forward_selection_bench.R file rows
args <- commandArgs(trailingOnly = TRUE)
n <- as.integer(args[2])
v <- readBin(args[1], "double", n * 9)
stopifnot(length(v) == n * 9)
d <- as.data.frame(matrix(v, nrow = n))
names(d) <- c(paste0("x", 1:8), "y")
scope <- c("x1", "x2", "x3", "x4", "x5", "x6", "x7", "I(x1 * x2)", "I(x3^2)", "I(x5 * x6)")
entered <- character(0)
t <- system.time({
  m <- lm(y ~ 1, data = d)
  repeat {
    rest <- setdiff(scope, entered)
    if (length(rest) == 0) break
    a <- add1(m, scope = as.formula(paste("~ . +", paste(rest, collapse = " + "))), test = "F")
    a <- a[-1, ]
    best <- which.max(a[["F value"]])
    if (a[["Pr(>F)"]][best] > 0.05) break
    entered <- c(entered, rownames(a)[best])
    m <- update(m, as.formula(paste(". ~ . +", rownames(a)[best])))
  }
})
cat(paste(entered, collapse = " "), "\n")
cat(t[["elapsed"]], "\n")
