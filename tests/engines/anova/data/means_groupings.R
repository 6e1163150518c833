# Groupings of sorted means shared by the reference scripts: runs within a least significant
# difference, Student-Newman-Keuls and the Scott-Knott recursion (sourced, not run alone).
runs_dms <- function(m, d) { k <- length(m); g <- list()
  for (a in 1:k) { b <- a; for (j in k:(a)) if (j > a && m[j] <= m[a] + d) { b <- j; break }
    if (length(g) == 0 || b > g[[length(g)]][2]) g[[length(g)+1]] <- c(a, b) }
  g }
snk <- function(m, alpha, v, qm, r) { k <- length(m); g <- list(); dms <- c()
  if (k > 1) for (p in k:2) { d <- if (v < 1) 0 else qtukey(1-alpha, p, v) * sqrt(qm/r); dms <- c(dms, d)
    for (a in 1:(k-p+1)) { b <- a+p-1
      if (m[b] <= m[a] + d) { inside <- FALSE; for (x in g) if (x[1] <= a && b <= x[2]) inside <- TRUE
        if (!inside) g[[length(g)+1]] <- c(a,b) } } }
  for (a in 1:k) { inside <- FALSE; for (x in g) if (x[1] <= a && a <= x[2]) inside <- TRUE
    if (!inside) g[[length(g)+1]] <- c(a,a) }
  list(groups=g, dms=dms) }
sk <- function(m, alpha, v, qm, r) { g <- list()
  part <- function(a, b) { n <- b-a+1
    if (a == b) { g[[length(g)+1]] <<- c(a,a); return() }
    x <- m[a:b]; ssq <- sum(x^2) - sum(x)^2/n; B0 <- -1; cc <- a-1; tot <- sum(x)
    for (j in a:(b-1)) { tl <- sum(m[a:j]); nl <- j-a+1; tr <- tot-tl; nr <- n-nl
      B <- tl^2/nl + tr^2/nr - tot^2/n; if (B > B0) { B0 <- B; cc <- j } }
    s2 <- (ssq + v*qm/r)/(v+n); lam <- B0/s2 * pi/(2*(pi-2))
    P <- if (lam > 0) pchisq(lam, n/(pi-2), lower.tail=FALSE) else 1
    cat(sprintf("  SK(%d,%d) B0=%.10g s2=%.10g lambda=%.10g P=%.10g\n", a, b, B0, s2, lam, P))
    if (!(P <= alpha)) g[[length(g)+1]] <<- c(a,b) else { part(a, cc); part(cc+1, b) } }
  part(1, length(m)); g }
show <- function(g) paste(sapply(g, function(x) sprintf("(%d,%d)", x[1], x[2])), collapse=" ")
