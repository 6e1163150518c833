# The bootstrap comparisons of all pairs (Tukey-like) written as vectorised R, for the ratio the
# benchmark prints: every resample is drawn, analysed and counted with whole-vector operations
# (sample.int, rowsum, outer, findInterval); only the loop over resamples is R's.
# Usage: Rscript bootstrap_bench.R data.csv resamples
# data.csv has the columns Trat (the level) and y (the response). Prints the elapsed seconds of
# the comparisons (reading the file excluded) on the first line, then the critical value.
args <- commandArgs(TRUE)
d <- read.csv(args[1])
B <- as.integer(args[2])
alpha <- 0.05

g <- factor(d$Trat, levels = unique(d$Trat))
y <- d$y
k <- nlevels(g)
n <- tabulate(g, k)
N <- length(y)
flat <- unlist(split(y, g), use.names = FALSE)   # observations level by level
ini <- c(0, cumsum(n))[seq_len(k)]
slot <- rep(seq_len(k), n)                        # level of each slot of a resample
r <- k / sum(1 / n)                               # harmonic mean of the level sizes
glErro <- N - k

umaVia <- function(v) {
  m <- rowsum(v, slot, reorder = FALSE)[, 1] / n
  sqe <- sum((v - m[slot])^2)
  sqt <- sum((v - mean(v))^2)
  list(m = m, qme = sqe / glErro, F = ((sqt - sqe) / (k - 1)) / (sqe / glErro))
}

set.seed(1)
tempo <- system.time({
  obs <- umaVia(flat)
  mo <- sort(obs$m)
  pares <- which(upper.tri(diag(k)), arr.ind = TRUE)   # i < j
  tobs <- (mo[pares[, 2]] - mo[pares[, 1]]) / sqrt(obs$qme / r)
  nC <- length(tobs)
  corr <- numeric(nC)
  adj <- numeric(nC)
  maxb <- numeric(B)
  contaF <- 0
  for (b in seq_len(B)) {
    a <- sample.int(k, N, replace = TRUE)           # a level for every slot
    o <- floor(runif(N) * n[a])                     # an observation of that level
    v <- flat[ini[a] + o + 1]
    u <- umaVia(v)
    contaF <- contaF + (obs$F <= u$F)
    dd <- abs(outer(u$m, u$m, "-"))[pares] / sqrt(u$qme / r)
    mx <- max(dd)
    maxb[b] <- mx
    corr <- corr + (nC - findInterval(tobs, sort(dd), left.open = TRUE))   # statistics >= t
    adj <- adj + (tobs <= mx)
  }
  pCorr <- corr / (nC * B)
  pAdj <- adj / B
  x <- B * (1 - alpha)
  i <- floor(x)
  f <- x - i
  sm <- sort(maxb)
  qMax <- if (i == 0) 0 else (1 - f) * sm[i] + f * sm[i + 1]
  dms <- qMax * sqrt(obs$qme / r)
})
cat(tempo[["elapsed"]], "\n")
cat(qMax, "\n")
