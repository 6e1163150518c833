#pragma once
// Reading back how a dialog is laid out: how much of a typed number its edit boxes show, and the
// empty room between the controls it shows.
#include <QFontMetrics>
#include <QLayout>
#include <QLineEdit>
#include <QStyle>
#include <QWidget>
#include <algorithm>
#include <vector>

namespace quorel::test {

// How many digits fit in the text area of an edit box: its width less the frame on each side, its
// text margins and the 2 pixels the edit keeps beside its text.
inline int digitsShown(const QLineEdit& edit) {
    const int frame = edit.hasFrame() ? edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &edit) : 0;
    const QMargins text = edit.textMargins();
    const int room = edit.width() - 2 * frame - text.left() - text.right() - 4;
    const QFontMetrics fm(edit.font());
    int n = 0;
    while (fm.horizontalAdvance(QString(n + 1, QLatin1Char('0'))) <= room) ++n;
    return n;
}

// The visible edit boxes of a window that show fewer than n digits, by name.
inline QStringList editsNarrowerThan(const QWidget& window, int n) {
    QStringList narrow;
    for (const QLineEdit* e : window.findChildren<QLineEdit*>())
        if (e->isVisible() && digitsShown(*e) < n) narrow << QStringLiteral("%1 (%2)").arg(e->objectName()).arg(digitsShown(*e));
    return narrow;
}

// The largest empty height between two controls that follow each other down a window's layout.
inline int largestGapDown(const QWidget& window) {
    std::vector<QRect> boxes;
    const QLayout* layout = window.layout();
    for (int i = 0; layout && i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (item->isEmpty() || item->spacerItem()) continue;
        boxes.push_back(item->geometry());
    }
    std::sort(boxes.begin(), boxes.end(), [](const QRect& a, const QRect& b) { return a.top() < b.top(); });
    int gap = 0;
    for (std::size_t i = 1; i < boxes.size(); ++i) gap = std::max(gap, boxes[i].top() - boxes[i - 1].bottom() - 1);
    return gap;
}

} // namespace quorel::test
