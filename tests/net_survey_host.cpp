// A survey for the browser test: a group of three in a scratch database, the survey on the loopback, and a line
// protocol on the standard streams. Out: "MEN <id>" for each member in the pass's order, "LINK <url>", "CODE <code>",
// "STORED <id>" when a sheet is stored; "SHEET" in gives the first member's rows as "ROW <id>:<c>/<m>", then "END".
// Ends when its input closes.

#include "network/NetSurvey.h"
#include "platform/RtfReader.h"
#include "support/ScoreSheet.h"
#include "support/SurveyGroup.h"

#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>

#include <cstdio>
#include <unistd.h>

namespace {
void say(const QString& line)
{
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    TestSupport::SurveyGroup group(3);
    QFile instruction(QStringLiteral(KOLTRA_SOURCE_DIR "/resources/Instruct.rtf"));
    if (!instruction.open(QIODevice::ReadOnly))
        return 2;
    NetSurvey survey(group.db, group.groupId, NetSurvey::loadMembers(group.db, group.groupId),
                     RtfReader::toHtml(instruction.readAll()));
    if (!survey.start(QHostAddress::LocalHost, 0))
        return 3;
    for (qint32 id : group.ids)
        say(QStringLiteral("MEN %1").arg(id));
    const qint32 rater = group.ids[0];
    say(QStringLiteral("LINK ") + survey.personalLink(QStringLiteral("127.0.0.1"), rater));
    say(QStringLiteral("CODE ") + survey.participant(rater)->shortCode);
    QObject::connect(&survey, &NetSurvey::sheetStored, [](qint32 id) { say(QStringLiteral("STORED %1").arg(id)); });

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[256];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) {
            app.quit();
            return;
        }
        pending.append(buffer, int(got));
        while (pending.contains('\n')) {
            const QByteArray line = pending.left(pending.indexOf('\n')).trimmed();
            pending.remove(0, pending.indexOf('\n') + 1);
            if (line == "SHEET") {
                for (const QString& row : TestSupport::scoreSheet(group.db, group.groupId, rater))
                    say(QStringLiteral("ROW ") + row);
                say(QStringLiteral("END"));
            }
        }
    });
    return app.exec();
}
