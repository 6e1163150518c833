/*
 * Tests DataTable, the record store whose fields are defined first and made live by createTable,
 * then filled by append, setValue and post, moved through by first, next and gotoRecord, and
 * trimmed by deleteCurrent. Beside the values, the table keeps for each row a state, an order, the
 * values from before an update, and a log of deleted rows; the tests check that these stay with
 * their rows as rows shift. Other tests cover how set values are converted: byte kinds, non-finite
 * numbers and text. They also cover case-blind uniqueness of field names. Each test builds its own
 * table, so none depends on another.
 */
#include "services/command_guard.h"
#include "data/data_table.h"

#include <gtest/gtest.h>
#include <bit>

#include <limits>

using namespace quorel;

namespace {
// Clears the definitions first so it also works on a table that has fields, then gives a 5-byte
// text at index 0 and a number at index 1 and creates the table, which append needs.
void makeTable(DataTable& t) {
    t.clearFieldDefs();
    t.addFieldDef("trat", KindText, 5);
    t.addFieldDef("y", KindNumber);
    t.createTable();
}
} // namespace

// Columns grown to their length in fresh memory hold the values every element starts with (the
// zero bytes the system gave are left as they are); anywhere else, memory a vector reuses is made
// into those values as usual.
TEST(DataTable, ColumnsMadeInFreshMemoryStartAsDefaultValues) {
    constexpr std::size_t n = 100000;
    DataTable::Column c;
    ColumnVector<DataTable::RowState> states;
    ColumnVector<std::int32_t> orders;
    {
        // Only the resizes inside this scope run while fresh exists; the checks below run after it
        // ends.
        FreshColumns fresh;
        c.num.reserve(n);
        c.num.resize(n);
        c.text.resize(n);
        c.raw.resize(n);
        states.resize(n);
        orders.resize(n);
    }
    // Steps of 997 sample 101 rows, from 0 to 99700, across the whole length.
    for (std::size_t r = 0; r < n; r += 997) {
        // Comparing bits checks for +0.0 exactly, which a comparison of doubles would not tell
        // from -0.0.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(c.num[r]), 0u);
        EXPECT_TRUE(c.text[r].isNull());
        EXPECT_EQ(c.text[r], QString());
        EXPECT_TRUE(c.raw[r].isNull());
        EXPECT_EQ(states[r], DataTable::RowState::Unchanged);
        EXPECT_EQ(orders[r], 0);
    }
    c.text[5] = QStringLiteral("texto");
    // Shrinking keeps the elements below the new size.
    c.text.resize(10);
    EXPECT_EQ(c.text[5], QStringLiteral("texto"));

    ColumnVector<double> reused{1.5, 2.5, 3.5};
    reused.pop_back();
    // The third slot last held 3.5; growing back must make it 0.0, not keep the old value.
    reused.resize(3);
    EXPECT_EQ(reused[2], 0.0);
}

TEST(DataTable, AppendPostReadAndNulls) {
    DataTable t;
    makeTable(t);
    // An empty table reports record 0; records count from 1, as first shows.
    EXPECT_EQ(t.recNo(), 0);
    t.append();
    t.setValue(0, QString("açúcar"));   // cut to 5 bytes at a character boundary
    t.setValue(1, 2.5);
    t.post();
    t.append();
    t.setValue(0, QString("b"));
    t.post();
    ASSERT_EQ(t.recordCount(), 2);
    EXPECT_TRUE(t.modified());
    t.first();
    EXPECT_EQ(t.recNo(), 1);
    // In UTF-8, a takes 1 byte and ç and ú take 2 each, so 5 bytes end after ú.
    EXPECT_EQ(t.asText(0), QString("açú"));
    EXPECT_EQ(t.asNumber(1), 2.5);
    t.next();
    // The second record never set field 1, so it stays missing.
    EXPECT_TRUE(t.isNull(1));
    t.next();
    EXPECT_TRUE(t.eof());
    // rowState and rowOrder index rows from 0, unlike recNo.
    EXPECT_EQ(t.rowState(0), DataTable::RowState::Inserted);
    EXPECT_EQ(t.rowOrder(1), 1);
}

TEST(DataTable, DuplicateNamesRefusedAndEditLogsOldValues) {
    DataTable t;
    makeTable(t);
    // Differs from "trat" only in case, so it is refused.
    EXPECT_THROW(t.addFieldDef("TRAT", KindText, 10), CommandError);
    t.append();
    t.setValue(1, 1.0);
    t.post();
    // Loading replaces the rows with one unchanged row and clears modified, so the next edit
    // counts as an update.
    t.load({t.field(0), t.field(1)}, [] {
        std::vector<DataTable::LoadedRow> rows(1);
        rows[0].values = {QString("a"), 1.0};
        return rows;
    }(), {}, 1);
    EXPECT_FALSE(t.modified());
    t.first();
    t.setValue(1, 9.0);
    t.post();
    EXPECT_EQ(t.rowState(0), DataTable::RowState::Updated);
    // The value from before the edit is kept while the row holds 9.0.
    EXPECT_EQ(std::get<double>(t.oldValues(0)[1]), 1.0);
    t.deleteCurrent();
    EXPECT_EQ(t.recordCount(), 0);
    ASSERT_EQ(t.deletedRows().size(), 1u);
    // The log holds the value from before the update, not 9.0.
    EXPECT_EQ(std::get<double>(t.deletedRows()[0].values[1]), 1.0);
}

TEST(DataTable, DeleteWhileAppendingDropsOnlyTheNewRecord) {
    DataTable t;
    makeTable(t);
    t.append();
    t.setValue(1, 1.0);
    t.post();
    t.append();
    t.setValue(1, 2.0);
    // The unposted new record is discarded; the posted one stays.
    t.deleteCurrent();
    ASSERT_EQ(t.recordCount(), 1);
    EXPECT_EQ(t.numberAt(0, 1), 1.0);
    // While editing, the edit is dropped and the record deleted.
    t.first();
    t.setValue(1, 5.0);
    t.deleteCurrent();
    EXPECT_EQ(t.recordCount(), 0);
    EXPECT_TRUE(t.deletedRows().empty());   // inserted in this session: no trace
}

TEST(DataTable, CloseDropsRecordsAndCreateNeedsFields) {
    DataTable t;
    // A table with no field definitions cannot be created.
    EXPECT_THROW(t.createTable(), CommandError);
    makeTable(t);
    t.append();
    t.post();
    ASSERT_TRUE(t.modified());
    // Closing keeps the two definitions but drops the records and the modified flag; append is
    // refused until createTable runs again.
    t.close();
    EXPECT_FALSE(t.active());
    EXPECT_EQ(t.recordCount(), 0);
    EXPECT_FALSE(t.modified());
    EXPECT_EQ(t.fieldCount(), 2);
    EXPECT_THROW(t.append(), CommandError);
    t.createTable();
    EXPECT_EQ(t.recordCount(), 0);
}

TEST(DataTable, FixedSizeKindsReadAsNumbersAndTakeOnlyTheirBytes) {
    DataTable t;
    t.addFieldDef("i", 3);
    t.addFieldDef("d", 11);
    t.createTable();
    t.append();
    const std::int32_t i = -7;
    const double when = 45000.5;
    // Field 0 takes the 4 bytes of an int32, field 1 the 8 bytes of a double.
    t.setValue(0, QByteArray(reinterpret_cast<const char*>(&i), 4));
    t.setValue(1, QByteArray(reinterpret_cast<const char*>(&when), 8));
    // A byte count other than the field's size is refused, and so is a number.
    EXPECT_THROW(t.setValue(0, QByteArray("\x01\x02", 2)), CommandError);
    EXPECT_THROW(t.setValue(0, 3.0), CommandError);
    t.post();
    EXPECT_EQ(t.numberAt(0, 0), -7.0);
    EXPECT_EQ(t.numberAt(0, 1), 45000.5);
    EXPECT_EQ(t.textAt(0, 0), "-7");
}

TEST(DataTable, NonFiniteNumbersAreNeverHeld) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    DataTable t;
    t.addFieldDef("y", KindNumber);
    t.addFieldDef("d", 9);   // a date: a double of days
    t.createTable();
    t.append();
    t.setValue(0, 1.5);
    t.setValue(0, nan);   // a NaN or an infinity set is a missing value
    t.setValue(1, QByteArray(reinterpret_cast<const char*>(&inf), 8));
    EXPECT_TRUE(t.isNull(0));
    EXPECT_TRUE(t.isNull(1));
    t.setValue(0, -inf);
    EXPECT_TRUE(t.isNull(0));
    // Texts must spell a finite number: anything else keeps the value and says why, in Portuguese.
    t.setValue(0, QString(" 2.5 "));
    // Refused, in order: non-finite spellings, a value too large for a double, a non-number and a
    // comma as decimal mark.
    for (const char* text : {"nan", "inf", "-INF", "1e400", "abc", "1,5"}) {
        try {
            t.setValue(0, QString::fromUtf8(text));
            ADD_FAILURE() << text << " accepted";
        } catch (const CommandError& e) {
            EXPECT_EQ(QString::fromUtf8(e.what()), notANumberMessage(QString::fromUtf8(text)));
        }
    }
    EXPECT_EQ(notANumberMessage("abc"), QString::fromUtf8("\"abc\" não é um número válido"));
    t.post();
    EXPECT_EQ(t.numberAt(0, 0), 2.5);

    // Loaded contents: non-finite numbers become missing and are counted.
    DataTable::Contents c;
    c.fields = t.fieldDefs();
    c.rowCount = 3;
    c.columns.resize(2);
    c.columns[0].num = {nan, 4.0, inf};
    c.columns[0].null = {0, 0, 1};   // the last is missing already: not counted
    const double day = 45000.0;
    // A valid day, NaN bytes, and an empty value already marked missing.
    c.columns[1].raw = {QByteArray(reinterpret_cast<const char*>(&day), 8), QByteArray(reinterpret_cast<const char*>(&nan), 8), {}};
    c.columns[1].null = {0, 0, 1};
    c.states.assign(3, DataTable::RowState::Unchanged);
    c.orders.assign(3, 0);
    // Counts 2: the NaN at row 0 of column 0 and the NaN bytes at row 1 of column 1.
    EXPECT_EQ(t.load(std::move(c)), 2u);
    EXPECT_TRUE(t.isNullAt(0, 0));
    EXPECT_EQ(t.numberAt(1, 0), 4.0);
    EXPECT_EQ(t.numberAt(0, 1), 45000.0);
    EXPECT_TRUE(t.isNullAt(1, 1));
}

TEST(DataTable, OldValuesFollowTheirRowsWhenRowsAreDeleted) {
    DataTable t;
    // Four rows holding 0, 1, 2 and 3.
    t.load({FieldDef{"y", "y", KindNumber, 0, false}}, [] {
        std::vector<DataTable::LoadedRow> rows(4);
        for (int r = 0; r < 4; ++r) rows[static_cast<std::size_t>(r)].values = {double(r)};
        return rows;
    }(), {}, 1);
    // Records 2 and 4 are rows 1 and 3; they become 20 and 40, keeping 1 and 3 as old values.
    for (int rec : {2, 4}) {
        t.gotoRecord(rec);
        t.setValue(0, 10.0 * rec);
        t.post();
    }
    ASSERT_EQ(t.updatedRowCount(), 2u);
    t.gotoRecord(1);
    // Row 0 was unchanged, so only the old values of rows 1 and 3 shift, to rows 0 and 2.
    t.deleteCurrent();   // rows 1, 2, 3 move up
    ASSERT_EQ(t.recordCount(), 3);
    EXPECT_EQ(t.rowState(0), DataTable::RowState::Updated);
    EXPECT_EQ(std::get<double>(t.oldValues(0)[0]), 1.0);
    EXPECT_TRUE(t.oldValues(1).empty());
    EXPECT_EQ(std::get<double>(t.oldValues(2)[0]), 3.0);
    // Deleting an updated row logs its values from before the update.
    t.gotoRecord(3);
    t.deleteCurrent();
    EXPECT_EQ(t.updatedRowCount(), 1u);
    ASSERT_EQ(t.deletedRows().size(), 2u);
    EXPECT_EQ(std::get<double>(t.deletedRows()[1].values[0]), 3.0);
}

TEST(DataTable, FieldsAreFoundByNameAndNamesAreUniqueWithoutRegardToCase) {
    DataTable t;
    t.addFieldDef("Peso", KindNumber);
    t.addFieldDef("Ação", KindText, 10);
    EXPECT_THROW(t.addFieldDef("AÇÃO", KindNumber), CommandError);
    EXPECT_EQ(t.fieldIndex("Ação"), 1);
    // Lookup is case-sensitive, although uniqueness is not.
    EXPECT_EQ(t.fieldIndex("peso"), -1);   // found by its exact name only
    t.clearFieldDefs();
    EXPECT_EQ(t.fieldIndex("Peso"), -1);
    t.addFieldDef("peso", KindNumber);     // free again
    t.createTable();

    DataTable::Contents c;
    c.fields = {FieldDef{"a", "a", KindNumber, 0, false}, FieldDef{"A", "A", KindNumber, 0, false}};
    c.columns.resize(2);
    try {
        t.load(std::move(c));
        ADD_FAILURE() << "duplicate accepted";
    } catch (const CommandError& e) {
        // The load must fail on "A", the second name that matches an earlier one without regard to
        // case.
        EXPECT_STREQ(e.what(), "O nome de campo \"A\" aparece mais de uma vez.");
    }
    // Field "peso" is still at index 0 after the failed load.
    EXPECT_EQ(t.fieldIndex("peso"), 0);   // a refused load leaves the table as it was
}
