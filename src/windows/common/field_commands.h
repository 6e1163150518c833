#pragma once
// The data editor's "&Campos" commands: adding, deleting and renaming fields and converting a
// column between number and text. Every structure change builds the new table apart from the
// current one and replaces it only when the whole table was built, so a failure leaves the
// table as it was.
#include "data/data_table.h"

#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace quorel {

// A field name made of ASCII letters, digits and '_': Portuguese accented vowels and 'ç' lose
// their accent (in lower case), blanks become '_', other characters are dropped, a leading digit
// gets a "V" before it, and an empty result becomes "Var_Nova".
QString ValidFieldName(const QString& text);

// One field of a rebuilt table: its definition, the field of the current table whose values it
// takes (-1: it starts null), and an optional conversion of each value on the way.
struct FieldPlan {
    FieldDef def;
    int source = -1;
    std::function<Value(const Value&)> convert;
};

// The current fields, each taking its own values.
std::vector<FieldPlan> currentFieldsPlan(const DataTable& table);

// Replaces the open table by one with the planned fields, carrying every record over (a record
// being entered is posted first). Texts are cut to their field's size. The new table is complete
// before it replaces the current one: any error (no field left, a duplicate name, a failed
// conversion) leaves the table untouched. Afterwards the table is modified, and its cursor is on
// the last record.
void rebuildTable(DataTable& table, const std::vector<FieldPlan>& plan);

// Size of the text fields "&Acrescentar" adds and of a column converted to text.
inline constexpr int kAddedTextSize = 30;
inline constexpr int kConvertedTextSize = 120;
// Most fields "&Acrescentar" adds at once: each one is asked for in its own box.
inline constexpr int kMaxNewFields = 255;

// A text as a number, with '.' or ',' as the decimal mark and no thousands separator; blanks
// around it are ignored. Empty or unreadable texts give null.
Value textToNumber(const QString& text);

// Converts a number field to text (size kConvertedTextSize, the number's text in the user's
// locale) or a text field to a number (textToNumber). Returns how many non-empty texts did not
// read as numbers and became missing. Throws CommandError for any other kind of field.
int convertColumnType(DataTable& table, int field);

// "Deleção de campos": the fields of the table, several of which may be selected for deletion.
class TField_Del : public QDialog {
    Q_OBJECT
public:
    explicit TField_Del(QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QListWidget* LB_Var = nullptr;
    QPushButton* Ok = nullptr;
    QPushButton* Cancel = nullptr;

    // Replaces the list's items by names, in order.
    void CarregarCampos(const QStringList& names);
    // Names of the items not selected, in order.
    QStringList keptNames() const;

public slots:
    void CancelClick();
};

// Created the first time it is needed and kept.
TField_Del& Field_Del();

// "Nomes": new names typed one by one over the list of the table's fields, then made effective.
class TForm_nomes : public QDialog {
    Q_OBJECT
public:
    explicit TForm_nomes(QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;
    QListWidget* LB_nomes = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* Edit_nn = nullptr;
    QPushButton* Ok = nullptr;        // "Trocar"
    QPushButton* bt_efet = nullptr;   // "Efetivar"
    QPushButton* BT_fim = nullptr;    // "Abandonar"

    // The table the dialog renames (the data editor's).
    void setTable(DataTable* table) { table_ = table; }
    // Fills the list with the field names, selects the first and focuses the edit.
    void FormActivate();
    // The list's items, trimmed.
    QStringList names() const;

public slots:
    // "Trocar": the selected item takes the cleaned typed name.
    void OkClick();
    // "Efetivar": renames the table's fields after the list, keeping every value; on success
    // the dialog closes with OK, on failure it stays open with the names as typed.
    void bt_efetClick();
    // "Abandonar": closes changing nothing.
    void BT_fimClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    DataTable* table_ = nullptr;
};

// Created the first time it is needed and kept.
TForm_nomes& Form_nomes();

} // namespace quorel
