#pragma once

#include <QDir>
#include <QString>
#include <QUrl>

// Texts and addresses that name the program and its maker, kept in one place.
namespace ProgramInfo {
inline const QString Title = QStringLiteral("Методика оценки уровня развития группы \"Ласпен\"");
inline const QString MainCaptionPrefix = Title + QStringLiteral(" - ");
inline const QString Maker = QStringLiteral("Таркис");
inline const QString MakerLine = QStringLiteral("© %1, 2026").arg(Maker);
inline const QString HelpFile = QStringLiteral("Koltra.html");
// The program has no web site or mailbox of its own: the help says whom to ask, in this section.
inline const QString ContactsSection = QStringLiteral("contacts");
inline const QString ContactsTitle = QStringLiteral("Связь и поддержка");

// The help in the program folder as a file address, opened at `section` when one is given.
inline QString helpAddress(const QString& programDir, const QString& section = {})
{
    QUrl url = QUrl::fromLocalFile(QDir(programDir).filePath(HelpFile));
    if (!section.isEmpty())
        url.setFragment(section);
    return url.toString();
}

// What to say when the desktop cannot open the help; `sectionTitle` names the section to look for in it.
inline QString helpNotOpened(const QString& programDir, const QString& sectionTitle = {})
{
    const QString path = QDir::toNativeSeparators(QDir(programDir).filePath(HelpFile));
    if (sectionTitle.isEmpty())
        return QStringLiteral("Не удалось открыть файл справки:\n%1\nОткройте его вручную.").arg(path);
    return QStringLiteral("Не удалось открыть файл справки:\n%1\nОткройте его вручную, раздел «%2».")
        .arg(path, sectionTitle);
}
} // namespace ProgramInfo
