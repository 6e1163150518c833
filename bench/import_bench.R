# The time data.table's fread takes to read a csv of import_bench.cpp (';' between fields, ','
# as the decimal mark) with its default threads, and the memory it takes: the median seconds of
# three reads, then the megabytes the first read added to the process's resident memory at its
# highest, printed on one line.
# Usage: Rscript import_bench.R file.csv rows   (exits with status 2 when data.table is not installed)
if (!requireNamespace("data.table", quietly = TRUE)) {
  message("data.table is not installed: fread not measured")
  quit(status = 2)
}
args <- commandArgs(trailingOnly = TRUE)
rows <- as.numeric(args[2])
status_mb <- function(key) {
  line <- grep(paste0("^", key, ":"), readLines("/proc/self/status"), value = TRUE)
  as.numeric(gsub("[^0-9]", "", line)) / 1024
}
invisible(gc())
before <- status_mb("VmRSS")
times <- numeric(3)
peak <- 0
for (i in 1:3) {
  times[i] <- system.time(d <- data.table::fread(args[1], sep = ";", dec = ","))[["elapsed"]]
  if (i == 1) peak <- status_mb("VmHWM") - before
  stopifnot(nrow(d) == rows, ncol(d) == 10)
  rm(d)
  invisible(gc())
}
cat(median(times), peak, "\n")
