// Writes the workbook template of the results export to the path given on the command line.
#include "results/KoltraTemplate.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: koltra-maketemplate <path>\n");
        return 2;
    }
    try {
        KoltraTemplate::writeTemplate(args.at(1));
    } catch (const ExcelError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
