/*
 * Reads back where a saved workbook's pictures were placed. It scans every drawing part of the
 * package in turn with a streaming XML reader and fills one Anchor: the first anchor element's
 * tag, a count of pic elements over all the drawings, and the first "from" cell and the first
 * sized "ext" it meets. Fields never found keep −1, or stay empty for `kind`, so a test can tell a
 * missing value from a zero.
 */
#pragma once

#include "platform/XlsxPackage.h"

#include <QXmlStreamReader>

// Where the pictures of a saved workbook's drawing sit: the first one's top left cell (0-based, offsets in EMU)
// and size, and how it is anchored.
struct Anchor
{
    QString kind; // "oneCellAnchor": by its top left cell and its size
    // Counted over every drawing part, not just the first picture's.
    int pictures = 0;
    int col = -1;
    qint64 colOff = -1;
    int row = -1;
    qint64 rowOff = -1;
    qint64 cx = -1;
    qint64 cy = -1;
};

inline Anchor anchorOf(const XlsxPackage& package)
{
    Anchor anchor;
    for (const QString& name : package.entries()) {
        if (!name.startsWith(QLatin1String("xl/drawings/drawing")) || !name.endsWith(QLatin1String(".xml")))
            continue;
        QXmlStreamReader xml(package.read(name));
        // True only inside the first "from" element, so the col and row of a "to" element or of
        // later anchors are ignored.
        bool from = false;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isEndElement() && xml.name() == u"from")
                from = false;
            if (!xml.isStartElement())
                continue;
            const QStringView tag = xml.name();
            if (tag.endsWith(u"Anchor") && anchor.kind.isEmpty())
                anchor.kind = tag.toString();
            else if (tag == u"pic")
                ++anchor.pictures;
            else if (tag == u"from")
                from = anchor.col < 0;
            else if (tag == u"ext" && anchor.cx < 0 && xml.attributes().hasAttribute(QLatin1String("cx"))) {
                anchor.cx = xml.attributes().value(QLatin1String("cx")).toLongLong();
                anchor.cy = xml.attributes().value(QLatin1String("cy")).toLongLong();
            } else if (from && tag == u"col")
                anchor.col = xml.readElementText().toInt();
            else if (from && tag == u"colOff")
                anchor.colOff = xml.readElementText().toLongLong();
            else if (from && tag == u"row")
                anchor.row = xml.readElementText().toInt();
            else if (from && tag == u"rowOff")
                anchor.rowOff = xml.readElementText().toLongLong();
        }
    }
    return anchor;
}
