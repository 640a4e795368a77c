#include "platform/Shell.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace Shell {

namespace {

std::function<bool(const QString&)>& handler()
{
    static std::function<bool(const QString&)> instance;
    return instance;
}

} // namespace

void setHandlerForTesting(std::function<bool(const QString&)> newHandler)
{
    handler() = std::move(newHandler);
}

bool open(const QString& fileOrAddress)
{
    if (handler())
        return handler()(fileOrAddress);
    QUrl url;
    if (QFileInfo(fileOrAddress).isAbsolute()) {
        // Desktops differ in what they say about a missing file; some start a program that then complains.
        if (!QFileInfo::exists(fileOrAddress))
            return false;
        url = QUrl::fromLocalFile(fileOrAddress);
    } else if (fileOrAddress.contains(QLatin1Char(':'))) {
        url = QUrl(fileOrAddress);
        if (url.isLocalFile() && !QFileInfo::exists(url.toLocalFile()))
            return false;
    } else
        url = QUrl(QStringLiteral("http://") + fileOrAddress); // a bare host name
    return QDesktopServices::openUrl(url);
}

} // namespace Shell
