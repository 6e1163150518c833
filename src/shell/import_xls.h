#pragma once
// Reader of the first worksheet of a BIFF xls workbook (through freexl).
#include "shell/import_sheet.h"

namespace quorel {

Sheet readXlsSheet(const QString& path, const ImportLimits& limits = {});

} // namespace quorel
