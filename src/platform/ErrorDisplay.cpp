#include "platform/ErrorDisplay.h"

#include "platform/Messages.h"
#include "store/Dataset.h"

#include <QTimer>

#include <exception>

namespace ErrorDisplay {

void show(QWidget* parent, const QString& message)
{
    Messages::error(parent, QString::fromUtf8(Caption), message);
}

namespace {
std::function<void()>& recordGoneHandler()
{
    static std::function<void()> handler;
    return handler;
}
} // namespace

Outcome attempt(QWidget* parent, const std::function<void()>& command)
{
    try {
        command();
        return Outcome::Done;
    } catch (const RecordGone& gone) {
        Messages::notice(parent, gone.message());
        if (recordGoneHandler())
            QTimer::singleShot(0, qApp, recordGoneHandler());
        return Outcome::RecordGone;
    } catch (const std::exception& e) {
        show(parent, QString::fromStdString(e.what()));
    }
    return Outcome::Failed;
}

bool run(QWidget* parent, const std::function<void()>& command)
{
    return attempt(parent, command) == Outcome::Done;
}

void setRecordGoneHandler(std::function<void()> handler)
{
    recordGoneHandler() = std::move(handler);
}

void installForStore()
{
    Dataset::setDeferredErrorHandler([](const QString& message) { show(QApplication::activeWindow(), message); });
}

} // namespace ErrorDisplay

bool KoltraApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        ErrorDisplay::show(activeWindow(), QString::fromStdString(e.what()));
    }
    return false;
}
