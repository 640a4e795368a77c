#pragma once

#include <QByteArray>
#include <QString>

// A small RTF reader for showing a document read-only: paragraphs with alignment, indents and spacing, bold,
// italic, underline, font size, and text in the fonts' code pages or as Unicode escapes. Pictures, objects,
// headers, footers, tables of styles and colours and every ignorable destination are left out.
namespace RtfReader {
// The largest document the program reads: a long instruction is well under a megabyte.
inline constexpr qint64 MaxDocumentBytes = 12 * 1024 * 1024;
// The document as HTML in the subset QTextDocument reads. Damaged or truncated input gives what could be read.
QString toHtml(const QByteArray& rtf);
} // namespace RtfReader
