#include "widgets/ColorButton.h"

#include "platform/SystemColors.h"

#include <QApplication>
#include <QColorDialog>
#include <QEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <QWidgetAction>

#include <array>
#include <functional>

namespace {

struct NamedColor
{
    qint32 value; // as stored: RGB with red in the lowest byte, or 0xFF0000nn for system colour nn
    const char* name;
};

constexpr qint32 rgb(int r, int g, int b)
{
    return r | g << 8 | b << 16;
}

constexpr qint32 systemColor(int index)
{
    return qint32(0xFF000000u | unsigned(index));
}

constexpr int PaletteColumns = 8;

// The sixteen classic colours, then pale tints that suit the background of a list's rows.
const std::array<NamedColor, 24> StandardColors{{
    {rgb(0, 0, 0), "Черный"},
    {rgb(128, 0, 0), "Темно-красный"},
    {rgb(0, 128, 0), "Темно-зеленый"},
    {rgb(128, 128, 0), "Оливковый"},
    {rgb(0, 0, 128), "Темно-синий"},
    {rgb(128, 0, 128), "Фиолетовый"},
    {rgb(0, 128, 128), "Сине-зеленый"},
    {rgb(128, 128, 128), "Серый"},
    {rgb(192, 192, 192), "Серебристый"},
    {rgb(255, 0, 0), "Красный"},
    {rgb(0, 255, 0), "Зеленый"},
    {rgb(255, 255, 0), "Желтый"},
    {rgb(0, 0, 255), "Синий"},
    {rgb(255, 0, 255), "Пурпурный"},
    {rgb(0, 255, 255), "Голубой"},
    {rgb(255, 255, 255), "Белый"},
    {rgb(255, 255, 225), "Светло-желтый"},
    {rgb(255, 251, 240), "Кремовый"},
    {rgb(192, 220, 192), "Светло-зеленый"},
    {rgb(166, 202, 240), "Небесно-голубой"},
    {rgb(224, 240, 255), "Бледно-голубой"},
    {rgb(255, 228, 225), "Бледно-розовый"},
    {rgb(230, 230, 250), "Лавандовый"},
    {rgb(240, 240, 240), "Светло-серый"},
}};

const std::array<NamedColor, 3> SystemPaletteColors{{
    {systemColor(24), "Фон подсказки"},
    {systemColor(5), "Фон окна"},
    {systemColor(15), "Фон кнопки"},
}};

QString colorName(qint32 value)
{
    for (const auto& entry : StandardColors) {
        if (entry.value == value)
            return QString::fromUtf8(entry.name);
    }
    for (const auto& entry : SystemPaletteColors) {
        if (entry.value == value)
            return QStringLiteral("Системный цвет: %1").arg(QString::fromUtf8(entry.name));
    }
    const QColor color = SystemColors::toColor(value);
    return QStringLiteral("Красный %1, зеленый %2, синий %3").arg(color.red()).arg(color.green()).arg(color.blue());
}

// One colour of the palette: the arrows, Home/End and Tab move between the colours (the palette's `move` says where),
// Enter picks one as Space does, and the colour with the focus is framed.
class Swatch : public QToolButton
{
public:
    using Move = std::function<bool(Swatch* from, int key)>;
    Swatch(QWidget* parent, Move move) : QToolButton(parent), m_move(std::move(move)) {}

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        const int key = event->key();
        if (event->modifiers() & ~Qt::KeypadModifier) {
            QToolButton::keyPressEvent(event);
        } else if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            click();
        } else if (!m_move(this, key)) {
            QToolButton::keyPressEvent(event);
        }
    }
    bool focusNextPrevChild(bool next) override { return m_move(this, next ? Qt::Key_Tab : Qt::Key_Backtab); }
    void paintEvent(QPaintEvent* event) override
    {
        QToolButton::paintEvent(event);
        if (!hasFocus())
            return;
        QPainter painter(this);
        painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
        painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
    }

private:
    Move m_move;
};

QPixmap swatch(const QColor& color, const QSize& size)
{
    QPixmap pixmap(size);
    pixmap.fill(color);
    QPainter painter(&pixmap);
    painter.setPen(QColor(96, 96, 96));
    painter.drawRect(0, 0, size.width() - 1, size.height() - 1);
    return pixmap;
}

} // namespace

ColorButton::ColorButton(QWidget* parent) : QToolButton(parent), m_value(rgb(255, 255, 255)), m_menu(new QMenu(this))
{
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setIconSize(QSize(44, 14));
    setMenu(m_menu);
    addPalette();
    m_menu->addSeparator();
    QAction* other = m_menu->addAction(QStringLiteral("&Другой..."));
    other->setObjectName(QStringLiteral("OtherColor_Action"));
    m_other = other;
    // The palette opens with the focus on the colour shown (or the first), and the menu's keys reaching the palette
    // put the focus back on a colour.
    connect(m_menu, &QMenu::aboutToShow, this, [this] {
        QTimer::singleShot(0, this, [this] {
            if (m_menu->isVisible())
                focusSwatch(currentSwatch());
        });
    });
    connect(m_menu, &QMenu::hovered, this, [this](QAction* action) {
        if (action == m_paletteAction && !m_swatches.contains(QApplication::focusWidget()))
            focusSwatch(currentSwatch());
    });
    connect(other, &QAction::triggered, this, &ColorButton::chooseOther);
    updateSwatch();
}

void ColorButton::addPalette()
{
    auto* panel = new QWidget(m_menu);
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(6, 6, 6, 2);
    grid->setSpacing(2);
    int row = 0;

    // One grid for both sets, so the system colours line up under the standard ones.
    auto addCells = [&](const auto& colors) {
        int index = 0;
        for (const NamedColor& entry : colors) {
            auto* cell = new Swatch(panel, [this](Swatch* from, int key) { return moveFromSwatch(from, key); });
            const QString name = QString::fromUtf8(entry.name);
            cell->setAutoRaise(true);
            cell->setIconSize(QSize(14, 14));
            cell->setIcon(swatch(SystemColors::toColor(entry.value), QSize(14, 14)));
            cell->setToolTip(name);
            cell->setAccessibleName(name);
            const qint32 value = entry.value;
            connect(cell, &QToolButton::clicked, this, [this, value] {
                m_menu->close();
                setColorValue(value);
            });
            grid->addWidget(cell, row + index / PaletteColumns, index % PaletteColumns);
            m_swatches.append(cell);
            m_swatchValues.append(value);
            ++index;
        }
        row += (index + PaletteColumns - 1) / PaletteColumns;
    };

    addCells(StandardColors);
    grid->addWidget(new QLabel(QStringLiteral("Системные цвета:"), panel), row++, 0, 1, PaletteColumns);
    addCells(SystemPaletteColors);

    auto* action = new QWidgetAction(m_menu);
    action->setDefaultWidget(panel);
    action->setText(QStringLiteral("Палитра")); // the menu's item as a screen reader names it
    m_menu->addAction(action);
    m_paletteAction = action;
}

QWidget* ColorButton::currentSwatch() const
{
    const int shown = int(m_swatchValues.indexOf(m_value));
    return m_swatches.value(qMax(0, shown));
}

void ColorButton::focusSwatch(QWidget* swatch)
{
    if (!swatch)
        return;
    // The menu marks the palette as its current item (which calls back through `hovered`) before the colour takes
    // the focus from it.
    if (m_menu->activeAction() != m_paletteAction)
        m_menu->setActiveAction(m_paletteAction);
    swatch->setFocus(Qt::TabFocusReason);
}

// The colours lie in rows of PaletteColumns, the system colours in a row of their own; Down from the last row and
// Tab from the last colour go on to "Другой...", the menu's next item.
bool ColorButton::moveFromSwatch(QWidget* from, int key)
{
    const int at = int(m_swatches.indexOf(from));
    const int count = int(m_swatches.size());
    const int standard = int(StandardColors.size());
    if (at < 0)
        return false;
    int to = at;
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Backtab:
        to = qMax(0, at - 1);
        break;
    case Qt::Key_Right:
    case Qt::Key_Tab:
        to = at + 1;
        break;
    case Qt::Key_Home:
        to = 0;
        break;
    case Qt::Key_End:
        to = count - 1;
        break;
    case Qt::Key_Up:
        if (at >= standard)
            to = standard - PaletteColumns + (at - standard);
        else if (at >= PaletteColumns)
            to = at - PaletteColumns;
        break;
    case Qt::Key_Down:
        if (at >= standard)
            to = count;
        else if (at + PaletteColumns < standard)
            to = at + PaletteColumns;
        else
            to = qMin(standard + at % PaletteColumns, count - 1);
        break;
    default:
        return false;
    }
    if (to >= count) {
        m_menu->setFocus(Qt::TabFocusReason);
        m_menu->setActiveAction(m_other);
        return true;
    }
    focusSwatch(m_swatches.at(to));
    return true;
}

QColor ColorButton::color() const
{
    return SystemColors::toColor(m_value);
}

void ColorButton::setColor(const QColor& newColor)
{
    if (newColor.rgb() == color().rgb())
        return;
    setColorValue(SystemColors::toValue(newColor));
}

void ColorButton::setColorValue(qint32 value)
{
    if (value == m_value)
        return;
    m_value = value;
    updateSwatch();
    emit colorChanged(color());
}

void ColorButton::chooseOther()
{
    const QColor chosen = QColorDialog::getColor(color(), this, QStringLiteral("Цвет"));
    if (chosen.isValid())
        setColor(chosen);
}

void ColorButton::updateSwatch()
{
    setIcon(swatch(color(), iconSize()));
    const QString name = colorName(m_value);
    setToolTip(name);
    setAccessibleDescription(name);
}

void ColorButton::changeEvent(QEvent* event)
{
    // A system colour follows the desktop's palette.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        updateSwatch();
    QToolButton::changeEvent(event);
}
