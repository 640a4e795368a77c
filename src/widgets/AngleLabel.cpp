/*
 * Paints its caption turned a quarter to the left and gives a size hint with width and height
 * swapped to match. The first label constructed installs an accessibility factory for the program,
 * and setText tells a screen reader when the name changes.
 */
#include "widgets/AngleLabel.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QPainter>

namespace {

constexpr int Margin = 3;

class AngleLabelAccessible : public QAccessibleWidget
{
public:
    explicit AngleLabelAccessible(AngleLabel* label) : QAccessibleWidget(label, QAccessible::StaticText) {}

    QString text(QAccessible::Text t) const override
    {
        const QString own = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && own.isEmpty())
            return static_cast<AngleLabel*>(widget())->text();
        return own;
    }
};

// Takes only the exact class name, so a subclass of AngleLabel gets Qt's generic interface.
QAccessibleInterface* angleLabelAccessibleFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("AngleLabel") && object && object->isWidgetType())
        return new AngleLabelAccessible(static_cast<AngleLabel*>(object));
    return nullptr;
}

} // namespace

AngleLabel::AngleLabel(QWidget* parent) : AngleLabel(QString(), parent) {}

AngleLabel::AngleLabel(const QString& text, QWidget* parent) : QWidget(parent), m_text(text)
{
    // The static initialiser runs installFactory only once, however many labels are made.
    static const bool factoryInstalled = (QAccessible::installFactory(angleLabelAccessibleFactory), true);
    Q_UNUSED(factoryInstalled);
    // Narrow and fixed across; along its length it takes the height the layout gives, but never cuts the text.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
}

void AngleLabel::setText(const QString& text)
{
    // An unchanged text returns early: no relayout, repaint or name-change notice.
    if (text == m_text)
        return;
    m_text = text;
    updateGeometry();
    update();
    if (QAccessible::isActive()) {
        QAccessibleEvent changed(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&changed);
    }
}

QSize AngleLabel::sizeHint() const
{
    const QFontMetrics metrics = fontMetrics();
    return QSize(metrics.height(), metrics.horizontalAdvance(m_text)) + QSize(2 * Margin, 2 * Margin);
}

QSize AngleLabel::minimumSizeHint() const
{
    // With the minimum equal to the hint, a layout cannot squeeze the label below its text.
    return sizeHint();
}

void AngleLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    // Turned a quarter to the left about the centre, the text runs upwards; width and height swap places.
    painter.translate(width() / 2.0, height() / 2.0);
    painter.rotate(-90);
    const QRectF turned(-height() / 2.0, -width() / 2.0, height(), width());
    painter.drawText(turned, Qt::AlignCenter, m_text);
}

void AngleLabel::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The hint depends on font metrics, so a new font must ask the layout again.
    if (event->type() == QEvent::FontChange)
        updateGeometry();
}
