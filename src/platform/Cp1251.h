#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Single-byte code page 1251 (Windows Cyrillic), from our own table: Qt converts legacy code pages only where it is
// built with ICU, which Windows builds usually are not. Stored passwords and the instruction file are in it.
namespace Cp1251 {
// The text's bytes, or nothing when a character has no place in the code page.
std::optional<QByteArray> encode(const QString& text);
QString decode(const QByteArray& bytes);
} // namespace Cp1251
