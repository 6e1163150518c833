#pragma once
// The grid's view of the data table: one column per field, one row per record plus the record
// being appended. Numbers show as "#,##0.00" in the user's locale (the table keeps them whole);
// every cell is right-aligned; the selected column is tinted.
#include <QAbstractTableModel>

namespace quorel {

class DataTable;

class TableGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TableGridModel(DataTable& table, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Writes a typed value into the record (entering edit); an empty text makes the field null.
    // A refused value shows the table's error and returns false.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    // Detached, the grid shows nothing whatever the table holds.
    void setAttached(bool attached);
    bool attached() const { return attached_; }
    void setReadOnly(bool readOnly) { readOnly_ = readOnly; }
    bool readOnly() const { return readOnly_; }
    void setSelectedColumn(int column);
    // The selected (marked) column; -1 when none.
    int selectedColumn() const { return selectedColumn_; }
    // True when the last setData was refused.
    bool lastEditFailed() const { return lastEditFailed_; }

    // Background of the selected column.
    static QColor selectedColumnColor();
    // The display text of a number: thousands separator and two decimals of the user's locale.
    static QString displayNumber(double v);

public slots:
    // Brings the model in line with the table (row and column counts, values).
    void sync();

private:
    DataTable& table_;
    int rows_ = 0;
    int cols_ = 0;
    bool attached_ = true;
    bool readOnly_ = true;
    bool lastEditFailed_ = false;
    int selectedColumn_ = -1;
    int indicatorRow_ = -1;   // the row whose title shows the current-record mark
};

} // namespace quorel
