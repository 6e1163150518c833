#pragma once
// The data file (.bdt): one data table as a binary stream, version 20. The writer keeps the
// table's change log (inserted, updated with old values, deleted rows); the reader accepts
// logged and plain files alike. Plain QtCore.
#include "shell/data_table.h"

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

class QIODevice;

namespace quorel {

// Error raised for a stream that is not a data file of this version.
inline constexpr const char* kBdtFormatError = "The data-stream format is not recognized";
// Error raised when the stream ends inside a header, a definition or a record.
inline constexpr const char* kBdtReadError = "Erro de leitura do arquivo de dados.";
// Error raised when the table a stream describes would not fit the memory allowed for it.
inline constexpr const char* kBdtTooLargeError = "Arquivo de dados grande demais para abrir.";

// Writes the open table as a data file to out; throws CommandError on a closed table or a
// failed write. Reports its progress (and can be cancelled) through ProgressScope. A text is
// written in UTF-8 and never longer than its field's size: one that is longer is cut at a
// character boundary; returns how many were (see bdtCutTextsMessage).
std::size_t writeBdt(const DataTable& table, QIODevice& out);
// The data file of the open table, in memory.
QByteArray bdtBytes(const DataTable& table);
// Writes the table to fileName atomically (the file is replaced only when the whole stream
// was written) and clears the table's modified flag. Throws CommandError on failure; a
// cancelled save (OperationCancelled) leaves the file that was there. Returns how many texts
// were cut to their field's size, as writeBdt.
std::size_t saveBdtFile(DataTable& table, const QString& fileName);
// The sentence that tells how many texts a save cut; empty for 0.
QString bdtCutTextsMessage(std::size_t cut);

// What a load found worth telling: numbers that were NaN or infinite and became missing values;
// texts (values and field names) whose bytes were not UTF-8 and were read as Windows-1252, and the
// fields they stood in; text fields made wider to hold those texts in UTF-8 uncut.
struct BdtLoadNotes {
    std::size_t nonFinite = 0;
    std::int64_t windows1252Texts = 0;
    int windows1252Fields = 0;
    int widenedFields = 0;
};

// Parses a data file. The stream is walked twice: first to check its structure and count its
// records, so that the whole table is refused before anything is allocated when it would not
// fit in maxTableBytes of memory; then to fill the columns, each text allocated only when it is
// not already held (equal texts share their storage). A text (or a field name) whose bytes are not
// UTF-8 is read as Windows-1252, and a text field is made wide enough for its texts so read to
// hold them in UTF-8 (counted in notes, when given). A text longer than its field is cut to the
// field's size before it is decoded. Throws CommandError with kBdtFormatError,
// kBdtReadError, kBdtTooLargeError or another message on a bad stream. Numbers are returned
// as stored (NaN and infinities included): DataTable::load turns those into missing values.
inline constexpr std::size_t kMaxTableBytes = std::size_t{2} << 30;
DataTable::Contents readBdt(const QByteArray& bytes, std::size_t maxTableBytes = kMaxTableBytes);
// The same from a seekable device (read in blocks of blockBytes, never whole), from its current
// position.
inline constexpr std::size_t kBdtReadBlock = std::size_t{4} << 20;
DataTable::Contents readBdt(QIODevice& device, std::size_t maxTableBytes = kMaxTableBytes, std::size_t blockBytes = kBdtReadBlock,
                            BdtLoadNotes* notes = nullptr);
// Reads fileName into the table (replacing its fields and rows) and opens it. On failure the
// table is left as it was and CommandError (or OperationCancelled) is thrown.
BdtLoadNotes loadBdtFile(DataTable& table, const QString& fileName);
// The load message: one line for each thing found (see BdtLoadNotes); empty when there is none.
QString bdtLoadMessage(const BdtLoadNotes& notes);

} // namespace quorel
