# Oracle for fmtPlotValue: how C's "%7.0f" writes plot numbers and level codes (R's sprintf
# passes the format to the C library).
v <- c(1, 12345, -7, -0, 2.5, 3.5, -2.5, 1e15, 123456789012, 0.4999)
cat(sprintf('"%s"', sprintf("%7.0f", v)), sep = "\n")
