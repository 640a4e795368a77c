// The instruction window: the text of the program folder's Instruct.rtf, the ways it closes and Esc, which does
// not close it, and a file that cannot be read.

#include "assessment/Instr_Frm.h"
#include "support/TestSupport.h"

#include <QPushButton>
#include <QTextBrowser>
#include <QTextCursor>
#include <QWindow>
#include <QtTest>

#include <stdexcept>

using namespace TestSupport;

namespace {

// "Инструкция" in bold, then a paragraph, in code page 1251.
const QByteArray Instruction = R"({\rtf1\ansi\ansicpg1251{\fonttbl{\f0\fcharset204 Arial;}})"
                               R"({\b\'c8\'ed\'f1\'f2\'f0\'f3\'ea\'f6\'e8\'ff\par}\'d2\'e5\'ea\'f1\'f2 <a href="x">})";

// Creates a program folder and writes the RTF bytes into its Instruct.rtf; if the file cannot be
// opened or fewer bytes than the whole array are written, qFatal ends the run, so every test
// starts from a complete file.
struct Fixture
{
    ProgramFolder folder{false};
    // Members are initialised in declaration order, so folder exists before path is built from it;
    // swapping the two declarations would read folder before it is constructed.
    QString path = QDir(folder.path()).filePath(QStringLiteral("Instruct.rtf"));

    Fixture()
    {
        QFile file(path);
        // write returns the number of bytes written, so a short write counts as a failure just as
        // a failed open does.
        if (!file.open(QIODevice::WriteOnly) || file.write(Instruction) != Instruction.size())
            qFatal("cannot write %s", qPrintable(path));
    }
};

// Each enumerator is one way of trying to dismiss the window; closing_data pairs each with whether
// the window must end up hidden.
enum class Way
{
    Click,
    EnterOnButton,
    EnterInText,
    CloseBox,
    EscOnButton,
    EscInText,
};

} // namespace

// The declaration lets Way serve as a QTest data column type, which addColumn<Way> and QFETCH
// need.
Q_DECLARE_METATYPE(Way)

class TestInstruction : public QObject
{
    Q_OBJECT
private slots:
    void showsTheFileWithTheFocusOnTheButton();
    void closing_data();
    void closing();
    void unreadableFileThrowsWithoutWindow_data();
    void unreadableFileThrowsWithoutWindow();
};

void TestInstruction::showsTheFileWithTheFocusOnTheButton()
{
    Fixture f;
    bool checked = false;
    // The callback checks the window while ExecuteInstr_Form runs and ends it by clicking the
    // button; checked shows afterwards that the callback was reached at all.
    whenShown<TInstr_Form>([&](TInstr_Form* form) {
        auto* text = child<QTextBrowser>(form, "Instruct_RichEdit");
        auto* button = child<QPushButton>(form, "BeginTest_But");
        QCOMPARE(form->windowTitle(), QStringLiteral("Инструкция"));
        // The link markup comes through as literal text, so the file is read as RTF and not as
        // HTML; the paragraph break becomes one newline.
        QCOMPARE(text->toPlainText(), QStringLiteral("Инструкция\nТекст <a href=\"x\">"));
        QVERIFY(text->isReadOnly());
        QTextCursor heading(text->document());
        // A cursor's charFormat is that of the character before its position, so position 1 reads
        // the first letter of the heading.
        heading.setPosition(1);
        QVERIFY(heading.charFormat().fontWeight() >= QFont::Bold);
        QCOMPARE(form->focusWidget(), button);
        QVERIFY(button->isDefault());
        QCOMPARE(button->text(), QStringLiteral("Начать тестирование"));
        // The button must be wide enough for its whole text, and the text area wider than the
        // button yet within the form.
        QVERIFY(button->width() >= button->sizeHint().width());
        QVERIFY(form->width() >= text->width() && text->width() > button->width());
        checked = true;
        QTest::mouseClick(button, Qt::LeftButton);
    });
    // Runs the window; only the click in the callback above closes it.
    ExecuteInstr_Form();
    QVERIFY(checked);
}

void TestInstruction::closing_data()
{
    QTest::addColumn<Way>("way");
    QTest::addColumn<bool>("closes");
    QTest::newRow("Начать тестирование") << Way::Click << true;
    QTest::newRow("Enter on the button") << Way::EnterOnButton << true;
    QTest::newRow("Enter while reading the text") << Way::EnterInText << true;
    QTest::newRow("close box") << Way::CloseBox << true;
    // Both Esc rows expect the window to stay open, whichever widget has the focus.
    QTest::newRow("Esc on the button") << Way::EscOnButton << false;
    QTest::newRow("Esc while reading the text") << Way::EscInText << false;
}

void TestInstruction::closing()
{
    QFETCH(Way, way);
    QFETCH(bool, closes);
    Fixture f;
    bool closed = false;
    whenShown<TInstr_Form>([&](TInstr_Form* form) {
        auto* button = child<QPushButton>(form, "BeginTest_But");
        auto* text = child<QTextBrowser>(form, "Instruct_RichEdit");
        // The target gets the focus before the key, so the key reaches the window the way a user's
        // keystroke in that widget would.
        const auto press = [](QWidget* target, Qt::Key key) {
            target->setFocus();
            QTest::keyClick(target, key);
        };
        switch (way) {
        case Way::Click:
            QTest::mouseClick(button, Qt::LeftButton);
            break;
        case Way::EnterOnButton:
            press(button, Qt::Key_Return);
            break;
        case Way::EnterInText:
            press(text, Qt::Key_Return);
            break;
        case Way::CloseBox:
            // Closing through the native window handle acts like the title bar's close box rather
            // than a direct QWidget::close.
            form->windowHandle()->close();
            break;
        case Way::EscOnButton:
            press(button, Qt::Key_Escape);
            break;
        case Way::EscInText:
            press(text, Qt::Key_Escape);
            break;
        }
        // Visibility is read straight after the input; a window still shown is rejected here so
        // ExecuteInstr_Form returns and the test cannot hang.
        closed = !form->isVisible();
        if (!closed) // whatever the window does with a close request
            form->done(QDialog::Rejected);
    });
    ExecuteInstr_Form();
    QCOMPARE(closed, closes);
}

void TestInstruction::unreadableFileThrowsWithoutWindow_data()
{
    // kind 0 leaves the path empty, 1 puts a folder there, 2 a file too large; %1 is the path and
    // %2 the size in megabytes.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("messageStart");
    QTest::newRow("missing") << 0 << "Не удается открыть файл инструкции \"%1\": ";
    QTest::newRow("a folder in its place") << 1 << "Не удается открыть файл инструкции \"%1\": ";
    // 17 MB of no use as an instruction: refused before a byte of it is read.
    QTest::newRow("too large") << 2 << "Файл инструкции \"%1\" слишком велик: %2 МБ. Допускается не более 12 МБ";
}

void TestInstruction::unreadableFileThrowsWithoutWindow()
{
    QFETCH(int, kind);
    QFETCH(QString, messageStart);
    Fixture f;
    // The fixture's file is removed in every case, so kind 0 needs nothing more.
    QVERIFY(QFile::remove(f.path));
    if (kind == 1)
        QVERIFY(QDir().mkdir(f.path));
    if (kind == 2) {
        QFile large(f.path);
        QVERIFY(large.open(QIODevice::WriteOnly));
        // 17 * 1024 * 1024 is 17825792 bytes, which the expected message gives as 17.0 MB.
        QVERIFY(large.resize(17 * 1024 * 1024)); // sparse: no disk taken
    }
    bool shown = false;
    // The zero-delay timer runs in the next event loop; should a window appear, it is recorded and
    // closed so the test ends and fails on shown rather than waiting.
    QTimer::singleShot(0, [&] {
        if (auto* form = shownWindow<TInstr_Form>()) {
            shown = true;
            form->close();
        }
    });
    QString message;
    try {
        ExecuteInstr_Form();
    } catch (const std::runtime_error& error) {
        message = QString::fromUtf8(error.what());
    }
    // %1 takes the path with native separators; for the large file the second arg fills %2 with
    // 17.0 in the current locale's number format.
    QString expected = messageStart.arg(QDir::toNativeSeparators(f.path));
    if (kind == 2)
        expected = expected.arg(QLocale().toString(17.0, 'f', 1));
    // Only the start is compared, so the text after the colon is not checked.
    QVERIFY2(message.startsWith(expected), qPrintable(message));
    // Gives the zero-delay timer its chance to run if the exception came before any event loop
    // did, so shown is final when it is checked.
    QCoreApplication::processEvents();
    QVERIFY(!shown);
}

QTEST_MAIN(TestInstruction)
#include "tst_instruction.moc"
