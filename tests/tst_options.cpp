// The settings dialog, its colour buttons and the About window, driven as a user drives them.

#include "app/About_Frm.h"
#include "app/Option_Frm.h"
#include "data/ProgramInfo.h"
#include "platform/ErrorDisplay.h"
#include "platform/ProfileFile.h"
#include "platform/Shell.h"
#include "platform/SystemColors.h"
#include "support/TestSupport.h"
#include "widgets/ColorButton.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMovie>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QtTest>

using namespace TestSupport;

namespace {

// Colour values are stored as 32-bit integers; this one has the top byte set, and the first test
// checks that it shows as the palette's tooltip background.
const qint32 TooltipBackground = -16777192; // 0xFF000018
// The low byte is red and the third byte blue: 255 shows as red and 0x800000 as (0, 0, 128).
const qint32 White = 16777215;
const qint32 Red = 255;
// Returned for a key the file lacks, so a missing key cannot be taken for any written value.
const int Missing = std::numeric_limits<int>::min();

// The five keys in the order OK writes them.
const QStringList WrittenKeys{"FirstColor", "SecondColor", "IsShowNumber", "TypeGraph", "IsShowExpert"};

// A settings file in a temporary folder, read back the way the program reads it.
struct IniFile
{
    // Declared before path, whose initialiser reads it; the folder and the file are removed
    // together with the IniFile.
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("Koltra.ini"));

    // Points the program's settings at this file for as long as the IniFile lives.
    IniFile() { Settings::setFilePathForTesting(path); }
    ~IniFile()
    {
        // Gives the owner write access back, which readOnlyFileKeepsDialogOpen takes away, and
        // then clears the test path.
        QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::WriteOwner);
        Settings::setFilePathForTesting(QString());
    }

    void write(const QByteArray& content) const
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    QByteArray bytes() const
    {
        QFile file(path);
        // A file that cannot be opened reads as the text <missing>, so a comparison with the
        // expected content fails in a readable way.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    int value(const QString& key) const
    {
        // Reads the Interface section through ProfileFile, as the program does, and gives Missing
        // when the key is absent.
        return ProfileFile(path).readInteger(QStringLiteral("Interface"), key, Missing);
    }
    // The five values in the order of WrittenKeys, so that one list comparison checks all of them.
    QList<int> writtenValues() const
    {
        QList<int> values;
        for (const QString& key : WrittenKeys)
            values.append(value(key));
        return values;
    }
};

// Opens the settings dialog, runs `action` on it while it is shown, and returns what ExecuteOptions_Form returned.
bool runOptions(std::function<void(TOptions_Form*)> action)
{
    // The handler is registered first, because ExecuteOptions_Form runs the dialog modally and
    // returns only after it closes.
    whenShown<TOptions_Form>(std::move(action));
    return ExecuteOptions_Form();
}

// Tells which of the two result radio buttons is checked; -1 when neither is.
int checkedResultItem(QWidget* form)
{
    if (child<QRadioButton>(form, "Result_RG_Item0")->isChecked())
        return 0;
    if (child<QRadioButton>(form, "Result_RG_Item1")->isChecked())
        return 1;
    return -1;
}

// Drops down the button's palette with a click (or Enter on the focused button) and picks the cell with the given
// name.
void pickFromPalette(ColorButton* button, const QString& cellName, bool byEnter = false)
{
    // Queued before the click because the palette menu runs its own loop while the click is still
    // being delivered; the timer fires inside that loop, finds the cell by its accessible name and
    // clicks it.
    QTimer::singleShot(0, [button, cellName] {
        QMenu* menu = button->menu();
        QVERIFY(menu->isVisible());
        for (QToolButton* cell : menu->findChildren<QToolButton*>()) {
            if (cell->accessibleName() == cellName) {
                QTest::mouseClick(cell, Qt::LeftButton);
                return;
            }
        }
        // Closing the menu ends its loop, so the click below returns before the failure is
        // reported.
        menu->close();
        QFAIL(qPrintable("no palette cell " + cellName));
    });
    if (!byEnter) {
        QTest::mouseClick(button, Qt::LeftButton);
        return;
    }
    // With tab focus, Return on the colour button has to open the palette just as a click does.
    button->setFocus(Qt::TabFocusReason);
    QTest::keyClick(button, Qt::Key_Return);
}

// Drops down the palette, chooses "&Другой..." and lets `inDialog` answer the colour dialog.
void pickOther(ColorButton* button, std::function<void(QColorDialog*)> inDialog)
{
    // The dialog handler is registered before the menu opens, because triggering the action opens
    // the dialog from inside the timer.
    whenShown<QColorDialog>(std::move(inDialog));
    QTimer::singleShot(0, [button] {
        const auto actions = button->menu()->actions();
        auto other = std::find_if(actions.begin(), actions.end(),
                                  [](QAction* a) { return a->text() == QStringLiteral("&Другой..."); });
        QVERIFY(other != actions.end());
        // The palette is closed first and the action triggered after it.
        button->menu()->close();
        (*other)->trigger();
    });
    QTest::mouseClick(button, Qt::LeftButton);
}

} // namespace

class TestOptions : public QObject
{
    Q_OBJECT

private slots:
    // Loads the program's resources once, for all the tests.
    void initTestCase() { initKoltraResources(); }

    void firstRunShowsDefaultsAndOkCreatesFile();
    void valuesFromFile_data();
    void valuesFromFile();
    void cancelWritesNothing_data();
    void cancelWritesNothing();
    void readOnlyFileKeepsDialogOpen();
    void enterPressesTheFocusedButton();

    void paletteChoice_data();
    void paletteChoice();
    void paletteWorksFromTheKeyboard();
    void otherColorDialog_data();
    void otherColorDialog();

    void aboutOpensFocusedAndAnimated();
    void aboutKeys();
    void aboutMailLink();
    void helpHasTheContactsSection();
};

void TestOptions::firstRunShowsDefaultsAndOkCreatesFile()
{
    IniFile ini;
    // With no file, the dialog opens on the Interface tab with its defaults: tooltip background
    // and white, result item 1, expert on, and the graph group hidden.
    const bool ok = runOptions([](TOptions_Form* form) {
        QCOMPARE(form->windowTitle(), QStringLiteral("Настройка"));
        auto* pages = child<QTabWidget>(form, "Options_PageControl");
        QCOMPARE(pages->currentWidget()->objectName(), QStringLiteral("Interface_Tab"));
        auto* first = child<ColorButton>(form, "FirstColor_Edit");
        QCOMPARE(first->colorValue(), TooltipBackground);
        QCOMPARE(first->color(), QGuiApplication::palette().color(QPalette::Active, QPalette::ToolTipBase));
        QCOMPARE(child<ColorButton>(form, "SecondColor_Edit")->color(), QColor(Qt::white));
        QCOMPARE(checkedResultItem(form), 1);
        QVERIFY(child<QCheckBox>(form, "Expert_CheckBox")->isChecked());
        QVERIFY(!child<QGroupBox>(form, "Graph_RG")->isVisibleTo(form));
        QTest::mouseClick(child<QPushButton>(form, "OK_But"), Qt::LeftButton);
    });
    QVERIFY(ok);
    // OK writes all five keys, even though the file held none of them.
    QCOMPARE(ini.writtenValues(), (QList<int>{TooltipBackground, White, 1, 0, 1}));
    // Written one after another, so a new file lists them in the order OK writes them.
    QStringList keys;
    // Key names come from every line that holds '=', which leaves out the section header.
    for (const QByteArray& line : ini.bytes().split('\n')) {
        if (line.contains('='))
            keys.append(QString::fromLatin1(line.left(line.indexOf('='))));
    }
    QCOMPARE(keys, WrittenKeys);
}

void TestOptions::valuesFromFile_data()
{
    // Each row writes a file, checks what the dialog shows, presses Enter and compares the five
    // values written back.
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QColor>("firstColor");
    QTest::addColumn<int>("resultItem"); // -1: none selected
    QTest::addColumn<bool>("expert");
    QTest::addColumn<QList<int>>("written"); // FirstColor, SecondColor, IsShowNumber, TypeGraph, IsShowExpert

    const QColor tooltip = QGuiApplication::palette().color(QPalette::Active, QPalette::ToolTipBase);
    QTest::newRow("IsShowExpert=2 opens cleared") << QByteArray("[Interface]\nIsShowExpert=2\n") << tooltip << 1
                                                  << false << QList<int>{TooltipBackground, White, 1, 0, 0};
    // A result value above the last index selects item 1 and writes 1; -1 selects nothing and is
    // written back unchanged.
    QTest::newRow("IsShowNumber=5 selects the last item") << QByteArray("[Interface]\nIsShowNumber=5\n") << tooltip << 1
                                                          << true << QList<int>{TooltipBackground, White, 1, 0, 1};
    QTest::newRow("IsShowNumber=-1 selects none") << QByteArray("[Interface]\nIsShowNumber=-1\n") << tooltip << -1
                                                  << true << QList<int>{TooltipBackground, White, -1, 0, 1};
    // A lowercase section and key are still read, so the lookups ignore case.
    QTest::newRow("IsShowNumber=0") << QByteArray("[interface]\nisshownumber=0\n") << tooltip << 0 << true
                                    << QList<int>{TooltipBackground, White, 0, 0, 1};
    // 0xFF reads as hexadecimal 255, which is red.
    QTest::newRow("hexadecimal red") << QByteArray("[Interface]\nFirstColor=0xFF\n") << QColor(Qt::red) << 1 << true
                                     << QList<int>{Red, White, 1, 0, 1};
    // The $ prefix also reads as hexadecimal: $FF00000F is -16777201, which shows as the palette's
    // button colour and is written back as it was, as is -16777211 for the second colour.
    QTest::newRow("other system colour kept")
        << QByteArray("[Interface]\nFirstColor=$FF00000F\nSecondColor=-16777211\n")
        << QGuiApplication::palette().color(QPalette::Active, QPalette::Button) << 1 << true
        << QList<int>{-16777201, -16777211, 1, 0, 1};
    // The graph group stays hidden, yet OK keeps the file's TypeGraph value of 1.
    QTest::newRow("TypeGraph written back") << QByteArray("[Interface]\nTypeGraph=1\nIsShowExpert=0\n") << tooltip << 1
                                            << false << QList<int>{TooltipBackground, White, 1, 1, 0};
    // Text that is not a number reads as the key's default.
    QTest::newRow("not a number gives the default")
        << QByteArray("[Interface]\nIsShowExpert=yes\nFirstColor=red\n") << tooltip << 1 << true
        << QList<int>{TooltipBackground, White, 1, 0, 1};
}

void TestOptions::valuesFromFile()
{
    QFETCH(QByteArray, ini);
    QFETCH(QColor, firstColor);
    QFETCH(int, resultItem);
    QFETCH(bool, expert);
    QFETCH(QList<int>, written);

    IniFile file;
    file.write(ini);
    const bool ok = runOptions([&](TOptions_Form* form) {
        QCOMPARE(child<ColorButton>(form, "FirstColor_Edit")->color(), firstColor);
        QCOMPARE(checkedResultItem(form), resultItem);
        QCOMPARE(child<QCheckBox>(form, "Expert_CheckBox")->isChecked(), expert);
        // Enter presses OK, which is the default button here.
        QTest::keyClick(form, Qt::Key_Return);
    });
    QVERIFY(ok);
    QCOMPARE(file.writtenValues(), written);
}

void TestOptions::cancelWritesNothing_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Отмена") << "button";
    QTest::newRow("Esc") << "escape";
    QTest::newRow("close box") << "close";
}

void TestOptions::cancelWritesNothing()
{
    QFETCH(QString, how);

    IniFile ini;
    // A comment line, CRLF line ends, an unknown key and a second section: cancelling must leave
    // every byte as it was.
    const QByteArray content = "; set by hand\r\n[Interface]\r\nFirstColor=0xFF\r\nSecondColor=$00FF00\r\n"
                               "IsShowNumber=0\r\nSplitter=250\r\n\r\n[Other]\r\nIsShowExpert=1\r\n";
    ini.write(content);
    const bool ok = runOptions([how](TOptions_Form* form) {
        // Both colours, the result item and the expert box are changed, so any write would show up
        // in the file.
        pickFromPalette(child<ColorButton>(form, "FirstColor_Edit"), QStringLiteral("Синий"));
        pickFromPalette(child<ColorButton>(form, "SecondColor_Edit"), QStringLiteral("Фон подсказки"));
        QCOMPARE(child<ColorButton>(form, "FirstColor_Edit")->color(), QColor(Qt::blue));
        // The second tab is made current so that the clicks below reach widgets that are visible.
        child<QTabWidget>(form, "Options_PageControl")->setCurrentIndex(1);
        QTest::mouseClick(child<QRadioButton>(form, "Result_RG_Item1"), Qt::LeftButton);
        QTest::mouseClick(child<QCheckBox>(form, "Expert_CheckBox"), Qt::LeftButton);
        QCOMPARE(checkedResultItem(form), 1);
        QVERIFY(!child<QCheckBox>(form, "Expert_CheckBox")->isChecked());
        // Each row cancels in its own way, and all three must make ExecuteOptions_Form return
        // false.
        if (how == "button")
            QTest::mouseClick(child<QPushButton>(form, "Cancel_But"), Qt::LeftButton);
        else if (how == "escape")
            QTest::keyClick(form, Qt::Key_Escape);
        else
            form->close();
    });
    QVERIFY(!ok);
    QCOMPARE(ini.bytes(), content);
}

void TestOptions::enterPressesTheFocusedButton()
{
    IniFile ini;
    const QByteArray content = "[Interface]\nFirstColor=255\n";
    ini.write(content);
    bool stayedOpen = false;
    const bool ok = runOptions([&](TOptions_Form* form) {
        // On a colour button Enter drops the palette, as Space does; OK is not pressed.
        auto* first = child<ColorButton>(form, "FirstColor_Edit");
        // Return on the focused colour button opens the palette, and the dialog is still visible
        // after the pick.
        pickFromPalette(first, QStringLiteral("Синий"), true);
        QCOMPARE(first->color(), QColor(Qt::blue));
        stayedOpen = form->isVisible();
        // On Отмена Enter cancels; OK is the default only while no other button has the focus.
        auto* cancel = child<QPushButton>(form, "Cancel_But");
        // The offscreen platform does not hand the activation back from a closed palette by itself.
        form->activateWindow();
        // Waits until the form is active again, so that the focus and the key reach it.
        QTRY_COMPARE(QApplication::activeWindow(), form);
        cancel->setFocus(Qt::TabFocusReason);
        // With Отмена focused, OK is no longer the default, so Return presses Отмена.
        QVERIFY(!child<QPushButton>(form, "OK_But")->isDefault());
        QTest::keyClick(cancel, Qt::Key_Return);
    });
    QVERIFY(stayedOpen);
    QVERIFY(!ok);
    QCOMPARE(ini.bytes(), content);
}

void TestOptions::readOnlyFileKeepsDialogOpen()
{
    IniFile ini;
    const QByteArray content = "[Interface]\nIsShowNumber=0\n";
    ini.write(content);
    // Read-only for everyone, so OK cannot save.
    QVERIFY(QFile::setPermissions(ini.path, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    MessageRecorder messages;

    const bool ok = runOptions([&](TOptions_Form* form) {
        QTest::mouseClick(child<QPushButton>(form, "OK_But"), Qt::LeftButton);
        // What failed and what to do, then the file's own message for whoever helps.
        QCOMPARE(messages.texts(), QStringList{"Не удалось записать файл настроек. Проверьте, что папка программы "
                                               "доступна для записи.\n\nUnable to write to " +
                                               QDir::toNativeSeparators(ini.path)});
        // The message is shown as an error.
        QCOMPARE(messages.shown.first().icon, Messages::Icon::Error);
        // A failed save keeps the dialog open and leaves the file untouched.
        QVERIFY(form->isVisible());
        QCOMPARE(ini.bytes(), content);

        // Once the file can be written, the same OK goes through.
        QVERIFY(QFile::setPermissions(ini.path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        QTest::mouseClick(child<QPushButton>(form, "OK_But"), Qt::LeftButton);
    });
    QVERIFY(ok);
    // Only the first OK raised a message; the second wrote the defaults together with the file's
    // IsShowNumber=0.
    QCOMPARE(messages.shown.size(), 1);
    QCOMPARE(ini.writtenValues(), (QList<int>{TooltipBackground, White, 0, 0, 1}));
}

void TestOptions::paletteChoice_data()
{
    // Each row sets a button to a value, picks a named cell, and expects the stored value and the
    // colour shown.
    QTest::addColumn<qint32>("start");
    QTest::addColumn<QString>("cell");
    QTest::addColumn<qint32>("expected");
    QTest::addColumn<QColor>("shown");

    const QColor tooltip = QGuiApplication::palette().color(QPalette::Active, QPalette::ToolTipBase);
    QTest::newRow("system colour to red") << TooltipBackground << "Красный" << Red << QColor(Qt::red);
    // Navy is blue 128, stored as 0x800000 with blue in the third byte.
    QTest::newRow("white to navy") << White << "Темно-синий" << qint32(0x800000) << QColor(0, 0, 128);
    // Picking the named system cell stores the system value, not the RGB it shows.
    QTest::newRow("red to a system colour") << Red << "Фон подсказки" << TooltipBackground << tooltip;
}

void TestOptions::paletteChoice()
{
    QFETCH(qint32, start);
    QFETCH(QString, cell);
    QFETCH(qint32, expected);
    QFETCH(QColor, shown);

    // A bare button outside the dialog, so only the button's own behaviour is tested.
    ColorButton button;
    button.setColorValue(start);
    button.show();
    QSignalSpy changed(&button, &ColorButton::colorChanged);
    pickFromPalette(&button, cell);
    QCOMPARE(button.colorValue(), expected);
    QCOMPARE(button.color(), shown);
    // One pick emits colorChanged once, and the signal carries the colour shown.
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.first().first().value<QColor>(), shown);
}

// From the keyboard the palette opens on the colour shown; the arrows, Tab, Home and End move between the colours,
// each a named button; Down from the last row goes on to "Другой..." and Up comes back; Enter picks; OK stores.
void TestOptions::paletteWorksFromTheKeyboard()
{
    IniFile ini;
    ini.write("[Interface]\nFirstColor=255\n"); // red
    QStringList visited;
    QString otherActive;
    const bool ok = runOptions([&](TOptions_Form* form) {
        auto* first = child<ColorButton>(form, "FirstColor_Edit");
        // Queued before Space opens the palette, so it drives the menu from inside the menu's
        // loop.
        QTimer::singleShot(0, [&, first] {
            QMenu* menu = first->menu();
            const auto focused = [] { return QApplication::focusWidget(); };
            // The palette opens on the cell of the current colour; this waits until a named cell
            // has the focus.
            QTRY_VERIFY(focused() && !focused()->accessibleName().isEmpty());
            visited << focused()->accessibleName();
            const auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
                QTest::keyClick(focused(), key, modifiers);
                // On the Other entry the focus is on the menu itself, so the text of the active
                // action is recorded in place of a cell name.
                visited << (focused() == menu ? menu->activeAction()->text() : focused()->accessibleName());
            };
            // The path from red: Right to green, Down twice through light green to button
            // background, Down onto Other, Up back to red, Tab to green, Shift+Tab back to red,
            // End to button background, Home to black, Right to dark red.
            for (Qt::Key key : {Qt::Key_Right, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Up, Qt::Key_Tab})
                press(key);
            press(Qt::Key_Tab, Qt::ShiftModifier);
            for (Qt::Key key : {Qt::Key_End, Qt::Key_Home, Qt::Key_Right})
                press(key);
            // Return picks dark red and closes the palette, which lets the Space press below
            // return.
            QTest::keyClick(focused(), Qt::Key_Return);
        });
        first->setFocus(Qt::TabFocusReason);
        QTest::keyClick(first, Qt::Key_Space);
        // Dark red is red 128, held in the low byte.
        QCOMPARE(first->colorValue(), qint32(0x000080)); // dark red
        QTest::mouseClick(child<QPushButton>(form, "OK_But"), Qt::LeftButton);
    });
    QVERIFY(ok);
    QCOMPARE(visited, (QStringList{"Красный", "Зеленый", "Светло-зеленый", "Фон кнопки", "&Другой...", "Красный",
                                   "Зеленый", "Красный", "Фон кнопки", "Черный", "Темно-красный"}));
    // The stored first colour is the value that was picked.
    QCOMPARE(ini.writtenValues().value(0), 0x000080);
}

void TestOptions::otherColorDialog_data()
{
    // Each row either sets the dialog colour or leaves it, then accepts or rejects, and gives the
    // value the button must hold afterwards.
    QTest::addColumn<QColor>("chosen"); // invalid: left as the dialog opened
    QTest::addColumn<bool>("accept");
    QTest::addColumn<qint32>("expected");

    // Accepting the colour the dialog opened with keeps the system value rather than the RGB it
    // shows.
    QTest::newRow("accepted unchanged keeps the system colour") << QColor() << true << TooltipBackground;
    QTest::newRow("cancelled keeps the system colour") << QColor(Qt::green) << false << TooltipBackground;
    // (0, 128, 255) is stored as 0xFF8000: red 0 in the low byte, green 0x80, and blue 0xFF in the
    // third byte.
    QTest::newRow("new colour") << QColor(0, 128, 255) << true << qint32(0xFF8000);
}

void TestOptions::otherColorDialog()
{
    QFETCH(QColor, chosen);
    QFETCH(bool, accept);
    QFETCH(qint32, expected);

    ColorButton button;
    button.setColorValue(TooltipBackground);
    button.show();
    bool opened = false;
    pickOther(&button, [&](QColorDialog* dialog) {
        opened = true;
        // The dialog opens on the colour the button shows.
        QCOMPARE(dialog->currentColor().rgb(), button.color().rgb());
        if (chosen.isValid())
            dialog->setCurrentColor(chosen);
        if (accept)
            dialog->accept();
        else
            dialog->reject();
    });
    // Fails if the dialog never appeared.
    QVERIFY(opened);
    QCOMPARE(button.colorValue(), expected);
}

void TestOptions::aboutOpensFocusedAndAnimated()
{
    bool checked = false;
    whenShown<TAbout_Form>([&](TAbout_Form* form) {
        QCOMPARE(form->windowTitle(), QStringLiteral("О программе"));
        auto* ok = child<QPushButton>(form, "Ok_But");
        // OK has the focus and is the default as soon as the window shows.
        QCOMPARE(form->focusWidget(), ok);
        QVERIFY(ok->isDefault());
        QCOMPARE(ok->text(), QStringLiteral("&OK"));
        // The window has neither a minimize nor a maximize button.
        QVERIFY(!form->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!form->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));

        QCOMPARE(child<QLabel>(form, "Label2")->text(),
                 QStringLiteral("Методика оценки уровня \nразвития группы \n\"Ласпен\""));
        QVERIFY(child<QLabel>(form, "Label1")->text().startsWith(QStringLiteral("Методика: ")));
        QCOMPARE(child<QLabel>(form, "EMailLabel")->text(), QStringLiteral("Связь и поддержка"));

        QMovie* movie = child<QLabel>(form, "RxGIFAnimator1")->movie();
        QVERIFY(movie);
        QVERIFY(movie->isValid());
        // A 100 × 80 animation with more than one frame, already running.
        QCOMPARE(movie->frameRect().size(), QSize(100, 80));
        QVERIFY(movie->frameCount() > 1);
        QCOMPARE(movie->state(), QMovie::Running);
        const int frame = movie->currentFrameNumber();
        // Waits until the frame number changes, which shows that the animation is playing.
        QTRY_VERIFY(movie->currentFrameNumber() != frame);
        checked = true;
        // Closes the window so that ExecuteAbout_Form returns.
        ok->click();
    });
    ExecuteAbout_Form();
    QVERIFY(checked);
}

void TestOptions::aboutKeys()
{
    bool escapeIgnored = false;
    bool enterClosed = false;
    whenShown<TAbout_Form>([&](TAbout_Form* form) {
        QTest::keyClick(form->focusWidget(), Qt::Key_Escape);
        // Lets any close caused by Escape take effect before the window is checked.
        QCoreApplication::processEvents();
        escapeIgnored = form->isVisible();
        QTest::keyClick(form->focusWidget(), Qt::Key_Return);
        enterClosed = !form->isVisible();
        // Closes the window if Enter did not, so that the modal call still returns.
        if (!enterClosed)
            form->done(QDialog::Rejected);
    });
    ExecuteAbout_Form();
    QVERIFY(escapeIgnored);
    QVERIFY(enterClosed);
}

void TestOptions::aboutMailLink()
{
    ProgramFolder folder;
    const QString helpFile = QDir(folder.path()).filePath(QStringLiteral("Koltra.html"));
    // The link opens the help file in the program folder at its contacts anchor.
    const QString contacts = QUrl::fromLocalFile(helpFile).toString() + QStringLiteral("#contacts");
    QStringList opened;
    bool desktopOpens = true;
    MessageRecorder messages;
    // The handler records each target and returns desktopOpens as the outcome of opening it.
    Shell::setHandlerForTesting([&](const QString& target) {
        opened.append(target);
        return desktopOpens;
    });
    whenShown<TAbout_Form>([&](TAbout_Form* form) {
        auto* link = child<QLabel>(form, "EMailLabel");
        // The label looks like a link: a pointing-hand cursor and underlined text.
        QCOMPARE(link->cursor().shape(), Qt::PointingHandCursor);
        QVERIFY(link->font().underline());
        const auto color = [link] { return link->palette().color(QPalette::WindowText); };

        // Through the window, so that the label gets the enter and leave events a real mouse causes.
        const auto moveTo = [form](QWidget* target) {
            // Moves the mouse, in window coordinates, to the centre of the target.
            QTest::mouseMove(form->windowHandle(), target->mapTo(form, target->rect().center()));
        };
        moveTo(link);
        // The label turns blue while hovered and black again once the mouse leaves.
        QTRY_COMPARE(color(), QColor(Qt::blue));
        moveTo(child<QPushButton>(form, "Ok_But"));
        QTRY_COMPARE(color(), QColor(Qt::black));

        QTest::mouseClick(link, Qt::LeftButton);
        QCOMPARE(opened, QStringList{contacts});
        QVERIFY(form->isVisible());

        // From the keyboard: Tab to the link, Space and Enter open the help and the window stays open.
        link->setFocus();
        QTest::keyClick(link, Qt::Key_Space);
        QTest::keyClick(link, Qt::Key_Return);
        // The click, Space and Enter make three opens, all of the same target.
        QCOMPARE(opened, QStringList(3, contacts));
        QVERIFY(form->isVisible());
        QVERIFY(messages.shown.isEmpty());

        // When the desktop cannot open it the user is told where the help is.
        desktopOpens = false;
        // The fourth open fails, and the message gives the native path so the user can open the
        // file by hand.
        QTest::mouseClick(link, Qt::LeftButton);
        QCOMPARE(messages.texts(),
                 QStringList{QStringLiteral("Не удалось открыть файл справки:\n%1\nОткройте его вручную, раздел "
                                            "«Связь и поддержка».")
                                 .arg(QDir::toNativeSeparators(helpFile))});
        form->accept();
    });
    ExecuteAbout_Form();
    // Removes the handler once the window has closed.
    Shell::setHandlerForTesting({});
    // The click, Space, Enter and the failing click.
    QCOMPARE(opened.size(), 4);
}

// The section the link and the menu command open is in the help, under the title the link shows.
void TestOptions::helpHasTheContactsSection()
{
    // Found relative to the test's source, in the help folder of the resources.
    QFile help(QFINDTESTDATA("../resources/help/Koltra.html"));
    QVERIFY(help.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(help.readAll());
    // The anchor that the link opens, under the title the label shows, and a link that points to
    // it.
    QVERIFY(text.contains(QStringLiteral("<h2 id=\"contacts\">Связь и поддержка</h2>")));
    QVERIFY(text.contains(QStringLiteral("href=\"#contacts\"")));
    QVERIFY(!text.contains(QStringLiteral("example.com")));
}

QTEST_MAIN(TestOptions)
#include "tst_options.moc"
