# Reference values of the estimation from the data table (R 4.2, exact quantiles).
options(digits = 15)
a <- 0.05; p1 <- 1 - a/2; p2 <- a/2
est <- function(x) {
  n <- length(x); m <- mean(x); s2 <- var(x); s <- sqrt(s2)
  m2 <- sum((x-m)^2)/n; g <- sum((x-m)^3)/n/m2^1.5; b <- sum((x-m)^4)/n/m2^2
  cv <- s/m
  q1 <- qchisq(p1, n-1)
  q2 <- qchisq(p2, n-1)
  z <- qnorm(p1)
  seg <- if (n >= 3) sqrt(6*(n-2)/((n+1)*(n+3))) else 0
  seb <- if (n >= 4) sqrt(24*n*(n-2)*(n-3)/((n+1)^2*(n+3)*(n+5))) else 0
  mck <- function(q) cv/sqrt(q/(n-1) + cv^2*((q+2)/n - 1))
  h <- qt(p1, n-1)*s/sqrt(n)
  print(rbind(mean = c(m, m-h, m+h), var = c(s2, (n-1)*s2/q1, (n-1)*s2/q2),
              sd = c(s, sqrt((n-1)*s2/q1), sqrt((n-1)*s2/q2)), cv = c(cv, mck(q1), mck(q2)),
              g = c(g, g - z*seg, g + z*seg), b = c(b, b + 6/(n+1) - z*seb, b + 6/(n+1) + z*seb)))
}
est(c(12.1, 14.3, 11.8, 15.2, 13.7, 12.9, 16.4, 14.8))
est(c(3, 5, 4))
x <- sin(1:1000) * 10 + 50; est(x)
cat("-- difference of means by level\n")
y1 <- c(12.1, 11.8, 13.7, 16.4); y2 <- c(14.3, 15.2, 12.9, 14.8, 15.9)
print(c(mean(y1), var(y1), mean(y2), var(y2)))
v1 <- var(y1); v2 <- var(y2); n1 <- 4; n2 <- 5; d <- mean(y1) - mean(y2)
F <- v1/v2; print(c(F, 1 - pf(F, n1-1, n2-1)))
sp <- ((n1-1)*v1 + (n2-1)*v2)/(n1+n2-2); h <- qt(p1, n1+n2-2)*sqrt(sp*(1/n1+1/n2)); print(c(sp, d-h, d+h))
nu <- (v1/n1 + v2/n2)^2/((v1/n1)^2/(n1-1) + (v2/n2)^2/(n2-1)); h <- qt(p1, nu)*sqrt(v1/n1+v2/n2); print(c(nu, d-h, d+h))
cat("-- cv of 1, 2, 3, 4, 10: the upper McKay limit has no bound\n")
x <- c(1, 2, 3, 4, 10); n <- length(x); cv <- sd(x)/mean(x)
q1 <- qchisq(p1, n-1); q2 <- qchisq(p2, n-1)
print(c(cv, cv/sqrt(q1/(n-1) + cv^2*((q1+2)/n - 1)), q2/(n-1) + cv^2*((q2+2)/n - 1)))
