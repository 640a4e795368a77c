#include "app/Resources.h"
#include "app/Startup.h"
#include "app/Translations.h"
#include "data/DataLocation.h"
#include "platform/ErrorDisplay.h"
#include "widgets/ThemeColors.h"

#include <QIcon>
#include <QLocale>

int main(int argc, char* argv[])
{
    KoltraApplication app(argc, argv);
    initKoltraResources();
    QApplication::setApplicationName(QStringLiteral("Koltra"));
    QApplication::setOrganizationName(QStringLiteral("Brevant"));
    QGuiApplication::setDesktopFileName(QStringLiteral("ru.brevant.koltra")); // the menu entry and icon of a package
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/koltra.svg")));
    // For looking at the windows in a dark palette on a desktop without one: KOLTRA_PALETTE=dark (with -style Fusion).
    if (qEnvironmentVariable("KOLTRA_PALETTE") == QLatin1String("dark"))
        QApplication::setPalette(ThemeColors::darkPalette());
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    installQtRussianTranslation(app);
    // After the names above: the user's data folder is named by them.
    const DataLocation::Places places = DataLocation::forThisProgram();
    DataLocation::setCurrent(places);
    return runProgram(places);
}
