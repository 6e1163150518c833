/*
 * Exercises DataTable's record cycle: append, setValue and post to add records, first, next and
 * eof to walk them, and the change log of row states, old values and deleted rows. A load marks
 * the table unmodified, so later edits are logged against the loaded values. Every test needs
 * field definitions before createTable, and createTable before append. The tests also cover close,
 * field names that clash, and fixed-size kinds given as raw bytes.
 */
#include "shell/command_guard.h"
#include "shell/data_table.h"

#include <gtest/gtest.h>

using namespace quorel;

namespace {
// Clearing the definitions first lets a table be set up again; the text field holds at most 5
// bytes.
void makeTable(DataTable& t) {
    t.clearFieldDefs();
    t.addFieldDef("trat", KindText, 5);
    t.addFieldDef("y", KindNumber);
    t.createTable();
}
} // namespace

TEST(DataTable, AppendPostReadAndNulls) {
    DataTable t;
    makeTable(t);
    // An empty table reports record 0, and after first() the first record is 1, so recNo counts
    // from one while rowState and rowOrder take row indices from zero.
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
    // In UTF-8 "a" takes one byte and "ç" and "ú" two each, so the five bytes end exactly after
    // "ú" and "açú" is what comes back.
    EXPECT_EQ(t.asText(0), QString("açú"));
    EXPECT_EQ(t.asNumber(1), 2.5);
    t.next();
    // The second record never had field 1 set, so it reads as null rather than 0.
    EXPECT_TRUE(t.isNull(1));
    t.next();
    EXPECT_TRUE(t.eof());
    EXPECT_EQ(t.rowState(0), DataTable::RowState::Inserted);
    EXPECT_EQ(t.rowOrder(1), 1);
}

TEST(DataTable, DuplicateNamesRefusedAndEditLogsOldValues) {
    DataTable t;
    makeTable(t);
    // Field names clash regardless of case: "TRAT" is refused because "trat" exists.
    EXPECT_THROW(t.addFieldDef("TRAT", KindText, 10), CommandError);
    t.append();
    t.setValue(1, 1.0);
    t.post();
    // The load replaces the appended record with one loaded row and sets the baseline, so the edit
    // below is Updated and keeps 1.0 as its old value.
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
    EXPECT_EQ(std::get<double>(t.oldValues(0)[1]), 1.0);
    // Deleting a loaded row removes it from the records but keeps its values in deletedRows.
    t.deleteCurrent();
    EXPECT_EQ(t.recordCount(), 0);
    ASSERT_EQ(t.deletedRows().size(), 1u);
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
    // Deleting during an append discards only the unposted record; the posted 1.0 stays.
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
    // With no field definitions createTable throws.
    EXPECT_THROW(t.createTable(), CommandError);
    makeTable(t);
    t.append();
    t.post();
    ASSERT_TRUE(t.modified());
    t.close();
    EXPECT_FALSE(t.active());
    EXPECT_EQ(t.recordCount(), 0);
    EXPECT_FALSE(t.modified());
    // close keeps the field definitions, so createTable below reopens the table without adding
    // fields, while append on the closed table throws.
    EXPECT_EQ(t.fieldCount(), 2);
    EXPECT_THROW(t.append(), CommandError);
    t.createTable();
    EXPECT_EQ(t.recordCount(), 0);
}

TEST(DataTable, FixedSizeKindsReadAsNumbersAndTakeOnlyTheirBytes) {
    DataTable t;
    // Kinds 3 and 11 take raw bytes: 4 for the 32-bit integer, 8 for the double.
    t.addFieldDef("i", 3);
    t.addFieldDef("d", 11);
    t.createTable();
    t.append();
    const std::int32_t i = -7;
    const double when = 45000.5;
    t.setValue(0, QByteArray(reinterpret_cast<const char*>(&i), 4));
    t.setValue(1, QByteArray(reinterpret_cast<const char*>(&when), 8));
    // A value of the wrong length, or a double instead of bytes, is refused for a fixed-size kind.
    EXPECT_THROW(t.setValue(0, QByteArray("\x01\x02", 2)), CommandError);
    EXPECT_THROW(t.setValue(0, 3.0), CommandError);
    t.post();
    EXPECT_EQ(t.numberAt(0, 0), -7.0);
    EXPECT_EQ(t.numberAt(0, 1), 45000.5);
    // textAt writes the integer as plain "-7".
    EXPECT_EQ(t.textAt(0, 0), "-7");
}
