#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

// The program's file dialogs, which a test can answer in advance as it answers message boxes. Both start in the folder
// last chosen in this run, at first in the user's documents.
namespace FileDialogs {

struct Request
{
    bool save = false;
    QString caption;
    QString fileName;    // proposed for saving
    QStringList filters; // "Книга Excel (*.xlsx)"
};

// Answers with a path, or an empty text for Отмена; an empty handler restores the real dialogs.
using Handler = std::function<QString(const Request&)>;
void setHandler(Handler handler);

// A file to read; empty when cancelled.
QString openFile(QWidget* parent, const QString& caption, const QStringList& filters);
// A file to write, named `fileName` at first; a name typed without an ending gets the chosen filter's. Empty when
// cancelled. The dialog asks before a file is replaced.
QString saveFile(QWidget* parent, const QString& caption, const QString& fileName, const QStringList& filters);

} // namespace FileDialogs
