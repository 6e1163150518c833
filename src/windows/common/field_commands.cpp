/*
 * Edits the fields of the data table. It turns typed text into valid field names, rebuilds the
 * table from a plan of fields, converts a column between number and text, and holds the dialogs
 * and grid commands that delete, rename and add fields. Each plan entry holds a field definition,
 * the index of its source column, and an optional conversion. rebuildTable builds new contents
 * from the plan and loads them into the table in a single load call. Before changing anything, the
 * grid commands commit pending edits. Afterwards, they reformat the grid's fields.
 */
#include "windows/common/field_commands.h"

#include "data/import_sheet.h"
#include "numerics/report_format.h"
#include "services/command_guard.h"
#include "services/prompts.h"
#include "windows/common/graph_form.h"
#include "windows/common/table_grid_model.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <optional>

namespace quorel {

// ---------------------------------------------------------------- field names

QString ValidFieldName(const QString& text) {
    // Lowercase accented letters are mapped to plain ones. Because the replacement ignores case,
    // "Ção Nova" becomes "cao" then "cao_Nova", with the uppercase letter also turned to
    // lowercase.
    static const struct {
        const char* from;
        char16_t to;
    } accents[] = {{"ç", u'c'}, {"ã", u'a'}, {"á", u'a'}, {"à", u'a'}, {"â", u'a'}, {"õ", u'o'},
                   {"ó", u'o'}, {"ò", u'o'}, {"ô", u'o'}, {"é", u'e'}, {"è", u'e'}, {"ê", u'e'},
                   {"í", u'i'}, {"ì", u'i'}, {"î", u'i'}, {"ú", u'u'}, {"ù", u'u'}, {"û", u'u'}};
    QString s = text;
    for (const auto& a : accents) s.replace(QString::fromUtf8(a.from), QString(QChar(a.to)), Qt::CaseInsensitive);
    s.replace(u' ', u'_');
    QString out;
    out.reserve(s.size());
    // Only ASCII letters, digits and underscores are kept, so punctuation and accented letters
    // missing from the table are dropped.
    for (const QChar c : s) {
        const char16_t u = c.unicode();
        if ((u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || u == u'_') out += c;
    }
    // A leading digit gets a "V", so "2ano" becomes "V2ano". Text that filters to nothing, such as
    // "%%", gives "Var_Nova".
    if (!out.isEmpty() && out.front().isDigit()) out.prepend(u'V');
    return out.isEmpty() ? QStringLiteral("Var_Nova") : out;
}

// ---------------------------------------------------------------- rebuild

namespace {

enum class Storage { Number, Text, Raw };
// Numbers use the num array, text kinds use text, and every other kind keeps its raw bytes.
Storage storageOf(int kind) {
    if (kind == KindNumber) return Storage::Number;
    return isTextKind(kind) ? Storage::Text : Storage::Raw;
}

// Every row starts null, with a zero or empty value in the array for the column's storage. store
// clears the null flag only for rows it writes.
DataTable::Column nullColumn(int kind, std::size_t rows) {
    DataTable::Column c;
    c.null.assign(rows, 1);
    switch (storageOf(kind)) {
    case Storage::Number: c.num.assign(rows, 0.0); break;
    case Storage::Text: c.text.assign(rows, QString()); break;
    case Storage::Raw: c.raw.assign(rows, QByteArray()); break;
    }
    return c;
}

// Stores v in row of a column of field d; texts are cut to the field's size.
void store(DataTable::Column& c, const FieldDef& d, std::size_t row, const Value& v) {
    if (isNullValue(v)) return;   // the column starts null
    // fits records whether the value's alternative matches the column's storage. A mismatch, such
    // as a text for a numeric field, throws CommandError, which ends the whole rebuild.
    bool fits = false;
    switch (storageOf(d.kind)) {
    case Storage::Number:
        if ((fits = std::holds_alternative<double>(v))) c.num[row] = std::get<double>(v);
        break;
    case Storage::Text:
        if ((fits = std::holds_alternative<QString>(v))) {
            QString t = std::get<QString>(v);
            if (d.size > 0 && t.size() > d.size / 3) {   // only long texts can exceed the size in bytes
                const QByteArray u = t.toUtf8();
                // The text is passed through cutUtf8 with the field size in bytes as the limit.
                // For example, eight two-byte characters take 16 bytes, which is more than a size
                // of 10.
                if (u.size() > d.size) t = QString::fromStdString(cutUtf8(u.toStdString(), static_cast<std::size_t>(d.size)));
            }
            c.text[row] = std::move(t);
        }
        break;
    case Storage::Raw:
        if ((fits = std::holds_alternative<QByteArray>(v))) c.raw[row] = std::get<QByteArray>(v);
        break;
    }
    if (!fits) throw CommandError(QStringLiteral("Valor inválido para o campo \"%1\".").arg(d.name).toStdString());
    c.null[row] = 0;
}

} // namespace

// Has one entry per current field, in order, each with its own index as source and no conversion,
// so a rebuild from this plan unchanged copies every column.
std::vector<FieldPlan> currentFieldsPlan(const DataTable& table) {
    std::vector<FieldPlan> plan;
    plan.reserve(static_cast<std::size_t>(table.fieldCount()));
    for (int i = 0; i < table.fieldCount(); ++i) plan.push_back({table.field(i), i, {}});
    return plan;
}

void rebuildTable(DataTable& table, const std::vector<FieldPlan>& plan) {
    if (!table.active()) throw CommandError("A tabela de dados não está aberta.");
    ControlsDisabled disabled(table);
    table.checkBrowseMode();
    // The row count is fixed here. Every new column, copied or converted, has exactly this many
    // rows.
    const auto rows = static_cast<std::size_t>(table.recordCount());

    DataTable::Contents next;
    next.rowCount = rows;
    // The plan's order becomes the new field order, and a field missing from the plan is dropped.
    // A negative source gives a new all-null column, while a source at or past fieldCount throws
    // before anything is loaded.
    for (const FieldPlan& p : plan) {
        FieldDef d = p.def;
        // Each rebuilt field's label is reset to its name, so labels set earlier are not carried
        // over.
        d.label = d.name;
        if (p.source >= table.fieldCount()) throw CommandError("O campo pedido não existe.");
        // A column is copied whole only when it needs no conversion, has the same kind and, for
        // text, the new size is unlimited or not smaller. Text of size 20 moving to size 40 is
        // copied; size 40 moving to size 20 goes row by row through store and may be cut.
        const bool sameField = p.source >= 0 && !p.convert && table.field(p.source).kind == d.kind &&
                               (storageOf(d.kind) != Storage::Text || table.field(p.source).size <= d.size ||
                                d.size <= 0);
        if (sameField) {
            next.columns.push_back(table.column(p.source));
        } else {
            DataTable::Column c = nullColumn(d.kind, rows);
            if (p.source >= 0)
                for (std::size_t r = 0; r < rows; ++r) {
                    const Value v = table.valueAt(static_cast<int>(r), p.source);
                    // Each value is converted first, if the plan entry has a conversion, and then
                    // checked against the new kind by store.
                    store(c, d, r, p.convert ? p.convert(v) : v);
                }
            next.columns.push_back(std::move(c));
        }
        next.fields.push_back(std::move(d));
    }
    // The rebuilt table is a new table whose records were all appended in order.
    next.states.assign(rows, DataTable::RowState::Inserted);
    next.orders.resize(rows);
    for (std::size_t r = 0; r < rows; ++r) next.orders[r] = static_cast<std::int32_t>(r);
    next.autoInc = 1;

    // Checks everything (fields left, names, kinds) before the current table is touched.
    table.load(std::move(next));
    // After loading, the table is marked modified and positioned on its last record.
    table.setModified(true);
    table.last();
}

// ---------------------------------------------------------------- column type

Value textToNumber(const QString& text) {
    const std::optional<double> v = parseImportNumberComma(text);
    // Text that does not parse becomes the empty Value; convertColumnType treats that as null and
    // counts it as unread.
    return v ? Value{*v} : Value{};
}

int convertColumnType(DataTable& table, int field) {
    std::vector<FieldPlan> plan = currentFieldsPlan(table);
    // at() throws std::out_of_range for a field index outside the table.
    FieldPlan& p = plan.at(static_cast<std::size_t>(field));
    int unread = 0;
    if (p.def.kind == KindNumber) {
        p.def.kind = KindText;
        p.def.size = kConvertedTextSize;
        // Numbers turned into text use the first character of the current locale's decimal point.
        const char point = QLocale().decimalPoint().at(0).toLatin1();
        p.convert = [point](const Value& v) -> Value {
            if (isNullValue(v)) return v;
            return QString::fromStdString(fmtGeneral(std::get<double>(v), point));
        };
    } else if (p.def.kind == KindText) {
        p.def.kind = KindNumber;
        p.def.size = 0;
        // unread is captured by reference and is valid here because the conversion runs only
        // inside rebuildTable below. Blank text becomes null without being counted, while "abc"
        // becomes null and adds 1.
        p.convert = [&unread](const Value& v) -> Value {
            if (isNullValue(v)) return v;
            const QString& t = std::get<QString>(v);
            Value n = textToNumber(t);
            if (isNullValue(n) && !t.trimmed().isEmpty()) ++unread;
            return n;
        };
    } else {
        // Kinds other than number and text throw before the table is rebuilt.
        throw CommandError("Tipo de campo não suportado para conversão automática.");
    }
    rebuildTable(table, plan);
    return unread;
}

// ---------------------------------------------------------------- dialogs

namespace {

QPushButton* button(QWidget* parent, const char* name, const QString& caption) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

QLabel* label(QWidget* parent, const char* name, const QString& caption) {
    auto* l = new QLabel(caption, parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

QStringList fieldNames(const DataTable& table) {
    QStringList names;
    for (const auto& f : table.fieldDefs()) names << f.name;
    return names;
}

} // namespace

TField_Del::TField_Del(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Field_Del"));
    setWindowTitle(QStringLiteral("Deleção de campos"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    Label1 = label(this, "Label1", QStringLiteral("Escolha a variável a ser deletada e"));
    Label2 = label(this, "Label2", QStringLiteral("clique em Ok!"));
    LB_Var = new QListWidget(this);
    LB_Var->setObjectName(QStringLiteral("LB_Var"));
    // Extended selection lets several fields be marked at once; keptNames returns the ones left
    // unmarked.
    LB_Var->setSelectionMode(QAbstractItemView::ExtendedSelection);
    Ok = button(this, "Ok", QStringLiteral("Ok"));
    Cancel = button(this, "Cancel", QStringLiteral("Cancelar"));
    // Ok only accepts; the caller then reads keptNames.
    connect(Ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(Cancel, &QPushButton::clicked, this, &TField_Del::CancelClick);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Ok);
    buttons->addWidget(Cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(Label2);
    layout->addWidget(LB_Var, 1);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TField_Del::CarregarCampos(const QStringList& names) {
    // Updates are paused while the list is refilled and resumed afterwards.
    LB_Var->setUpdatesEnabled(false);
    LB_Var->clear();
    LB_Var->addItems(names);
    LB_Var->setUpdatesEnabled(true);
}

QStringList TField_Del::keptNames() const {
    QStringList kept;
    for (int i = 0; i < LB_Var->count(); ++i)
        if (!LB_Var->item(i)->isSelected()) kept << LB_Var->item(i)->text();
    return kept;
}

void TField_Del::CancelClick() {
    // The selection is cleared, so a keptNames call after a cancel lists every field.
    LB_Var->clearSelection();
    LB_Var->setCurrentRow(-1);
    reject();
}

TField_Del& Field_Del() {
    static TField_Del* form = new TField_Del();
    return *form;
}

TForm_nomes::TForm_nomes(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Form_nomes"));
    setWindowTitle(QStringLiteral("Nomes"));
    Label1 = label(this, "Label1", QStringLiteral("Selecione o nome da coluna do arquivo:"));
    LB_nomes = new QListWidget(this);
    LB_nomes->setObjectName(QStringLiteral("LB_nomes"));
    Label2 = label(this, "Label2", QStringLiteral("Novo nome:"));
    Edit_nn = new QLineEdit(this);
    Edit_nn->setObjectName(QStringLiteral("Edit_nn"));
    Ok = button(this, "Ok", QStringLiteral("Trocar"));
    bt_efet = button(this, "bt_efet", QStringLiteral("Efetivar"));
    BT_fim = button(this, "BT_fim", QStringLiteral("Abandonar"));
    // Ok and Enter in the name edit both run OkClick inside the command guard.
    connect(Ok, &QPushButton::clicked, this, [this] { runCommand([this] { OkClick(); }); });
    connect(Edit_nn, &QLineEdit::returnPressed, this, [this] { runCommand([this] { OkClick(); }); });
    connect(bt_efet, &QPushButton::clicked, this, [this] { runCommand([this] { bt_efetClick(); }); });
    connect(BT_fim, &QPushButton::clicked, this, &TForm_nomes::BT_fimClick);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Ok);
    buttons->addWidget(bt_efet);
    buttons->addWidget(BT_fim);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(LB_nomes, 1);
    layout->addWidget(Label2);
    layout->addWidget(Edit_nn);
    layout->addLayout(buttons);
    resize(320, 360);
}

void TForm_nomes::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Unlike ActivatedDialog, this runs FormActivate on every show, including shows from the
    // window system.
    runCommand([this] { FormActivate(); });
}

void TForm_nomes::FormActivate() {
    // The list is refilled from the table's current names, so names typed but not applied before
    // are lost on each show. A missing or closed table leaves the list empty after a message.
    LB_nomes->clear();
    if (!table_ || !table_->active()) {
        prompts().showMessage(QStringLiteral("Tabela principal não encontrada."));
        return;
    }
    LB_nomes->addItems(fieldNames(*table_));
    if (LB_nomes->count() > 0) LB_nomes->setCurrentRow(0);
    Edit_nn->setFocus();
}

QStringList TForm_nomes::names() const {
    QStringList out;
    for (int i = 0; i < LB_nomes->count(); ++i) out << LB_nomes->item(i)->text().trimmed();
    return out;
}

void TForm_nomes::OkClick() {
    const int row = LB_nomes->currentRow();
    if (row < 0) {
        prompts().showMessage(QStringLiteral("Nenhum campo foi selecionado!"));
        return;
    }
    const QString typed = Edit_nn->text().trimmed();
    if (typed.isEmpty()) {
        prompts().showMessage(QStringLiteral("Digite o novo nome do campo!"));
        return;
    }
    // The typed name is made valid before it goes into the list, so "peso seco" becomes
    // "peso_seco". The selection then moves down, but stays put on the last row.
    LB_nomes->item(row)->setText(ValidFieldName(typed));
    Edit_nn->clear();
    Edit_nn->setFocus();
    if (row < LB_nomes->count() - 1) LB_nomes->setCurrentRow(row + 1);
}

void TForm_nomes::bt_efetClick() {
    if (table_ && table_->active()) {
        const QStringList newNames = names();
        std::vector<FieldPlan> plan = currentFieldsPlan(*table_);
        // Names are replaced position by position. If the list and the plan differ in length, only
        // the shorter count is used.
        for (std::size_t i = 0; i < plan.size() && i < static_cast<std::size_t>(newNames.size()); ++i)
            plan[i].def.name = newNames[static_cast<qsizetype>(i)];
        // A rebuild error keeps the dialog open. Only a successful rebuild, or a missing table,
        // reaches accept.
        try {
            rebuildTable(*table_, plan);
        } catch (const std::exception& e) {
            // The table keeps its names; the list keeps what was typed, to be corrected.
            prompts().showMessage(QStringLiteral("Erro: ") + QString::fromUtf8(e.what()));
            return;
        }
        prompts().showMessage(QStringLiteral("Campos renomeados e dados preservados!"));
    }
    accept();
}

void TForm_nomes::BT_fimClick() { reject(); }

TForm_nomes& Form_nomes() {
    static TForm_nomes* form = new TForm_nomes();
    return *form;
}

// ---------------------------------------------------------------- editor commands

namespace {

// "Número de novos campos", asked until a count from 1 to kMaxNewFields is typed; nullopt when
// cancelled.
std::optional<int> askNewFieldCount() {
    return askCount(QStringLiteral("Número de novos campos"), QStringLiteral("Digite o número de novos campos:"),
                    kMaxNewFields,
                    QStringLiteral("O número de novos campos deve estar entre 1 e %1.").arg(kMaxNewFields));
}

bool nameTaken(const std::vector<FieldPlan>& plan, const QString& name) {
    for (const auto& p : plan)
        if (p.def.name.compare(name, Qt::CaseInsensitive) == 0) return true;
    return false;
}

} // namespace

void TGraphForm::Acrescentar1Click() {
    // A closed table is opened first. If it still is not active, the command ends.
    if (!Table1.active()) OpenTable();
    if (!Table1.active()) return;
    commitPending();
    const std::optional<int> count = askNewFieldCount();
    if (!count) return;

    Prompts& p = prompts();
    std::vector<FieldPlan> plan = currentFieldsPlan(Table1);
    // k advances only after a name is accepted, so a taken name asks again for the same field
    // number. Names added earlier in the same run are in the plan, so they count as taken too.
    for (int k = 1; k <= *count;) {
        const auto typed = p.inputBox(QStringLiteral("Novo campo %1").arg(k), QStringLiteral("Digite o nome:"), QString());
        if (!typed) return;   // Cancel ends the command: no field is added
        const QString name = ValidFieldName(*typed);
        if (nameTaken(plan, name)) {
            p.messageDlg(QStringLiteral("O nome sugerido resultou em \"%1\", que já existe ou é inválido. Tente outro.").arg(name),
                         MsgType::Error, {Answer::Ok});
            continue;
        }
        const bool numeric = p.messageDlg(QStringLiteral("Campo \"%1\" é numérico?").arg(name), MsgType::Confirmation,
                                          {Answer::Yes, Answer::No}) == Answer::Yes;
        FieldPlan added;
        added.def.name = added.def.label = name;
        added.def.kind = numeric ? KindNumber : KindText;
        // Numeric fields get kind number and size 0; the others get text of kAddedTextSize bytes.
        added.def.size = numeric ? 0 : kAddedTextSize;
        plan.push_back(std::move(added));
        ++k;
    }

    // The table is rebuilt only after every name was given, so a cancel anywhere in the loop
    // leaves it unchanged.
    try {
        BusyCursor busy;
        rebuildTable(Table1, plan);
    } catch (const std::exception& e) {
        p.showMessage(QStringLiteral("Erro ao adicionar campos: ") + QString::fromUtf8(e.what()));
        return;
    }
    // Formatting, status and save happen only after a successful rebuild.
    FormatFields();
    UpdateStatus();
    SaveTable();
}

void TGraphForm::Deletar3Click() {
    if (!Table1.active()) OpenTable();
    if (!Table1.active()) return;
    commitPending();
    TField_Del& dialog = Field_Del();
    dialog.CarregarCampos(fieldNames(Table1));
    if (dialog.exec() != QDialog::Accepted) return;

    std::vector<FieldPlan> plan;
    const std::vector<FieldPlan> current = currentFieldsPlan(Table1);
    // Kept names are looked up by fieldIndex, and each keeps its current definition and source
    // column in the order of the list.
    for (const QString& name : dialog.keptNames()) {
        const int i = Table1.fieldIndex(name);
        if (i >= 0) plan.push_back(current[static_cast<std::size_t>(i)]);
    }
    {
        // No catch surrounds this rebuild, so a failure skips every step below it.
        BusyCursor busy;
        rebuildTable(Table1, plan);   // deleting every field fails here and changes nothing
    }
    DataSource1->setAttached(false);
    DataSource1->setAttached(true);
    FormatFields();
    UpdateStatus();
    SaveTable();
    prompts().showMessage(QStringLiteral("Campos selecionados removidos com sucesso."));
}

void TGraphForm::Renomear1Click() {
    // Unlike adding and deleting, renaming does not open a closed table.
    if (!Table1.active()) return;
    commitPending();
    TForm_nomes& dialog = Form_nomes();
    dialog.setTable(&Table1);
    if (dialog.exec() != QDialog::Accepted) return;
    {
        ControlsDisabled disabled(Table1);
        const QStringList names = dialog.names();
        // Labels follow the dialog's names position by position. Fields beyond the list's length
        // keep their labels.
        for (int i = 0; i < Table1.fieldCount() && i < names.size(); ++i) Table1.setFieldLabel(i, names[i]);
    }
    // The grid's cells are repainted so the new labels show.
    DBGrid1->viewport()->update();
    FormatFields();
    SaveTable();
}

void TGraphForm::AlterarTipoColunaClick() {
    commitPending();
    // An inactive or empty table ends the command without a message.
    if (!Table1.active() || Table1.recordCount() == 0) return;
    Prompts& p = prompts();
    // The column comes from the grid's current index, which is -1 when there is no current cell.
    const int col = DBGrid1->currentIndex().column();
    if (col < 0 || col >= Table1.fieldCount()) {
        p.showMessage(QStringLiteral("Selecione uma coluna clicando no cabeçalho do Grid."));
        return;
    }
    const FieldDef& f = Table1.field(col);
    if (f.kind != KindNumber && f.kind != KindText) {
        p.showMessage(QStringLiteral("Tipo de campo não suportado para conversão automática."));
        return;
    }
    const bool toText = f.kind == KindNumber;
    // For a numeric field named "peso", this asks: Alterar "peso" de Numérico para Texto (String)?
    const QString question = QStringLiteral("Alterar \"%1\" de %2 para %3?")
                                 .arg(f.name, toText ? QStringLiteral("Numérico") : QStringLiteral("Texto (String)"),
                                      toText ? QStringLiteral("Texto (String)") : QStringLiteral("Numérico (Float)"));
    if (p.messageDlg(question, MsgType::Confirmation, {Answer::Yes, Answer::No}) != Answer::Yes) return;

    int unread = 0;
    {
        // The busy cursor's scope ends before the messages, so they appear with the normal cursor.
        BusyCursor busy;
        unread = convertColumnType(Table1, col);
    }
    FormatFields();
    UpdateStatus();
    QString done = QStringLiteral("Coluna alterada com sucesso!");
    // The unread count is added to the message only when it is above zero. For 3, the second line
    // begins with "3 texto(s)".
    if (unread > 0)
        done += QStringLiteral("\n%1 texto(s) que não representa(m) número ficou(aram) como valor ausente.").arg(unread);
    p.showMessage(done);
}

} // namespace quorel
