# Reference values of the analysis of variance on unbalanced and degenerate data, computed with
# R 4.2 (run: Rscript unbalanced_oracle.R). The tests keep the numbers as literals; nothing here
# runs in CI. Sums of squares are R's sequential ones, anova(lm()), with the terms kept in the
# order the model lines are typed (keep.order = TRUE); breakdown rows are drop1() of the slice of
# each combination.
options(digits = 17)
show_anova <- function(a) print(as.data.frame(a), digits = 17)
# F and probability of line `l` against the error line `e` of a sequential table.
teste <- function(a, l, e) {
  F <- a[l, "Mean Sq"] / a[e, "Mean Sq"]
  cat(sprintf("%-10s F %.12f p %.12f\n", l, F, pf(F, a[l, "Df"], a[e, "Df"], lower.tail = FALSE)))
}
cv <- function(qm, y) cat(sprintf("CV %.10f mean %.10f N %d total %.10f\n", 100 * sqrt(qm) / mean(y), mean(y),
                                  length(y), sum((y - mean(y))^2)))
# Arithmetic means of the levels, their counts and the harmonic mean of the counts.
medias <- function(y, f) {
  m <- tapply(y, f, mean); n <- tapply(y, f, length)
  print(data.frame(media = m, n = n), digits = 17)
  cat("r", format(length(n) / sum(1 / n), digits = 17), "\n")
}

## 1. 2 x 3 factorial, cell counts (A=1, A=2) 3, 2 / 4, 3 / 2, 4 for B = 1, 2, 3.
y1 <- c(22, 20.9, 19.8, 23.6, 26.3, 25.6, 24.1, 22.7, 20.6, 27.8, 26.7, 30.9, 26.7, 25.6, 20.5, 26.7, 25.1, 27.9)
A <- factor(rep(c(1, 2, 1, 2, 1, 2), c(3, 2, 4, 3, 2, 4))); B <- factor(rep(c(1, 1, 2, 2, 3, 3), c(3, 2, 4, 3, 2, 4)))
cat("== 2x3 unequal counts, y ~ A + B + A:B\n")
a <- anova(lm(y1 ~ A + B + A:B)); show_anova(a)
for (l in c("A", "B", "A:B")) teste(a, l, "Residuals")
cv(a["Residuals", "Mean Sq"], y1)
medias(y1, A); medias(y1, B); medias(y1, interaction(A, B, lex.order = TRUE))

## 2. Randomised blocks, 3 x 4 factorial, the plot Bloco 2, A 3, B 2 lost.
y2 <- c(45.2, 47, 51.4, 51.9, 53.1, 52.4, 49.2, 46.4, 49.6, 55.1, 41.8, 50.7, 47.7, 54, 48.5, 56.6, 50.5, 56.2,
        51, 51.5, 50.3, 56.3, 47.4, 53, 55.5, 62.9, 48.4, 55.4, 55, 59, 53.9, 60.8, 52.3, 54.7, 50.1, 51.9)
d2 <- expand.grid(B = 1:4, A = 1:3, Bloco = 1:3)[, 3:1]; d2$y <- y2
d2 <- d2[!(d2$Bloco == 2 & d2$A == 3 & d2$B == 2), ]
d2$Bloco <- factor(d2$Bloco); d2$A <- factor(d2$A); d2$B <- factor(d2$B)
cat("== blocked factorial, one plot lost, y ~ Bloco + A + B + A:B\n")
a <- anova(lm(y ~ Bloco + A + B + A:B, d2)); show_anova(a)
for (l in c("Bloco", "A", "B", "A:B")) teste(a, l, "Residuals")
cv(a["Residuals", "Mean Sq"], d2$y)
qm <- a["Residuals", "Mean Sq"]; v <- a["Residuals", "Df"]
cat("-- Tukey on A (main effect), error", qm, "on", v, "df\n")
medias(d2$y, d2$A)
n <- tapply(d2$y, d2$A, length); r <- 3 / sum(1 / n)
cat("dms", format(qtukey(0.95, 3, v) * sqrt(qm / r), digits = 17), "se", format(sqrt(qm / r), digits = 17), "\n")
cat("-- B within A: slice of each level of A by drop1, given Bloco and the other slices\n")
for (l in 1:3) d2[[paste0("S", l)]] <- factor(ifelse(d2$A == l, as.integer(as.character(d2$B)), 0))
full <- lm(y ~ Bloco + A + S1 + S2 + S3, d2)
cat("residual of the slice model", deviance(full), "df", df.residual(full), "\n")
dr <- drop1(full, test = "F")
for (l in 1:3) {
  s <- paste0("S", l); F <- dr[s, "Sum of Sq"] / dr[s, "Df"] / (deviance(full) / df.residual(full))
  cat(sprintf("slice A=%d SS %.12f df %d F %.12f p %.12f\n", l, dr[s, "Sum of Sq"], dr[s, "Df"], F,
              pf(F, dr[s, "Df"], df.residual(full), lower.tail = FALSE)))
}
for (l in 1:3) {
  sel <- d2$A == l; yy <- d2$y[sel]; bb <- droplevels(d2$B[sel])
  cat("A =", l, "\n"); medias(yy, bb)
  n <- tapply(yy, bb, length); r <- 4 / sum(1 / n)
  cat("dms", format(qtukey(0.95, 4, v) * sqrt(qm / r), digits = 17), "se", format(sqrt(qm / r), digits = 17), "\n")
}

## 3. Split plot A (3) in Bloco (4), B (2) in the subplots, subplot A 2, Bloco 3, B 1 lost.
y3 <- c(63.7, 54.3, 56.7, 63.5, 64.6, 62.8, 54.7, 53.4, 69.1, 61.5, 60.5, 59.3,
        52.8, 63.7, 58.7, 58.9, 65.6, 64.9, 68.4, 57.1, 63.9, 68.3, 53.3, 54.8)
d3 <- expand.grid(B = 1:2, Bloco = 1:4, A = 1:3)[, 3:1]; d3$y <- y3
d3 <- d3[!(d3$A == 2 & d3$Bloco == 3 & d3$B == 1), ]
d3$A <- factor(d3$A); d3$Bloco <- factor(d3$Bloco); d3$B <- factor(d3$B)
cat("== split plot, one subplot lost, y ~ A + Bloco + A:Bloco + B + A:B\n")
a <- anova(lm(terms(y ~ A + Bloco + A:Bloco + B + A:B, keep.order = TRUE), d3)); show_anova(a)
for (l in c("A", "Bloco")) teste(a, l, "A:Bloco")
for (l in c("B", "A:B")) teste(a, l, "Residuals")
cat("CV1", 100 * sqrt(a["A:Bloco", "Mean Sq"]) / mean(d3$y), "\n"); cv(a["Residuals", "Mean Sq"], d3$y)

## 4. Confounded factors: C is A under other names.
y4 <- c(34.4, 38.9, 39.5, 42.5, 38.9, 29.4, 30.2, 45.3, 38.8, 32.9, 39.3, 44.9)
d4 <- expand.grid(rep = 1:2, B = 1:2, A = 1:3)[, 3:1]; d4$y <- y4
d4$C <- factor(c("x", "y", "z")[d4$A]); d4$A <- factor(d4$A); d4$B <- factor(d4$B)
cat("== confounded, y ~ A + B + C (C aliased with A: no row of its own)\n")
a <- anova(lm(y ~ A + B + C, d4)); show_anova(a)
for (l in c("A", "B")) teste(a, l, "Residuals")
cv(a["Residuals", "Mean Sq"], d4$y)

## 5. A factor with one level: local is constant; R refuses it as a factor, so the table is
## that of y ~ trat + bloco.
y5 <- c(27.7, 23.9, 25.7, 26.3, 25.8, 24.8, 28.0, 24.8, 29.0, 24.9, 27.6, 29.6)
d5 <- expand.grid(bloco = 1:3, trat = 1:4)[, 2:1]; d5$y <- y5
d5$trat <- factor(d5$trat); d5$bloco <- factor(d5$bloco)
cat("== one-level factor, y ~ trat + bloco\n")
a <- anova(lm(y ~ trat + bloco, d5)); show_anova(a)
for (l in c("trat", "bloco")) teste(a, l, "Residuals")
cv(a["Residuals", "Mean Sq"], y5)

## 6. A 4 x 4 Latin square: not every combination of linha, coluna and trat is present, yet the
## lines do not overlap, so the table is that of marginal totals and carries no note.
y6 <- c(10.2, 12.5, 11.8, 13.1, 12.9, 10.4, 13.6, 11.2, 11.5, 13.8, 10.1, 12.6, 13.3, 11.1, 12.4, 10.8)
trat6 <- c(1, 2, 3, 4, 2, 1, 4, 3, 3, 4, 1, 2, 4, 3, 2, 1)
d6 <- data.frame(linha = factor(rep(1:4, each = 4)), coluna = factor(rep(1:4, 4)), trat = factor(trat6), y = y6)
cat("== Latin square, y ~ linha + coluna + trat\n")
a <- anova(lm(y ~ linha + coluna + trat, d6)); show_anova(a)
for (l in c("linha", "coluna", "trat")) teste(a, l, "Residuals")
cv(a["Residuals", "Mean Sq"], y6)

## 7. npk without blocks and without the cell N=1, P=1, K=0 (its three plots): the line N:P:K adds
## nothing to the lines above it, yet K within each combination of N and P is a slice of its own
## except within N=1, P=1, where K has one level. Each slice is the drop of its column
## (K=1 against K=0 within the combination, 0 elsewhere) from y ~ NP + s00 + s01 + s10, tested on
## the residual of the whole model.
d7 <- npk[!(npk$N == "1" & npk$P == "1" & npk$K == "0"), ]
cat("== npk, cell N1 P1 K0 empty, y ~ N + P + K + N:P + N:K + P:K + N:P:K\n")
a <- anova(lm(terms(yield ~ N + P + K + N:P + N:K + P:K + N:P:K, keep.order = TRUE), d7)); show_anova(a)
qm <- a["Residuals", "Mean Sq"]; v <- a["Residuals", "Df"]
for (n in 0:1) for (p in 0:1) d7[[paste0("s", n, p)]] <- ifelse(d7$N == n & d7$P == p, ifelse(d7$K == "1", 1, -1), 0)
d7$NP <- interaction(d7$N, d7$P)
full <- lm(yield ~ NP + s00 + s01 + s10, d7)
cat("residual of the slice model", deviance(full), "df", df.residual(full), "\n")
for (s in c("s00", "s01", "s10")) {
  red <- lm(update(formula(full), paste(". ~ . -", s)), d7)
  df <- df.residual(red) - df.residual(full); ss <- deviance(red) - deviance(full); F <- ss / df / qm
  cat(sprintf("slice %s SS %.12f df %d F %.12f p %.12f\n", s, ss, df, F, pf(F, df, v, lower.tail = FALSE)))
}
## The complete npk in its blocks: N:P:K is confounded with the blocks, and so is every slice of K
## within N and P (each one is a combination of the blocks and the other slices): no slice to test.
cat("== npk in blocks, y ~ block + N + P + K + N:P + N:K + P:K + N:P:K\n")
show_anova(anova(lm(terms(yield ~ block + N + P + K + N:P + N:K + P:K + N:P:K, keep.order = TRUE), npk)))
