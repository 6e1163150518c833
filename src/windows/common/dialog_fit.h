#pragma once
// Dialogs sized by their contents: edit boxes wide enough for the numbers typed into them, and
// windows that take the size their layout asks for once controls were shown, hidden or filled.
class QLineEdit;
class QWidget;

namespace quorel {

// Characters an edit box of a dialog shows at least.
inline constexpr int kEditCharacters = 12;

// The width an edit box needs to show chars digits inside its frame and margins.
int editWidthFor(const QLineEdit* edit, int chars = kEditCharacters);
// Gives every edit box inside widget at least that width.
void widenEdits(QWidget* widget, int chars = kEditCharacters);
// Resizes a window to the size its layout asks for now, no narrower than its title needs.
void fitToContents(QWidget* window);

} // namespace quorel
