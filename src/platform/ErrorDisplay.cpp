/*
 * Turns an exception or a bare message into the text of one error box and shows it. describe picks
 * a Russian sentence by the error's kind: store errors by SQLite primary result code,
 * settings-file errors, and allocation failure. It keeps an error's text as is when that text is
 * already Russian, and otherwise appends it after a blank line. show passes the result to
 * Messages::error under Caption. attempt and run wrap a command so that an exception abandons it
 * and is shown, while RecordGone gets a notice and queues the handler stored by
 * setRecordGoneHandler; installForStore and KoltraApplication::notify route other errors to the
 * same display.
 */
#include "platform/ErrorDisplay.h"

#include "platform/Messages.h"
#include "platform/ProfileFile.h"
#include "store/Dataset.h"
#include "store/StoreError.h"

#include <QTimer>

#include <sqlite3.h>

#include <exception>
#include <new>

namespace ErrorDisplay {

namespace {

const QString GeneralFailure = QStringLiteral("Не удалось выполнить действие.");
const QString OutOfMemory = QStringLiteral("Не хватило памяти. Закройте другие программы и повторите действие.");
// Used as the original text under OutOfMemory, and matched against a bare message, so an
// allocation failure known only by its text gets the same sentence as the exception.
const QString BadAlloc = QStringLiteral("std::bad_alloc");

// The program's own messages are Russian sentences; SQLite's and the system's are English.
bool isRussian(const QString& message)
{
    // Only the first letter decides: "Нет места" counts as Russian, "disk I/O error" does not. A
    // message with no letter at all, empty or only digits and punctuation, counts as not Russian
    // and so gets a sentence in front.
    for (const QChar ch : message) {
        if (ch.isLetter())
            return ch.script() == QChar::Script_Cyrillic;
    }
    return false;
}

QString withOriginal(const QString& sentence, const QString& original)
{
    // The original is trimmed both for the test and for the append, so a blank original leaves the
    // sentence alone instead of adding empty lines.
    return original.trimmed().isEmpty() ? sentence : sentence + QStringLiteral("\n\n") + original.trimmed();
}

// By SQLite's primary result code: what a user can do about it.
QString storeSentence(int code)
{
    // Extended result codes keep the primary code in their low 8 bits, so masking sends, for
    // example, SQLITE_IOERR_READ to the SQLITE_IOERR case.
    switch (code & 0xff) {
    case SQLITE_READONLY:
    case SQLITE_PERM:
        return QStringLiteral(
            "Не удалось сохранить данные: папка базы данных недоступна для записи. Проверьте права на "
            "папку DB.");
    case SQLITE_CANTOPEN:
        return QStringLiteral("Не удалось открыть файлы базы данных. Проверьте, что папка DB и ее файлы доступны для "
                              "чтения и записи.");
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("База данных занята другой копией программы. Повторите действие через несколько секунд.");
    case SQLITE_FULL:
        return QStringLiteral(
            "Не удалось сохранить данные: на диске нет свободного места. Освободите место и повторите "
            "действие.");
    case SQLITE_IOERR:
        return QStringLiteral("Не удалось прочитать или записать файлы базы данных. Проверьте диск, на котором "
                              "находится папка DB.");
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return QStringLiteral("Файлы базы данных повреждены. Восстановите папку DB из резервной копии.");
    default:
        return GeneralFailure;
    }
}

} // namespace

QString describe(const std::exception& error)
{
    // The specific types are tried before std::bad_alloc and the generic what() fallback. A store
    // or settings error whose message is already Russian was written for the user and is shown
    // bare.
    if (const auto* store = dynamic_cast<const StoreError*>(&error)) {
        if (isRussian(store->message()))
            return store->message();
        return withOriginal(storeSentence(store->code()), store->message());
    }
    if (const auto* profile = dynamic_cast<const ProfileError*>(&error)) {
        if (isRussian(profile->message()))
            return profile->message();
        return withOriginal(
            QStringLiteral("Не удалось записать файл настроек. Проверьте, что папка программы доступна для записи."),
            profile->message());
    }
    // what() is not consulted here; the box always reads OutOfMemory with BadAlloc as the
    // original.
    if (dynamic_cast<const std::bad_alloc*>(&error))
        return withOriginal(OutOfMemory, BadAlloc);
    // Any other exception goes through the text path, with what() read as UTF-8, the encoding
    // ExcelError puts there.
    return describe(QString::fromUtf8(error.what()));
}

QString describe(const QString& message)
{
    // A message that is exactly std::bad_alloc, padded with spaces or not, gets the same
    // out-of-memory text as the exception itself.
    if (message.trimmed() == BadAlloc)
        return withOriginal(OutOfMemory, BadAlloc);
    // Example: "disk full" becomes the general sentence, a blank line, then "disk full"; a Russian
    // message passes unchanged.
    return isRussian(message) ? message : withOriginal(GeneralFailure, message);
}

void show(QWidget* parent, const std::exception& error)
{
    Messages::error(parent, QString::fromUtf8(Caption), describe(error));
}

void show(QWidget* parent, const QString& message)
{
    Messages::error(parent, QString::fromUtf8(Caption), describe(message));
}

namespace {
// A function-local static, so the handler exists before any call to setRecordGoneHandler or
// attempt; it stays empty until one is set.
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
        show(parent, e);
    }
    // Reached only after an error was shown; an exception not derived from std::exception is not
    // caught and propagates.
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
    // The deferred error carries no widget, so the box goes over whichever window is active when
    // it arrives.
    Dataset::setDeferredErrorHandler([](const QString& message) { show(QApplication::activeWindow(), message); });
}

} // namespace ErrorDisplay

bool KoltraApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        // An exception from handling any event is shown, and the event is reported unhandled with
        // false instead of leaving the event loop.
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        ErrorDisplay::show(activeWindow(), e);
    }
    return false;
}
