/*
 * Sizes dialogs from their contents. editWidthFor asks the current style how wide a line edit must
 * be to hold a given number of zeros. widenEdits raises each child edit's minimum width to that
 * value and never lowers it. fitToContents lays a window out again and keeps it at least as wide
 * as its title plus room for the title bar's icon and buttons.
 */
#include "windows/common/dialog_fit.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLayout>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <algorithm>

namespace quorel {

namespace {

// Room a window's title bar takes beside its text: icon and buttons.
constexpr int kTitleBarRoom = 120;

} // namespace

int editWidthFor(const QLineEdit* edit, int chars) {
    const QFontMetrics fm(edit->font());
    const QMargins text = edit->textMargins();
    // The edit keeps 2 pixels each side between its frame and its text.
    const QSize contents(fm.horizontalAdvance(QString(chars, QLatin1Char('0'))) + 4 + text.left() + text.right(),
                         fm.height());
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.rect = edit->rect();
    option.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    option.features = QStyleOptionFrame::None;
    return edit->style()->sizeFromContents(QStyle::CT_LineEdit, &option, contents, edit).width();
}

void widenEdits(QWidget* widget, int chars) {
    for (QLineEdit* edit : widget->findChildren<QLineEdit*>())
        edit->setMinimumWidth(std::max(edit->minimumWidth(), editWidthFor(edit, chars)));
}

void fitToContents(QWidget* window) {
    // The layout is activated first, so adjustSize uses hints that reflect controls just shown,
    // hidden or filled.
    if (QLayout* layout = window->layout()) layout->activate();
    window->adjustSize();
    const int title = QFontMetrics(QApplication::font("QMdiSubWindowTitleBar")).horizontalAdvance(window->windowTitle());
    // Only the width can grow here; the height stays as adjustSize left it.
    if (window->width() < title + kTitleBarRoom) window->resize(title + kTitleBarRoom, window->height());
}

} // namespace quorel
