# The time R's saveRDS without compression takes to write the table of bdt_bench.cpp's
# BM_SaveBdt10MAsNewFile: 10,000,000 rows of ten numeric columns v0 ... v9, row r of column f
# holding r * 0.5 + f and every 97th value missing (NA), as bench/large_table.h makes it. The
# median of three saves into the given folder, printed in seconds. With "sync" after the folder,
# each save is followed by a sync of the file's data to the disk (coreutils' sync -d, an
# fdatasync, as the program's own save ends), counted in its time.
# Usage: Rscript bdt_save_bench.R folder [sync]
args <- commandArgs(trailingOnly = TRUE)
synced <- length(args) > 1 && args[2] == "sync"
n <- 1e7
r <- 0:(n - 1)
d <- as.data.frame(setNames(lapply(0:9, function(f) {
  x <- r * 0.5 + f
  x[(r + f) %% 97 == 0] <- NA
  x
}), paste0("v", 0:9)))
path <- file.path(args[1], "table.rds")
times <- replicate(3, {
  unlink(path)
  system.time({
    saveRDS(d, path, compress = FALSE)
    if (synced && system2("sync", c("-d", path)) != 0) stop("sync failed")
  })[["elapsed"]]
})
unlink(path)
cat(median(times), "\n")
