/*
 * Keeps a window's placement in the "Form" group of a QSettings store as text values. save writes
 * the state code, screen DPI and normal rectangle, each rectangle also under a key suffixed with
 * the screen size; restore reads them back, applies the rectangle only when the DPI still matches,
 * and returns the state to show. Rectangles are written by rectText and read by parseRect, which
 * must agree on the format; fitOnScreens then keeps a restored rectangle on the current screens.
 */
#include "platform/Placement.h"

#include "platform/DialogFrame.h"

#include <QGuiApplication>
#include <QMargins>
#include <QRect>
#include <QScreen>
#include <QSettings>
#include <QWidget>

namespace Placement {
namespace {

// Codes stored under ShowCmd; restore maps 3 and 2 back to maximized and minimized, and any other
// value to no state.
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOWMAXIMIZED = 3;

int screenDpi(const QWidget* window)
{
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    // 96 is used only when no screen is known at all.
    return screen ? qRound(screen->logicalDotsPerInch()) : 96;
}

QString screenSuffix(const QWidget* window)
{
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    const QSize size = screen ? screen->size() : QSize();
    return QStringLiteral("(%1x%2)").arg(size.width()).arg(size.height());
}

QString rectText(const QRect& r)
{
    // Right and bottom are written one past the edge, so parseRect gets the width back by
    // subtraction: QRect(10,20,300,200) becomes "10,20,310,220".
    return QStringLiteral("%1,%2,%3,%4").arg(r.left()).arg(r.top()).arg(r.right() + 1).arg(r.bottom() + 1);
}

// Sizes and positions beyond these are taken for a damaged entry, not for a window anybody had.
constexpr qint64 LargestSize = 100000;
constexpr qint64 FarthestPosition = 1000000;

bool parseRect(const QString& text, QRect* rect)
{
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 4)
        return false;
    qint64 v[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        v[i] = parts.at(i).trimmed().toLongLong(&ok);
        // The bound keeps every value far inside int, so the casts below and the subtractions
        // cannot overflow.
        if (!ok || qAbs(v[i]) > FarthestPosition)
            return false;
    }
    const qint64 width = v[2] - v[0];
    const qint64 height = v[3] - v[1];
    // An empty or inverted rectangle such as "0,0,0,10" is refused, and restore then centres the
    // window instead.
    if (width <= 0 || height <= 0 || width > LargestSize || height > LargestSize)
        return false;
    *rect = QRect(int(v[0]), int(v[1]), int(width), int(height));
    return true;
}

// The saved rectangle brought onto the screens there are now: onto the one it overlaps most, or the primary one
// when it overlaps none, no larger than that screen's available area and wholly inside it, below the room of its
// title bar.
QRect fitOnScreens(QRect rect)
{
    const QScreen* target = nullptr;
    qint64 bestOverlap = 0;
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect common = screen->availableGeometry().intersected(rect);
        const qint64 overlap = qint64(common.width()) * common.height();
        // Only a positive overlap picks a screen, so a rectangle touching no screen leaves target
        // null.
        if (overlap > bestOverlap) {
            bestOverlap = overlap;
            target = screen;
        }
    }
    if (!target)
        target = QGuiApplication::primaryScreen();
    if (!target)
        return rect;
    // Room above for the title bar the window manager adds.
    const QRect screenArea = target->availableGeometry();
    const QRect area = screenArea.marginsRemoved(QMargins(0, DialogFrame::frameAllowance().top(), 0, 0));
    // Shrinking first keeps each qBound below valid: its upper limit is then never below its lower
    // one.
    rect.setSize(rect.size().boundedTo(area.size()));
    // A rectangle that was on no screen is first centred on the chosen screen.
    if (bestOverlap == 0)
        rect.moveCenter(screenArea.center());
    // For example, an area 1920 wide from x=0 and a rectangle 800 wide at x=1500 give an upper
    // limit of 1120, so it moves left to 1120.
    rect.moveLeft(qBound(area.left(), rect.left(), area.right() + 1 - rect.width()));
    rect.moveTop(qBound(area.top(), rect.top(), area.bottom() + 1 - rect.height()));
    return rect;
}

} // namespace

std::unique_ptr<QSettings> userSettings()
{
    // Each call builds a new store that the caller owns.
    return std::make_unique<QSettings>(QStringLiteral("Brevant"), QStringLiteral("Koltra"));
}

void save(QWidget* window, QSettings& settings)
{
    const Qt::WindowStates state = window->windowState();
    const int showCmd = state & Qt::WindowMinimized   ? SW_SHOWMINIMIZED
                        : state & Qt::WindowMaximized ? SW_SHOWMAXIMIZED
                                                      : SW_SHOWNORMAL;
    // The normal geometry is stored even when maximized or minimized, so a restored window has a
    // normal size to return to.
    const QString normPos = rectText(window->normalGeometry());
    const QString minMaxPos = QStringLiteral("-1,-1,-1,-1");
    const std::pair<QString, QString> values[] = {
        {QStringLiteral("FormVersion"), QStringLiteral("0")},
        {QStringLiteral("Flags"), QStringLiteral("0")},
        {QStringLiteral("ShowCmd"), QString::number(showCmd)},
        {QStringLiteral("PixelsPerInch"), QString::number(screenDpi(window))},
        {QStringLiteral("MinMaxPos"), minMaxPos},
        {QStringLiteral("MinMaxPos") + screenSuffix(window), minMaxPos},
        {QStringLiteral("NormPos"), normPos},
        {QStringLiteral("NormPos") + screenSuffix(window), normPos},
        {QStringLiteral("Visible"), QStringLiteral("1")},
    };
    // Only what changed is written: an unchanged placement costs the close no file write and no wait for the disk.
    settings.beginGroup(QStringLiteral("Form"));
    for (const auto& [key, value] : values) {
        if (settings.value(key).toString() != value)
            settings.setValue(key, value);
    }
    settings.endGroup();
    // sync flushes to storage now, so a later failure is not left to the store's destructor.
    settings.sync();
}

Qt::WindowStates restore(QWidget* window, QSettings& settings, const QSize& designSize)
{
    settings.beginGroup(QStringLiteral("Form"));
    bool haveShowCmd = false;
    const int showCmd = settings.value(QStringLiteral("ShowCmd")).toString().toInt(&haveShowCmd);
    bool haveDpi = false;
    const int dpi = settings.value(QStringLiteral("PixelsPerInch")).toString().toInt(&haveDpi);
    QRect normal;
    const bool haveRect = parseRect(settings.value(QStringLiteral("NormPos")).toString(), &normal);
    // The group is closed before placement work so that the store's group state is back where the
    // caller left it.
    settings.endGroup();

    // A rectangle saved at another DPI would come out at the wrong size, so it is used only when
    // the DPI matches.
    if (haveRect && haveDpi && dpi == screenDpi(window))
        window->setGeometry(fitOnScreens(normal));
    else
        DialogFrame::centerOnScreen(window, designSize);

    if (!haveShowCmd)
        return Qt::WindowNoState;
    if (showCmd == SW_SHOWMAXIMIZED)
        return Qt::WindowMaximized;
    if (showCmd == SW_SHOWMINIMIZED)
        return Qt::WindowMinimized;
    return Qt::WindowNoState;
}

} // namespace Placement
