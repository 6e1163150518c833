#pragma once
// Drives modal dialogs in tests: each step waits until a dialog of the given class is the active
// modal widget and then acts on it through its controls. A dialog nobody expected is closed and
// reported, so a test never hangs.
#include "data/data_table.h"
#include "data/table1.h"

#include <QPushButton>
#include <QCheckBox>
#include <QRadioButton>
#include <gtest/gtest.h>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <deque>
#include <functional>

namespace quorel::test {

class DialogDriver : public QObject {
public:
    DialogDriver() {
        poll_.setInterval(1);
        connect(&poll_, &QTimer::timeout, this, &DialogDriver::tick);
        poll_.start();
        sinceProgress_.start();
    }

    // Queues an action on the next dialog, which must be a D.
    template <typename D, typename F> DialogDriver& on(F action) {
        steps_.push_back({QString::fromLatin1(D::staticMetaObject.className()),
                          [action](QWidget* w) { action(*static_cast<D*>(w)); }});
        return *this;
    }

    // Every step ran and no dialog came unexpected.
    bool finished() const { return steps_.empty() && errors.isEmpty(); }
    QStringList errors;

private:
    struct Step {
        QString className;
        std::function<void(QWidget*)> action;
    };

    void tick() {
        QWidget* w = QApplication::activeModalWidget();
        if (!w || pending_) return;
        if (steps_.empty() || steps_.front().className != QString::fromLatin1(w->metaObject()->className())) {
            if (sinceProgress_.elapsed() < 2000) return;   // the expected dialog may still be closing
            errors << QStringLiteral("unexpected dialog %1").arg(QString::fromLatin1(w->metaObject()->className()));
            if (auto* d = qobject_cast<QDialog*>(w)) d->done(QDialog::Rejected);
            sinceProgress_.restart();
            return;
        }
        Step step = std::move(steps_.front());
        steps_.pop_front();
        pending_ = true;
        sinceProgress_.restart();
        // Run outside this timer's slot, so that a dialog the action opens is driven as well.
        QPointer<QWidget> target(w);
        QTimer::singleShot(0, this, [this, target, step = std::move(step)] {
            pending_ = false;
            sinceProgress_.restart();
            if (target) step.action(target);
        });
    }

    QTimer poll_;
    QElapsedTimer sinceProgress_;
    std::deque<Step> steps_;
    bool pending_ = false;
};

// Clicks row of a list with the mouse.
inline void clickRow(QListWidget* list, int row) {
    QListWidgetItem* item = list->item(row);
    list->scrollToItem(item);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
}

// Clicks the row showing text.
inline void clickRow(QListWidget* list, const QString& text) {
    for (int r = 0; r < list->count(); ++r)
        if (list->item(r)->text() == text) return clickRow(list, r);
    ADD_FAILURE() << "no row " << text.toStdString();
}

inline void type(QLineEdit* edit, const QString& text) {
    edit->clear();
    QTest::keyClicks(edit, text);
}

// Replaces table1() by a table of the given fields (name, kind) and rows, and opens it.
inline void loadTable(const std::vector<std::pair<QString, int>>& fields, const std::vector<std::vector<Value>>& rows) {
    DataTable& t = table1();
    t.clearFieldDefs();
    for (const auto& [name, kind] : fields) t.addFieldDef(name, kind, kind == KindText ? 30 : 0);
    t.createTable();
    for (const auto& row : rows) {
        t.append();
        for (std::size_t f = 0; f < row.size(); ++f) t.setValue(static_cast<int>(f), row[f]);
        t.post();
    }
    t.setModified(false);   // as a table just read from its file
}

} // namespace quorel::test
