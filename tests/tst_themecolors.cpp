// Reading in light and dark palettes and on small screens: the pass window's names and the results' headings keep
// 4.5:1 with their background in Fusion's light palette and in a dark one, also when the palette changes while the
// window is open; the results window stays on a 1366 × 768 screen with room for its title bar, also with a large
// font, and shows the names whole where there is room.

#include "assessment/Test_Frm.h"
#include "support/ResultsGroup.h"
#include "support/TestSupport.h"
#include "widgets/DataGrid.h"
#include "widgets/GridHeader.h"
#include "widgets/ThemeColors.h"

#include <QLabel>
#include <QScreen>
#include <QStyle>
#include <QtTest>

using namespace TestSupport;

namespace {

double textContrast(const QWidget* widget)
{
    return ThemeColors::contrast(widget->palette().color(QPalette::WindowText),
                                 widget->palette().color(QPalette::Window));
}

double titleContrast(const DataGrid* grid)
{
    const GridHeader* header = grid->titleHeader();
    return ThemeColors::contrast(header->titleColor(), header->palette().color(QPalette::Button));
}

// Every text of the window named by `names` reads on its background.
void checkTexts(QWidget* window, const QStringList& names)
{
    for (const QString& name : names) {
        auto* label = window->findChild<QLabel*>(name);
        QVERIFY2(label, qPrintable(name));
        QVERIFY2(textContrast(label) >= ThemeColors::LeastContrast,
                 qPrintable(QStringLiteral("%1: %2").arg(name).arg(textContrast(label), 0, 'f', 2)));
    }
}

const QStringList PassNames{QStringLiteral("FirstMen_StaticText"), QStringLiteral("SecondMen_StaticText")};
const QStringList ResultHeadings{QStringLiteral("TypeResult_Label"), QStringLiteral("Group_Label"),
                                 QStringLiteral("Date_Label"), QStringLiteral("Rated_Label")};

} // namespace

class TestThemeColors : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        initKoltraResources();
        QApplication::setStyle(QStringLiteral("Fusion"));
        m_light = QApplication::style()->standardPalette();
        m_font = QApplication::font();
    }
    void cleanup()
    {
        QApplication::setPalette(m_light);
        QApplication::setFont(m_font);
    }

    void readableColours_data();
    void readableColours();
    void textsReadInEveryPalette_data();
    void textsReadInEveryPalette();
    void resultsFitTheScreen_data();
    void resultsFitTheScreen();

private:
    QPalette m_light;
    QFont m_font;
};

void TestThemeColors::readableColours_data()
{
    QTest::addColumn<QColor>("wanted");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<bool>("kept");
    QTest::newRow("navy on light grey: kept") << QColor(0, 0, 128) << QColor(0xEF, 0xEF, 0xEF) << true;
    QTest::newRow("navy on dark grey: lighter") << QColor(0, 0, 128) << QColor(0x35, 0x35, 0x35) << false;
    QTest::newRow("dark red on a dark list: lighter") << QColor(128, 0, 0) << QColor(0x2A, 0x2A, 0x2A) << false;
    QTest::newRow("light blue on white: darker") << QColor(0x8C, 0xB4, 0xFF) << QColor(Qt::white) << false;
    QTest::newRow("red on mid grey: to black or white") << QColor(Qt::red) << QColor(0x77, 0x77, 0x77) << false;
}

// A colour that reads is kept; one that does not keeps its hue while it reads, or gives way to black or white.
void TestThemeColors::readableColours()
{
    QFETCH(QColor, wanted);
    QFETCH(QColor, background);
    QFETCH(bool, kept);
    const QColor shown = ThemeColors::readableOn(wanted, background);
    QVERIFY2(ThemeColors::contrast(shown, background) >= ThemeColors::LeastContrast, qPrintable(shown.name()));
    QCOMPARE(shown == wanted, kept);
    if (!kept && shown.hslSaturation() > 0)
        QVERIFY(qAbs(shown.hslHue() - wanted.hslHue()) <= 2);
}

void TestThemeColors::textsReadInEveryPalette_data()
{
    QTest::addColumn<bool>("darkFirst");
    QTest::newRow("light, then dark") << false;
    QTest::newRow("dark, then light") << true;
}

// The names of a pair and the results' headings and titles, in the palette the window opens in and after the
// desktop's palette changes under it.
void TestThemeColors::textsReadInEveryPalette()
{
    QFETCH(bool, darkFirst);
    const QPalette first = darkFirst ? ThemeColors::darkPalette() : m_light;
    const QPalette second = darkFirst ? m_light : ThemeColors::darkPalette();
    Group group(3);
    group.pass(1, byNumber);
    group.list();
    MessageRecorder messages;

    QApplication::setPalette(first);
    bool passShown = false;
    whenShown<TTest_Form>([&](TTest_Form* form) {
        const auto close = qScopeGuard([form] { form->done(QDialog::Rejected); });
        passShown = true;
        QVERIFY(!child<QLabel>(form, "FirstMen_StaticText")->text().isEmpty());
        checkTexts(form, PassNames);
        QApplication::setPalette(second);
        checkTexts(form, PassNames);
        QApplication::setPalette(first);
    });
    ExecuteTest_Form(GroupId, qint32(Main_DataModule->Men_Query.asInteger(QStringLiteral("Men_ID"))));
    QVERIFY(passShown);

    group.show([&](TResult_Form* form) {
        for (const QPalette& palette : {first, second}) {
            QApplication::setPalette(palette);
            checkTexts(form, ResultHeadings);
            for (const DataGrid* grid : {form->resultGrid(), form->consistencyGrid()})
                QVERIFY2(titleContrast(grid) >= ThemeColors::LeastContrast, qPrintable(grid->objectName()));
        }
    });
}

void TestThemeColors::resultsFitTheScreen_data()
{
    QTest::addColumn<double>("fontScale");
    QTest::addColumn<bool>("namesWhole");
    QTest::newRow("the desktop's font") << 1.0 << true;
    QTest::newRow("a font half as large again") << 1.5 << false;
}

// On a 1366 × 768 screen the window stays on it below a title bar's room; with the desktop's font the grid takes
// the width the names need from the pages.
void TestThemeColors::resultsFitTheScreen()
{
    QFETCH(double, fontScale);
    QFETCH(bool, namesWhole);
    QFont font = m_font;
    font.setPointSizeF(font.pointSizeF() * fontScale);
    QApplication::setFont(font);
    Group group(12);
    const QStringList names{QStringLiteral("Константинопольская Александра Вячеславовна"),
                            QStringLiteral("Хабибуллина Эльвира Ринатовна"),
                            QStringLiteral("Романов Матвей Александрович")};
    for (int k = 0; k < names.size(); ++k)
        group.folder.db().exec(QStringLiteral("update USER set FIO = :fio where NumberInList = :n"),
                               {{QStringLiteral("fio"), names.at(k)}, {QStringLiteral("n"), k + 1}});
    group.pass(1, byNumber);
    group.pass(2, byNumber);
    group.open([&](TResult_Form* form) {
        const QRect area = form->screen()->availableGeometry();
        QVERIFY(area.contains(form->geometry()));
        QVERIFY(form->geometry().top() - area.top() >= QFontMetrics(QApplication::font()).height());
        if (!namesWhole)
            return;
        DataGrid* grid = form->resultGrid();
        QTRY_VERIFY(grid->isVisible());
        for (const QString& name : names) {
            QVERIFY2(grid->fontMetrics().horizontalAdvance(name) + 6 <= grid->columnWidth(TResult_Form::NameColumn),
                     qPrintable(QStringLiteral("%1 in %2").arg(name).arg(grid->columnWidth(TResult_Form::NameColumn))));
        }
    });
}

KOLTRA_TEST_MAIN_ON_SCREEN(TestThemeColors, 1366, 768)
#include "tst_themecolors.moc"
