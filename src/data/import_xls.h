#pragma once
// Reader of the first worksheet of a BIFF8 xls workbook (Excel 97 and later): the "Workbook"
// stream of the compound file, every sector chain checked against the file's size, then its
// records, every length checked against what remains. Formula cells give their stored result.
#include "data/import_sheet.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace quorel {

void readXlsSheet(const QString& path, SheetSink& sink, const ImportLimits& limits = {});
// The same for a file in memory.
void readXlsBytes(const QByteArray& bytes, SheetSink& sink, const ImportLimits& limits = {});

// The stream of a compound file (the container of xls workbooks) whose directory entry has the
// name (compared without regard to case). Throws ImportReadError when the file is not a
// compound file, is damaged, or has no such stream.
QByteArray compoundFileStream(QByteArrayView file, const QString& name);

} // namespace quorel
