# Reference values of the typed-sample statistics and their Scott frequency table (R 4.2).
options(digits = 15)
describe <- function(x) {
  n <- length(x); m <- mean(x); s2 <- var(x); s <- sqrt(s2)
  m2 <- sum((x - m)^2)/n; m3 <- sum((x - m)^3)/n; m4 <- sum((x - m)^4)/n
  R <- max(x) - min(x)
  k <- if (s > 0) round(1 + R*n^(1/3)/(3.49*s)) else 2   # R's round() is half-to-even
  k <- min(k, 100); cw <- R/(k - 1)
  if (cw == 0) { k <- 1; cw <- 0.01 }
  li <- min(x) - 0.5*cw + (0:(k-1))*cw; ls <- li + cw; mid <- (li + ls)/2
  fo <- sapply(1:k, function(j) sum(x >= li[j] & x < ls[j]))
  cum <- cumsum(fo); mc <- which(cum > n/2)[1]; Fb <- if (mc > 1) cum[mc-1] else 0
  md <- li[mc] + cw*(n/2 - Fb)/fo[mc]
  j <- which.max(fo)
  d1 <- if (k == 1) fo[j] else if (j == 1) fo[1] else fo[j] - fo[j-1]
  d2 <- if (k == 1) fo[j] else if (j == k) fo[k] else fo[j] - fo[j+1]
  mo <- li[j] + cw*d1/(d1 + d2)
  print(data.frame(li, ls, mid, fo, fr = fo/n))
  print(c(n = n, mean = m, var = s2, sd = s, cv = 100*s/m, se = s/sqrt(n), g = m3/m2^1.5, b = m4/m2^2,
          min = min(x), max = max(x), range = R, median = md, mode = mo))
}
describe(c(2.5, 3.1, 4.7, 5.0, 5.2, 6.8, 7.3, 8.9, 9.4, 12.0))
describe(c(1, 2, 2, 3, 3, 3, 4, 4, 5, 9))
# Highest frequency reached by two classes: the mode is taken in the first of them.
describe(c(1, 1.5, 2, 2.5, 5, 6, 9, 9.5, 10, 10.5))
