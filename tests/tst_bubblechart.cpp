// The bubble chart: point order, the direction and range of its axes, what is painted where, dragging marks with
// the mouse and moving them with the keys, the BMP picture, and what a screen reader gets.

#include "widgets/BubbleChart.h"

#include <QAccessible>
#include <QElapsedTimer>
#include <QImageReader>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

#include <cmath>

namespace {

BubblePoint bubble(double x, double y, double radius, const QString& text, const QColor& color = QColor())
{
    BubblePoint p;
    p.x = x;
    p.y = y;
    p.radius = radius;
    p.text = text;
    p.color = color;
    return p;
}

// Three members far from each other, with room above each bubble for its mark.
void addThree(BubbleChart& chart)
{
    chart.addPoint(bubble(30, 30, 3, QStringLiteral("2 - Петров"), Qt::blue));
    chart.addPoint(bubble(10, 10, 3, QStringLiteral("1 - Иванова"), Qt::red));
    chart.addPoint(bubble(50, 48, 3, QStringLiteral("3 - Сидоров"), Qt::green));
}

bool isReddish(QRgb c)
{
    return qRed(c) > qGreen(c) + 60 && qRed(c) > qBlue(c) + 60;
}

bool isBluish(QRgb c)
{
    return qBlue(c) > qRed(c) + 60 && qBlue(c) > qGreen(c) + 60;
}

// The darkest pixel of a small square around `at`, as a grey level.
int darkestAround(const QImage& image, const QPointF& at, int reach = 1)
{
    int darkest = 255;
    for (int dx = -reach; dx <= reach; ++dx) {
        for (int dy = -reach; dy <= reach; ++dy)
            darkest = std::min(darkest, qGray(image.pixel(int(at.x()) + dx, int(at.y()) + dy)));
    }
    return darkest;
}

void showActive(QWidget& widget)
{
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    widget.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&widget));
    widget.setFocus();
    QVERIFY(widget.hasFocus());
}

} // namespace

class TestBubbleChart : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void keepsPointsInAscendingX_data();
    void keepsPointsInAscendingX();
    void axesGrowRightAndDownwards();
    void rangeCoversEveryBubble_data();
    void rangeCoversEveryBubble();
    void bubbleAtTheAxisEndIsPaintedWhole();
    void emptyChartShowsOnlyAxes();
    void draggedMarkStaysWithItsBubble();
    void dragKeepsMarkInsideChart();
    void keysSelectMarks();
    void arrowsMoveSelectedMark_data();
    void arrowsMoveSelectedMark();
    void savesBmpOfWholeChart();
    void screenReaderReadsPoints();
    void manyPointsPaintQuickly();
    void growsInLayout();
};

void TestBubbleChart::initTestCase()
{
    // Tick labels and the screen reader's numbers follow the user's locale; a decimal comma shows that they do.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
}

void TestBubbleChart::keepsPointsInAscendingX_data()
{
    QTest::addColumn<QVector<double>>("xs");
    QTest::addColumn<QString>("order"); // texts are the indexes of adding

    QTest::newRow("already ascending") << QVector<double>{1, 2, 3} << QStringLiteral("012");
    QTest::newRow("descending") << QVector<double>{3, 2, 1} << QStringLiteral("210");
    QTest::newRow("equal X keep the order of adding") << QVector<double>{5, 5, 5} << QStringLiteral("012");
    QTest::newRow("mixed with equals") << QVector<double>{5, 1, 5, 3, 1, -2} << QStringLiteral("514302");
}

void TestBubbleChart::keepsPointsInAscendingX()
{
    QFETCH(QVector<double>, xs);
    QFETCH(QString, order);

    BubbleChart chart;
    for (int i = 0; i < xs.size(); ++i)
        chart.addPoint(bubble(xs.at(i), 0, 0.5, QString::number(i)));
    QCOMPARE(chart.pointCount(), xs.size());
    QString texts;
    for (int i = 0; i < chart.pointCount(); ++i) {
        texts += chart.point(i).text;
        // A point without a colour takes the palette's colour of the order in which it was added.
        QCOMPARE(chart.point(i).color, BubbleChart::defaultColor(chart.point(i).text.toInt()));
    }
    QCOMPARE(texts, order);
}

void TestBubbleChart::axesGrowRightAndDownwards()
{
    BubbleChart chart;
    chart.resize(485, 432);
    chart.addPoint(bubble(5, 0, 2, QStringLiteral("верх"), Qt::red));
    chart.addPoint(bubble(5, 20, 2, QStringLiteral("низ"), Qt::blue));
    chart.addPoint(bubble(20, 10, 2, QStringLiteral("справа"), Qt::green));

    QVERIFY(chart.toPixel(20, 10).x() > chart.toPixel(5, 10).x());
    QVERIFY(chart.toPixel(5, 20).y() > chart.toPixel(5, 0).y());
    // The axis ends sit on the plot's edges: the first X on the left, the first Y at the top.
    const QRectF plot = chart.plotRect();
    const BubbleChart::Ticks top = chart.topAxisTicks();
    const BubbleChart::Ticks left = chart.leftAxisTicks();
    QCOMPARE(chart.toPixel(top.values.first(), left.values.first()), plot.topLeft());
    QCOMPARE(chart.toPixel(top.values.last(), left.values.last()), plot.bottomRight());

    // What is painted agrees: the higher Y lies lower.
    const QImage image = chart.grab().toImage();
    QVERIFY(isReddish(image.pixel(chart.toPixel(5, 0).toPoint())));
    QVERIFY(isBluish(image.pixel(chart.toPixel(5, 20).toPoint())));
}

void TestBubbleChart::rangeCoversEveryBubble_data()
{
    QTest::addColumn<QVector<QPointF>>("centres");
    QTest::addColumn<double>("radius");

    QTest::newRow("group scores") << QVector<QPointF>{{0, 48}, {48, 0}, {17.5, 23.25}} << 0.5;
    QTest::newRow("one point") << QVector<QPointF>{{3, 7}} << 0.5;
    QTest::newRow("one point without radius") << QVector<QPointF>{{3, 7}} << 0.0;
    QTest::newRow("negative values") << QVector<QPointF>{{-12, -3}, {-1, -40}} << 0.5;
    QTest::newRow("small values") << QVector<QPointF>{{0.001, 0.002}, {0.004, 0.003}} << 0.0005;
    QTest::newRow("large values") << QVector<QPointF>{{1000, 2000}, {5000, 9000}} << 50.0;
    QTest::newRow("radius wider than the spread") << QVector<QPointF>{{10, 10}, {10.2, 10.1}} << 5.0;
}

void TestBubbleChart::rangeCoversEveryBubble()
{
    QFETCH(QVector<QPointF>, centres);
    QFETCH(double, radius);

    BubbleChart chart;
    chart.resize(485, 432);
    double xLo = 1e300, xHi = -1e300, yLo = 1e300, yHi = -1e300;
    for (const QPointF& c : centres) {
        chart.addPoint(bubble(c.x(), c.y(), radius, QStringLiteral("м")));
        xLo = std::min(xLo, c.x() - radius);
        xHi = std::max(xHi, c.x() + radius);
        yLo = std::min(yLo, c.y() - radius);
        yHi = std::max(yHi, c.y() + radius);
    }

    const auto checkAxis = [](const BubbleChart::Ticks& ticks, double lo, double hi) {
        QVERIFY2(ticks.values.size() >= 3 && ticks.values.size() <= 11, qPrintable(ticks.labels.join(' ')));
        const double step = ticks.values.at(1) - ticks.values.at(0);
        // A step of 1, 2, 2.5 or 5 times a power of ten.
        const double mantissa = step / std::pow(10.0, std::floor(std::log10(step)));
        QVERIFY2(std::abs(mantissa - 1) < 1e-9 || std::abs(mantissa - 2) < 1e-9 || std::abs(mantissa - 2.5) < 1e-9 ||
                     std::abs(mantissa - 5) < 1e-9,
                 qPrintable(QString::number(step)));
        // Covers every bubble and, unless all lie on one value, is rounded out by less than a step; the ends are
        // multiples of the step.
        QVERIFY(ticks.values.first() <= lo + 1e-12);
        QVERIFY(ticks.values.last() >= hi - 1e-12);
        if (hi > lo)
            QVERIFY(ticks.values.first() > lo - step && ticks.values.last() < hi + step);
        QVERIFY(std::abs(ticks.values.first() / step - std::round(ticks.values.first() / step)) < 1e-6);
        for (int i = 0; i < ticks.values.size(); ++i) {
            bool ok = false;
            QVERIFY(std::abs(QLocale().toDouble(ticks.labels.at(i), &ok) - ticks.values.at(i)) < step * 1e-6);
            QVERIFY2(ok, qPrintable(ticks.labels.at(i)));
        }
    };
    checkAxis(chart.topAxisTicks(), xLo, xHi);
    checkAxis(chart.leftAxisTicks(), yLo, yHi);

    const QRectF plot = chart.plotRect().adjusted(-0.01, -0.01, 0.01, 0.01);
    QVERIFY(plot.contains(chart.toPixel(xLo, yLo)));
    QVERIFY(plot.contains(chart.toPixel(xHi, yHi)));
}

void TestBubbleChart::bubbleAtTheAxisEndIsPaintedWhole()
{
    // The bubbles reach exactly 0 and 10 on both axes, so their edges touch the plot's sides.
    BubbleChart chart;
    chart.resize(485, 432);
    chart.addPoint(bubble(1.5, 1.5, 1.5, QStringLiteral("угол"), Qt::red));
    chart.addPoint(bubble(8.5, 8.5, 1.5, QStringLiteral("другой угол"), Qt::blue));
    QCOMPARE(chart.topAxisTicks().values.first(), 0.0);
    QCOMPARE(chart.leftAxisTicks().values.last(), 10.0);
    const QImage image = chart.grab().toImage();
    const QRect plot = chart.plotRect().toRect();
    const QPoint red = chart.toPixel(1.5, 1.5).toPoint();
    const QPoint blue = chart.toPixel(8.5, 8.5).toPoint();
    // 40 % transparent: the plot's background shows through the fill.
    const QColor base = chart.palette().color(QPalette::Base);
    const QColor fill = image.pixelColor(red);
    QVERIFY2(std::abs(fill.red() - int(0.6 * 255 + 0.4 * base.red())) <= 3 &&
                 std::abs(fill.green() - int(0.4 * base.green())) <= 3,
             qPrintable(fill.name()));
    QVERIFY(isReddish(image.pixel(plot.left() + 3, red.y())));
    QVERIFY(isReddish(image.pixel(red.x(), plot.top() + 3)));
    QVERIFY(isBluish(image.pixel(plot.right() - 3, blue.y())));
    QVERIFY(isBluish(image.pixel(blue.x(), plot.bottom() - 3)));
}

void TestBubbleChart::emptyChartShowsOnlyAxes()
{
    BubbleChart fresh;
    fresh.resize(485, 432);
    QCOMPARE(fresh.pointCount(), 0);
    QCOMPARE(fresh.topAxisTicks().values.first(), 0.0);
    QCOMPARE(fresh.topAxisTicks().values.last(), 1.0);
    QCOMPARE(fresh.leftAxisTicks().values.first(), 0.0);
    QCOMPARE(fresh.leftAxisTicks().values.last(), 1.0);
    QVERIFY(fresh.topAxisTicks().labels.contains(QStringLiteral("0,5")));
    QVERIFY(fresh.markRect(0).isNull());

    const QImage empty = fresh.grab().toImage();
    const QRect inside = fresh.plotRect().toRect().adjusted(2, 2, -2, -2);
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x)
            QVERIFY2(QColor(empty.pixel(x, y)).hsvSaturation() < 40, qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
    }

    // A cleared chart is painted as one that never had points.
    BubbleChart cleared;
    cleared.resize(fresh.size());
    addThree(cleared);
    cleared.grab();
    cleared.clear();
    QCOMPARE(cleared.pointCount(), 0);
    QCOMPARE(cleared.grab().toImage(), empty);
}

void TestBubbleChart::draggedMarkStaysWithItsBubble()
{
    BubbleChart chart;
    BubbleChart twin; // never dragged: where the marks are by default
    for (BubbleChart* c : {&chart, &twin}) {
        c->resize(485, 432);
        addThree(*c);
    }
    showActive(chart);

    const QRect before = chart.markRect(1);
    QCOMPARE(before, twin.markRect(1));
    // By default the mark stands centred above its bubble.
    const QPointF centre = chart.toPixel(30, 30);
    QVERIFY(std::abs(before.center().x() - centre.x()) <= 1);
    QVERIFY(before.bottom() < chart.toPixel(30, 27).y() - 25);

    // Over a mark the cursor offers to grab it.
    QTest::mouseMove(&chart, before.center());
    QCOMPARE(chart.cursor().shape(), Qt::OpenHandCursor);
    QTest::mousePress(&chart, Qt::LeftButton, {}, before.center());
    QCOMPARE(chart.cursor().shape(), Qt::ClosedHandCursor);
    // Beside the bubble, at its height.
    const QPoint delta(int(centre.x()) + 60 - before.left(), int(centre.y()) - before.center().y());
    QTest::mouseMove(&chart, before.center() + delta / 2);
    QTest::mouseMove(&chart, before.center() + delta);
    QTest::mouseRelease(&chart, Qt::LeftButton, {}, before.center() + delta);
    QCOMPARE(chart.markRect(1), before.translated(delta));
    QCOMPARE(chart.markRect(0), twin.markRect(0));
    QCOMPARE(chart.markRect(2), twin.markRect(2));
    QCOMPARE(chart.selectedMark(), 1);

    // The leader line now runs right from the bubble to the mark.
    const QImage image = chart.grab().toImage();
    const QPointF onLine(chart.markRect(1).left() - 10, centre.y());
    QVERIFY(darkestAround(image, onLine) < 180);
    QVERIFY(darkestAround(twin.grab().toImage(), onLine) > 205);

    // Away from the marks the cursor is the plain one again.
    QTest::mouseMove(&chart, chart.plotRect().bottomRight().toPoint() - QPoint(3, 3));
    QCOMPARE(chart.cursor().shape(), Qt::ArrowCursor);

    // The mark keeps its place beside its bubble at another size.
    for (BubbleChart* c : {&chart, &twin})
        c->resize(700, 520);
    QCOMPARE(chart.markRect(1), twin.markRect(1).translated(delta));

    // Pressing beside the marks moves nothing.
    QTest::mousePress(&chart, Qt::LeftButton, {}, chart.plotRect().bottomRight().toPoint() - QPoint(3, 3));
    QTest::mouseMove(&chart, QPoint(20, 20));
    QTest::mouseRelease(&chart, Qt::LeftButton, {}, QPoint(20, 20));
    QCOMPARE(chart.markRect(1), twin.markRect(1).translated(delta));

    // clear() forgets where the marks were moved.
    chart.clear();
    addThree(chart);
    QCOMPARE(chart.markRect(1), twin.markRect(1));
    QCOMPARE(chart.selectedMark(), -1);
}

void TestBubbleChart::dragKeepsMarkInsideChart()
{
    BubbleChart chart;
    chart.resize(485, 432);
    addThree(chart);
    showActive(chart);

    const QPoint grip = chart.markRect(0).center();
    QTest::mousePress(&chart, Qt::LeftButton, {}, grip);
    QTest::mouseMove(&chart, QPoint(-300, -300));
    QTest::mouseRelease(&chart, Qt::LeftButton, {}, QPoint(-300, -300));
    QCOMPARE(chart.markRect(0).topLeft(), QPoint(0, 0));

    // A mark the user cannot see could not be grabbed again; a smaller chart keeps it in view too.
    QTest::mousePress(&chart, Qt::LeftButton, {}, chart.markRect(0).center());
    QTest::mouseMove(&chart, QPoint(2000, 2000));
    QTest::mouseRelease(&chart, Qt::LeftButton, {}, QPoint(2000, 2000));
    QCOMPARE(chart.markRect(0).bottomRight(), chart.rect().bottomRight());
    chart.resize(300, 250);
    QVERIFY(chart.rect().contains(chart.markRect(0)));
}

void TestBubbleChart::keysSelectMarks()
{
    BubbleChart chart;
    chart.resize(485, 432);
    QTest::keyClick(&chart, Qt::Key_PageDown); // no points: nothing to select
    QCOMPARE(chart.selectedMark(), -1);
    addThree(chart);
    showActive(chart);

    const QRect untouched = chart.markRect(0);
    QTest::keyClick(&chart, Qt::Key_Right); // nothing selected: no mark moves
    QCOMPARE(chart.markRect(0), untouched);

    const QVector<std::pair<Qt::Key, int>> steps{{Qt::Key_PageDown, 0}, {Qt::Key_PageDown, 1}, {Qt::Key_PageDown, 2},
                                                 {Qt::Key_PageDown, 0}, {Qt::Key_PageUp, 2},   {Qt::Key_PageUp, 1}};
    for (const auto& [key, selected] : steps) {
        QTest::keyClick(&chart, key);
        QCOMPARE(chart.selectedMark(), selected);
    }

    // The selection is shown with a frame around the mark.
    const QImage unselected = [&] {
        chart.setSelectedMark(-1);
        return chart.grab().toImage();
    }();
    chart.setSelectedMark(1);
    const QImage selected = chart.grab().toImage();
    const QRect frame = chart.markRect(1);
    int changed = 0;
    for (int x = frame.left(); x <= frame.right(); ++x)
        changed += selected.pixel(x, frame.top()) != unselected.pixel(x, frame.top());
    QVERIFY(changed > frame.width() / 4);

    // Home puts a moved mark back in its place.
    QTest::keyClick(&chart, Qt::Key_Left);
    QVERIFY(chart.markRect(1) != frame);
    QTest::keyClick(&chart, Qt::Key_Home);
    QCOMPARE(chart.markRect(1), frame);

    // A new point before the selected one leaves the selection on the same point.
    chart.addPoint(bubble(0, 10, 3, QStringLiteral("0 - Новиков")));
    QCOMPARE(chart.point(chart.selectedMark()).text, QStringLiteral("2 - Петров"));
}

void TestBubbleChart::arrowsMoveSelectedMark_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("shift");
    QTest::addColumn<QPoint>("move");

    QTest::newRow("right") << int(Qt::Key_Right) << false << QPoint(5, 0);
    QTest::newRow("left") << int(Qt::Key_Left) << false << QPoint(-5, 0);
    QTest::newRow("up") << int(Qt::Key_Up) << false << QPoint(0, -5);
    QTest::newRow("down") << int(Qt::Key_Down) << false << QPoint(0, 5);
    QTest::newRow("shift right") << int(Qt::Key_Right) << true << QPoint(1, 0);
    QTest::newRow("shift up") << int(Qt::Key_Up) << true << QPoint(0, -1);
}

void TestBubbleChart::arrowsMoveSelectedMark()
{
    QFETCH(int, key);
    QFETCH(bool, shift);
    QFETCH(QPoint, move);

    BubbleChart chart;
    chart.resize(485, 432);
    addThree(chart);
    showActive(chart);
    QTest::keyClick(&chart, Qt::Key_PageDown);
    QTest::keyClick(&chart, Qt::Key_PageDown);
    const QRect before = chart.markRect(1);
    const QRect other = chart.markRect(0);
    const Qt::KeyboardModifiers modifiers = shift ? Qt::ShiftModifier : Qt::NoModifier;
    QTest::keyClick(&chart, Qt::Key(key), modifiers);
    QCOMPARE(chart.markRect(1), before.translated(move));
    QTest::keyClick(&chart, Qt::Key(key), modifiers);
    QCOMPARE(chart.markRect(1), before.translated(move * 2));
    QCOMPARE(chart.markRect(0), other);
}

void TestBubbleChart::savesBmpOfWholeChart()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    BubbleChart chart;
    chart.resize(512, 400);
    addThree(chart);
    showActive(chart);
    QTest::keyClick(&chart, Qt::Key_PageDown);
    const QString path = dir.filePath(QStringLiteral("chart.bmp"));
    QVERIFY(chart.saveToBmp(path));

    QImageReader reader(path);
    QCOMPARE(reader.format(), QByteArray("bmp"));
    const QImage saved = reader.read();
    QCOMPARE(saved.size(), QSize(512, 400));
    // The chart as it is shown in the light palette, but without the keyboard's selection frame.
    chart.setPalette(BubbleChart::lightPalette());
    QVERIFY(saved.convertToFormat(QImage::Format_RGB32) !=
            chart.grab().toImage().convertToFormat(QImage::Format_RGB32));
    // With the focus the chart is framed in the highlight colour, whether or not a mark is chosen.
    chart.setSelectedMark(-1);
    QCOMPARE(chart.grab().toImage().pixelColor(0, 200), chart.palette().color(QPalette::Highlight));
    QCOMPARE(chart.grab().toImage().pixelColor(511, 200), chart.palette().color(QPalette::Highlight));
    chart.clearFocus(); // the keyboard's frames go with the focus
    QCOMPARE(saved.convertToFormat(QImage::Format_RGB32), chart.grab().toImage().convertToFormat(QImage::Format_RGB32));
    // A dark desktop changes the screen, not the picture for paper.
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x30, 0x30, 0x30));
    dark.setColor(QPalette::Base, QColor(0x20, 0x20, 0x20));
    dark.setColor(QPalette::WindowText, Qt::white);
    chart.setPalette(dark);
    QCOMPARE(chart.renderImage().convertToFormat(QImage::Format_RGB32), saved.convertToFormat(QImage::Format_RGB32));
    QCOMPARE(chart.grab().toImage().pixelColor(1, 1), QColor(0x30, 0x30, 0x30));

    QVERIFY(!chart.saveToBmp(dir.filePath(QStringLiteral("no such folder/chart.bmp"))));
}

void TestBubbleChart::screenReaderReadsPoints()
{
    BubbleChart chart;
    chart.resize(485, 432);
    chart.addPoint(bubble(12.5, 3, 0.5, QStringLiteral("2 - Петров Иван Сергеевич")));
    chart.addPoint(bubble(1.25, 40.126, 0.5, QStringLiteral("1 - Иванова Мария Петровна")));
    showActive(chart);

    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&chart);
    QVERIFY(iface);
    QCOMPARE(iface->role(), QAccessible::Chart);
    QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Диаграмма"));
    chart.setAccessibleName(QStringLiteral("Диаграмма оценок"));
    QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Диаграмма оценок"));

    const QStringList lines{QStringLiteral("1 - Иванова Мария Петровна, X: 1,25, Y: 40,13"),
                            QStringLiteral("2 - Петров Иван Сергеевич, X: 12,50, Y: 3,00")};
    QCOMPARE(iface->text(QAccessible::Description), lines.join('\n'));
    QCOMPARE(iface->childCount(), 2);
    for (int i = 0; i < 2; ++i) {
        QAccessibleInterface* item = iface->child(i);
        QVERIFY(item && item->isValid());
        QCOMPARE(item->role(), QAccessible::ListItem);
        QCOMPARE(item->text(QAccessible::Name), lines.at(i));
        QCOMPARE(iface->indexOfChild(item), i);
        QCOMPARE(item->parent(), iface);
        // Where the point is: its bubble on the screen.
        const QPoint bubbleCentre = chart.mapToGlobal(chart.toPixel(chart.point(i).x, chart.point(i).y).toPoint());
        QVERIFY(item->rect().contains(bubbleCentre));
    }

    // The item the keys select is the one in focus.
    QTest::keyClick(&chart, Qt::Key_PageUp);
    QCOMPARE(iface->focusChild(), iface->child(1));
    QVERIFY(iface->child(1)->state().focused);
    QVERIFY(!iface->child(0)->state().focused);

    chart.clear();
    QCOMPARE(iface->childCount(), 0);
    QVERIFY(iface->text(QAccessible::Description).isEmpty());
}

void TestBubbleChart::manyPointsPaintQuickly()
{
    BubbleChart chart;
    chart.resize(chart.sizeHint());
    for (int k = 0; k < 150; ++k)
        chart.addPoint(bubble(k % 48, (k * 7) % 48, 0.5, QStringLiteral("%1 - Участник группы").arg(k + 1),
                              BubbleChart::defaultColor(k)));
    chart.grab(); // fonts and glyph caches
    QElapsedTimer timer;
    timer.start();
    chart.grab();
    // A few milliseconds here; the bound only catches work that grows out of proportion.
    QVERIFY2(timer.elapsed() < 300, qPrintable(QString::number(timer.elapsed())));
    for (int k = 0; k < chart.pointCount(); ++k)
        QVERIFY(chart.rect().contains(chart.markRect(k)));
}

void TestBubbleChart::growsInLayout()
{
    QVERIFY(BubbleChart().sizeHint().width() >= 485 && BubbleChart().sizeHint().height() >= 432);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* chart = new BubbleChart;
    layout->addWidget(chart);
    window.resize(900, 700);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(chart->width() > 800 && chart->height() > 600);
    QVERIFY(chart->minimumSizeHint().width() <= 250 && chart->minimumSizeHint().height() <= 200);
}

QTEST_MAIN(TestBubbleChart)
#include "tst_bubblechart.moc"
