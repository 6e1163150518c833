// The response and transformation dialogs, driven through their controls.
#include "model_dialog_steps.h"
#include "support/scripted_prompts.h"
#include "windows/anova/response_forms.h"

#include <QLabel>
#include <QStatusBar>
#include <gtest/gtest.h>

using namespace quorel;
using namespace quorel::anova;
using quorel::test::clickRow;
using quorel::test::DialogDriver;
using quorel::test::ScopedPrompts;

namespace {

// Starts the model with A and Bloco as whole-plot sources, the error A*Bloco, then B and A*B, and
// finishes it. The ScopedPrompts lives only while Bt_fimClick runs, so whatever is asked there is
// answered by script and then discarded, and each test starts with an empty prompt log. The
// returned state is the one the response and transformation dialogs read.
AnovaState& splitPlotModel() {
    AnovaState& s = test::startModel({"A", "Bloco", "erro=A*Bloco", "B", "A*B"});
    ScopedPrompts p;
    Form_modelo().Bt_fimClick();
    return s;
}

// Runs the response dialog modally with action registered as the driver's step. The expectation
// fails, listing the driver's errors, unless the driver reports that it finished.
void runResponses(std::function<void(TForm_VarToAnal&)> action) {
    DialogDriver driver;
    driver.on<TForm_VarToAnal>(std::move(action));
    Form_VarToAnal().exec();
    EXPECT_TRUE(driver.finished()) << driver.errors.join('\n').toStdString();
}

} // namespace

TEST(Responses, FactorsTextFieldsAndRepeatsAreRefused) {
    AnovaState& s = splitPlotModel();
    ScopedPrompts p;
    runResponses([&](TForm_VarToAnal& f) {
        // All six file fields are listed, Bloco among them even though the model already uses it.
        EXPECT_EQ(f.Lb_Var_Arq->count(), 6);
        EXPECT_EQ(f.Lb_numVar->text(), QStringLiteral("N. variáveis: 0"));
        clickRow(f.Lb_Var_Arq, "Bloco");
        clickRow(f.Lb_Var_Arq, "Z");
        clickRow(f.Lb_Var_Arq, "Z");
        clickRow(f.Lb_Var_Arq, "Nome");
        clickRow(f.Lb_Var_Arq, "Y");
        // Only Z and Y are taken: Bloco is a source of variation, the second Z is a repeat and
        // Nome is text. The three refusals come in click order, as checked below.
        EXPECT_EQ(f.Lb_numVar->text(), QStringLiteral("N. variáveis: 2"));
        // Row 0 is Z, chosen before Y, so removing it leaves Y as the single response.
        f.LB_VToA->setCurrentRow(0);
        f.Bt_Remove->click();
        EXPECT_EQ(f.Lb_numVar->text(), QStringLiteral("N. variáveis: 1"));
        f.Bt_fim->click();
    });
    EXPECT_EQ(p.messages(), (QStringList{"Esta variável já foi usada como fonte de variação",
                                         "Esta variável já foi selecionada",
                                         "Esta variável não é numérica, e \nnão pode ser analisada!"}));
    EXPECT_EQ(s.Num_Var, 1);
    EXPECT_EQ(s.responses, std::vector<std::string>{"Y"});
    EXPECT_FALSE(s.Abandona);
}

TEST(Responses, FinishingWithoutAResponseAsksAndAbandons) {
    AnovaState& s = splitPlotModel();
    ScopedPrompts p;
    runResponses([&](TForm_VarToAnal& f) {
        // Answering No keeps the dialog open, whether it is finished by the button or by closing
        // the frame.
        p.answers = {Answer::No};
        f.Bt_fim->click();
        EXPECT_TRUE(f.isVisible());
        p.answers = {Answer::No};
        f.close();
        EXPECT_TRUE(f.isVisible());
        p.answers = {Answer::Yes};
        f.Bt_fim->click();
    });
    // Each of the three attempts asks the same question once.
    EXPECT_EQ(p.messages(), QStringList(3, "Nenhuma variável foi selecionada! Vai finalizar assim mesmo?"));
    // The final Yes both abandons and sets Cod_Erro to 10.
    EXPECT_TRUE(s.Abandona);
    EXPECT_EQ(s.Cod_Erro, 10);

    s.Abandona = false;
    p.asked.clear();
    // Closing the frame and answering Yes abandons just as the button does, after a single
    // question.
    runResponses([&](TForm_VarToAnal& f) {
        p.answers = {Answer::Yes};
        f.close();
    });
    EXPECT_TRUE(s.Abandona);
    EXPECT_EQ(p.messages().size(), 1);

    // With a response the frame closes without a question.
    s.Abandona = false;
    p.asked.clear();
    runResponses([&](TForm_VarToAnal& f) {
        clickRow(f.Lb_Var_Arq, "Y");
        f.close();
    });
    EXPECT_FALSE(s.Abandona);
    EXPECT_TRUE(p.messages().isEmpty());
    EXPECT_EQ(s.Num_Var, 1);
}

TEST(Responses, TheResponseSlotsOfTheRunStateAreNeverExceeded) {
    std::vector<std::pair<QString, int>> fields{{"A", KindNumber}};
    // One factor A plus kMaxLines + 1 numeric candidates, one more than the run state can hold as
    // responses.
    for (int v = 1; v <= kMaxLines + 1; ++v) fields.emplace_back(QStringLiteral("Y%1").arg(v), KindNumber);
    test::loadTable(fields, {});
    AnovaState& s = Form_modelo().state();
    // The model is set directly on the state rather than typed through the model dialog.
    s.lines = {"A", "Fim"};
    ScopedPrompts p;
    runResponses([&](TForm_VarToAnal& f) {
        // Row 0 is the factor A; it is skipped so that its refusal stays out of the message count.
        // Each other row is made current and then clicked by emitting itemClicked.
        for (int row = 1; row < f.Lb_Var_Arq->count(); ++row) {
            f.Lb_Var_Arq->setCurrentRow(row);
            emit f.Lb_Var_Arq->itemClicked(f.Lb_Var_Arq->item(row));
        }
        f.Bt_fim->click();
    });
    // kMaxLines responses are kept, and the click beyond them gives the single message.
    EXPECT_EQ(s.Num_Var, kMaxLines);
    EXPECT_EQ(p.messages().size(), 1);
}

TEST(Transformations, StoredInTheOrderChosenUpToFive) {
    AnovaState& s = splitPlotModel();
    // With Y and Z as responses, Y uses slot 1 and Z slot 2 of Transf_Var.
    s.responses = {"Y", "Z"};
    s.Num_Var = 2;
    s.Transf_Var[2] = {3, 1, 1, 1};   // left by an earlier analysis
    ScopedPrompts p;
    DialogDriver driver;
    driver.on<TForm_Sel_Transf>([](TForm_Sel_Transf& f) {
        EXPECT_EQ(f.Lb_VA->count(), 2);
        // Eight clicks on Y open the transformation dialog seven times, once per handler below.
        // The eighth click is refused with the limit message because five transformations are
        // stored by then.
        for (int n = 0; n < 8; ++n) clickRow(f.Lb_VA, "Y");
        f.Bt_fim->click();
    });
    // Builds a handler that checks the dialog names Y, clicks the radio button given as a pointer
    // to member, and finishes.
    auto choose = [](QRadioButton* TForm_Op_VA::*radio) {
        return [radio](TForm_Op_VA& f) {
            EXPECT_EQ(f.Lb_nva->text(), QStringLiteral("Y"));
            (f.*radio)->click();
            f.Bt_fim->click();
        };
    };
    driver.on<TForm_Op_VA>(choose(&TForm_Op_VA::rd_log));
    driver.on<TForm_Op_VA>(choose(&TForm_Op_VA::Rd_original));   // nothing added
    driver.on<TForm_Op_VA>([](TForm_Op_VA& f) {
        EXPECT_TRUE(f.Rd_original->isChecked());   // the choice stays from the last use
        f.Rd_sqrt->click();
        f.close();                                  // frame: nothing added
    });
    driver.on<TForm_Op_VA>(choose(&TForm_Op_VA::Rd_sqrt));
    driver.on<TForm_Op_VA>(choose(&TForm_Op_VA::rd_sqrt05));
    driver.on<TForm_Op_VA>(choose(&TForm_Op_VA::rd_ln));
    driver.on<TForm_Op_VA>(choose(&TForm_Op_VA::rd_log));
    Form_Sel_Transf().exec();
    EXPECT_TRUE(driver.finished()) << driver.errors.join('\n').toStdString();
    EXPECT_EQ(p.messages(), QStringList{"Limite de opções para essa FV foi ultrapassado!"});
    // Index 0 holds the count 5 and indices 1 to 5 hold the codes in the order chosen. Log, sqrt,
    // sqrt05, ln and log give 4, 1, 2, 5, 4; the original choice and the closed frame add nothing.
    const std::uint8_t expected[] = {5, 4, 1, 2, 5, 4};
    for (int t = 0; t <= kMaxTransf; ++t) EXPECT_EQ(s.Transf_Var[1][t], expected[t]) << t;
    // Z's slot is reset to a count of 0, dropping the {3, 1, 1, 1} set before.
    EXPECT_EQ(s.Transf_Var[2][0], 0);
}

// Entering and leaving the response list each rewrite the status panel. The events are sent
// directly, so no window has to be shown.
TEST(Transformations, TheStatusBarTellsWhatToDoWhereTheMouseIs) {
    TForm_Sel_Transf& f = Form_Sel_Transf();
    QEvent enter(QEvent::Enter), leave(QEvent::Leave);
    QCoreApplication::sendEvent(f.Lb_VA, &enter);
    EXPECT_EQ(f.Stt_panel->text(), QStringLiteral("Clique na variável para escolher a transformação!"));
    QCoreApplication::sendEvent(f.Lb_VA, &leave);
    EXPECT_EQ(f.Stt_panel->text(), QStringLiteral("Clique em finalizar quando terminar de escolher as opções"));
}
