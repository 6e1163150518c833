# Writes the UTF-16 csv fixtures of tests/data/import_csv_test.cpp (run from this folder):
#   utf16le_r.csv      R's write.csv with fileEncoding = "UTF-16LE": no byte-order mark;
#   utf16le_bom.txt    as spreadsheet programs save "Unicode text": UTF-16LE with a byte-order
#                      mark, tab between fields, CR LF line ends, quoted texts;
#   utf16be_bom.txt    the same in UTF-16BE.
d <- data.frame(nome = c("Ação", "Pêra", "Maçã", "Ônibus", "Água", "Ímã", "Zé"),
                dose = c(1.5, 2, NA, 0.25, 10, -3.5, 7),
                obs = c("ok", "", "sem dose", "vírgula, aqui", "aspas \"duplas\"", "ok", "fim"),
                stringsAsFactors = FALSE)
write.csv(d, "utf16le_r.csv", row.names = FALSE, na = "", fileEncoding = "UTF-16LE")
tmp <- tempfile()
write.table(d, tmp, sep = "\t", row.names = FALSE, na = "", eol = "\r\n", qmethod = "double", fileEncoding = "UTF-8")
text <- rawToChar(readBin(tmp, "raw", file.size(tmp)))
Encoding(text) <- "UTF-8"
writeBin(c(as.raw(c(0xFF, 0xFE)), iconv(text, "UTF-8", "UTF-16LE", toRaw = TRUE)[[1]]), "utf16le_bom.txt")
writeBin(c(as.raw(c(0xFE, 0xFF)), iconv(text, "UTF-8", "UTF-16BE", toRaw = TRUE)[[1]]), "utf16be_bom.txt")
