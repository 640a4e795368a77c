#pragma once

class QKeyEvent;
class QMargins;
class QRect;
class QWidget;
class QSize;

namespace DialogFrame {
// The look of the program's dialog windows: a title with the close box as the only border icon, and the focus
// frame drawn from the start.
void apply(QWidget* dialog);
// Makes the dialog at least wide enough for the window manager to show its whole caption beside the close box, but
// no wider than the screen.
void fitCaption(QWidget* dialog);
// The width fitCaption() gives at the least.
int captionWidth(const QWidget* dialog);
// The largest size a window can take on the screen it is on with room left for the frame and title the window manager
// adds.
QSize roomOnScreen(const QWidget* window);
// That room on the screen, and what the frame and title take around a window's own rectangle.
QRect roomRect(const QWidget* window);
QMargins frameAllowance();
// Centres a window of the given size (its current size when none, fitted to its caption) on the screen it is on.
void centerOnScreen(QWidget* window);
void centerOnScreen(QWidget* window, const QSize& size);
// For a window that Esc must not close: takes a plain Esc from a key press handler and returns true; any other key
// is left for QDialog::keyPressEvent.
bool swallowEscape(QKeyEvent* event);
// Enter on a focused tool button of the dialog does the button's own job (opens its menu, or clicks it) as Space
// does; a dialog would otherwise hand the key to its default button.
void enterPressesToolButtons(QWidget* dialog);
} // namespace DialogFrame
