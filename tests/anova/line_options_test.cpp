// The per-line dialogs: classification of the lines, tests with their levels and factors,
// complex error terms and regression models, driven through their controls.
#include "anova/line_options_forms.h"
#include "dialog_driver.h"
#include "support/dialog_readback.h"
#include "shell/prompts.h"
#include "support/scripted_prompts.h"

#include <QKeySequence>
#include <QLabel>
#include <gtest/gtest.h>

using namespace quorel;
using namespace quorel::anova;
using quorel::test::clickRow;
using quorel::test::DialogDriver;
using quorel::test::ScopedPrompts;

namespace {

// A closed model of the given lines with the option dialog activated, as the road leaves it.
AnovaState& closedModel(const QStringList& lines) {
    AnovaState& s = test::startModel(lines);
    ScopedPrompts p;   // answers the first button: OK to warnings, Yes to close
    // Closing the model dialog with the prompts answering the first button ends the model.
    // Activating the option dialog then fills its line list and the classification in Tipo_FV that
    // the tests below read.
    Form_modelo().Bt_fimClick();
    Form_Anova1().FormActivate();
    return s;
}

// Shows the line dialog and runs clicks on it; the dialogs they open are driven by the steps
// that nested queues.
void onLines(std::function<void(TForm_Anova1&)> clicks, std::function<void(DialogDriver&)> nested) {
    DialogDriver driver;
    // This step is queued before any nested one so that it handles the line dialog opened at
    // exec(). Its clicks open the test and variance dialogs, which the steps queued by nested
    // handle in queue order. Ok then closes the line dialog.
    driver.on<TForm_Anova1>([clicks](TForm_Anova1& f) {
        clicks(f);
        f.Bt_Ok->click();
    });
    nested(driver);
    Form_Anova1().exec();
    // If the driver did not finish, its errors are printed one per line as the failure message.
    EXPECT_TRUE(driver.finished()) << driver.errors.join('\n').toStdString();
}

// The lambda copies the two pointers and not the text they point to, so callers pass string
// literals that outlive the returned handler. A null factor leaves the factor list untouched,
// which suits lines that have no factor list.
auto chooseTest(int code, const char* alpha, const char* factor = nullptr) {
    return [=](TForm_Opcao& f) {
        f.RB_op[code]->click();
        test::type(f.Edit_alpha, QString::fromUtf8(alpha));
        if (factor) clickRow(f.LB_var, QString::fromUtf8(factor));
        f.Bt_Fim->click();
    };
}

} // namespace

    TEST(LineOptions, LinesAreClassifiedAndTheClosingLineIsNotListed) {
    const AnovaState& s = closedModel({"A", "A*B", "B(A)", "C*D(A*B)", "erro=A*Bloco"});
    TForm_Anova1& f = Form_Anova1();
    ASSERT_EQ(f.LstBox_FV1->count(), 5);
    EXPECT_EQ(f.LstBox_FV1->item(4)->text(), QStringLiteral("erro=A*Bloco"));
    // Index 0 is padding because Tipo_FV starts at 1. The sixth entry is the closing line: it is
    // classified as an error although the list holds only five rows. "C*D(A*B)" counts as nested,
    // like "B(A)".
    const int kinds[] = {0, KindMain, KindInteraction, KindNested, KindNested, KindError, KindError};
    for (int i = 1; i <= 6; ++i) EXPECT_EQ(s.Tipo_FV[i], kinds[i]) << "line " << i;
    // Slot 0 of each Opcao_FV row holds the number of tests chosen for that line, and every line
    // starts with none.
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(s.Opcao_FV[i][0], 0) << "line " << i;
}

TEST(LineOptions, AnErrorLineGetsNoTestAndTheEighthTestIsRefused) {
    const AnovaState& s = closedModel({"A", "erro=A*Bloco"});
    ScopedPrompts p;
    onLines(
        [](TForm_Anova1& f) {
            clickRow(f.LstBox_FV1, 1);
            // Row 1 is the error line and opens no dialog, only the refusal. Row 0 is clicked one
            // time more than the limit, and that last click gives the limit message instead of a
            // dialog, so only kMaxTests handlers are queued.
            for (int k = 1; k <= kMaxTests + 1; ++k) clickRow(f.LstBox_FV1, 0);
        },
        [](DialogDriver& driver) {
            // Each click uses its own code k, so no choice is refused as a repeat, and slot k ends
            // up holding code k.
            for (int k = 1; k <= kMaxTests; ++k) driver.on<TForm_Opcao>(chooseTest(k, "0.05"));
        });
    EXPECT_EQ(p.messages(), (QStringList{"Essa fonte de variação é erro e não se pode fazer teste!",
                                         "Limite de opções para essa FV foi ultrapassado!"}));
    EXPECT_EQ(s.Opcao_FV[2][0], 0);
    EXPECT_EQ(s.Opcao_FV[1][0], kMaxTests);
    for (int k = 1; k <= kMaxTests; ++k) EXPECT_EQ(s.Opcao_FV[1][k], k);
}

TEST(LineOptions, TheLevelIsStoredAsTypedOrFallsBackToFivePercent) {
    // A different test each time: the same test at the same level is not added twice.
    struct Case { const char* typed; int code; long double stored; bool message; };
    // "1.234,5" and "abc" do not parse and fall back to 0.05 with a message. "0,1" is read with a
    // decimal comma, "1e-2" gives 0.01, and "2" is stored as typed with no range check.
    const Case cases[] = {{"1.234,5", TestTukey, 0.05L, true}, {"0,1", TestSNK, 0.1L, false},
                          {"2", TestBonferroni, 2.0L, false}, {"abc", TestLSD, 0.05L, true},
                          {"1e-2", TestScottKnott, 0.01L, false}};
    const AnovaState& s = closedModel({"A"});
    ScopedPrompts p;
    onLines(
        [&](TForm_Anova1& f) {
            // One click per case, and each click opens one test dialog, handled by the matching
            // step below.
            for (std::size_t n = 0; n < std::size(cases); ++n) clickRow(f.LstBox_FV1, 0);
        },
        [&](DialogDriver& driver) {
            for (const Case& c : cases)
                driver.on<TForm_Opcao>([c](TForm_Opcao& f) {
                    chooseTest(c.code, c.typed)(f);
                    // The box shows the level used.
                    if (c.message) {
                        // Only a corrected level is checked here: the edit box is rewritten with
                        // 0.05 in the locale's number format.
                        EXPECT_EQ(f.Edit_alpha->text(), localeNumber(0.05L));
                    }
                });
        });
    QStringList expected;
    for (std::size_t n = 0; n < std::size(cases); ++n) {
        // Test slots start at 1, so case n lands in slot n+1.
        const int k = static_cast<int>(n) + 1;
        EXPECT_EQ(s.Alpha_FV[1][k], cases[n].stored) << cases[n].typed;
        EXPECT_EQ(s.Opcao_FV[1][k], cases[n].code);
        // The message names the field and what was typed.
        if (cases[n].message)
            expected << QStringLiteral("Nível de significância errado: \"%1\" não é um número.\nCorrigido para %2.")
                            .arg(QString::fromUtf8(cases[n].typed), localeNumber(0.05L));
    }
    EXPECT_EQ(p.messages(), expected);
    // The overall level ends at 0.01. That is the level of the last case and also the smallest one
    // stored.
    EXPECT_EQ(s.Alpha, 0.01L);
}

// A line clicked again opens with the test chosen last: pressing Ok adds nothing, nor does a
// level the test would correct to one already asked for; the dialog lists what each line has.
TEST(LineOptions, TheSameTestIsNotAddedTwiceAndTheChoicesAreListed) {
    const AnovaState& s = closedModel({"A", "A*B"});
    ScopedPrompts p;
    QString shown;
    onLines(
        [&](TForm_Anova1& f) {
            // Before any click the summary label says that no test has been chosen.
            EXPECT_EQ(f.Lb_Escolhidos->text(), QStringLiteral("Nenhum teste escolhido."));
            // The four clicks on A open, in order: a Tukey that is added, the same Tukey reopened
            // and refused, a Tukey at 0,6 refused as a repeat, and an SNK that is added. The three
            // clicks on A*B add Tukey for factors A and B and refuse a second Tukey for A.
            for (int n = 0; n < 4; ++n) clickRow(f.LstBox_FV1, "A");
            for (int n = 0; n < 3; ++n) clickRow(f.LstBox_FV1, "A*B");
            // The label is read after every click, so it shows the final lists of both lines.
            shown = f.Lb_Escolhidos->text();
        },
        [](DialogDriver& driver) {
            driver.on<TForm_Opcao>(chooseTest(TestTukey, "0.05"));
            driver.on<TForm_Opcao>([](TForm_Opcao& f) {   // the same, as the dialog opens
                EXPECT_TRUE(f.RB_op[TestTukey]->isChecked());
                f.Bt_Fim->click();
            });
            driver.on<TForm_Opcao>(chooseTest(TestTukey, "0,6"));   // Tukey takes 0.05 for it
            driver.on<TForm_Opcao>(chooseTest(TestSNK, "0.05"));
            driver.on<TForm_Opcao>(chooseTest(TestTukey, "0.05", "A"));
            driver.on<TForm_Opcao>(chooseTest(TestTukey, "0.05", "B"));   // another factor: another test
            driver.on<TForm_Opcao>(chooseTest(TestTukey, "0.05", "A"));
        });
    const QString five = localeNumber(0.05L), six = localeNumber(0.6L);
    EXPECT_EQ(p.messages(),
              (QStringList{"O teste \"Teste Tukey (" + five + ")\" já foi escolhido para essa FV e não foi acrescentado de novo.",
                           "O teste \"Teste Tukey (" + six + ")\" repetiria o teste \"Teste Tukey (" + five +
                               ")\", já escolhido para essa FV, e não foi acrescentado.",
                           "O teste \"Teste Tukey (" + five +
                               ") no desdobramento de A\" já foi escolhido para essa FV e não foi acrescentado de novo."}));
    EXPECT_EQ(s.Opcao_FV[1][0], 2);
    EXPECT_EQ(s.Opcao_FV[1][1], TestTukey);
    EXPECT_EQ(s.Opcao_FV[1][2], TestSNK);
    EXPECT_EQ(s.Opcao_FV[2][0], 2);
    // The breakdown factor is stored as its 1-based position in the dialog's factor list: A is 1
    // and B is 2.
    EXPECT_EQ(s.Fator_Desdob[2][1], 1);
    EXPECT_EQ(s.Fator_Desdob[2][2], 2);
    EXPECT_EQ(shown, "Testes escolhidos:\nA: Teste Tukey (" + five + "); Teste SNK (" + five + ")\nA*B: Teste Tukey (" + five +
                         ") no desdobramento de A; Teste Tukey (" + five + ") no desdobramento de B");
}

TEST(LineOptions, ABreakdownNeedsItsFactorChosenFromTheLinesFieldsInOrder) {
    const AnovaState& s = closedModel({"B*A*B"});
    ScopedPrompts p;
    // "B*A*B" lists each field once, in order of first appearance, so A is at position 2.
    onLines([](TForm_Anova1& f) { clickRow(f.LstBox_FV1, 0); },
            [](DialogDriver& driver) {
                driver.on<TForm_Opcao>([](TForm_Opcao& f) {
                    EXPECT_EQ(f.Lb_FV->text(), QStringLiteral("FV: B*A*B"));
                    ASSERT_EQ(f.LB_var->count(), 2);
                    EXPECT_EQ(f.LB_var->item(0)->text(), QStringLiteral("B"));
                    EXPECT_EQ(f.LB_var->item(1)->text(), QStringLiteral("A"));
                    f.RB_op[TestNone]->click();
                    test::type(f.Edit_alpha, "0.1");
                    // The Fim button refuses to close while no factor is picked, and the refusal
                    // adds a message.
                    f.Bt_Fim->click();   // no factor chosen: stays open
                    EXPECT_TRUE(f.isVisible());
                    clickRow(f.LB_var, "A");
                    f.Bt_Fim->click();
                });
            });
    EXPECT_EQ(p.messages(), QStringList{"Você não escolheu nenhuma variável na listagem apresentada!\n"
                                        "Escolha uma para ser dedobrada em relação a todos os níveis das demais"});
    EXPECT_EQ(s.Opcao_FV[1][0], 1);
    EXPECT_EQ(s.Opcao_FV[1][1], TestNone);
    // A is the second row of the list, so the stored factor is 2.
    EXPECT_EQ(s.Fator_Desdob[1][1], 2);
    EXPECT_EQ(s.Alpha_FV[1][1], 0.1L);
    EXPECT_FALSE(s.Abandona);
}

// The interaction dialog is opened first, so its factor list has been shown before the main
// effect's dialog is laid out.
TEST(LineOptions, TheTestDialogOfAMainEffectIsCompact) {
    // After an interaction, whose dialog lists its factors, a main effect's dialog shows no list
    // and leaves no empty room between its controls.
    closedModel({"A*B", "A"});
    ScopedPrompts p;
    onLines(
        [](TForm_Anova1& f) {
            clickRow(f.LstBox_FV1, 0);
            clickRow(f.LstBox_FV1, 1);
        },
        [](DialogDriver& driver) {
            driver.on<TForm_Opcao>(chooseTest(TestTukey, "0.05", "A"));
            driver.on<TForm_Opcao>([](TForm_Opcao& f) {
                EXPECT_FALSE(f.LB_var->isVisible());
                // The largest vertical gap between controls may exceed the layout spacing by at
                // most one pixel.
                EXPECT_LE(test::largestGapDown(f), f.layout()->spacing() + 1);
                EXPECT_LE(f.height(), f.sizeHint().height());
                // The helper's list of edits narrower than 12 is joined so that any offending
                // names show in the failure message. It must be empty.
                EXPECT_EQ(test::editsNarrowerThan(f, 12).join(", ").toStdString(), "");
                // Even a main effect's dialog closes only after a test and a level are chosen.
                chooseTest(TestTukey, "0.05")(f);
            });
        });
}

TEST(LineOptions, AFactorThatIsNoFieldAbandonsNamingIt) {
    const AnovaState& s = closedModel({"A*W"});
    ScopedPrompts p;
    onLines([](TForm_Anova1& f) { clickRow(f.LstBox_FV1, 0); },
            [](DialogDriver& driver) {
                driver.on<TForm_Opcao>([](TForm_Opcao& f) {
                    // W is not a field, so only A is offered as a factor.
                    EXPECT_EQ(f.LB_var->count(), 1);
                    chooseTest(TestTukey, "0.05", "A")(f);
                });
            });
    // Choosing A still ends with the analysis abandoned and a message that names W.
    EXPECT_TRUE(s.Abandona);
    EXPECT_EQ(p.messages(), QStringList{QString::fromUtf8("Fontes de variação com digitação errada, \nou faltando * ou parenteses!\n"
                                                          "Não é campo do arquivo: \"W\"")});
}

TEST(LineOptions, ComplexVarianceOrdersMustDifferAndNotExceedTheErrorCount) {
    // Three error strata: the residual and two "erro=" lines.
    const AnovaState& s = closedModel({"A", "Bloco", "erro=A*Bloco", "B", "erro=A*B*Bloco", "A*B"});
    ASSERT_EQ(s.Num_Erros, 3);
    ScopedPrompts p;
    // The single Yes answers the complex-variance question that clicking A*B raises, since the
    // model has more than one error stratum.
    p.answers = {Answer::Yes};
    onLines([](TForm_Anova1& f) { clickRow(f.LstBox_FV1, "A*B"); },
            [](DialogDriver& driver) {
                driver.on<TForm_Var_Camp>([](TForm_Var_Camp& f) {
                    EXPECT_EQ(f.Lb_numerros->text(), QStringLiteral("Número de erros da TABELA de ANAVA é: 3"));
                    auto fill = [&](const char* b, const char* k, const char* a, const char* bb) {
                        test::type(f.Ed_b, b);
                        test::type(f.Ed_k, k);
                        test::type(f.Ed_qma, a);
                        test::type(f.Ed_qmb, bb);
                        f.Bt_ok->click();
                    };
                    // Each of the four rejected fills adds a message and leaves the dialog open
                    // for the next fill.
                    fill("1", "2", "2", "2");   // equal orders
                    fill("1", "2", "4", "1");   // above the error count
                    fill("1", "2", "1", "4");
                    fill("1", "x", "1", "3");   // k does not parse
                    EXPECT_TRUE(f.isVisible());
                    // The coefficient 2.5 rounds to 2 and the divisor 3.5 rounds to 4, each half
                    // going to the even neighbour. Orders 1 and 3 differ and do not exceed the 3
                    // errors.
                    fill("2.5", "3.5", "1", "3");
                });
                driver.on<TForm_Opcao>(chooseTest(TestLSD, "0.05", "B"));
            });
    EXPECT_EQ(p.messages(), (QStringList{"Voce vai usar variância complexa?",
                                         "Favor alterar valores pois esses possuem erros",
                                         "Favor alterar valores pois esses possuem erros",
                                         "Favor alterar valores pois esses possuem erros",
                                         "Favor alterar valores pois esses possuem erros"}));
    const Var_Complexa& vc = s.V_Complexa[6][1];
    EXPECT_TRUE(vc.Usa_VC);
    EXPECT_EQ(vc.Ordem_a, 1);
    EXPECT_EQ(vc.Ordem_b, 3);
    EXPECT_EQ(vc.Coef_b, 2);   // halves to even
    EXPECT_EQ(vc.Div_k, 4);
    EXPECT_EQ(s.Opcao_FV[6][1], TestLSD);
    // B is the second factor of A*B, so the stored factor is 2.
    EXPECT_EQ(s.Fator_Desdob[6][1], 2);
}

TEST(LineOptions, NoComplexVarianceQuestionWithTheResidualAsOnlyError) {
    const AnovaState& s = closedModel({"A*B"});
    ScopedPrompts p;
    onLines([](TForm_Anova1& f) { clickRow(f.LstBox_FV1, 0); },
            [](DialogDriver& driver) { driver.on<TForm_Opcao>(chooseTest(TestTukey, "0.05", "B")); });
    // With the residual as the only error stratum no question is asked, so no prompt is recorded.
    EXPECT_TRUE(p.messages().isEmpty());
    EXPECT_FALSE(s.V_Complexa[1][1].Usa_VC);
}

// A dialog closed through its frame leaves no code of an earlier analysis behind.
TEST(LineOptions, ClosingATestDialogThroughItsFrameWithdrawsTheTest) {
    AnovaState& s = closedModel({"A", "Bloco", "erro=A*Bloco", "A*B"});
    // What an earlier analysis left in the slots.
    s.Opcao_FV[4][1] = TestScottKnott;
    s.Fator_Desdob[4][1] = 2;
    // This slot is pre-filled with a Scott-Knott code, factor 2 and complex variance in use, to
    // show what the dialogs clear.
    s.V_Complexa[4][1] = {1, 2, 1, 2, true};
    ScopedPrompts p;
    // Each of the two clicks on A*B first asks about complex variance, and each Yes opens the
    // variance dialog.
    p.answers = {Answer::Yes, Answer::Yes};
    onLines(
        [](TForm_Anova1& f) {
            clickRow(f.LstBox_FV1, "A");
            clickRow(f.LstBox_FV1, "A*B");
            clickRow(f.LstBox_FV1, "A*B");
        },
        [](DialogDriver& driver) {
            driver.on<TForm_Opcao>([](TForm_Opcao& f) { f.close(); });          // line A
            driver.on<TForm_Var_Camp>([](TForm_Var_Camp& f) { f.close(); });    // line A*B
            // Closing the variance dialog through its frame still leads on to the test dialog.
            driver.on<TForm_Opcao>([](TForm_Opcao& f) { f.close(); });
            driver.on<TForm_Var_Camp>([](TForm_Var_Camp& f) { f.close(); });    // again, then Ok
            driver.on<TForm_Opcao>(chooseTest(TestTukey, "0.05", "A"));
        });
    EXPECT_EQ(s.Opcao_FV[1][0], 0);
    // Line A ends with no test, and A*B keeps only the Tukey chosen on the second pass.
    EXPECT_EQ(s.Opcao_FV[4][0], 1);
    EXPECT_EQ(s.Opcao_FV[4][1], TestTukey);
    EXPECT_EQ(s.Fator_Desdob[4][1], 1);
    EXPECT_FALSE(s.V_Complexa[4][1].Usa_VC);
    // Both the in-use flag and the order from the earlier analysis are reset.
    EXPECT_EQ(s.V_Complexa[4][1].Ordem_b, 0);
}

TEST(RegressionOptions, OneToTenTermsAreStoredAscendingAndOnlyForRegressionTests) {
    AnovaState& s = closedModel({"A", "B", "erro=A*B", "A*B"});
    s.Opcao_FV[1][0] = 2;
    s.Opcao_FV[1][1] = TestTukey;
    s.Opcao_FV[1][2] = TestRegression;
    s.Opcao_FV[2][0] = 1;
    s.Opcao_FV[2][1] = TestRegression;
    s.Opcao_FV[3][0] = 1;                 // an error line is never asked
    s.Opcao_FV[3][1] = TestRegression;
    s.Opcao_FV[4][0] = 1;
    s.Opcao_FV[4][1] = TestRegression;
    // The Tukey slot of line A is pre-filled to show that Opcoes_Regressao leaves slots of tests
    // other than regression alone.
    s.Mod_Reg[1][1] = {9, 9, 9};
    ScopedPrompts p;
    DialogDriver driver;
    driver.on<TForm_Reg_OP_Fv>([](TForm_Reg_OP_Fv& f) {
        EXPECT_EQ(f.Lb1->text(), QStringLiteral("A"));
        EXPECT_EQ(f.Lb2->text(), QStringLiteral("2"));
        // Ok with no box checked is refused with a message.
        f.Bt_ok->click();   // no term
        for (int code = 1; code <= 11; ++code) f.cb[code]->click();
        f.Bt_ok->click();   // eleven terms
        EXPECT_TRUE(f.isVisible());
        // Clicking toggles each box, so unchecking all but 2, 7 and 11 and then checking 24 leaves
        // four terms.
        for (int code = 1; code <= 11; ++code)
            if (code != 2 && code != 7 && code != 11) f.cb[code]->click();
        f.cb[24]->click();
        f.Bt_ok->click();
    });
    driver.on<TForm_Reg_OP_Fv>([](TForm_Reg_OP_Fv& f) {
        EXPECT_EQ(f.Lb1->text(), QStringLiteral("B"));
        // Box 2 was checked in line A's dialog and is unchecked here, so the boxes do not carry
        // over from one line to the next.
        EXPECT_FALSE(f.cb[2]->isChecked());   // every box starts unchecked
        f.cb[16]->click();
        f.Bt_ok->click();
    });
    driver.on<TForm_Reg_OP_Fv>([](TForm_Reg_OP_Fv& f) {
        EXPECT_EQ(f.Lb1->text(), QStringLiteral("A*B"));
        // Closing through the frame stores an empty model for A*B and withdraws its regression
        // test.
        f.close();
    });
    Opcoes_Regressao();
    EXPECT_TRUE(driver.finished()) << driver.errors.join('\n').toStdString();
    EXPECT_EQ(p.messages(), (QStringList{"Modelo com mais de 10 parâmetros, ou sem parâmetro!",
                                         "Modelo com mais de 10 parâmetros, ou sem parâmetro!"}));
    EXPECT_EQ(s.Mod_Reg[1][1][0], 9);   // a Tukey test keeps what it held
    // Element 0 is the term count and the term codes follow in ascending order: 4 terms, namely 2,
    // 7, 11 and 24.
    const modelo expectA{4, 2, 7, 11, 24};
    for (int e = 0; e <= 4; ++e) EXPECT_EQ(s.Mod_Reg[1][2][e], expectA[e]) << e;
    EXPECT_EQ(s.Mod_Reg[2][1][0], 1);
    EXPECT_EQ(s.Mod_Reg[2][1][1], 16);
    // Closed through its frame: no model, and the test is no longer a regression.
    EXPECT_EQ(s.Mod_Reg[4][1][0], 0);
    EXPECT_EQ(s.Opcao_FV[4][1], TestNone);
}

// Captions that hold "&" as text show it: no letter is taken as a shortcut.
namespace {
TEST(LineOptions, AmpersandInCaptionsIsShownAsText) {
    TForm_Opcao& f = Form_Opcao();
    const QString sk = f.RB_op[TestScottKnott]->text();
    // In Qt "&&" displays a single "&", so the caption has no shortcut letter.
    EXPECT_EQ(sk, QStringLiteral("Scott && Knott"));
    EXPECT_TRUE(QKeySequence::mnemonic(sk).isEmpty());
    // Every test button from code 0 up to kMaxTests, and every regression box from 1 to 24, is
    // checked for a shortcut letter.
    for (int code = 0; code <= kMaxTests; ++code)
        EXPECT_TRUE(QKeySequence::mnemonic(f.RB_op[code]->text()).isEmpty()) << code;
    TForm_Reg_OP_Fv& r = Form_Reg_OP_Fv();
    for (int code = 1; code <= 24; ++code) EXPECT_TRUE(QKeySequence::mnemonic(r.cb[code]->text()).isEmpty()) << code;
}
} // namespace
