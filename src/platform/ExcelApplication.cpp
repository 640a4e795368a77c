/*
 * Implements the value types that name a worksheet, range, font, border, picture or page setup,
 * plus the A1 address helpers and the worksheet name check. Each of these types forwards an
 * operation as one call to ExcelApplication, passing its sheet index and CellRect. fromA1 parses a
 * cell name into a one-cell rect, and a1 writes a rect back using columnName. spanning joins two
 * rects into the one covering both, which Range uses to build a range from two corners. Picture
 * calls go by the id that insertPicture returned, page-setup calls by sheet, and the types hold
 * nothing beyond the application reference and that address.
 */
#include "platform/ExcelApplication.h"

#include <QRegularExpression>

#include <algorithm>

CellRect CellRect::spanning(const CellRect& a, const CellRect& b)
{
    // The minimum of tops and lefts and the maximum of bottoms and rights normalise corners in any
    // order: C7 with B5 gives top 5, left 2, bottom 7, right 3, the same as B5 with C7.
    return {qMin(a.top, b.top), qMin(a.left, b.left), qMax(a.bottom, b.bottom), qMax(a.right, b.right)};
}

CellRect CellRect::fromA1(const QString& name)
{
    // One to three letters and one to seven digits, each optionally preceded by $, so an absolute
    // reference such as $B$5 is accepted; surrounding spaces are trimmed first.
    static const QRegularExpression pattern(QStringLiteral("^\\$?([A-Za-z]{1,3})\\$?([0-9]{1,7})$"));
    const QRegularExpressionMatch match = pattern.match(name.trimmed());
    if (!match.hasMatch())
        throw ExcelError(QStringLiteral("Неверная ссылка на ячейку: \"%1\".").arg(name));
    int column = 0;
    // The letters form a bijective base-26 number: "AB" is 1*26 + 2 = 28, and "Z" is 26.
    for (QChar c : match.captured(1).toUpper())
        column = column * 26 + (c.unicode() - 'A' + 1);
    const int row = match.captured(2).toInt();
    // The pattern bounds only how many letters and digits there are, so row 0, a row above
    // 1048576, and a column past 16384 ("ZZZ" is 18278) are rejected here with the same message.
    if (row < 1 || row > 1048576 || column > 16384)
        throw ExcelError(QStringLiteral("Неверная ссылка на ячейку: \"%1\".").arg(name));
    return cell(row, column);
}

QString columnName(int column)
{
    QString name;
    // Reverses fromA1's loop. Subtracting 1 before each step handles bijective base 26: for 28,
    // (28-1)%26 gives "B", then c=(28-1)/26=1 gives "A", so "AB". For 26 only "Z" is written. A
    // column of 0 or below gives an empty name.
    for (int c = column; c > 0; c = (c - 1) / 26)
        name.prepend(QChar('A' + (c - 1) % 26));
    return name;
}

void checkWorksheetName(const QString& name, const QStringList& taken)
{
    // Rules are checked in order and only the first that fails is reported. The comparison with
    // taken names ignores case, so "Data" collides with "DATA".
    static const QString forbidden = QStringLiteral(":\\/?*[]");
    QString reason;
    if (name.isEmpty())
        reason = QStringLiteral("имя листа не может быть пустым");
    else if (name.size() > 31)
        reason = QStringLiteral("имя листа длиннее 31 знака");
    else if (std::any_of(name.cbegin(), name.cend(), [](QChar c) { return forbidden.contains(c); }))
        reason = QStringLiteral("имя листа не может содержать знаки : \\ / ? * [ ]");
    else if (name.startsWith(QLatin1Char('\'')) || name.endsWith(QLatin1Char('\'')))
        reason = QStringLiteral("имя листа не может начинаться или заканчиваться апострофом");
    else if (taken.contains(name, Qt::CaseInsensitive))
        reason = QStringLiteral("это имя уже занято другим листом книги");
    if (!reason.isEmpty())
        throw ExcelError(QStringLiteral("Не удается назвать лист \"%1\": %2.").arg(name, reason));
}

QString CellRect::a1() const
{
    // A single cell yields "B5"; otherwise top 5, left 2, bottom 7, right 3 gives "B5:C7". No $
    // signs are written.
    const QString first = columnName(left) + QString::number(top);
    if (isSingleCell())
        return first;
    return first + QLatin1Char(':') + columnName(right) + QString::number(bottom);
}

void ExcelFont::setBold(bool bold)
{
    m_app.setFontBold(m_sheet, m_rect, bold);
}

void ExcelFont::setColorIndex(int index)
{
    m_app.setFontColorIndex(m_sheet, m_rect, index);
}

void ExcelInterior::setColorIndex(int index)
{
    m_app.setInteriorColorIndex(m_sheet, m_rect, index);
}

void ExcelBorder::setLineStyle(int style)
{
    m_app.setBorderLineStyle(m_sheet, m_rect, m_index, style);
}

void ExcelBorder::setWeight(int weight)
{
    m_app.setBorderWeight(m_sheet, m_rect, m_index, weight);
}

void ExcelRange::setValue(const QString& text)
{
    // The three setValue overloads differ only in the Shape tag: a single text is wrapped as one
    // row of one element and a list as one row, so the application can tell how to lay the values
    // out.
    m_app.setValue(m_sheet, m_rect, {CellValues::Shape::Text, {QStringList{text}}});
}

void ExcelRange::setValue(const QStringList& row)
{
    m_app.setValue(m_sheet, m_rect, {CellValues::Shape::Row, {row}});
}

void ExcelRange::setValue(const QVector<QStringList>& matrix)
{
    m_app.setValue(m_sheet, m_rect, {CellValues::Shape::Matrix, matrix});
}

void ExcelRange::Merge(bool across)
{
    m_app.merge(m_sheet, m_rect, across);
}

void ExcelRange::setMergeCells(bool merge)
{
    m_app.setMergeCells(m_sheet, m_rect, merge);
}

void ExcelRange::setOrientation(int degrees)
{
    m_app.setOrientation(m_sheet, m_rect, degrees);
}

void ExcelRange::setHorizontalAlignment(int alignment)
{
    m_app.setHorizontalAlignment(m_sheet, m_rect, alignment);
}

void ExcelRange::setVerticalAlignment(int alignment)
{
    m_app.setVerticalAlignment(m_sheet, m_rect, alignment);
}

void ExcelRange::setWrapText(bool wrap)
{
    m_app.setWrapText(m_sheet, m_rect, wrap);
}

void ExcelRange::setColumnWidth(double characters)
{
    m_app.setColumnWidth(m_sheet, m_rect, characters);
}

// Geometry is asked of the application on each call and nothing is cached, so the result reflects
// widths and merges set earlier.
double ExcelRange::Top()
{
    return m_app.rangeTop(m_sheet, m_rect);
}

double ExcelRange::Left()
{
    return m_app.rangeLeft(m_sheet, m_rect);
}

double ExcelRange::Width()
{
    return m_app.rangeWidth(m_sheet, m_rect);
}

double ExcelRange::Height()
{
    return m_app.rangeHeight(m_sheet, m_rect);
}

double ExcelPicture::Width()
{
    return m_app.pictureWidth(m_id);
}

double ExcelPicture::Height()
{
    return m_app.pictureHeight(m_id);
}

void ExcelPageSetup::setPaperSize(int paper)
{
    m_app.setPageSetup(m_sheet, ExcelApplication::PageItem::PaperSize, paper);
}

void ExcelPageSetup::setOrientation(int orientation)
{
    m_app.setPageSetup(m_sheet, ExcelApplication::PageItem::Orientation, orientation);
}

void ExcelPageSetup::setZoom(int percent)
{
    m_app.setPageSetup(m_sheet, ExcelApplication::PageItem::Zoom, percent);
}

void ExcelPageSetup::setPrintTitleRows(const QString& rows)
{
    m_app.setPrintTitleRows(m_sheet, rows);
}

double ExcelPageSetup::LeftMargin()
{
    return m_app.pageMargin(m_sheet, ExcelApplication::Margin::Left);
}

double ExcelPageSetup::RightMargin()
{
    return m_app.pageMargin(m_sheet, ExcelApplication::Margin::Right);
}

double ExcelPageSetup::TopMargin()
{
    return m_app.pageMargin(m_sheet, ExcelApplication::Margin::Top);
}

double ExcelPageSetup::BottomMargin()
{
    return m_app.pageMargin(m_sheet, ExcelApplication::Margin::Bottom);
}

void ExcelHPageBreaks::Add(const ExcelRange& before)
{
    m_app.addHPageBreak(m_sheet, before.rect());
}

void ExcelPicture::setTop(double points)
{
    m_app.setPictureTop(m_id, points);
}

void ExcelPicture::setLeft(double points)
{
    m_app.setPictureLeft(m_id, points);
}

ExcelPicture ExcelPictures::Insert(const QString& fileName)
{
    // The returned picture keeps only the id; its position and size are read and set later through
    // that id alone, with no sheet.
    return ExcelPicture(m_app, m_app.insertPicture(m_sheet, fileName));
}

ExcelPicture ExcelPictures::Insert(const QImage& image)
{
    return ExcelPicture(m_app, m_app.insertPicture(m_sheet, image));
}

ExcelRange ExcelWorksheet::Range(const QString& corner1, const QString& corner2)
{
    // Each corner is parsed before the range is built, so a bad corner raises ExcelError first;
    // the corners may come in either order.
    return ExcelRange(m_app, m_sheet, CellRect::spanning(CellRect::fromA1(corner1), CellRect::fromA1(corner2)));
}

ExcelRange ExcelWorksheet::Range(const ExcelRange& corner1, const ExcelRange& corner2)
{
    return ExcelRange(m_app, m_sheet, CellRect::spanning(corner1.rect(), corner2.rect()));
}

void ExcelWorkbooks::Add(const QString& templatePath)
{
    m_app.addWorkbook(templatePath);
}

ExcelWorksheet ExcelWorksheets::Item(int index)
{
    // The sheet number returned after the application's check is the one every later call on this
    // worksheet uses.
    return ExcelWorksheet(m_app, m_app.worksheet(index));
}

ExcelWorksheet ExcelWorksheets::Add(const QString& name)
{
    // The name is checked inside addWorksheet, and the index it returns ties the new worksheet's
    // calls to that sheet.
    return ExcelWorksheet(m_app, m_app.addWorksheet(name));
}

int ExcelWorksheets::Count()
{
    return m_app.worksheetCount();
}
