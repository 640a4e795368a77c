// What files from outside cost the program: a hostile or oversized instruction, template and settings file, each
// read in a child process of its own so that its time and its peak memory are its alone. Run it from the build
// folder:  bench/koltra-bench-hostile

#include "platform/ProfileFile.h"
#include "platform/RtfReader.h"
#include "platform/XlsxPackage.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextDocument>

#include <cstdio>

#include <zip.h>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

void writeFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
        qFatal("cannot write %s", qPrintable(path));
}

// Starts with the RTF header and appends whole copies of paragraph until the size reaches bytes,
// then closes the group, so the document can be longer than bytes by up to one paragraph plus the
// brace.
QByteArray rtfOfParagraphs(qsizetype bytes, const QByteArray& paragraph)
{
    QByteArray rtf = R"({\rtf1\ansi\ansicpg1251{\fonttbl{\f0 Arial;}}\f0\fs24 )";
    rtf.reserve(bytes + 100);
    while (rtf.size() < bytes)
        rtf += paragraph;
    return rtf + '}';
}

// Packs the smallest workbook the reader can follow: the root relationship points to the workbook,
// the workbook's relationship points to the one sheet, and the sheet holds the given XML.
void writeTemplate(const QString& path, const QByteArray& sheet)
{
    const QByteArray rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    const QList<std::pair<const char*, QByteArray>> parts{
        {"_rels/.rels",
         "<Relationships><Relationship Id='a' Type='" + rel +
             "officeDocument' Target='xl/workbook.xml'/></Relationships>"},
        {"xl/workbook.xml", "<workbook xmlns:r='" + rel + "'><sheets><sheet name='A' r:id='s1'/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels",
         "<Relationships><Relationship Id='s1' Type='" + rel +
             "worksheet' Target='worksheets/sheet1.xml'/></Relationships>"},
        {"xl/worksheets/sheet1.xml", sheet}};
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    for (const auto& [name, data] : parts)
        zip_file_add(archive, name, zip_source_buffer(archive, data.constData(), zip_uint64_t(data.size()), 0), 0);
    // libzip reads the added buffers only here, when it writes the archive, so every QByteArray in
    // parts has to live until this call.
    zip_close(archive);
}

// One measured scenario: make runs in the parent before the child starts, run runs in the child
// and is the only part timed.
struct Case
{
    const char* name;
    std::function<QString(const QString& folder)> make; // the file, made in the folder; returns its path
    std::function<QString(const QString& path)> run;    // what the program does with it; returns the outcome
};

// Follows the program's path for an instruction: a file over RtfReader::MaxDocumentBytes is
// refused before any reading, and any other is converted to HTML and laid out in a QTextDocument,
// whose block count becomes the outcome.
QString instruction(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    if (file.size() > RtfReader::MaxDocumentBytes)
        return QStringLiteral("refused");
    QTextDocument document;
    document.setHtml(RtfReader::toHtml(file.readAll()));
    return QStringLiteral("%1 paragraphs").arg(document.blockCount());
}

// The workbook that is read is discarded; an ExcelError becomes a "refused" outcome, while any
// other exception ends the child abnormally and shows as "crashed".
QString workbook(const QString& path)
{
    try {
        readXlsxWorkbook(path);
        return QStringLiteral("read");
    } catch (const ExcelError& e) {
        return QStringLiteral("refused: ") + e.message();
    }
}

// The outcome shows the integer read, or the default 1 when the key yields nothing.
QString settings(const QString& path)
{
    return QStringLiteral("value %1").arg(ProfileFile(path).readInteger("Interface", "IsShowNumber", 1));
}

// The list is built once per process; the parent and each child build the same list, so the index
// passed on the command line names the same case in both.
const QList<Case>& cases()
{
    static const QList<Case> all{
        {"instruction, 5 MB of short paragraphs",
         [](const QString& folder) {
             const QString path = folder + "/short.rtf";
             // 5 << 20 is 5 MiB; 10 << 20 and 50 << 20 below give 10 and 50 MiB.
             writeFile(path, rtfOfParagraphs(5 << 20, R"(\'e0\'e1\par )"));
             return path;
         },
         instruction},
        {"instruction, 10 MB of real text",
         [](const QString& folder) {
             const QString path = folder + "/text.rtf";
             QByteArray sentence;
             for (int k = 0; k < 40; ++k)
                 sentence += R"(\'d1\'f0\'e0\'e2\'ed\'e8\'f2\'e5 {\b \'e4\'e2\'ee\'e8\'f5} )";
             writeFile(path, rtfOfParagraphs(10 << 20, sentence + R"(\par )"));
             return path;
         },
         instruction},
        {"instruction, 50 MB",
         [](const QString& folder) {
             const QString path = folder + "/huge.rtf";
             writeFile(path, rtfOfParagraphs(50 << 20, R"(\'e0\par )"));
             return path;
         },
         instruction},
        {"template, merged A5000:XFD1048576",
         [](const QString& folder) {
             const QString path = folder + "/merged.xlt";
             writeTemplate(path, "<worksheet><sheetData/><mergeCells><mergeCell ref='A5000:XFD1048576'/>"
                                 "</mergeCells></worksheet>");
             return path;
         },
         workbook},
        {"template, a part unpacking to 1 GB",
         [](const QString& folder) {
             const QString path = folder + "/bomb.xlt";
             // A gigabyte of spaces compresses to a small entry, so the file is small while the
             // sheet part unpacks to 1 GiB.
             writeTemplate(path, "<worksheet><sheetData>" + QByteArray(1 << 30, ' ') + "</sheetData></worksheet>");
             return path;
         },
         workbook},
        {"settings file, 16 MB of lines",
         [](const QString& folder) {
             const QString path = folder + "/Koltra.ini";
             // The line is 22 bytes with its newline, so (16 << 20) / 22 copies give just under 16
             // MiB.
             writeFile(path, "[Interface]\n" + QByteArray("no value on this line\n").repeated((16 << 20) / 22));
             return path;
         },
         settings},
        {"settings file, 200 MB",
         [](const QString& folder) {
             const QString path = folder + "/Big.ini";
             // Two bytes a line times 100 << 20 lines gives 200 MiB.
             writeFile(path, "[Interface]\n" + QByteArray("x\n").repeated(100 << 20));
             return path;
         },
         settings},
    };
    return all;
}

} // namespace

int main(int argc, char* argv[])
{
    // A child: one case, its file made beforehand; prints the milliseconds and the outcome.
    if (argc == 4 && QByteArray(argv[1]) == "--case") {
        QGuiApplication app(argc, argv);
        const Case& c = cases().at(QByteArray(argv[2]).toInt());
        QElapsedTimer timer;
        timer.start();
        const QString outcome = c.run(QString::fromLocal8Bit(argv[3]));
        // One line, "milliseconds outcome", with the outcome cut to 70 characters; the parent
        // splits at the spaces and takes the first field as the time.
        std::printf("%.0f %s\n", double(timer.nsecsElapsed()) / 1e6, qPrintable(outcome.left(70)));
        return 0;
    }
#ifndef Q_OS_UNIX
    std::fprintf(stderr, "the peak memory is measured on POSIX systems only\n");
    return 1;
#else
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    std::printf("%-42s %8s %8s  %s\n", "What", "ms", "peak MB", "outcome");
    for (int k = 0; k < cases().size(); ++k) {
        // The file is made in the parent, so its making is counted in neither of the child's
        // figures.
        const QString path = cases().at(k).make(dir.path());
        int out[2];
        if (pipe(out) != 0)
            return 1;
        // The child replaces itself with this same program in its case mode, so the case runs in a
        // fresh program image.
        const pid_t child = fork();
        if (child == 0) {
            // The child's standard output goes into the pipe, where the parent collects its
            // report.
            dup2(out[1], STDOUT_FILENO);
            execl(argv[0], argv[0], "--case", QByteArray::number(k).constData(), QFile::encodeName(path).constData(),
                  static_cast<char*>(nullptr));
            // Reached only when execl fails; the exit status 127 makes the parent print "crashed".
            _exit(127);
        }
        // The parent closes its copy of the write end, or read below would never see the end of
        // the file once the child exits.
        close(out[1]);
        QByteArray report;
        char buffer[512];
        for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
            report.append(buffer, n);
        close(out[0]);
        int status = 0;
        rusage usage{};
        // wait4 returns both the child's exit status and its resource usage; ru_maxrss is taken as
        // kilobytes, hence the division by 1024 for megabytes.
        wait4(child, &status, 0, &usage);
        const QList<QByteArray> fields = report.trimmed().split(' ');
        // A child that did not exit with 0, including one killed by a signal, is reported as
        // "crashed" in place of its outcome.
        std::printf("%-42s %8s %8.0f  %s\n", cases().at(k).name, fields.value(0).constData(), usage.ru_maxrss / 1024.0,
                    WIFEXITED(status) && WEXITSTATUS(status) == 0 ? report.trimmed().mid(fields.value(0).size() + 1).constData()
                                                                   : "crashed");
        // Each file is removed after its case, so at most one large scratch file exists at a time.
        QFile::remove(path);
    }
    return 0;
#endif
}
