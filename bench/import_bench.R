# The time R takes to read the csv of import_bench.cpp (';' between fields, ',' as decimal mark),
# printed in seconds. Usage: Rscript import_bench.R file.csv
args <- commandArgs(trailingOnly = TRUE)
t <- system.time(d <- read.csv(args[1], sep = ";", dec = ",", stringsAsFactors = FALSE))
stopifnot(nrow(d) == 1000000, ncol(d) == 10)
cat(t[["elapsed"]], "\n")
