/*
 * Shows open and save file dialogs, or hands the request to a handler a test has set; ask does the
 * work for both. The last folder is kept in a function-local static shared by both kinds of
 * dialog. It starts at the documents location and is replaced by the folder of each accepted file.
 */
#include "platform/FileDialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

namespace FileDialogs {

namespace {

Handler& handler()
{
    static Handler answer;
    return answer;
}

QString& lastFolder()
{
    static QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return folder;
}

// "Книга Excel (*.xlsx)" → "xlsx".
QString suffixOf(const QString& filter)
{
    static const QRegularExpression pattern(QStringLiteral("\\*\\.(\\w+)"));
    // Takes the first "*.ext" in the filter; a filter without one, or an empty filter, gives an
    // empty suffix, which leaves typed names as they are.
    return pattern.match(filter).captured(1);
}

QString ask(QWidget* parent, const Request& request)
{
    // A set handler answers instead of any dialog, and the last folder is then left untouched.
    if (handler())
        return handler()(request);
    // A documents folder that does not exist would be taken for a file name.
    if (!QDir(lastFolder()).exists())
        lastFolder() = QDir::homePath();
    QFileDialog dialog(parent, request.caption, lastFolder());
    dialog.setNameFilters(request.filters);
    if (request.save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.selectFile(request.fileName);
        dialog.setDefaultSuffix(suffixOf(request.filters.value(0)));
        // Changing the filter updates the default suffix, so a name typed without an ending gets
        // the selected filter's extension.
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                         [&dialog](const QString& filter) { dialog.setDefaultSuffix(suffixOf(filter)); });
    } else {
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    // Cancelling, or accepting with nothing selected, returns an empty path and keeps the last
    // folder.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    const QString path = dialog.selectedFiles().constFirst();
    lastFolder() = QFileInfo(path).absolutePath();
    return path;
}

} // namespace

void setHandler(Handler answer)
{
    handler() = std::move(answer);
}

QString openFile(QWidget* parent, const QString& caption, const QStringList& filters)
{
    return ask(parent, {false, caption, QString(), filters});
}

QString saveFile(QWidget* parent, const QString& caption, const QString& fileName, const QStringList& filters)
{
    return ask(parent, {true, caption, fileName, filters});
}

} // namespace FileDialogs
