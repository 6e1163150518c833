// The "&Campos" commands of the data editor, with scripted prompts and the field dialogs driven
// through their controls.
#include "data/bdt_file.h"
#include "data/data_table.h"
#include "services/command_guard.h"
#include "windows/common/field_commands.h"
#include "windows/common/graph_form.h"
#include "windows/common/table_grid_model.h"
// GCC 12 reports a false maybe-uninitialized on the optional<QString> answers of this header.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include "support/scripted_prompts.h"
#pragma GCC diagnostic pop

#include <QAction>
#include <QFile>
#include <algorithm>
#include <memory>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

// gtest finds PrintTo by argument-dependent lookup. Placing it in the global namespace beside
// QString makes failed QString comparisons print as quoted UTF-8 text.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

using namespace quorel;
using quorel::test::ScopedPrompts;

namespace {

// Each case pairs raw text with the expected name. Blanks become '_', the listed accented letters
// become plain letters and other characters are dropped. A leading digit gets a "V" prefix but a
// leading '_' does not, and a name left empty becomes "Var_Nova", as "(%)" and "" show.
TEST(ValidFieldName, CleansNamesIntoLettersDigitsAndUnderscores) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"Peso médio", "Peso_medio"},
        {"2ª colheita", "V2_colheita"},
        {"(%)", "Var_Nova"},
        {"", "Var_Nova"},
        {"AÇÃO Útil", "AcaO_util"},      // accented capitals become the plain lower-case letter
        {"Ôôêíìîúùûõòóàâ", "ooeiiiuuuoooaa"},
        {"  x ", "__x_"},                // blanks are not trimmed: each becomes '_'
        {"x-y/z.1", "xyz1"},
        {"über ñ", "ber_"},              // letters outside the list are dropped
        {"7", "V7"},
        {"_7", "_7"},
        {"Var_3", "Var_3"},
    };
    for (const auto& c : cases) EXPECT_EQ(ValidFieldName(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

// Comma or point works as the decimal separator, surrounding blanks are ignored and exponents are
// read. Grouping, both separators, a blank inside, trailing letters, infinity, NaN or no text at
// all give a null value.
TEST(TextToNumber, AcceptsPointOrCommaAndNothingElse) {
    EXPECT_EQ(std::get<double>(textToNumber("1,5")), 1.5);
    EXPECT_EQ(std::get<double>(textToNumber(" 2.5 ")), 2.5);
    EXPECT_EQ(std::get<double>(textToNumber("-1e3")), -1000.0);
    for (const char* bad : {"", "   ", "abc", "1.234,5", "1 000", "inf", "nan", "12a"})
        EXPECT_TRUE(isNullValue(textToNumber(bad))) << bad;
}

// Three fields with values and missing values; the table is as read from its file.
class FieldCommandsTest : public ::testing::Test {
protected:
    // The table the commands edit and the checks read.
    DataTable table;
    // The form is built on table, so its commands change the same table that the helpers below
    // inspect.
    TGraphForm form{table};
    // Collects every message shown and supplies the scripted answers and inputs the commands ask
    // for.
    ScopedPrompts p;
    // Temporary folder holding the data file. It goes away with the fixture, so each test starts
    // without a saved file.
    QTemporaryDir dir;

    // Record 2 has Peso and obs null while record 3 has an empty obs string, so tests can tell
    // null from empty text. Clearing the modified flag and pointing CurrentFileName at a file that
    // does not exist yet lets tests see whether a command changed or saved the table.
    void SetUp() override {
        table.clearFieldDefs();
        table.addFieldDef("trat", KindText, 100);
        table.addFieldDef("Peso", KindNumber);
        table.addFieldDef("obs", KindText, 100);
        table.createTable();
        const std::vector<std::vector<Value>> rows = {
            {QString("a"), 1.5, QString("x")},
            {QString("b"), Value{}, Value{}},
            {QString("c"), -2.25, QString("")},
        };
        for (const auto& row : rows) {
            table.append();
            for (int f = 0; f < 3; ++f) table.setValue(f, row[static_cast<std::size_t>(f)]);
            table.post();
        }
        table.setModified(false);
        form.CurrentFileName = dir.filePath("dados.bdt");
        form.setGridMode(TGraphForm::GridMode::Editing);
    }

    QStringList names() const {
        QStringList n;
        for (const auto& f : table.fieldDefs()) n << f.name;
        return n;
    }
    // Values of a field by name, in record order.
    std::vector<Value> column(const QString& name) const {
        // An unknown name fails the test and yields an empty vector instead of reading at index
        // -1.
        const int f = table.fieldIndex(name);
        EXPECT_GE(f, 0) << name.toStdString();
        std::vector<Value> v;
        if (f >= 0)
            for (int r = 0; r < table.recordCount(); ++r) v.push_back(table.valueAt(r, f));
        return v;
    }
    // The table as it stands, for comparing before and after a failed command.
    std::pair<std::vector<FieldDef>, std::vector<std::vector<Value>>> snapshot() const {
        std::vector<std::vector<Value>> rows;
        for (int r = 0; r < table.recordCount(); ++r) {
            rows.emplace_back();
            for (int f = 0; f < table.fieldCount(); ++f) rows.back().push_back(table.valueAt(r, f));
        }
        // Definitions go through sameDefs for comparison; values are compared with ==.
        return {table.fieldDefs(), rows};
    }
    void expectOriginalValues() {
        EXPECT_EQ(column("trat"), (std::vector<Value>{QString("a"), QString("b"), QString("c")}));
        EXPECT_EQ(column("Peso"), (std::vector<Value>{1.5, Value{}, -2.25}));
        EXPECT_EQ(column("obs"), (std::vector<Value>{QString("x"), Value{}, QString("")}));
    }
    // The saved file, read back.
    std::unique_ptr<DataTable> reloaded() const {
        auto t = std::make_unique<DataTable>();
        // Reads the file at CurrentFileName into a fresh table, so the checks see what was written
        // rather than what is in memory.
        loadBdtFile(*t, form.CurrentFileName);
        return t;
    }
    // True when the exact text is among the messages shown so far, in any position.
    bool said(const QString& text) const { return p.messages().contains(text); }
    // Makes record 0 of column c the grid's current cell, which is how the type-change command
    // learns its column.
    void selectColumn(int c) { form.DBGrid1->setCurrentIndex(form.DataSource1->index(0, c)); }
};

// Compares only name, label, kind and size, position by position. Definitions differing in
// anything else still count as equal.
bool sameDefs(const std::vector<FieldDef>& a, const std::vector<FieldDef>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].name != b[i].name || a[i].label != b[i].label || a[i].kind != b[i].kind || a[i].size != b[i].size)
            return false;
    return true;
}

TEST_F(FieldCommandsTest, AcrescentarAddsFieldsKeepingEveryValueAndSaves) {
    // "abc" is not a number and "300" is outside 1 to 255, so the count is asked for again until
    // "2" is given. "peso" is refused next to the existing "Peso", and the first name is asked for
    // again. "Nova coluna" is cleaned to "Nova_coluna" and made numeric by Yes, while "Var5"
    // becomes text of kAddedTextSize by No.
    p.inputs = {QString("abc"), QString("300"), QString("2"), QString("peso"), QString("Nova coluna"), QString("Var5")};
    p.answers = {Answer::Ok, Answer::Yes, Answer::No};   // refusal box, then numeric?, numeric?
    form.Acrescentar1Click();

    EXPECT_TRUE(said("Número inválido em \"Número de novos campos\": \"abc\".\nDigite um número inteiro."));
    EXPECT_TRUE(said("O número de novos campos deve estar entre 1 e 255."));
    EXPECT_TRUE(said("O nome sugerido resultou em \"peso\", que já existe ou é inválido. Tente outro."));
    EXPECT_TRUE(said("Campo \"Nova_coluna\" é numérico?"));
    const auto asked = [&](const QString& caption) {
        return std::count_if(p.asked.begin(), p.asked.end(), [&](const auto& a) { return a.caption == caption; });
    };
    EXPECT_EQ(asked("Novo campo 1"), 2);   // asked again after the refused name
    EXPECT_EQ(asked("Novo campo 2"), 1);
    ASSERT_EQ(names(), (QStringList{"trat", "Peso", "obs", "Nova_coluna", "Var5"}));
    EXPECT_EQ(table.field(3).kind, KindNumber);
    EXPECT_EQ(table.field(4).kind, KindText);
    EXPECT_EQ(table.field(4).size, kAddedTextSize);
    expectOriginalValues();
    // The added fields are null on every record.
    EXPECT_EQ(column("Nova_coluna"), std::vector<Value>(3));
    EXPECT_EQ(column("Var5"), std::vector<Value>(3));
    EXPECT_EQ(table.recNo(), 3);   // on the last record copied

    // Saved to the table's own file.
    EXPECT_FALSE(table.modified());
    // The reloaded copy has five fields, with the old values kept and nulls in the new ones.
    const auto back = reloaded();
    EXPECT_EQ(back->fieldCount(), 5);
    EXPECT_EQ(back->valueAt(0, 1), Value{1.5});
    EXPECT_TRUE(back->isNullAt(2, 3));
}

TEST_F(FieldCommandsTest, AcrescentarCancelledAnywhereChangesNothing) {
    // Cancel at the count, at the first name, and at the second name after a first one was given.
    const std::vector<std::optional<QString>> scripts[] = {
        {std::nullopt},
        {QString("2"), std::nullopt},
        {QString("2"), QString("altura"), std::nullopt},
    };
    // Each script ends in nullopt, a cancelled input. The definitions, values, modified flag and
    // absent file must all look as they did before.
    const auto before = snapshot();
    for (const auto& inputs : scripts) {
        SCOPED_TRACE(inputs.size());
        p.inputs.assign(inputs.begin(), inputs.end());
        p.answers = {Answer::Yes};
        form.Acrescentar1Click();
        EXPECT_TRUE(sameDefs(snapshot().first, before.first));
        EXPECT_EQ(snapshot().second, before.second);
        EXPECT_FALSE(table.modified());
        EXPECT_FALSE(QFile::exists(form.CurrentFileName));
    }
}

TEST_F(FieldCommandsTest, DeletarRemovesTheSelectedFieldsAndSaves) {
    QStringList listed;
    // Deletar3Click blocks in the dialog's modal loop, so the dialog is driven from a zero-delay
    // timer that fires once that loop runs. Items 0 and 2 are trat and obs.
    QTimer::singleShot(0, [&] {
        TField_Del& d = Field_Del();
        for (int i = 0; i < d.LB_Var->count(); ++i) listed << d.LB_Var->item(i)->text();
        d.LB_Var->item(0)->setSelected(true);
        d.LB_Var->item(2)->setSelected(true);
        d.Ok->click();
    });
    form.Deletar3Click();
    // The dialog lists the fields in table order.
    EXPECT_EQ(listed, (QStringList{"trat", "Peso", "obs"}));
    ASSERT_EQ(names(), QStringList{"Peso"});
    EXPECT_EQ(column("Peso"), (std::vector<Value>{1.5, Value{}, -2.25}));
    EXPECT_TRUE(said("Campos selecionados removidos com sucesso."));
    EXPECT_EQ(reloaded()->fieldCount(), 1);
}

TEST_F(FieldCommandsTest, DeletarOfEveryFieldOrCancelledLeavesTheTable) {
    const auto before = snapshot();
    // Selecting every field makes the command throw, which runCommand reports as false. The table
    // must be left open, with controls enabled and its contents unchanged.
    QTimer::singleShot(0, [] {
        TField_Del& d = Field_Del();
        d.LB_Var->selectAll();
        d.Ok->click();
    });
    EXPECT_FALSE(runCommand([&] { form.Deletar3Click(); }));
    EXPECT_TRUE(table.active());
    EXPECT_FALSE(table.controlsDisabled());
    EXPECT_TRUE(sameDefs(snapshot().first, before.first));
    EXPECT_EQ(snapshot().second, before.second);

    // Cancel discards the selection, so nothing is removed and nothing is saved.
    QTimer::singleShot(0, [] {
        TField_Del& d = Field_Del();
        d.LB_Var->item(1)->setSelected(true);
        d.Cancel->click();
    });
    form.Deletar3Click();
    EXPECT_EQ(names(), (QStringList{"trat", "Peso", "obs"}));
    EXPECT_FALSE(QFile::exists(form.CurrentFileName));
}

TEST_F(FieldCommandsTest, RenomearTrocarThenEfetivarRenamesKeepingValues) {
    QStringList afterTrocar;
    int selectedAfterLast = -1;
    // Each Ok gives the selected row the cleaned name and moves to the next row. The typed text is
    // trimmed first, unlike ValidFieldName alone, so "  Tratamento ção " gives "Tratamento_cao".
    QTimer::singleShot(0, [&] {
        TForm_nomes& d = Form_nomes();
        d.Edit_nn->setText("  Tratamento ção ");
        d.Ok->click();
        d.Ok->click();   // nothing typed
        d.Edit_nn->setText("Peso seco");
        d.Ok->click();
        d.Edit_nn->setText("3a obs");
        d.Ok->click();   // the last item: the selection stays
        selectedAfterLast = d.LB_nomes->currentRow();
        afterTrocar = d.names();
        d.bt_efet->click();
        // If Efetivar leaves the dialog open, rejecting it lets the modal call return so the test
        // goes on.
        if (d.isVisible()) d.reject();
    });
    form.Renomear1Click();
    EXPECT_EQ(afterTrocar, (QStringList{"Tratamento_cao", "Peso_seco", "V3a_obs"}));
    EXPECT_EQ(selectedAfterLast, 2);
    // The single prompt comes from the click with nothing typed.
    EXPECT_EQ(p.messages().count("Digite o novo nome do campo!"), 1);
    EXPECT_TRUE(said("Campos renomeados e dados preservados!"));
    ASSERT_EQ(names(), (QStringList{"Tratamento_cao", "Peso_seco", "V3a_obs"}));
    // The label follows the new name too.
    EXPECT_EQ(table.field(2).label, "V3a_obs");
    EXPECT_EQ(column("Peso_seco"), (std::vector<Value>{1.5, Value{}, -2.25}));
    EXPECT_EQ(column("V3a_obs"), (std::vector<Value>{QString("x"), Value{}, QString("")}));
    EXPECT_EQ(reloaded()->field(0).name, "Tratamento_cao");
}

TEST_F(FieldCommandsTest, RenomearAbandonarChangesAndSavesNothing) {
    QTimer::singleShot(0, [&] {
        TForm_nomes& d = Form_nomes();
        // With no row current, Ok only says that no field is selected. The later Ok on row 1
        // renames only within the dialog, and BT_fim drops that change.
        d.LB_nomes->setCurrentRow(-1);
        d.Edit_nn->setText("novo");
        d.Ok->click();   // nothing selected
        d.LB_nomes->setCurrentRow(1);
        d.Ok->click();
        d.BT_fim->click();
    });
    form.Renomear1Click();
    EXPECT_EQ(p.messages(), QStringList{"Nenhum campo foi selecionado!"});
    // Names, label, modified flag and file are all left untouched.
    EXPECT_EQ(names(), (QStringList{"trat", "Peso", "obs"}));
    EXPECT_EQ(table.field(1).label, "Peso");
    EXPECT_FALSE(table.modified());
    EXPECT_FALSE(QFile::exists(form.CurrentFileName));
}

TEST_F(FieldCommandsTest, EfetivarWithDuplicateNamesKeepsTableAndDialog) {
    const auto before = snapshot();
    bool openAfterError = false;
    QTimer::singleShot(0, [&] {
        TForm_nomes& d = Form_nomes();
        // "TRAT" differs from "trat" only in case and is refused at Efetivar. The error leaves the
        // dialog open and the table as it was.
        d.LB_nomes->setCurrentRow(2);
        d.Edit_nn->setText("TRAT");
        d.Ok->click();
        d.bt_efet->click();
        openAfterError = d.isVisible();
        d.BT_fim->click();
    });
    form.Renomear1Click();
    EXPECT_TRUE(openAfterError);
    ASSERT_EQ(p.messages().size(), 1);
    EXPECT_TRUE(p.messages()[0].startsWith("Erro: "));
    EXPECT_TRUE(sameDefs(snapshot().first, before.first));
    EXPECT_EQ(snapshot().second, before.second);
    EXPECT_FALSE(table.modified());
}

TEST_F(FieldCommandsTest, NumberToTextAndBackKeepsValues) {
    // Brazilian Portuguese is the default locale so that number-to-text conversion writes a
    // decimal comma. The Restore guard puts the C locale back even when an ASSERT ends the test
    // early.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    struct Restore {
        ~Restore() { QLocale::setDefault(QLocale::c()); }
    } restore;
    // Records are numbered from 1 here. Record 2 is the second row, whose null Peso becomes
    // 123456.789, as the expected column shows.
    table.gotoRecord(2);
    table.setValue(1, 123456.789);
    table.post();
    selectColumn(1);

    p.answers = {Answer::Yes};
    form.AlterarTipoColunaClick();
    EXPECT_TRUE(said("Alterar \"Peso\" de Numérico para Texto (String)?"));
    EXPECT_TRUE(said("Coluna alterada com sucesso!"));
    ASSERT_EQ(table.field(1).kind, KindText);
    EXPECT_EQ(table.field(1).size, kConvertedTextSize);
    // Converted with a comma and no digit grouping; the change stays in memory and is not saved.
    EXPECT_EQ(column("Peso"), (std::vector<Value>{QString("1,5"), QString("123456,789"), QString("-2,25")}));
    EXPECT_TRUE(table.modified());
    EXPECT_FALSE(QFile::exists(form.CurrentFileName));   // not saved

    p.answers = {Answer::Yes};
    selectColumn(1);
    form.AlterarTipoColunaClick();
    EXPECT_TRUE(said("Alterar \"Peso\" de Texto (String) para Numérico (Float)?"));
    ASSERT_EQ(table.field(1).kind, KindNumber);
    // Converting back reads the commas and returns the exact values, and the other columns are
    // untouched.
    EXPECT_EQ(column("Peso"), (std::vector<Value>{1.5, 123456.789, -2.25}));
    EXPECT_EQ(column("trat"), (std::vector<Value>{QString("a"), QString("b"), QString("c")}));
}

TEST_F(FieldCommandsTest, TextToNumberTellsHowManyTextsBecameMissing) {
    table.first();
    const QString texts[] = {"1,5", "abc", " "};
    for (int r = 0; r < 3; ++r) {
        // Records 1 to 3 get "1,5", "abc" and " ", and a fourth record is then added with "2.5".
        table.gotoRecord(r + 1);
        table.setValue(2, texts[r]);
        table.post();
    }
    table.append();
    table.setValue(0, QString("d"));
    table.setValue(2, QString("2.5"));
    table.post();
    selectColumn(2);
    p.answers = {Answer::Yes};
    form.AlterarTipoColunaClick();
    ASSERT_EQ(table.field(2).kind, KindNumber);
    EXPECT_EQ(column("obs"), (std::vector<Value>{1.5, Value{}, Value{}, 2.5}));
    ASSERT_FALSE(p.messages().isEmpty());
    EXPECT_EQ(p.messages().back(),
              "Coluna alterada com sucesso!\n1 texto(s) que não representa(m) número ficou(aram) como valor ausente.");
}

TEST_F(FieldCommandsTest, AlterarTipoRefusesWithoutColumnOrOnNo) {
    const auto before = snapshot();
    // An invalid current index means no column is selected, which is refused with a message and no
    // question.
    form.DBGrid1->setCurrentIndex(QModelIndex());
    form.AlterarTipoColunaClick();
    EXPECT_EQ(p.messages(), QStringList{"Selecione uma coluna clicando no cabeçalho do Grid."});
    selectColumn(0);
    // Answering No to the confirmation leaves definitions and values as they were.
    p.answers = {Answer::No};
    form.AlterarTipoColunaClick();
    EXPECT_TRUE(sameDefs(snapshot().first, before.first));
    EXPECT_EQ(snapshot().second, before.second);
}

TEST_F(FieldCommandsTest, MenuItemsRunTheCommandsUnderTheErrorHandler) {
    // The editing mode set in SetUp leaves all five field actions enabled.
    for (QAction* a : {form.Acrescentar1, form.Deletar3, form.Renomear1, form.AlterarTipoColuna, form.Deletar1})
        EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
    form.DBGrid1->setCurrentIndex(QModelIndex());
    // Triggering the action goes through the error handler, which shows the message instead of
    // letting it escape.
    form.AlterarTipoColuna->trigger();
    EXPECT_EQ(p.messages(), QStringList{"Selecione uma coluna clicando no cabeçalho do Grid."});

    // Deleting every field: the table's error is shown and the table stays as it was.
    QTimer::singleShot(0, [] {
        Field_Del().LB_Var->selectAll();
        Field_Del().Ok->click();
    });
    form.Deletar3->trigger();
    // The earlier column message plus the table's error make two.
    EXPECT_EQ(p.messages().size(), 2);
    EXPECT_EQ(names(), (QStringList{"trat", "Peso", "obs"}));
    EXPECT_FALSE(table.controlsDisabled());
}

TEST_F(FieldCommandsTest, FailureInTheMiddleOfARebuildLeavesTheTableIntact) {
    const auto before = snapshot();
    // The plan copies the current fields. Field 1's conversion throws on its second value, partway
    // through copying, and a new field is appended so that the rebuild changes the layout.
    std::vector<FieldPlan> plan = currentFieldsPlan(table);
    int seen = 0;
    plan[1].convert = [&seen](const Value& v) -> Value {
        if (++seen == 2) throw CommandError("conversion failed");
        return v;
    };
    FieldPlan added;
    added.def.name = "novo";
    plan.push_back(added);
    EXPECT_THROW(rebuildTable(table, plan), CommandError);
    EXPECT_EQ(seen, 2);
    // After the throw the table is open again and unchanged, and the grid model still has three
    // columns.
    EXPECT_TRUE(table.active());
    EXPECT_FALSE(table.controlsDisabled());
    EXPECT_FALSE(table.modified());
    EXPECT_TRUE(sameDefs(snapshot().first, before.first));
    EXPECT_EQ(snapshot().second, before.second);
    EXPECT_EQ(form.DataSource1->columnCount(), 3);
}

TEST_F(FieldCommandsTest, RebuildCutsTextsToTheNewSizeAndPostsAPendingRecord) {
    table.append();
    table.setValue(0, QString("çççç"));   // 8 bytes in UTF-8, not yet posted
    std::vector<FieldPlan> plan = currentFieldsPlan(table);
    // A size of 5 bytes cuts "çççç" to "çç", 4 bytes, because a third ç would need 6. The unposted
    // record is posted first, so it is among the four records copied.
    plan[0].def.size = 5;
    rebuildTable(table, plan);
    ASSERT_EQ(table.recordCount(), 4);
    EXPECT_EQ(table.valueAt(3, 0), Value{QString("çç")});
    EXPECT_EQ(table.valueAt(0, 0), Value{QString("a")});
    // A rebuild leaves the table marked modified.
    EXPECT_TRUE(table.modified());
}

} // namespace
