# The time data.table's fread takes to read the csv of import_bench.cpp (';' between fields, ','
# as the decimal mark) with its default threads: the median of three reads, printed in seconds.
# Usage: Rscript import_bench.R file.csv   (exits with status 2 when data.table is not installed)
if (!requireNamespace("data.table", quietly = TRUE)) {
  message("data.table is not installed: fread not measured")
  quit(status = 2)
}
args <- commandArgs(trailingOnly = TRUE)
times <- numeric(3)
for (i in 1:3) times[i] <- system.time(d <- data.table::fread(args[1], sep = ";", dec = ","))[["elapsed"]]
stopifnot(nrow(d) == 1000000, ncol(d) == 10)
cat(median(times), "\n")
