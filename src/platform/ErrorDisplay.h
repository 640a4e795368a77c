#pragma once

#include <QApplication>

#include <exception>
#include <functional>

class QWidget;

// The application's general error display: an error of the store, the settings file or a spreadsheet abandons the
// command that raised it, its message is shown in one message box, and the program goes on.
namespace ErrorDisplay {
inline const char* const Caption = "Ошибка";
// What the user reads: a Russian sentence that says what failed and what to do, by the error's kind, then the
// error's own text on a line of its own for whoever helps. A message that is Russian already is shown as it is.
QString describe(const std::exception& error);
// The same for a message whose kind is not known.
QString describe(const QString& message);
void show(QWidget* parent, const std::exception& error);
void show(QWidget* parent, const QString& message);

enum class Outcome
{
    Done,
    Failed,    // an error was shown
    RecordGone // a row the command relied on was removed by another copy of the program; the user was told
};
// Runs a command. An error abandons it and is shown; a row gone meanwhile is a notice, after which the handler set
// with setRecordGoneHandler runs from the event loop (the main window reads its lists again).
Outcome attempt(QWidget* parent, const std::function<void()>& command);
// The same; true when the command ran to its end.
bool run(QWidget* parent, const std::function<void()>& command);
void setRecordGoneHandler(std::function<void()> handler);

// Sends the errors that change handlers raise inside the store's scope guards to this display.
void installForStore();

// Connects a command (an action's trigger, a button's click) to a handler of `owner` that runs inside this display.
template <class Sender, class Signal, class Owner>
QMetaObject::Connection connectCommand(Sender* sender, Signal signal, Owner* owner, void (Owner::*handler)())
{
    return QObject::connect(sender, signal, owner, [owner, handler] { run(owner, [&] { (owner->*handler)(); }); });
}
} // namespace ErrorDisplay

// The safety net for errors that escape an event handler.
class KoltraApplication : public QApplication
{
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override;
};
