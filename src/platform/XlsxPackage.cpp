/*
 * Opens a zipped spreadsheet package from a bounded in-memory copy of the file through libzip, and
 * turns its XML parts into an XlsxWorkbook. readXlsxWorkbook follows the root relationships to the
 * workbook part and lists its sheets and print titles. It then reads the shared strings and cell
 * formats once and passes them to readSheet for each sheet part found through the workbook's
 * relationships. Every part goes through XlsxPackage::read, whose byte count is kept across all
 * reads of one package. All sheets share one Taken record, so both kinds of bound apply to the
 * workbook as a whole. Any failure surfaces as ExcelError carrying only the reason.
 */
#include "platform/XlsxPackage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QXmlStreamReader>

#include <zip.h>

namespace {
// Turns a libzip error code into a short reason for the user; any code not listed here falls to
// the general "cannot be read".
QString zipReason(int code)
{
    switch (code) {
    case ZIP_ER_NOZIP:
        return QStringLiteral("это не ZIP-архив");
    case ZIP_ER_INCONS:
    case ZIP_ER_CRC:
        return QStringLiteral("архив поврежден");
    case ZIP_ER_MEMORY:
        return QStringLiteral("не хватило памяти");
    default:
        return QStringLiteral("архив не читается");
    }
}
} // namespace

// The file's existence is checked first, so a missing file gets its own message rather than the
// open error's text. The size is tested before reading and the read itself is capped, so no more
// than MaxFileBytes enter memory.
XlsxPackage::XlsxPackage(const QString& path)
{
    QFile file(path);
    if (!QFileInfo::exists(path))
        throw ExcelError(QStringLiteral("файл не найден"));
    if (!file.open(QIODevice::ReadOnly))
        throw ExcelError(QStringLiteral("файл не читается (%1)").arg(file.errorString()));
    if (file.size() > MaxFileBytes)
        throw ExcelError(QStringLiteral("файл больше %1 МБ").arg(MaxFileBytes / (1024 * 1024)));
    m_data = file.read(MaxFileBytes);
    zip_error_t error;
    zip_error_init(&error);
    // The buffer is not handed over to libzip (last flag 0), so m_data must outlive m_zip; the
    // destructor's zip_discard runs before the members are destroyed, which keeps that order.
    zip_source_t* source = zip_source_buffer_create(m_data.constData(), zip_uint64_t(m_data.size()), 0, &error);
    if (source)
        m_zip = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (!m_zip) {
        // Once zip_open_from_source has succeeded the source belongs to the archive; after a
        // failure it is still this code's to free.
        if (source)
            zip_source_free(source);
        // libzip's reason in English stays in parentheses, for whoever helps the user.
        const QString reason = QString::fromLocal8Bit(zip_error_strerror(&error));
        // The reason text and the code are both taken from `error` before zip_error_fini releases
        // it.
        const int code = zip_error_code_zip(&error);
        zip_error_fini(&error);
        throw ExcelError(
            QStringLiteral("файл не является книгой в формате Office Open XML: %1 (%2)").arg(zipReason(code), reason));
    }
    zip_error_fini(&error);
}

XlsxPackage::~XlsxPackage()
{
    // zip_discard closes the archive without writing anything back, as fits a package opened
    // read-only.
    zip_discard(m_zip);
}

QStringList XlsxPackage::entries() const
{
    QStringList names;
    const zip_int64_t count = zip_get_num_entries(m_zip, 0);
    for (zip_int64_t i = 0; i < count; ++i)
        names << QString::fromUtf8(zip_get_name(m_zip, zip_uint64_t(i), 0));
    return names;
}

bool XlsxPackage::contains(const QString& name) const
{
    // zip_name_locate gives -1 for a name that is absent; with no flags the name must match
    // exactly, case included.
    return zip_name_locate(m_zip, name.toUtf8().constData(), 0) >= 0;
}

QByteArray XlsxPackage::read(const QString& name) const
{
    const QByteArray utf8 = name.toUtf8();
    // A missing part is an error here; callers that treat a part as optional ask contains first,
    // as relationships and the readers of shared strings, styles and custom properties do.
    zip_file_t* file = zip_fopen(m_zip, utf8.constData(), 0);
    if (!file)
        throw ExcelError(QStringLiteral("в книге нет части %1").arg(name));
    // The guard closes the entry on every way out, the throws below included.
    const auto close = qScopeGuard([file] { zip_fclose(file); });
    // Read as it unpacks, never past the bound: the size the package declares is not to be trusted.
    QByteArray data;
    char chunk[64 * 1024];
    for (;;) {
        const zip_int64_t read = zip_fread(file, chunk, sizeof chunk);
        if (read < 0)
            throw ExcelError(QStringLiteral("часть %1 повреждена").arg(name));
        if (read == 0)
            break;
        // Checked before the chunk is counted or kept, so a part refused here adds nothing to
        // m_unpacked.
        if (data.size() + read > MaxPartBytes)
            throw ExcelError(QStringLiteral("часть %1 занимает после распаковки больше %2 МБ")
                                 .arg(name)
                                 .arg(MaxPartBytes / (1024 * 1024)));
        // m_unpacked grows with every read of this package, and a part read twice counts twice:
        // with the bounds as declared, two parts of 30 MB each pass, and a third of 5 MB is
        // refused though it is small.
        m_unpacked += read;
        if (m_unpacked > MaxUnpackedBytes)
            throw ExcelError(QStringLiteral("части книги занимают после распаковки больше %1 МБ")
                                 .arg(MaxUnpackedBytes / (1024 * 1024)));
        data.append(chunk, qsizetype(read));
    }
    return data;
}

namespace {

// The reader of one part; an XML error names the part.
class EntryReader : public QXmlStreamReader
{
public:
    // The whole part is read, and bounded, by XlsxPackage::read before the XML reader sees any of
    // it; a missing part throws from that read.
    EntryReader(const XlsxPackage& package, const QString& name) : QXmlStreamReader(package.read(name)), m_name(name) {}
    // The next start or end tag; false at the end of the part.
    bool nextTag()
    {
        // Text, comments and other tokens are skipped; only tags stop the walk.
        while (!atEnd()) {
            readNext();
            if (isStartElement() || isEndElement())
                return true;
        }
        // QXmlStreamReader also reports atEnd after an error, so without this check a malformed
        // part would look as if it had simply ended early.
        if (hasError())
            throw ExcelError(QStringLiteral("ошибка в части %1: %2").arg(m_name, errorString()));
        return false;
    }
    bool startOf(QStringView element) const { return isStartElement() && name() == element; }
    bool endOf(QStringView element) const { return isEndElement() && name() == element; }
    // Matches the local name only, so "id" also finds a prefixed attribute such as r:id; an absent
    // attribute gives a null string, which hasAttr relies on.
    QString attr(QStringView attribute) const
    {
        for (const QXmlStreamAttribute& a : attributes()) {
            if (a.name() == attribute)
                return a.value().toString();
        }
        return {};
    }
    bool hasAttr(QStringView attribute) const { return !attr(attribute).isNull(); }
    // The text of <t> elements up to the end of `element`, phonetic runs left out: plain and rich text alike.
    QString richText(QStringView element)
    {
        // Stops at the end of `element` or of the part: <si><r><t>Ab</t></r><r><t>c</t></r></si>
        // read with "si" gives "Abc".
        QString text;
        while (nextTag() && !endOf(element)) {
            if (startOf(u"rPh"))
                skipCurrentElement();
            else if (startOf(u"t"))
                text += readElementText();
        }
        return text;
    }

private:
    QString m_name;
};

// A null value stands for an absent attribute, which counts as true, as in <b/>; only "0" and
// "false" are false, and any other text is true.
bool isTrue(const QString& value)
{
    return value.isNull() || (value != QLatin1String("0") && value != QLatin1String("false"));
}

struct Relationship
{
    QString id;
    QString type;
    QString target; // a part name
};

// The relationships of `part` sit in a "_rels" folder beside it: "xl/workbook.xml" gives
// "xl/_rels/workbook.xml.rels", and the empty name of the package root gives "_rels/.rels". A
// package without that part has no relationships. External targets are skipped. An absolute target
// loses its leading "/", and a relative one is joined to the part's folder and cleaned, so
// "worksheets/sheet1.xml" from "xl/workbook.xml" becomes "xl/worksheets/sheet1.xml".
QVector<Relationship> relationships(const XlsxPackage& package, const QString& part)
{
    const QFileInfo info(part);
    // QFileInfo gives "." as the folder of a name without one; an empty folder keeps the joined
    // names free of a "./" prefix.
    const QString folder = info.path() == QLatin1String(".") ? QString() : info.path();
    const QString relsName = (folder.isEmpty() ? QString() : folder + QLatin1Char('/')) + QStringLiteral("_rels/") +
                             info.fileName() + QStringLiteral(".rels");
    QVector<Relationship> found;
    if (!package.contains(relsName))
        return found;
    EntryReader xml(package, relsName);
    while (xml.nextTag()) {
        if (!xml.startOf(u"Relationship") || xml.attr(u"TargetMode") == QLatin1String("External"))
            continue;
        const QString target = xml.attr(u"Target");
        const QString name = target.startsWith(QLatin1Char('/'))
                                 ? target.mid(1)
                                 : QDir::cleanPath(folder.isEmpty() ? target : folder + QLatin1Char('/') + target);
        found.append({xml.attr(u"Id"), xml.attr(u"Type"), name});
    }
    return found;
}

// Relationship types are matched by their ending, so the same suffix works whatever namespace URI
// precedes it. The first match wins, and the fallback is the conventional part name for a package
// without such a relationship.
QString target(const QVector<Relationship>& relations, QStringView typeEnd, const QString& fallback)
{
    for (const Relationship& relation : relations) {
        if (relation.type.endsWith(typeEnd))
            return relation.target;
    }
    return fallback;
}

// An "rgb" attribute is read as hex and its alpha byte replaced by full opacity. Failing that, an
// "indexed" one is mapped onto excelPaletteColor, so 3 becomes 4 and 10 becomes 3. Theme colours
// and anything that does not parse give no colour.
std::optional<QRgb> readColor(const EntryReader& xml)
{
    bool ok = false;
    const uint rgb = xml.attr(u"rgb").toUInt(&ok, 16);
    if (ok)
        return 0xFF000000u | (rgb & 0xFFFFFFu);
    const int indexed = xml.attr(u"indexed").toInt(&ok);
    // Indices 0-7 repeat the first eight palette colours; 64 and above are the system's own colours.
    if (ok && indexed >= 0 && indexed < 64)
        return excelPaletteColor(indexed < 8 ? indexed + 1 : indexed - 7);
    return std::nullopt;
}

// A string's position in the list is the index a cell of type "s" holds in its value; without the
// part the list is empty, and the lookups in readSheet then give empty texts.
QStringList readSharedStrings(const XlsxPackage& package, const QString& name)
{
    QStringList strings;
    if (!package.contains(name))
        return strings;
    EntryReader xml(package, name);
    while (xml.nextTag()) {
        if (xml.startOf(u"si"))
            strings << xml.richText(u"si");
    }
    return strings;
}

// The looks of the cell formats (cellXfs), in their order.
QVector<XlsxStyle> readStyles(const XlsxPackage& package, const QString& name)
{
    // One pass over the part. A section's start tag switches the reading mode and its end tag
    // switches it back. Within a section, each <font>, <fill>, <border> or <xf> appends an entry
    // that the tags following it fill in. The xf entries keep ids only, and these are resolved
    // into whole styles after the pass, when every list is complete.
    QVector<XlsxStyle> xfs;
    if (!package.contains(name))
        return xfs;
    QVector<XlsxFont> fonts;
    QVector<std::optional<QRgb>> fills;
    QVector<XlsxStyle> borders;
    struct Xf
    {
        int font, fill, border, numberFormat;
        XlsxStyle alignment;
    };
    // The built-in number formats a template may use; the others are declared in the part.
    QHash<int, QString> numberFormats{{1, QStringLiteral("0")},     {2, QStringLiteral("0.00")},
                                      {3, QStringLiteral("#,##0")}, {4, QStringLiteral("#,##0.00")},
                                      {9, QStringLiteral("0%")},    {10, QStringLiteral("0.00%")},
                                      {49, QStringLiteral("@")}};
    QVector<Xf> cellXfs;
    // cellStyleXfs and every other container fall under Other, so the xf elements of cell style
    // formats are not taken for cell formats.
    enum class Section
    {
        Other,
        Fonts,
        Fills,
        Borders,
        CellXfs
    } section = Section::Other;
    const auto sectionOf = [](QStringView tag) {
        return tag == u"fonts"     ? Section::Fonts
               : tag == u"fills"   ? Section::Fills
               : tag == u"borders" ? Section::Borders
               : tag == u"cellXfs" ? Section::CellXfs
                                   : Section::Other;
    };
    // Set by each patternFill and consulted by the fgColor after it, so only solid fills take a
    // colour.
    bool solid = false;
    EntryReader xml(package, name);
    while (xml.nextTag()) {
        const QStringView tag = xml.name();
        // End tags matter only for leaving a section: the last entry stays the one being filled
        // until the next is appended.
        if (xml.isEndElement()) {
            if (sectionOf(tag) != Section::Other)
                section = Section::Other;
            continue;
        }
        // numFmt elements sit in numFmts, which counts as Other, so they are caught before the
        // section tests; a declared id replaces a built-in one of the same number.
        if (sectionOf(tag) != Section::Other)
            section = sectionOf(tag);
        else if (tag == u"numFmt")
            numberFormats.insert(xml.attr(u"numFmtId").toInt(), xml.attr(u"formatCode"));
        else if (section == Section::Fonts && tag == u"font")
            fonts.append(XlsxFont());
        else if (section == Section::Fonts && !fonts.isEmpty()) {
            XlsxFont& font = fonts.last();
            if (tag == u"b")
                font.bold = isTrue(xml.attr(u"val"));
            else if (tag == u"i")
                font.italic = isTrue(xml.attr(u"val"));
            else if (tag == u"sz")
                font.size = xml.attr(u"val").toDouble();
            else if (tag == u"name")
                font.name = xml.attr(u"val");
            else if (tag == u"color")
                font.color = readColor(xml);
        } else if (section == Section::Fills && tag == u"fill")
            fills.append(std::nullopt);
        else if (section == Section::Fills && tag == u"patternFill")
            solid = xml.attr(u"patternType") == QLatin1String("solid");
        else if (section == Section::Fills && tag == u"fgColor" && solid && !fills.isEmpty())
            fills.last() = readColor(xml);
        else if (section == Section::Borders && tag == u"border")
            borders.append(XlsxStyle());
        else if (section == Section::Borders && !borders.isEmpty()) {
            XlsxStyle& border = borders.last();
            for (auto [side, member] : {std::pair{u"left", &XlsxStyle::left},
                                        {u"right", &XlsxStyle::right},
                                        {u"top", &XlsxStyle::top},
                                        {u"bottom", &XlsxStyle::bottom}}) {
                if (tag == side)
                    border.*member = xml.attr(u"style") == QLatin1String("none") ? QString() : xml.attr(u"style");
            }
        } else if (section == Section::CellXfs && tag == u"xf")
            cellXfs.append({xml.attr(u"fontId").toInt(),
                            xml.attr(u"fillId").toInt(),
                            xml.attr(u"borderId").toInt(),
                            xml.attr(u"numFmtId").toInt(),
                            {}});
        else if (section == Section::CellXfs && tag == u"alignment" && !cellXfs.isEmpty()) {
            XlsxStyle& alignment = cellXfs.last().alignment;
            // The defaults "general" and "bottom" become empty strings, so a default-aligned
            // format compares and hashes like one with no alignment element.
            alignment.horizontal =
                xml.attr(u"horizontal") == QLatin1String("general") ? QString() : xml.attr(u"horizontal");
            alignment.vertical = xml.attr(u"vertical") == QLatin1String("bottom") ? QString() : xml.attr(u"vertical");
            const int rotation = xml.attr(u"textRotation").toInt();
            // Angles 91 to 180 in the file turn the text downward and become -1 to -90 (135 gives
            // -45); all other values are kept as they are.
            alignment.rotation = rotation > 90 && rotation <= 180 ? 90 - rotation : rotation;
            // Here an absent attribute means off, unlike isTrue's reading of a null value, hence
            // the hasAttr test.
            alignment.wrap = xml.hasAttr(u"wrapText") && isTrue(xml.attr(u"wrapText"));
            alignment.shrink = xml.hasAttr(u"shrinkToFit") && isTrue(xml.attr(u"shrinkToFit"));
        }
    }
    // Ids are looked up with value(), so an id beyond its list gives a default font, no fill or no
    // border lines. A number format neither built in nor declared, General's 0 included, gives an
    // empty format. Each style's position matches the "s" attribute of the cells that use it.
    for (const Xf& xf : cellXfs) {
        XlsxStyle style = xf.alignment;
        style.font = fonts.value(xf.font);
        style.fill = fills.value(xf.fill);
        const XlsxStyle border = borders.value(xf.border);
        style.left = border.left;
        style.right = border.right;
        style.top = border.top;
        style.bottom = border.bottom;
        style.numberFormat = numberFormats.value(xf.numberFormat);
        xfs.append(style);
    }
    return xfs;
}

// Widths in the file include the cell padding, in character units of 7 pixels: 9.140625 gives 64
// pixels, which widthForPixels turns into 8.43.
double widthFromFile(const QString& width)
{
    return XlsxSheet::widthForPixels(qRound(width.toDouble() * 7));
}

// What the sheets of one workbook have taken of the package's bounds so far.
struct Taken
{
    // Rows and cells are counted separately, each against MaxCells.
    int cells = 0;
    int rows = 0;
    int mergedAreas = 0;
    qint64 mergedCells = 0;
};

// Streams one sheet part into `sheet`. Row, col and cell tags update the current position, and a
// cell's type, value and style are gathered until its end tag before the cell is stored. Counts go
// into `taken`, so the bounds cover every sheet of the workbook read so far.
void readSheet(const XlsxPackage& package, const QString& name, const QStringList& strings,
               const QVector<XlsxStyle>& xfs, XlsxSheet& sheet, Taken& taken)
{
    EntryReader xml(package, name);
    int row = 0;
    int column = 0;
    struct
    {
        QString type;
        QString value;
        int style = 0;
    } cell;
    while (xml.nextTag()) {
        if (xml.startOf(u"sheetFormatPr")) {
            if (xml.hasAttr(u"defaultRowHeight"))
                sheet.setDefaultRowHeight(xml.attr(u"defaultRowHeight").toDouble());
            if (xml.hasAttr(u"defaultColWidth"))
                sheet.setDefaultColumnWidth(widthFromFile(xml.attr(u"defaultColWidth")));
            else if (xml.hasAttr(u"baseColWidth"))
                sheet.setDefaultColumnWidth(XlsxSheet::widthForPixels(xml.attr(u"baseColWidth").toInt() * 7 + 8));
        } else if (xml.startOf(u"col")) {
            // Column numbers are clamped into the sheet, and `last` is never before `first`: min 0
            // and max 0 give column 1 alone.
            const int first = qBound(1, xml.attr(u"min").toInt(), XlsxSheet::MaxColumn);
            const int last = qBound(first, xml.attr(u"max").toInt(), XlsxSheet::MaxColumn);
            if (xml.hasAttr(u"width"))
                sheet.setColumnWidth(first, last, widthFromFile(xml.attr(u"width")));
        } else if (xml.startOf(u"row")) {
            if (++taken.rows > XlsxPackage::MaxCells)
                throw ExcelError(QStringLiteral("в книге больше %1 строк").arg(XlsxPackage::MaxCells));
            // A row without "r" follows the previous one; `column` is reset so that a first cell
            // without "r" lands in column 1.
            row = xml.hasAttr(u"r") ? xml.attr(u"r").toInt() : row + 1;
            column = 0;
            const double height = xml.attr(u"ht").toDouble();
            // A height equal to the default is not stored, which keeps such rows out of the
            // sheet's list of heights.
            if (xml.hasAttr(u"ht") && height != sheet.defaultRowHeight())
                sheet.setRowHeight(row, height);
        } else if (xml.startOf(u"c")) {
            if (xml.hasAttr(u"r")) {
                const CellRect at = CellRect::fromA1(xml.attr(u"r"));
                row = at.top;
                column = at.left;
            } else {
                ++column;
            }
            // The record is reset at each cell, so a value or type of the previous cell never
            // carries over.
            cell = {xml.attr(u"t"), {}, xml.attr(u"s").toInt()};
        } else if (xml.startOf(u"v")) {
            cell.value = xml.readElementText();
        } else if (xml.startOf(u"is")) {
            cell.value = xml.richText(u"is");
        } else if (xml.startOf(u"f")) {
            // The formula is dropped; the cached result in <v> is what the cell shows.
            xml.skipCurrentElement();
        } else if (xml.endOf(u"c")) {
            if (++taken.cells > XlsxPackage::MaxCells)
                throw ExcelError(QStringLiteral("в книге больше %1 ячеек").arg(XlsxPackage::MaxCells));
            // Style 0 is the default look, and an index past the formats read is ignored.
            if (cell.style > 0 && cell.style < xfs.size())
                sheet.setStyle(row, column, xfs.at(cell.style));
            // A shared-string index is looked up only for type "s". The number test applies to
            // untyped and "n" cells only, so booleans, errors and inline or formula strings stay
            // text. A number keeps its text as written in the file, and an empty text stores no
            // value.
            const QString text = cell.type == QLatin1String("s") ? strings.value(cell.value.toInt()) : cell.value;
            bool numeric = false;
            const double number = cell.value.toDouble(&numeric);
            if ((cell.type.isEmpty() || cell.type == QLatin1String("n")) && numeric)
                sheet.setNumber(row, column, number, cell.value);
            else if (!text.isEmpty())
                sheet.setText(row, column, text);
        } else if (xml.startOf(u"pageSetUpPr")) {
            // An absent or false fitToPage turns fitting off.
            sheet.page.fitToPageWidth = xml.hasAttr(u"fitToPage") && isTrue(xml.attr(u"fitToPage"));
        } else if (xml.startOf(u"pageMargins")) {
            XlsxPageSetup& page = sheet.page;
            for (auto [name, margin] : {std::pair{u"left", &XlsxPageSetup::leftMargin},
                                        {u"right", &XlsxPageSetup::rightMargin},
                                        {u"top", &XlsxPageSetup::topMargin},
                                        {u"bottom", &XlsxPageSetup::bottomMargin}}) {
                bool ok = false;
                const double inches = xml.attr(name).toDouble(&ok);
                // A margin out of range or not a number leaves the value already in the page
                // setup.
                if (ok && inches >= 0 && inches < 100)
                    page.*margin = inches;
            }
        } else if (xml.startOf(u"pageSetup")) {
            XlsxPageSetup& page = sheet.page;
            page.landscape = xml.attr(u"orientation") == QLatin1String("landscape");
            // An absent paperSize gives 0; a scale that is absent or outside 10 to 400 gives 100.
            page.paperSize = xml.attr(u"paperSize").toInt();
            const int scale = xml.attr(u"scale").toInt();
            page.scale = scale >= 10 && scale <= 400 ? scale : 100;
        } else if (xml.startOf(u"rowBreaks")) {
            while (xml.nextTag() && !xml.endOf(u"rowBreaks")) {
                // A break's id is the last row of a page.
                if (xml.startOf(u"brk") && xml.attr(u"id").toInt() > 0)
                    sheet.page.rowBreaks.append(xml.attr(u"id").toInt() + 1);
            }
        } else if (xml.startOf(u"mergeCell")) {
            // A single-cell reference without ":" gives one corner used twice.
            const QStringList corners = xml.attr(u"ref").split(QLatin1Char(':'));
            const CellRect area =
                CellRect::spanning(CellRect::fromA1(corners.first()), CellRect::fromA1(corners.last()));
            // Every bound is tested before sheet.merge, so a refused area is never merged.
            if (++taken.mergedAreas > XlsxPackage::MaxMergedAreas)
                throw ExcelError(
                    QStringLiteral("в книге больше %1 объединенных областей").arg(XlsxPackage::MaxMergedAreas));
            if (area.bottom > XlsxPackage::MaxMergedRow || area.right > XlsxPackage::MaxMergedColumn)
                throw ExcelError(QStringLiteral("объединенная область %1 выходит за строку %2 или столбец %3")
                                     .arg(area.a1())
                                     .arg(XlsxPackage::MaxMergedRow)
                                     .arg(columnName(XlsxPackage::MaxMergedColumn)));
            // The product is taken in 64 bits: the largest area allowed, 65536 rows by 1024
            // columns, holds 67,108,864 cells, far past MaxMergedCells on its own.
            taken.mergedCells += qint64(area.rowCount()) * area.columnCount();
            if (taken.mergedCells > XlsxPackage::MaxMergedCells)
                throw ExcelError(
                    QStringLiteral("объединенные области занимают больше %1 ячеек").arg(XlsxPackage::MaxMergedCells));
            sheet.merge(area);
        }
    }
}

// "Лист1!$10:$11" (the sheet's name quoted when it needs to be): the rows printed atop every page.
void readPrintTitles(const QString& reference, XlsxPageSetup& page)
{
    // Each area follows its sheet's name; the one of rows is ours, one of columns is not.
    for (const QString& area : reference.split(QLatin1Char(','))) {
        // The text after the last "!" is the area, and a reference without a sheet name is taken
        // whole. "Лист1!$A:$B,Лист1!$10:$11" tries "$A:$B", which setTitleRows refuses, then takes
        // rows 10 to 11. A sheet without print titles passes a null string, which matches nothing.
        if (page.setTitleRows(area.mid(area.lastIndexOf(QLatin1Char('!')) + 1)))
            return;
    }
}

// Property names are compared ignoring case. The text of every element inside a matching property
// is split at ";", so " A ; ;B" gives "A" and "B". Without the part there are no macros.
QStringList readMacroNames(const XlsxPackage& package, const QString& name)
{
    QStringList macros;
    if (!package.contains(name))
        return macros;
    EntryReader xml(package, name);
    while (xml.nextTag()) {
        if (!xml.startOf(u"property") || xml.attr(u"name").compare(QLatin1String("Macros"), Qt::CaseInsensitive) != 0)
            continue;
        while (xml.nextTag() && !xml.endOf(u"property")) {
            if (xml.isStartElement()) {
                for (const QString& macro : xml.readElementText().split(QLatin1Char(';')))
                    if (!macro.trimmed().isEmpty())
                        macros << macro.trimmed();
            }
        }
    }
    return macros;
}

} // namespace

XlsxWorkbook readXlsxWorkbook(const QString& path, XlsxSheetsRead which)
{
    const XlsxPackage package(path);
    const QVector<Relationship> root = relationships(package, QString());
    // The root relationships lead to the workbook part, and its own relationships lead to every
    // other part; each has a conventional name as a fallback.
    const QString workbookName = target(root, u"/officeDocument", QStringLiteral("xl/workbook.xml"));
    const QVector<Relationship> parts = relationships(package, workbookName);

    struct Sheet
    {
        QString name;
        QString id;
    };
    QVector<Sheet> sheets;
    QHash<int, QString> printTitles; // by the sheet's index from 0
    EntryReader xml(package, workbookName);
    while (xml.nextTag()) {
        if (xml.startOf(u"sheet")) {
            // With XlsxSheetsRead::First, later sheet entries are skipped before the count, so
            // they never reach MaxSheets.
            if (which == XlsxSheetsRead::First && !sheets.isEmpty())
                continue;
            // The check comes before the append, so the 256th sheet is refused.
            if (sheets.size() == XlsxPackage::MaxSheets)
                throw ExcelError(QStringLiteral("в книге больше %1 листов").arg(XlsxPackage::MaxSheets));
            // "id" matches the relationship attribute r:id by its local name; the sheetId
            // attribute is a different name.
            sheets.append({xml.attr(u"name"), xml.attr(u"id")});
        } else if (xml.startOf(u"definedName") && xml.attr(u"name") == QLatin1String("_xlnm.Print_Titles")) {
            const int sheet = xml.attr(u"localSheetId").toInt(); // before the text moves the reader on
            printTitles.insert(sheet, xml.readElementText());
        }
    }
    if (sheets.isEmpty())
        throw ExcelError(QStringLiteral("в книге нет листов"));
    const QStringList strings =
        readSharedStrings(package, target(parts, u"/sharedStrings", QStringLiteral("xl/sharedStrings.xml")));
    const QVector<XlsxStyle> xfs = readStyles(package, target(parts, u"/styles", QStringLiteral("xl/styles.xml")));

    XlsxWorkbook book;
    Taken taken;
    for (int k = 0; k < sheets.size(); ++k) {
        QString part;
        // The sheet's part is the target of the relationship whose id the sheet entry carries; a
        // sheet without one is an error.
        for (const Relationship& relation : parts) {
            if (relation.id == sheets.at(k).id)
                part = relation.target;
        }
        if (part.isEmpty())
            throw ExcelError(QStringLiteral("в книге не найден лист \"%1\"").arg(sheets.at(k).name));
        // The first sheet fills the workbook's own sheet and every other is appended, so the order
        // of the workbook part is kept.
        XlsxSheet& sheet = k == 0 ? book.sheet : book.addSheet(QString());
        sheet.name = sheets.at(k).name;
        readSheet(package, part, strings, xfs, sheet, taken);
        // Print titles are keyed by localSheetId, the sheet's position from 0 in the workbook
        // part, which is the position k here.
        readPrintTitles(printTitles.value(k), sheet.page);
    }
    book.macros = readMacroNames(package, target(root, u"/custom-properties", QStringLiteral("docProps/custom.xml")));
    return book;
}
