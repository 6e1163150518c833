#pragma once
// The one data table every analysis reads: ordered fields, ordered records, null as the
// missing value, a cursor, and the writer operations used by the editor, importers and
// design generators. Plain QtCore: no widget depends on it and it runs in tests as it is.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <cstdint>
#include <variant>
#include <vector>

namespace quorel {

enum FieldKind : int { KindText = 1, KindNumber = 6 };

struct FieldDef {
    QString name;    // FieldName
    QString label;   // display label (grid caption)
    int kind = KindNumber;
    int size = 0;    // text size in bytes; 0 for numbers
    bool readOnly = false;
};

// One value: null (missing), a number, a text, or the raw bytes of another kind code.
using Value = std::variant<std::monostate, double, QString, QByteArray>;

inline bool isNullValue(const Value& v) { return std::holds_alternative<std::monostate>(v); }

class DataTable : public QObject {
    Q_OBJECT
public:
    enum class State { Inactive, Browse, Insert, Edit };

    explicit DataTable(QObject* parent = nullptr);

    // Open state.
    bool active() const { return state_ != State::Inactive; }
    State state() const { return state_; }
    // Closes the table: no records can be read, definitions stay.
    void close();

    // Structure.
    void clearFieldDefs();
    // Adds a definition; throws CommandError on a duplicate name (case-insensitive).
    void addFieldDef(const QString& name, int kind, int size = 0);
    void addFieldDef(const FieldDef& def);
    // Creates an empty table from the definitions and opens it.
    void createTable();
    int fieldCount() const { return static_cast<int>(fields_.size()); }
    const FieldDef& field(int i) const { return fields_.at(static_cast<std::size_t>(i)); }
    // Position of a field by exact, case-sensitive name; -1 when absent.
    int fieldIndex(const QString& name) const;
    void setFieldLabel(int i, const QString& label);

    // Records and cursor. recNo() is 1-based, 0 when the table is empty or closed.
    int recordCount() const { return active() ? static_cast<int>(rowCount_) : 0; }
    int recNo() const;
    void first();
    void next();
    void prior();
    void last();
    bool eof() const { return eof_; }
    bool bof() const { return bof_; }
    // Moves to a 1-based record number (clamped), the "go to a remembered record".
    void gotoRecord(int recNo);

    // Values of the current record (the edit buffer while inserting or editing).
    bool isNull(int f) const;
    double asNumber(int f) const;     // null reads as 0 only for callers that tested isNull
    QString asText(int f) const;      // number in the general format, text as it is
    Value value(int f) const;
    // Direct access by 0-based row, for scans that need no cursor moves.
    bool isNullAt(int row, int f) const;
    double numberAt(int row, int f) const;
    QString textAt(int row, int f) const;
    Value valueAt(int row, int f) const;

    // Editing.
    void append();       // starts a new record at the end (Insert state)
    void edit();         // starts editing the current record
    // Sets a field of the record being inserted or edited (entering Edit when browsing);
    // texts are cut to the field's size at a character boundary; null clears the field.
    void setValue(int f, const Value& v);
    void post();
    void cancel();
    void deleteCurrent();

    // Controls: while disabled (the calls nest) the grid is not refreshed.
    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return disableCount_ > 0; }
    // Puts the counter back to zero (used by the command guard after a failure).
    void resetControls();

    // The unsaved-changes flag: set by edits and structure changes, cleared by load and save.
    bool modified() const { return modified_; }
    void setModified(bool m) { modified_ = m; }

    // Change log kept since the table was created or loaded (written to the data file).
    struct LoggedRow {
        std::vector<Value> values;
        std::int32_t order = 0;
    };
    enum class RowState : std::uint8_t { Unchanged = 0, Inserted = 4, Updated = 8 };
    RowState rowState(int row) const { return rowStates_.at(static_cast<std::size_t>(row)); }
    std::int32_t rowOrder(int row) const { return rowOrders_.at(static_cast<std::size_t>(row)); }
    // Old values of an updated row (valid when rowState(row) == Updated).
    const std::vector<Value>& oldValues(int row) const { return oldValues_.at(static_cast<std::size_t>(row)); }
    const std::vector<LoggedRow>& deletedRows() const { return deleted_; }
    std::int32_t nextLogOrder() const { return nextOrder_; }
    std::int32_t autoIncrement() const { return autoInc_; }
    void setAutoIncrement(std::int32_t v) { autoInc_ = v; }

    // Loader interface: replaces the whole table (rows in order with their log state).
    struct LoadedRow {
        std::vector<Value> values;
        RowState state = RowState::Unchanged;
        std::int32_t order = 0;
        std::vector<Value> oldValues;   // for Updated rows
    };
    void load(const std::vector<FieldDef>& fields, std::vector<LoadedRow>&& rows,
              std::vector<LoggedRow>&& deleted, std::int32_t autoInc);

signals:
    // Emitted when controls are enabled: structure or rows may have changed.
    void tableReset();
    // A single value or the cursor changed.
    void dataChanged();

private:
    struct Column {
        std::vector<double> num;
        std::vector<QString> text;
        std::vector<QByteArray> raw;
        std::vector<std::uint8_t> null;
    };
    Value cellValue(std::size_t row, std::size_t f) const;
    void storeCell(std::size_t row, std::size_t f, const Value& v);
    void insertRowAt(std::size_t row);
    void eraseRow(std::size_t row);
    std::vector<Value> rowValues(std::size_t row) const;
    Value normalise(int f, const Value& v) const;
    void notifyReset();
    void notifyData();

    std::vector<FieldDef> fields_;
    std::vector<Column> cols_;
    std::size_t rowCount_ = 0;
    std::vector<RowState> rowStates_;
    std::vector<std::int32_t> rowOrders_;
    std::vector<std::vector<Value>> oldValues_;
    std::vector<LoggedRow> deleted_;
    std::int32_t nextOrder_ = 0;
    std::int32_t autoInc_ = 1;

    State state_ = State::Inactive;
    long cursor_ = -1;      // 0-based current row, -1 when empty
    bool eof_ = true, bof_ = true;
    std::vector<Value> buffer_;
    int disableCount_ = 0;
    bool modified_ = false;
};

} // namespace quorel
