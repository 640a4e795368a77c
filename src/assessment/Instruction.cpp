/*
 * Finds the instruction file in the program's portable location and reads its bytes. Files larger
 * than RtfReader::MaxDocumentBytes, or ones that cannot be opened or read, raise
 * std::runtime_error naming the native path.
 */
#include "assessment/Instruction.h"

#include "data/DataLocation.h"
#include "platform/RtfReader.h"

#include <QDir>
#include <QFile>
#include <QLocale>

#include <stdexcept>

namespace Instruction {

QString path(const QString& programDir)
{
    return DataLocation::portable(programDir).instructionFile();
}

QByteArray read(const QString& path)
{
    QFile file(path);
    QByteArray content;
    if (file.open(QIODevice::ReadOnly)) {
        // The size is checked before reading so the message can show it in MB with one decimal in
        // the user's locale: 3,670,016 bytes shows as 3.5 (or 3,5).
        if (file.size() > RtfReader::MaxDocumentBytes)
            throw std::runtime_error(
                QStringLiteral("Файл инструкции \"%1\" слишком велик: %2 МБ. Допускается не более %3 МБ; сократите "
                               "текст инструкции.")
                    .arg(QDir::toNativeSeparators(path))
                    .arg(QLocale().toString(double(file.size()) / (1024 * 1024), 'f', 1))
                    .arg(RtfReader::MaxDocumentBytes / (1024 * 1024))
                    .toStdString());
        // The read is still capped, in case the file grew after the size check.
        content = file.read(RtfReader::MaxDocumentBytes);
    }
    // This catches both a failed open, which leaves content empty, and a failed read.
    if (file.error() != QFileDevice::NoError)
        throw std::runtime_error(QStringLiteral("Не удается открыть файл инструкции \"%1\": %2")
                                     .arg(QDir::toNativeSeparators(path), file.errorString())
                                     .toStdString());
    return content;
}

} // namespace Instruction
