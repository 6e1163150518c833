#pragma once
// The data file (.bdt): one data table as a binary stream, version 20. The writer keeps the
// table's change log (inserted, updated with old values, deleted rows); the reader accepts
// logged and plain files alike. Plain QtCore.
#include "shell/data_table.h"

#include <QByteArray>
#include <QString>
#include <cstddef>

class QIODevice;

namespace quorel {

// Error raised for a stream that is not a data file of this version.
inline constexpr const char* kBdtFormatError = "The data-stream format is not recognized";
// Error raised when the stream ends inside a header, a definition or a record.
inline constexpr const char* kBdtReadError = "Stream read error";

// Writes the open table as a data file to out; throws CommandError on a closed table or a
// failed write.
void writeBdt(const DataTable& table, QIODevice& out);
// The data file of the open table, in memory.
QByteArray bdtBytes(const DataTable& table);
// Writes the table to fileName atomically (the file is replaced only when the whole stream
// was written) and clears the table's modified flag. Throws CommandError on failure.
void saveBdtFile(DataTable& table, const QString& fileName);

// Parses a data file. Every length and count is checked against the bytes left, and the table
// it describes must fit in maxTableBytes of memory. Throws CommandError with kBdtFormatError,
// kBdtReadError or another message on a bad stream.
inline constexpr std::size_t kMaxTableBytes = std::size_t{2} << 30;
DataTable::Contents readBdt(const QByteArray& bytes, std::size_t maxTableBytes = kMaxTableBytes);
// Reads fileName into the table (replacing its fields and rows) and opens it. On failure the
// table is left as it was and CommandError is thrown.
void loadBdtFile(DataTable& table, const QString& fileName);

} // namespace quorel
