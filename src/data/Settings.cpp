/*
 * Reads and writes single integers in the [Interface] section of one settings file, which is
 * opened afresh for each call. A path set for testing replaces the file that DataLocation chooses.
 */
#include "data/Settings.h"

#include "data/DataLocation.h"
#include "platform/ProfileFile.h"

namespace Settings {

namespace {

QString& pathOverride()
{
    // This stays empty until a test sets it, and an empty value selects the default path.
    static QString path;
    return path;
}

} // namespace

QString filePath()
{
    if (!pathOverride().isEmpty())
        return pathOverride();
    return DataLocation::current().settingsFile();
}

void setFilePathForTesting(const QString& path)
{
    pathOverride() = path;
}

int read(const Key& key)
{
    return ProfileFile(filePath()).readInteger(QLatin1String(Section), QLatin1String(key.name), key.defaultValue);
}

void write(const Key& key, int value)
{
    ProfileFile(filePath()).writeInteger(QLatin1String(Section), QLatin1String(key.name), value);
}

} // namespace Settings
