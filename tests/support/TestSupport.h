#pragma once

// Helpers shared by the GUI tests: answering message boxes, driving nested modal dialogs, typing Cyrillic text,
// and a throw-away program folder with its data module.

#include "data/DataMod.h"
#include "app/Resources.h"
#include "data/Settings.h"
#include "platform/Messages.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QQueue>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace TestSupport {

// Records every message box instead of showing it, answering from a queue (OK, or Yes for questions, when empty).
class MessageRecorder
{
public:
    MessageRecorder()
    {
        Messages::setHandler([this](const Messages::Request& request) {
            shown.append(request);
            if (onShow)
                onShow(request);
            if (!answers.isEmpty())
                return answers.dequeue();
            return request.buttons.testFlag(QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok;
        });
    }
    ~MessageRecorder() { Messages::setHandler({}); }
    MessageRecorder(const MessageRecorder&) = delete;
    MessageRecorder& operator=(const MessageRecorder&) = delete;

    QStringList texts() const
    {
        QStringList result;
        for (const auto& request : shown)
            result.append(request.text);
        return result;
    }

    QVector<Messages::Request> shown;
    QQueue<QMessageBox::StandardButton> answers;
    std::function<void(const Messages::Request&)> onShow;
};

// The window of class T that is on screen now: the active modal dialog, or else any visible top-level window.
template <class T> T* shownWindow()
{
    if (T* modal = qobject_cast<T*>(QApplication::activeModalWidget()))
        return modal;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (T* window = qobject_cast<T*>(widget); window && window->isVisible())
            return window;
    }
    return nullptr;
}

// Runs `action` on the next window of class T once it is shown (the caller then opens it with a blocking call).
// A failed check inside `action` closes the window, so the blocking call returns and the test fails at once.
// Warns and closes the active modal dialog when none appears within the time limit, so the test cannot hang.
template <class T> void whenShown(std::function<void(T*)> action, int timeoutMs = 5000)
{
    auto deadline = std::make_shared<QDeadlineTimer>(timeoutMs);
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [action, deadline, poll]() {
        if (T* dialog = shownWindow<T>()) {
            QPointer<QWidget> window(dialog);
            action(dialog);
            if (QTest::currentTestFailed() && window && window->isVisible()) {
                if (auto* modal = qobject_cast<QDialog*>(window.data()))
                    modal->done(QDialog::Rejected);
                else
                    window->close();
            }
            return;
        }
        if (deadline->hasExpired()) {
            QTest::qFail("the expected window did not appear", __FILE__, __LINE__);
            if (QWidget* modal = QApplication::activeModalWidget())
                modal->close();
            return;
        }
        QTimer::singleShot(10, *poll);
    };
    QTimer::singleShot(0, *poll);
}

// One key event per character: QTest::keyClicks cannot type Cyrillic text.
inline void typeText(QWidget* widget, const QString& text)
{
    for (const QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

// The control of a window by its object name; a missing control ends the test program at once.
template <class T> T* child(QWidget* parent, const char* name)
{
    T* widget = parent->findChild<T*>(QString::fromLatin1(name));
    if (!widget)
        qFatal("no control %s", name);
    return widget;
}

inline void click(QWidget* parent, const char* button)
{
    QTest::mouseClick(child<QAbstractButton>(parent, button), Qt::LeftButton);
}

// Replaces the text of a line edit as a user does: select all, delete, type.
inline void typeInto(QWidget* parent, const char* edit, const QString& text)
{
    QLineEdit* box = child<QLineEdit>(parent, edit);
    box->setFocus();
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    typeText(box, text);
}

// Before the application starts: the offscreen platform's screen becomes `width` × `height` at 96 dots per inch, in
// place of its own 800 × 800, for windows whose size follows the screen. The configuration lives in `folder`.
inline void useOffscreenScreen(const QTemporaryDir& folder, int width, int height)
{
    if (qgetenv("QT_QPA_PLATFORM") != "offscreen")
        return;
    QFile config(folder.filePath(QStringLiteral("screens.json")));
    if (!config.open(QIODevice::WriteOnly))
        return;
    config.write(QStringLiteral(R"({"screens": [{"name": "Desktop", "x": 0, "y": 0, "width": %1, "height": %2,
                 "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
                     .arg(width)
                     .arg(height)
                     .toUtf8());
    config.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.fileName().toLocal8Bit());
}

// QTEST_MAIN on an offscreen screen of `width` × `height` (useOffscreenScreen), at 96 dots per inch.
#define KOLTRA_TEST_MAIN_ON_SCREEN(TestObject, width, height)                                                          \
    int main(int argc, char** argv)                                                                                    \
    {                                                                                                                  \
        QTemporaryDir screens;                                                                                         \
        TestSupport::useOffscreenScreen(screens, width, height);                                                       \
        QApplication app(argc, argv);                                                                                  \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                                       \
        TestObject test;                                                                                               \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        return QTest::qExec(&test, argc, argv);                                                                        \
    }

// A program folder in a temporary directory, with a DB folder, its settings file and its data module.
class ProgramFolder
{
public:
    explicit ProgramFolder(bool withDbFolder = true)
    {
        if (withDbFolder)
            QDir(dir.path()).mkpath(QStringLiteral("DB"));
        Settings::setFilePathForTesting(QDir(dir.path()).filePath(QStringLiteral("Koltra.ini")));
        module = std::make_unique<TMain_DataModule>(dir.path());
        Main_DataModule = module.get();
        if (withDbFolder)
            module->DataModuleCreate();
    }
    ~ProgramFolder()
    {
        Main_DataModule = nullptr;
        module.reset();
        Settings::setFilePathForTesting(QString());
    }
    TMain_DataModule& dm() { return *module; }
    Database& db() { return module->Main_Database; }
    QString path() const { return dir.path(); }

    QTemporaryDir dir;
    std::unique_ptr<TMain_DataModule> module;
};

} // namespace TestSupport
