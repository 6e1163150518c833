// The Shapiro-Wilk commands: report lines of the test on table fields, the coefficient table and
// the probability of a typed W. W and p come from R 4.2's shapiro.test; the coefficients and the
// probability of a given W from the AS R94 formulas evaluated in R.
#include "regression/shapiro_wilk_commands.h"
#include "regression/shapiro_wilk_form.h"

#include "numerics/report_sink.h"
#include "regression_fixture.h"
#include "shell/app.h"
#include "shell/bdt_file.h"
#include "shell/data_table.h"
#include "shell/graph_form.h"
#include "support/scripted_prompts.h"

#include <QListWidget>
#include <QRegularExpression>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace quorel;
using namespace quorel::regression;
using quorel::regression::testing::fillTable;
using quorel::test::Asked;

namespace {

const std::string kTestHeader =
    "Teste de normalidade W de Shapiro-Wilk e seu valor de significância. \r\n"
    "Algoritmo usado: AS R94. T. Applied Statistic - Serie C (1995) vol.44, n4.\r\n"
    "\r\n\r\n\r\n"
    "Variável                               n               W      Pr<W\r\n";

const std::string kName35 = "Diametro_do_caule_medido_em_cm_2026";   // 35 characters
const std::string kName30 = "Numero_de_folhas_por_planta_20";        // 30 characters

// Field 0: 6 values (R: W = 0.94376129011492749, p = 0.68962758341491892).
// Field 1: 4 values and two missing (R: W = 0.7538300271904772, p = 0.041921163246031609).
// Field 2: 2 values (too few: W and p stay 1). Field 3: text.
void fillSampleTable(DataTable& t)
{
    fillTable(t,
              {{"Altura_cm1", {52.84, 50.01, 58.17, 53.35, 54.68, 52.6}},
               {kName35, {3.3, 7.9, std::nullopt, 2.5, 3.1, std::nullopt}},
               {kName30, {1, 2, std::nullopt, std::nullopt, std::nullopt, std::nullopt}}},
              {"Nome"});
}

const std::string kSampleLines =
    "Altura_cm1                             6 0.9437612901149 0.6896276\r\n"
    "Diametro_do_caule_medido_em_cm        4 0.7538300271905 0.0419212\r\n"
    "Numero_de_folhas_por_planta_20        2 1.0000000000000 1.0000000\r\n";

} // namespace

TEST(ShapiroWilkCommands, TestOfChosenFields)
{
    DataTable t;
    fillSampleTable(t);
    StringReportSink report;
    report.append("old text");
    swTestFields(report, t, {0, 1, 2, 3});
    EXPECT_EQ(report.text(), kTestHeader + kSampleLines + "\r\n\r\n\r\n\r\n");

    // Only a text field chosen: the header and no line.
    swTestFields(report, t, {3});
    EXPECT_EQ(report.text(), kTestHeader + "\r\n\r\n\r\n\r\n");
}

TEST(ShapiroWilkCommands, CoefficientTable)
{
    const std::string header =
        "Valores de ai da distribuição normal, que\r\n"
        "são assintoticamente  proporcionais   as\r\n"
        "correspondentes estatísticas de ordem\r\n"
        "esperadas da distribuição normal\r\n"
        "Algoritmo usado: AS R94. T. Applied Statistic - Serie C (1995) vol.44, n4.\r\n"
        "\r\n\r\n\r\n"
        "observação (i)              a(i) \r\n";
    // a(i) for n = 7: 0.62310580721544495, 0.30302209968562155, 0.14112675195194552; middle 0.
    const std::string seven =
        "           1        0.623105807\r\n"
        "           2        0.303022100\r\n"
        "           3        0.141126752\r\n"
        "           4        0.000000000\r\n";
    struct Row {
        std::vector<std::optional<QString>> typed;   // answers to the size box, in turn
        std::string lines;                           // empty: the window is not shown
        QStringList messages;                        // refusals shown
    };
    const auto notWhole = [](const char* typed) {
        return QString("Número inválido em \"Tamanho da amostra\": \"%1\".\nDigite um número inteiro.").arg(typed);
    };
    const QString range = "Tamanho da amostra fora de faixa (0..100000)";
    const Row rows[] = {
        {{"7"}, seven, {}},
        {{"2"}, "           1        0.000000000\r\n", {}},   // refused below 3: the coefficient stays 0
        {{std::nullopt}, "", {}},
        // A refusal asks again showing what was typed; then a good size or a cancel.
        {{"7.5", "7"}, seven, {notWhole("7.5")}},
        {{"dez", "", std::nullopt}, "", {notWhole("dez"), notWhole("")}},
        {{"-3", "2000000000", "99999999999999999999", std::nullopt}, "", {range, range, range}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.typed.front().value_or("cancel").toStdString());
        test::ScopedPrompts asked;
        asked.inputs.assign(row.typed.begin(), row.typed.end());
        StringReportSink report;
        SW_Calcular_ai(report);
        EXPECT_EQ(report.text(), header + (row.lines.empty() ? "" : row.lines + "\r\n\r\n\r\n\r\n"));
        EXPECT_EQ(report.timesShown(), row.lines.empty() ? 0 : 1);
        QStringList shown, boxes;
        for (const auto& a : asked.asked) {
            if (a.kind == "message") shown << a.text;
            if (a.kind != "input") continue;
            EXPECT_EQ(a.caption, "Tamanho da amostra");
            EXPECT_EQ(a.text, "entre com n");
            boxes << a.shown;
        }
        EXPECT_EQ(shown, row.messages);
        // Each box after the first shows the answer it refused.
        ASSERT_EQ(boxes.size(), static_cast<int>(row.typed.size()));
        for (std::size_t i = 1; i < row.typed.size(); ++i) EXPECT_EQ(boxes[static_cast<int>(i)], *row.typed[i - 1]);
    }
}

TEST(ShapiroWilkCommands, ProbabilityOfATypedW)
{
    const std::string header =
        "Probabilidades do teste Wde Shapiro-Wilk e seu valor de significância. \r\n"
        "Algoritmo usado: AS R94. T. Applied Statistic - Serie C (1995) vol.44, n4.\r\n"
        "\r\n\r\n\r\n"
        "        n               W      Pr<W\r\n";
    struct Row {
        std::vector<std::optional<QString>> typed;   // answers to the boxes, in turn (n, then W)
        std::string line;                            // empty: not shown
        QStringList messages;                        // refusals shown
    };
    const QString wRange = "Limite de W fora de faixa (0..1])";
    const QString nRange = "Tamanho da amostra fora de faixa (1..100000)";
    const QString notW = "Número inválido em \"Valor de W\": \"abc\".\nUse vírgula ou ponto como separador decimal, "
                         "sem separador de milhares.";
    const Row rows[] = {
        {{"20", "0.9"}, "       20 0.9000000000000 0.0412387\r\n", {}},   // p = 0.041238729802848192
        {{"8", "0.8"}, "        8 0.8000000000000 0.0286255\r\n", {}},    // p = 0.028625549187663864
        {{"3", "0.75"}, "        3 0.7500000000000 0.0000000\r\n", {}},   // slightly negative: 1e-19
        // A typed -0 is 0 (AS R94: z = 6.3768, p = 9e-11).
        {{"20", "-0"}, "       20 0.0000000000000 0.0000000\r\n", {}},
        {{"20", "0,9"}, "       20 0.9000000000000 0.0412387\r\n", {}},
        // A refused W asks for W again, showing what was typed; a cancel there ends the command.
        {{"20", "1.2", "0.9"}, "       20 0.9000000000000 0.0412387\r\n", {wRange}},
        {{"20", "-0.1", "1e5000", std::nullopt}, "", {wRange, wRange}},
        {{"20", "abc", "0,9"}, "       20 0.9000000000000 0.0412387\r\n", {notW}},
        // Sizes outside 1..100000, however they are written, are refused with their range.
        {{"0", "-3", "100001", "2147483648", "99999999999999999999", "20", "0.9"},
         "       20 0.9000000000000 0.0412387\r\n",
         {nRange, nRange, nRange, nRange, nRange}},
        {{"vinte", std::nullopt}, "", {"Número inválido em \"Tamanho da amostra\": \"vinte\".\nDigite um número inteiro."}},
        {{std::nullopt}, "", {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.typed[0].value_or("cancel").toStdString() + " " +
                     (row.typed.size() > 1 ? row.typed[1].value_or("cancel").toStdString() : ""));
        test::ScopedPrompts asked;
        asked.inputs.assign(row.typed.begin(), row.typed.end());
        StringReportSink report;
        SW_Calcular_Prob(report);
        EXPECT_EQ(report.text(), header + row.line);
        EXPECT_EQ(report.timesShown(), row.line.empty() ? 0 : 1);
        QStringList shown;
        std::vector<Asked> boxes;
        for (const auto& a : asked.asked) {
            if (a.kind == "message") shown << a.text;
            if (a.kind == "input") boxes.push_back(a);
        }
        EXPECT_EQ(shown, row.messages);
        ASSERT_EQ(boxes.size(), row.typed.size());
        // A box asked again shows the answer it refused.
        for (std::size_t i = 1; i < boxes.size(); ++i) {
            if (boxes[i].caption != boxes[i - 1].caption) continue;
            EXPECT_EQ(boxes[i].shown, *row.typed[i - 1]) << i;
        }
    }
}

TEST(ShapiroWilkCommands, ApplyChoosesFieldsOfAFileAndClosesTheTable)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("amostras.bdt");
    {
        DataTable t;
        fillSampleTable(t);
        saveBdtFile(t, file);
    }
    table1().close();
    test::ScopedPrompts asked;
    asked.files.push_back(file);
    TSW01& form = SW01();
    QTimer::singleShot(0, &form, [&form] {
        form.SW_LB->item(1)->setSelected(true);
        form.SW_LB->item(3)->setSelected(true);
        form.Finalizar->click();
    });
    StringReportSink report;
    SW_Aplicar(report);
    EXPECT_EQ(form.windowTitle(), QString::fromUtf8("Variáveis a analisar"));
    ASSERT_EQ(form.SW_LB->count(), 4);
    EXPECT_EQ(form.SW_LB->item(0)->text(), "Altura_cm1");
    EXPECT_EQ(form.n, 6);
    EXPECT_EQ(report.text(), kTestHeader + "Diametro_do_caule_medido_em_cm        4 0.7538300271905 0.0419212\r\n"
                                 + "\r\n\r\n\r\n\r\n");
    EXPECT_EQ(report.timesShown(), 1);
    EXPECT_FALSE(table1().active());

    // Cancelling the chooser writes nothing.
    asked.files.push_back(file);
    QTimer::singleShot(0, &form, [&form] { form.Cancelar->click(); });
    StringReportSink untouched;
    SW_Aplicar(untouched);
    EXPECT_EQ(untouched.text(), "");
    EXPECT_EQ(untouched.timesShown(), 0);
    table1().close();
}

// The open table is replaced only by a file chosen: with the open dialog cancelled (after Não to
// saving its changes) the table and its changes stay, and nothing is asked or written further.
TEST(ShapiroWilkCommands, ACancelledFileChoiceKeepsTheOpenTableAndItsChanges)
{
    fillSampleTable(table1());
    table1().first();
    table1().setValue(1, 9.5);
    table1().post();
    ASSERT_TRUE(table1().modified());
    const int records = table1().recordCount();
    test::ScopedPrompts asked;
    asked.answers = {Answer::No};   // "Deseja salvar as alterações?"; then the open dialog cancelled
    StringReportSink report;
    SW_Aplicar(report);
    EXPECT_EQ(asked.messages(), (QStringList{"Deseja salvar as alterações?", "Abrir"}));
    ASSERT_TRUE(table1().active());
    EXPECT_TRUE(table1().modified());
    EXPECT_EQ(table1().recordCount(), records);
    EXPECT_EQ(table1().numberAt(0, 1), 9.5);
    EXPECT_EQ(report.timesShown(), 0);
    table1().close();
    table1().setModified(false);
}

TEST(ShapiroWilkCommands, ACancelledFileChoiceEndsApplyBeforeTheChooser)
{
    table1().close();
    test::ScopedPrompts asked;   // the open dialog is cancelled: no file
    TSW01& form = SW01();
    bool chooserShown = false;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, &form, [&] {
        if (!form.isVisible()) return;
        chooserShown = true;
        form.Cancelar->click();
    });
    closer.start(5);
    StringReportSink report;
    report.append("old text");
    SW_Aplicar(report);
    EXPECT_FALSE(chooserShown);
    ASSERT_EQ(asked.asked.size(), 1u);
    EXPECT_EQ(asked.asked[0].kind, "open");
    EXPECT_EQ(report.text(), "old text");
    EXPECT_EQ(report.timesShown(), 0);
    EXPECT_FALSE(table1().active());
}
