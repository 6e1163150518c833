#include "numerics/progress.h"
#include "services/command_guard.h"
#include "support/scripted_progress.h"
#include "support/scripted_prompts.h"
#include "windows/common/progress_window.h"

#include <QApplication>
#include <QProgressDialog>
#include <QTest>
#include <gtest/gtest.h>

using namespace quorel;
using namespace quorel::test;

TEST(Progress, StopAtAStepEndsTheWorkAndTheOuterScopeOnly) {
    ScriptedProgress p;
    p.stopAtCall = 3;
    ScopedProgress installed(p);
    int reached = 0;
    EXPECT_THROW(
        {
            ProgressScope outer("Gerando", 10);
            for (int i = 0; i < 10; ++i) {
                ProgressScope inner("interno", 5);   // nested: never shown, still stopped
                inner.step(i);
                reached = i;
            }
        },
        OperationCancelled);
    EXPECT_EQ(reached, 1);
    ASSERT_EQ(p.labels.size(), 1u);
    EXPECT_EQ(p.labels[0], "Gerando");
    EXPECT_EQ(p.totals[0], 10);
    EXPECT_EQ(p.ends, 1);
}

TEST(Progress, CancelledCommandRestoresAndShowsNothing) {
    ScopedPrompts prompts;
    ScriptedProgress p;
    p.stopAtCall = 1;
    ScopedProgress installed(p);
    bool restored = false;
    addCommandRestore([&] { restored = true; });
    EXPECT_FALSE(runCommand([] {
        ProgressScope s("x", 2);
        s.step(1);
    }));
    EXPECT_TRUE(restored);
    EXPECT_TRUE(prompts.asked.empty());
    // A later command runs as usual: the stop belonged to the cancelled one.
    EXPECT_TRUE(runCommand([] {
        ProgressScope s("y", 2);
        s.step(1);
    }));
}

TEST(Progress, WindowAppearsAfterAMomentAndItsButtonStopsTheWork) {
    QtProgress p;
    p.begin("Trabalhando", 100);
    EXPECT_TRUE(p.step(1));
    QTest::qWait(QtProgress::kShowAfterMs + 150);
    EXPECT_TRUE(p.step(50));
    QProgressDialog* shown = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QProgressDialog*>(w); d && d->isVisible()) shown = d;
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->labelText(), QStringLiteral("Trabalhando"));
    EXPECT_EQ(shown->value(), 500);
    shown->cancel();
    QTest::qWait(QtProgress::kPollMs + 20);
    EXPECT_FALSE(p.step(60));
    p.end();
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<QProgressDialog*>(w) && w->isVisible());
}
