/*
 * Lets the keyboard move the handle of a two-pane splitter. install() gives the handle Tab focus
 * and a name, puts it between the panes in the Tab order, and attaches a HandleKeys filter that
 * the splitter owns. The filter turns arrow, Home and End presses into new sizes for the two
 * panes, repaints the handle when its focus changes, and paints it in the highlight colour while
 * it has the focus.
 */
#include "widgets/SplitterKeys.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QSplitter>

namespace {

class HandleKeys : public QObject
{
public:
    explicit HandleKeys(QSplitter* splitter) : QObject(splitter), m_splitter(splitter) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The filter is only installed on a splitter handle, so the watched object is always a
        // widget.
        auto* handle = static_cast<QWidget*>(watched);
        switch (event->type()) {
        case QEvent::KeyPress:
            return move(static_cast<QKeyEvent*>(event));
        case QEvent::FocusIn:
        case QEvent::FocusOut:
            // Repainting makes the highlight fill appear or vanish with the focus.
            handle->update();
            return false;
        case QEvent::Paint:
            if (!handle->hasFocus())
                return false;
            // Returning true skips the handle's own painting, so the fill replaces it.
            QPainter(handle).fillRect(handle->rect(), handle->palette().color(QPalette::Highlight));
            return true;
        default:
            return false;
        }
    }

private:
    bool move(QKeyEvent* key)
    {
        const bool across = m_splitter->orientation() == Qt::Horizontal;
        const int back = across ? Qt::Key_Left : Qt::Key_Up;
        const int forward = across ? Qt::Key_Right : Qt::Key_Down;
        QList<int> sizes = m_splitter->sizes();
        if (sizes.size() != 2)
            return false;
        const int total = sizes.at(0) + sizes.at(1);
        // With an average character width of 7 px, a step is 28 px, or 140 px with Ctrl.
        int step = 4 * m_splitter->fontMetrics().averageCharWidth();
        if (key->modifiers() & Qt::ControlModifier)
            step *= 5;
        int first = sizes.at(0);
        if (key->key() == back)
            first -= step;
        else if (key->key() == forward)
            first += step;
        else if (key->key() == Qt::Key_Home)
            first = 0;
        else if (key->key() == Qt::Key_End)
            first = total;
        else
            return false;
        // The panes keep the least size they need; the splitter would otherwise hand the difference to the other.
        const auto least = [across](const QWidget* pane) {
            const QSize hint = pane->minimumSizeHint().expandedTo(pane->minimumSize());
            return across ? hint.width() : hint.height();
        };
        // For example, with a total of 600 and least sizes of 100 and 150, the first pane stays
        // within 100 to 450, and Home gives 100.
        first = qBound(least(m_splitter->widget(0)), first, total - least(m_splitter->widget(1)));
        m_splitter->setSizes({first, total - first});
        return true;
    }

    QSplitter* m_splitter;
};

} // namespace

namespace SplitterKeys {

void install(QSplitter* splitter, const QString& name)
{
    QWidget* handle = splitter->handle(1);
    if (!handle || splitter->count() != 2)
        return;
    handle->setFocusPolicy(Qt::TabFocus);
    handle->setAccessibleName(name);
    handle->installEventFilter(new HandleKeys(splitter));
    // Tab then goes from the first pane to the handle and on to the second pane.
    QWidget::setTabOrder(splitter->widget(0), handle);
    QWidget::setTabOrder(handle, splitter->widget(1));
}

} // namespace SplitterKeys
