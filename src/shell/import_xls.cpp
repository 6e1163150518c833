#include "shell/import_xls.h"

#include <QFile>
#include <freexl.h>

#include <algorithm>

namespace quorel {

namespace {

struct XlsHandle {
    const void* h = nullptr;
    ~XlsHandle() {
        if (h) freexl_close(h);
    }
};

[[noreturn]] void unreadable(const QString& path) {
    throw ImportReadError(QStringLiteral("Pasta de trabalho xls ilegível: %1").arg(path).toStdString());
}

// freexl gives dates as "YYYY-MM-DD", date-times as "YYYY-MM-DD HH:MM:SS".
QString xlsDateText(const char* text) { return isoDateText(QString::fromUtf8(text)); }

} // namespace

Sheet readXlsSheet(const QString& path, const ImportLimits& limits) {
    XlsHandle xls;
    if (freexl_open(QFile::encodeName(path).constData(), &xls.h) != FREEXL_OK) unreadable(path);
    unsigned int sheets = 0;
    if (freexl_get_info(xls.h, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK || sheets == 0) unreadable(path);
    if (freexl_select_active_worksheet(xls.h, 0) != FREEXL_OK) unreadable(path);
    unsigned int rows = 0;
    unsigned short cols = 0;
    if (freexl_worksheet_dimensions(xls.h, &rows, &cols) != FREEXL_OK) unreadable(path);
    if (rows > limits.maxRows) unreadable(path);
    const unsigned short usedCols = static_cast<unsigned short>(std::min<int>(cols, limits.maxColumns));

    Sheet sheet;
    for (unsigned int r = 0; r < rows; ++r) {
        SheetRow row;
        row.index = r;
        for (unsigned short c = 0; c < usedCols; ++c) {
            FreeXL_CellValue v;
            if (freexl_get_cell_value(xls.h, r, c, &v) != FREEXL_OK) unreadable(path);
            SheetCell cell;
            switch (v.type) {
            case FREEXL_CELL_INT: cell = SheetCell::ofNumber(v.value.int_value); break;
            case FREEXL_CELL_DOUBLE: cell = SheetCell::ofNumber(v.value.double_value); break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT: cell = SheetCell::ofText(QString::fromUtf8(v.value.text_value)); break;
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME: cell = SheetCell::ofText(xlsDateText(v.value.text_value)); break;
            case FREEXL_CELL_TIME: cell = SheetCell::ofText(QString::fromUtf8(v.value.text_value)); break;
            default: break;
            }
            if (cell.type == SheetCell::Type::Empty) continue;
            if (row.cells.size() <= c) row.cells.resize(static_cast<std::size_t>(c) + 1);
            row.cells[c] = std::move(cell);
        }
        if (!row.cells.empty()) sheet.push(std::move(row), limits);
    }
    return sheet;
}

} // namespace quorel
