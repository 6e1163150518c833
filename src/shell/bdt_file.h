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
inline constexpr const char* kBdtReadError = "Erro de leitura do arquivo de dados.";
// Error raised when the table a stream describes would not fit the memory allowed for it.
inline constexpr const char* kBdtTooLargeError = "Arquivo de dados grande demais para abrir.";

// Writes the open table as a data file to out; throws CommandError on a closed table or a
// failed write. Reports its progress (and can be cancelled) through ProgressScope.
void writeBdt(const DataTable& table, QIODevice& out);
// The data file of the open table, in memory.
QByteArray bdtBytes(const DataTable& table);
// Writes the table to fileName atomically (the file is replaced only when the whole stream
// was written) and clears the table's modified flag. Throws CommandError on failure; a
// cancelled save (OperationCancelled) leaves the file that was there.
void saveBdtFile(DataTable& table, const QString& fileName);

// Parses a data file. The stream is walked twice: first to check its structure and count its
// records, so that the whole table is refused before anything is allocated when it would not
// fit in maxTableBytes of memory; then to fill the columns, each text allocated only when it is
// not already held (equal texts share their storage). Throws CommandError with kBdtFormatError,
// kBdtReadError, kBdtTooLargeError or another message on a bad stream. Numbers are returned
// as stored (NaN and infinities included): DataTable::load turns those into missing values.
DataTable::Contents readBdt(const QByteArray& bytes, std::size_t maxTableBytes = kMaxTableBytes);
// The same from a seekable device (read in blocks of blockBytes, never whole), from its current
// position.
inline constexpr std::size_t kBdtReadBlock = std::size_t{4} << 20;
DataTable::Contents readBdt(QIODevice& device, std::size_t maxTableBytes = kMaxTableBytes, std::size_t blockBytes = kBdtReadBlock);
// Reads fileName into the table (replacing its fields and rows) and opens it. On failure the
// table is left as it was and CommandError (or OperationCancelled) is thrown. Returns how many
// numbers were NaN or infinite and became missing values (see nonFiniteMessage).
std::size_t loadBdtFile(DataTable& table, const QString& fileName);

} // namespace quorel
