/*
 * Adapts the data table to a Qt item view. The row and column counts are cached in rows_ and cols_
 * and change only inside sync, which the table's reset and change signals drive, so views get
 * begin/end notices around each count change. data reads the record being edited or appended
 * through the table's cursor accessors, and every other row through the positional ones. setData
 * moves the cursor to the edited row and writes the typed text inside runCommand, whose result
 * sets lastEditFailed.
 */
#include "windows/common/table_grid_model.h"

#include "data/data_table.h"
#include "numerics/report_format.h"
#include "services/command_guard.h"

#include <QColor>
#include <QLocale>
#include <cmath>

namespace quorel {

// The model starts at zero rows and columns, and the closing sync brings it to the table's shape:
// any nonzero field count differs from cols_, so the first sync resets the whole model.
TableGridModel::TableGridModel(DataTable& table, QObject* parent) : QAbstractTableModel(parent), table_(table) {
    connect(&table_, &DataTable::tableReset, this, &TableGridModel::sync);
    connect(&table_, &DataTable::dataChanged, this, &TableGridModel::sync);
    rows_ = rowCount();
    cols_ = columnCount();
    sync();
}

QColor TableGridModel::selectedColumnColor() { return QColor(0xD0, 0xD0, 0xF0); }

QString TableGridModel::displayNumber(double v) {
    QLocale loc;
    // Clearing OmitGroupSeparator keeps the thousands mark even where the default locale's options
    // drop it; for example, 1234.5 shows as "1,234.50" in an English locale.
    loc.setNumberOptions(loc.numberOptions() & ~QLocale::OmitGroupSeparator);
    return loc.toString(v, 'f', 2);
}

int TableGridModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    return rows_;
}

int TableGridModel::columnCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    return cols_;
}

// Detached, or with the table closed, the target shape is 0 by 0. A change of column count resets
// the whole model. A change of rows alone inserts or removes rows at the end, and then every cell
// and column title is reported changed, because the values may have moved too.
void TableGridModel::sync() {
    int rows = 0, cols = 0;
    if (attached_ && table_.active()) {
        cols = table_.fieldCount();
        // While a record is being appended, one extra row holds it beyond recordCount; for
        // example, 10 records in Insert state give 11 rows.
        rows = table_.recordCount() + (table_.state() == DataTable::State::Insert ? 1 : 0);
    }
    if (cols != cols_) {
        beginResetModel();
        rows_ = rows;
        cols_ = cols;
        // A selection beyond the new last column is dropped, so the tint never refers to a column
        // outside the grid.
        if (selectedColumn_ >= cols_) selectedColumn_ = -1;
        endResetModel();
        // recNo is 1-based. The mark's row is only remembered here, because a reset already
        // repaints every header.
        indicatorRow_ = rows_ > 0 ? table_.recNo() - 1 : -1;
        return;
    }
    // Rows only grow or shrink at the end: going from 5 to 7 rows inserts rows 5 and 6, and going
    // back removes them.
    if (rows > rows_) {
        beginInsertRows({}, rows_, rows - 1);
        rows_ = rows;
        endInsertRows();
    } else if (rows < rows_) {
        beginRemoveRows({}, rows, rows_ - 1);
        rows_ = rows;
        endRemoveRows();
    }
    if (rows_ > 0 && cols_ > 0) emit dataChanged(index(0, 0), index(rows_ - 1, cols_ - 1));
    if (cols_ > 0) emit headerDataChanged(Qt::Horizontal, 0, cols_ - 1);
    // Of the row titles only the current record's mark changes: the rows it left and reached are
    // told, never the whole range (the header walks every row of a range it is told of).
    const int indicator = rows_ > 0 ? table_.recNo() - 1 : -1;
    // The row that loses the mark and the row that gains it are each told; a row that no longer
    // exists after a removal is skipped.
    for (const int row : {indicatorRow_, indicator})
        if (row >= 0 && row < rows_) emit headerDataChanged(Qt::Vertical, row, row);
    indicatorRow_ = indicator;
}

void TableGridModel::setAttached(bool attached) {
    attached_ = attached;
    sync();
}

void TableGridModel::setSelectedColumn(int column) {
    if (column == selectedColumn_) return;
    selectedColumn_ = column;
    // Only the background role is reported, so views repaint the tint without fetching the text
    // again.
    if (rows_ > 0 && cols_ > 0) emit dataChanged(index(0, 0), index(rows_ - 1, cols_ - 1), {Qt::BackgroundRole});
}

QVariant TableGridModel::data(const QModelIndex& idx, int role) const {
    if (!idx.isValid() || idx.row() >= rows_ || idx.column() >= cols_) return {};
    switch (role) {
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
    case Qt::BackgroundRole:
        if (idx.column() == selectedColumn_) return selectedColumnColor();
        return {};
    case Qt::ForegroundRole:
        if (idx.column() == selectedColumn_) return QColor(Qt::black);
        return {};
    case Qt::DisplayRole:
    case Qt::EditRole:
        break;
    default:
        return {};
    }
    const int f = idx.column();
    // While the table is in edit or insert, the current record is read through the cursor so
    // unsaved typing shows. In Browse every row, the current one included, is read by position.
    const bool current = table_.state() != DataTable::State::Browse && idx.row() == table_.recNo() - 1;
    // A row past the stored records has values only when it is the current one, that is, the
    // record being appended.
    if (!current && idx.row() >= table_.recordCount()) return {};
    const bool null = current ? table_.isNull(f) : table_.isNullAt(idx.row(), f);
    // A null field shows as empty text, not as 0.
    if (null) return QString();
    // Only DisplayRole gets the grouped two-decimal form. EditRole hands the editor the table's
    // own text, which setData compares against to detect an editor left unchanged.
    if (role == Qt::DisplayRole && table_.field(f).kind == KindNumber)
        return displayNumber(current ? table_.asNumber(f) : table_.numberAt(idx.row(), f));
    return current ? table_.asText(f) : table_.textAt(idx.row(), f);
}

QVariant TableGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal) {
        if (section < 0 || section >= cols_) return {};
        if (role == Qt::DisplayRole) return table_.field(section).label;
        if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
        return {};
    }
    if (role != Qt::DisplayRole || section < 0 || section >= rows_) return {};
    // The indicator: the current record, marked '*' while it is being appended.
    if (section != table_.recNo() - 1) return QString();
    return table_.state() == DataTable::State::Insert ? QStringLiteral("*") : QStringLiteral("\u25B6");
}

Qt::ItemFlags TableGridModel::flags(const QModelIndex& idx) const {
    if (!idx.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags fl = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const FieldDef& d = table_.field(idx.column());
    // A cell is editable only when neither the model nor the field is read-only and the field is a
    // number or a text kind; other kinds always stay read-only.
    if (!readOnly_ && !d.readOnly && (d.kind == KindNumber || isTextKind(d.kind))) fl |= Qt::ItemIsEditable;
    return fl;
}

bool TableGridModel::setData(const QModelIndex& idx, const QVariant& value, int role) {
    // The flags are checked again, so a read-only model or field also refuses edits that do not
    // come from a view.
    if (role != Qt::EditRole || !idx.isValid() || !(flags(idx) & Qt::ItemIsEditable)) return false;
    const int f = idx.column();
    const QString text = value.toString();
    lastEditFailed_ = false;
    if (text == data(idx, Qt::EditRole).toString()) return true;   // an editor left as it was
    // lastEditFailed_ is the negation of runCommand's result, so a refusal raised inside the
    // lambda marks the edit as failed.
    lastEditFailed_ = !runCommand([&] {
        // Leaving another record posts it; the edited cell's record becomes the current one.
        if (idx.row() != table_.recNo() - 1) table_.gotoRecord(idx.row() + 1);
        const bool number = table_.field(f).kind == KindNumber;
        // Empty text, or only blanks in a number field, stores a null Value; blanks typed into a
        // text field are stored as typed.
        if (text.isEmpty() || (number && text.trimmed().isEmpty())) {
            table_.setValue(f, Value{});
        } else if (number) {
            // The one parser of typed numbers: ',' or '.' as the decimal mark, no grouping mark.
            double d = 0;
            // "nan", "inf" and numbers beyond the range of a double are no numbers to type:
            // refused like any other text.
            if (parseTyped(text.toStdString(), d) && std::isfinite(d)) table_.setValue(f, d);
            else table_.setValue(f, text);   // refused with the table's conversion error
        } else {
            table_.setValue(f, text);
        }
    });
    return !lastEditFailed_;
}

} // namespace quorel
