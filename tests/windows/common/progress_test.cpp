#include "numerics/progress.h"
#include "services/command_guard.h"
#include "support/scripted_progress.h"
#include "support/scripted_prompts.h"
#include "windows/common/progress_window.h"

#include <QApplication>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <chrono>
#include <thread>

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

namespace {

QProgressDialog* shownProgressDialog() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QProgressDialog*>(w); d && d->isVisible()) return d;
    return nullptr;
}

// Work that never looks at the event loop itself: only the progress can let events through.
void busyFor(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

} // namespace

// The window answers from the first step of the work, long before the progress window appears,
// and the user cannot start anything meanwhile: clicks are dropped, while the program's own
// events (timers, repaints) go on. Once the
// progress window is up, its Cancelar answers the user.
TEST(Progress, EventsFlowFromTheFirstStepWhileTheUserCannotStartAnything) {
    QPushButton command(QStringLiteral("Anava"));
    int started = 0;
    QObject::connect(&command, &QPushButton::clicked, [&] { ++started; });
    command.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&command));

    QtProgress p;
    int ticks = 0;
    QTimer::singleShot(0, [&] { ++ticks; });
    p.begin("Lendo o arquivo de dados", 100);
    EXPECT_TRUE(p.step(1));
    EXPECT_EQ(ticks, 1);   // the first step turned the event loop
    EXPECT_EQ(shownProgressDialog(), nullptr);

    QTest::mouseClick(&command, Qt::LeftButton);
    QTimer::singleShot(0, [&] { ++ticks; });
    busyFor(QtProgress::kPollMs + 10);
    EXPECT_TRUE(p.step(2));
    EXPECT_EQ(ticks, 2);   // and every later step a moment after the one before
    EXPECT_EQ(started, 0);
    EXPECT_EQ(shownProgressDialog(), nullptr);

    busyFor(QtProgress::kShowAfterMs);
    EXPECT_TRUE(p.step(50));
    QProgressDialog* shown = shownProgressDialog();
    ASSERT_NE(shown, nullptr);
    QTest::mouseClick(&command, Qt::LeftButton);   // blocked by the modal window
    EXPECT_EQ(started, 0);
    auto* cancel = shown->findChild<QPushButton*>();
    ASSERT_NE(cancel, nullptr);
    QTest::mouseClick(cancel, Qt::LeftButton);
    busyFor(QtProgress::kPollMs + 10);
    EXPECT_FALSE(p.step(60));
    p.end();

    // The work over, the user's clicks count again.
    QTest::mouseClick(&command, Qt::LeftButton);
    EXPECT_EQ(started, 1);
}
