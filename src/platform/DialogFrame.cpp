#include "platform/DialogFrame.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QScreen>
#include <QStyle>
#include <QToolButton>
#include <QWidget>

namespace DialogFrame {

namespace {
const QScreen* screenOf(const QWidget* window)
{
    return window->screen() ? window->screen() : QGuiApplication::primaryScreen();
}

// The font the window manager's caption is measured with: the title-bar font, bold.
QFont titleFont()
{
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    return font;
}
class ToolButtonEnter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
            (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        auto* button = static_cast<QToolButton*>(watched);
        if (button->menu() && button->popupMode() != QToolButton::DelayedPopup)
            button->showMenu();
        else
            button->animateClick();
        return true;
    }
};
// Styles draw the focus frame only after a key has moved the focus, and showing a window clears that mark; a dialog
// is worked from the keyboard as much as with the mouse, so its first focus shows at once.
class FocusShownAtOnce : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            static_cast<QWidget*>(watched)->setAttribute(Qt::WA_KeyboardFocusChange);
        return false;
    }
};
} // namespace

void enterPressesToolButtons(QWidget* dialog)
{
    auto* filter = new ToolButtonEnter(dialog);
    for (QToolButton* button : dialog->findChildren<QToolButton*>()) {
        if (button->focusPolicy() & Qt::TabFocus)
            button->installEventFilter(filter);
    }
}

void apply(QWidget* dialog)
{
    dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    dialog->installEventFilter(new FocusShownAtOnce(dialog));
}

int captionWidth(const QWidget* dialog)
{
    // The window manager draws the caption in a font of its own, often bold: measure with the bolder of the title-bar
    // font and the dialog's, and leave room for the window icon, the buttons the window manager adds (some show
    // minimise and maximise even when asked for a close box only) and the frame.
    int width = 0;
    for (QFont font : {titleFont(), dialog->font()}) {
        font.setBold(true);
        const QFontMetrics metrics(font);
        width = qMax(width, metrics.horizontalAdvance(dialog->windowTitle()) + 8 * metrics.height());
    }
    if (const QScreen* screen = screenOf(dialog))
        width = qMin(width, screen->availableGeometry().width());
    return width;
}

void fitCaption(QWidget* dialog)
{
    dialog->setMinimumWidth(qMax(dialog->minimumWidth(), qMin(captionWidth(dialog), dialog->maximumWidth())));
}

QMargins frameAllowance()
{
    // The frame is not known before the window is shown: allow for a title two lines of its font high and borders.
    const int border = 8;
    return QMargins(border, 2 * QFontMetrics(titleFont()).height() + border, border, border);
}

QRect roomRect(const QWidget* window)
{
    const QScreen* screen = screenOf(window);
    if (!screen)
        return QRect(0, 0, QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    return screen->availableGeometry().marginsRemoved(frameAllowance());
}

QSize roomOnScreen(const QWidget* window)
{
    return roomRect(window).size();
}

void centerOnScreen(QWidget* window)
{
    window->ensurePolished();
    fitCaption(window);
    centerOnScreen(window, window->size().expandedTo(window->sizeHint()));
}

void centerOnScreen(QWidget* window, const QSize& size)
{
    if (!screenOf(window))
        return;
    // Centred on the screen, but never into the room its title bar takes at the top.
    QRect placed = QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size, screenOf(window)->availableGeometry());
    placed.moveTop(qMax(placed.top(), roomRect(window).top()));
    window->setGeometry(placed);
}

bool swallowEscape(QKeyEvent* event)
{
    if (event->key() != Qt::Key_Escape || event->modifiers() != Qt::NoModifier)
        return false;
    event->accept();
    return true;
}

} // namespace DialogFrame
