#pragma once
// The one data table every analysis reads: ordered fields, ordered records, null as the
// missing value, a cursor, and the writer operations used by the editor, importers and
// design generators. Plain QtCore: no widget depends on it and it runs in tests as it is.
#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <new>
#include <utility>
#include <variant>
#include <vector>

namespace quorel {

enum FieldKind : int { KindText = 1, KindNumber = 6 };

// The most fields a table read from a file may have: as many as a data file describes.
inline constexpr int kMaxFields = 65535;
// The most memory a table read from a file may take, counted as its columns hold it: a data file
// or a delimited text whose table would need more is refused before anything is allocated, so
// that every table one of them gives can be saved and opened again.
inline constexpr std::size_t kMaxTableBytes = std::size_t{2} << 30;

// The memory of the table's columns and row states comes zeroed from the system (calloc). A vector
// first grown to its length inside a FreshColumns scope (on the same thread) keeps that memory as
// it is for its new elements: zero bytes are the value every element starts with (a number 0, a
// text or byte string QString() / QByteArray(), an unchanged row, an order 0), so the pages of a
// large table's values that are never written (missing values, unchanged rows) are never touched
// and take no memory. Anywhere else elements are made as usual.
inline thread_local bool t_freshColumns = false;
inline bool freshColumns() { return t_freshColumns; }
class FreshColumns {
public:
    FreshColumns();
    ~FreshColumns();
    FreshColumns(const FreshColumns&) = delete;
    FreshColumns& operator=(const FreshColumns&) = delete;

private:
    bool outer_;
};

template <class T>
class ColumnAllocator {
public:
    using value_type = T;
    ColumnAllocator() noexcept = default;
    template <class U>
    ColumnAllocator(const ColumnAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) {
        void* p = std::calloc(n, sizeof(T));
        if (!p) throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, std::size_t) noexcept { std::free(p); }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        if constexpr (sizeof...(Args) == 0)
            if (freshColumns()) return;   // the zero bytes calloc gave
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
    friend bool operator==(const ColumnAllocator&, const ColumnAllocator&) noexcept { return true; }
};
template <class T>
using ColumnVector = std::vector<T, ColumnAllocator<T>>;

// Kind codes the table keeps. Texts (1, 23, 24, 38) are held as QString, numbers (6) as double,
// every other known kind as its raw bytes: the length-prefixed binary and long-text kinds
// (12, 13, 15, 16, 17, 39) and the fixed-size kinds listed by fixedKindSize().
bool isTextKind(int kind);
bool isBlobKind(int kind);
// Bytes a value of a fixed-size kind occupies (6 included); -1 for a kind that is not fixed-size.
int fixedKindSize(int kind);
// A kind code the table and the data file know how to hold.
bool isKnownKind(int kind);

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

// The table's refusal of a text typed into a numeric field: "\"abc\" não é um número válido".
QString notANumberMessage(const QString& text);
// The sentence that tells how many numbers that are not finite (NaN, infinities) were read as
// missing values, by a data file or an import; empty for 0.
QString nonFiniteMessage(std::int64_t count);
// The table's refusal of a second field of the same name (names are compared without regard to case).
QString duplicateFieldNameMessage(const QString& name);
// A value of a fixed-size kind that stands for a floating-point number (currency, dates and
// times) holding NaN or an infinity. Such values, like non-finite numbers, are missing values.
bool isNonFiniteRaw(int kind, const QByteArray& bytes);

class DataTable : public QObject {
    Q_OBJECT
public:
    enum class State { Inactive, Browse, Insert, Edit };

    explicit DataTable(QObject* parent = nullptr);

    // Open state.
    bool active() const { return state_ != State::Inactive; }
    State state() const { return state_; }
    // Closes the table: its records are dropped (nothing reopens them), definitions stay.
    void close();

    // Structure.
    void clearFieldDefs();
    // Adds a definition; throws CommandError on a duplicate name (case-insensitive).
    void addFieldDef(const QString& name, int kind, int size = 0);
    void addFieldDef(const FieldDef& def);
    // Creates an empty table from the definitions and opens it; throws CommandError when there
    // are no definitions.
    void createTable();
    // All field definitions in order.
    const std::vector<FieldDef>& fieldDefs() const { return fields_; }
    int fieldCount() const { return static_cast<int>(fields_.size()); }
    const FieldDef& field(int i) const { return fields_.at(static_cast<std::size_t>(i)); }
    // Position of a field by exact, case-sensitive name; -1 when absent.
    int fieldIndex(const QString& name) const;
    void setFieldLabel(int i, const QString& label);

    // Records and cursor. recNo() is 1-based, 0 when the table is empty or closed. Moving the
    // cursor (first, next, prior, last, gotoRecord, append) posts the record being inserted or
    // edited when a value was set, and drops it otherwise.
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
    // texts are cut to the field's size at a character boundary; null clears the field. A number
    // that is NaN or infinite is stored as null; a text for a numeric field must read as a finite
    // number (C locale), otherwise CommandError(notANumberMessage(text)).
    void setValue(int f, const Value& v);
    void post();
    void cancel();
    void deleteCurrent();
    // Whether a value was set in the record being inserted or edited.
    bool editModified() const { return bufferModified_; }
    // Ends an insert or edit in progress: posted when a value was set, dropped otherwise.
    void checkBrowseMode() { checkBrowse(); }

    // Controls: while disabled (the calls nest) the grid is not refreshed.
    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return disableCount_ > 0; }
    // Puts the counter back to zero (used by the command guard after a failure).
    void resetControls();

    // The unsaved-changes flag: set by edits and structure changes, cleared by load and save.
    bool modified() const { return modified_; }
    void setModified(bool m) { modified_ = m; }

    // Change log (written to the data file). Rows inserted since the table was created or loaded
    // stay "inserted" when edited; any other row edited becomes "updated" and keeps its values
    // from before its first edit. Old values are held only for the rows that have them.
    struct LoggedRow {
        std::vector<Value> values;
        std::int32_t order = 0;
    };
    enum class RowState : std::uint8_t { Unchanged = 0, Inserted = 4, Updated = 8 };
    static_assert(static_cast<int>(RowState::Unchanged) == 0, "fresh column memory holds unchanged rows");
    RowState rowState(int row) const { return rowStates_.at(static_cast<std::size_t>(row)); }
    std::int32_t rowOrder(int row) const { return rowOrders_.at(static_cast<std::size_t>(row)); }
    // Old values of an updated row (empty unless rowState(row) == Updated).
    const std::vector<Value>& oldValues(int row) const;
    // Number of rows holding old values.
    std::size_t updatedRowCount() const { return oldValues_.size(); }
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
    // Returns how many non-finite numbers became missing values (see load(Contents&&)).
    std::size_t load(const std::vector<FieldDef>& fields, std::vector<LoadedRow>&& rows,
                     std::vector<LoggedRow>&& deleted, std::int32_t autoInc);

    // Column storage: numbers in num, texts in text, other kinds in raw; null[row] != 0 for a
    // missing value. Only the vector matching the field's kind is filled.
    struct Column {
        ColumnVector<double> num;
        ColumnVector<QString> text;
        ColumnVector<QByteArray> raw;
        ColumnVector<std::uint8_t> null;
    };
    // A whole table in column form, for bulk loading (the data-file reader).
    struct Contents {
        std::vector<FieldDef> fields;
        std::vector<Column> columns;              // one per field, each of rowCount entries
        std::size_t rowCount = 0;
        ColumnVector<RowState> states;            // rowCount entries
        ColumnVector<std::int32_t> orders;        // rowCount entries
        std::vector<std::pair<std::size_t, std::vector<Value>>> oldValues;  // of Updated rows
        std::vector<LoggedRow> deleted;
        std::int32_t autoInc = 1;
        // The loader looked at every number of the rows it filled and found none NaN or infinite
        // (its numeric columns then need no second look).
        bool numbersFinite = false;
    };
    // Replaces the table by contents (checked for consistency; duplicate names refused) and opens it.
    // Numbers that are NaN or infinite (and such values of the floating-point fixed-size kinds)
    // become missing values, in the rows and in the change log alike; the result is how many of
    // the rows' values did. On an error the table is left as it was.
    std::size_t load(Contents&& contents);
    // Read-only access to a column (for bulk writers).
    const Column& column(int f) const { return cols_.at(static_cast<std::size_t>(f)); }

signals:
    // Emitted when controls are enabled: structure or rows may have changed.
    void tableReset();
    // A single value or the cursor changed.
    void dataChanged();

private:
    Value cellValue(std::size_t row, std::size_t f) const;
    void storeCell(std::size_t row, std::size_t f, const Value& v);
    void insertRowAt(std::size_t row);
    void eraseRow(std::size_t row);
    // Moves the old values of rows from 'from' on by delta rows.
    void shiftOldValues(std::size_t from, long delta);
    std::vector<Value> rowValues(std::size_t row) const;
    Value normalise(int f, const Value& v) const;
    void rebuildNameIndex();
    void clearRows();
    // Empties the columns and the change log, their memory freed on another thread.
    void releaseRows();
    void notifyReset();
    void notifyData();
    void checkBrowse();

    std::vector<FieldDef> fields_;
    QHash<QString, int> nameIndex_;      // exact name -> position
    QSet<QString> foldedNames_;          // case-folded names, for the duplicate check
    std::vector<Column> cols_;
    std::size_t rowCount_ = 0;
    ColumnVector<RowState> rowStates_;
    ColumnVector<std::int32_t> rowOrders_;
    std::map<std::size_t, std::vector<Value>> oldValues_;   // row -> values before its update
    std::vector<LoggedRow> deleted_;
    std::int32_t nextOrder_ = 0;
    std::int32_t sessionOrder_ = 0;   // orders from here on were given since the create or load
    std::int32_t autoInc_ = 1;

    State state_ = State::Inactive;
    long cursor_ = -1;      // 0-based current row, -1 when empty
    bool eof_ = true, bof_ = true;
    std::vector<Value> buffer_;
    bool bufferModified_ = false;
    int disableCount_ = 0;
    bool modified_ = false;
};

// Disables a table's controls for its lifetime (enabled again when it goes out of scope).
struct ControlsDisabled {
    explicit ControlsDisabled(DataTable& t) : table(t) { table.disableControls(); }
    ~ControlsDisabled() { table.enableControls(); }
    ControlsDisabled(const ControlsDisabled&) = delete;
    ControlsDisabled& operator=(const ControlsDisabled&) = delete;
    DataTable& table;
};

} // namespace quorel
