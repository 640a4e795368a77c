/*
 * Plays a spreadsheet program's automation interface over a workbook held in memory and saved as
 * an .xlsx file. Connect starts a fresh instance, addWorkbook reads a template into m_book, and
 * the setters address a sheet by its 1-based index and a cell range, which sheet() checks before
 * anything changes. Typed texts become numbers by the rules of typedNumber, and unknown constants
 * are refused with an ExcelError worded like the spreadsheet program's own. setVisible(true)
 * writes the book once to a new file in m_folder and passes its path to the open callback.
 * Pictures get 1-based ids that index m_pictures, each entry naming a sheet and a place in that
 * sheet's picture list.
 */
#include "platform/XlsxApplication.h"

#include "platform/XlsxPackage.h"
#include "platform/XlsxWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <utility>

namespace {

// The automation model's constants beyond those the export names.
enum : int
{
    xlAutomatic = -4105,
    xlNone = -4142,
    xlGeneral = 1,
    xlTop = -4160,
    xlBottom = -4107,
    xlFill = 5,
    xlJustify = -4130,
    xlCenterAcrossSelection = 7,
    xlDistributed = -4117,
    xlUpward = -4171,
    xlDownward = -4170,
    xlHorizontal = -4128,
    xlVertical = -4166,
    xlDash = -4115,
    xlDashDot = 4,
    xlDashDotDot = 5,
    xlDot = -4118,
    xlDouble = -4119,
    xlSlantDashDot = 13,
    // Values repeat across properties: xlHairline and xlGeneral are both 1, xlThick and xlDashDot
    // both 4, xlFill and xlDashDotDot both 5. Each is only compared within its own property's
    // table.
    xlHairline = 1,
    xlMedium = -4138,
    xlThick = 4
};

// Never returns, so a lookup can end in it without a return statement, as alignmentName does.
[[noreturn]] void refuse(const char* property, const char* object, int value)
{
    throw ExcelError(QStringLiteral("Не удается установить свойство %1 класса %2: недопустимое значение %3.")
                         .arg(QLatin1String(property), QLatin1String(object))
                         .arg(value));
}

// A border line by its name in the file format, as the automation model takes it apart: a line style and a weight.
struct BorderLine
{
    const char* name;
    int lineStyle;
    int weight;
};
// "double" counts as a thick line. Order matters: findLine takes the first match, so a style asked
// for alone gets its first listed weight. For example, xlDash alone gives "dashed".
const BorderLine borderLines[] = {{"thin", Excel::xlContinuous, Excel::xlThin},
                                  {"hair", Excel::xlContinuous, xlHairline},
                                  {"medium", Excel::xlContinuous, xlMedium},
                                  {"thick", Excel::xlContinuous, xlThick},
                                  {"dashed", xlDash, Excel::xlThin},
                                  {"mediumDashed", xlDash, xlMedium},
                                  {"dotted", xlDot, Excel::xlThin},
                                  {"double", xlDouble, xlThick},
                                  {"dashDot", xlDashDot, Excel::xlThin},
                                  {"mediumDashDot", xlDashDot, xlMedium},
                                  {"dashDotDot", xlDashDotDot, Excel::xlThin},
                                  {"mediumDashDotDot", xlDashDotDot, xlMedium},
                                  {"slantDashDot", xlSlantDashDot, xlMedium}};

// A linear search of the static table. The pointer it returns stays valid for the whole run, and
// it returns nullptr when nothing matches.
const BorderLine* findLine(const std::function<bool(const BorderLine&)>& match)
{
    for (const BorderLine& line : borderLines) {
        if (match(line))
            return &line;
    }
    return nullptr;
}

// The line of that style, at the side's present weight when the style comes in it.
QString withLineStyle(const QString& present, int style)
{
    // An empty name leaves the side with no line.
    if (style == xlNone)
        return {};
    // A present name that is not in the table, including the empty one, counts as a thin line.
    const BorderLine* now = findLine([&](const BorderLine& line) { return present == QLatin1String(line.name); });
    const int weight = now ? now->weight : Excel::xlThin;
    // Traced: present "medium" with xlDash gives weight xlMedium and the exact match
    // "mediumDashed". Present "thick" with xlDot has no exact match, so `any` gives "dotted",
    // which is thin.
    const BorderLine* exact = findLine([&](const BorderLine& l) { return l.lineStyle == style && l.weight == weight; });
    const BorderLine* any = findLine([&](const BorderLine& l) { return l.lineStyle == style; });
    // Checking `any` alone is enough: an exact match implies one. This is also why
    // setBorderLineStyle can call it with an empty present name just to validate the style.
    if (!any)
        refuse("LineStyle", "Border", style);
    return QLatin1String(exact ? exact->name : any->name);
}

// The line of that weight, in the side's present style when it comes in that weight, else continuous.
QString withWeight(const QString& present, int weight)
{
    const BorderLine* now = findLine([&](const BorderLine& line) { return present == QLatin1String(line.name); });
    // An unknown or empty present name counts as continuous.
    const int style = now ? now->lineStyle : Excel::xlContinuous;
    const BorderLine* exact = findLine([&](const BorderLine& l) { return l.lineStyle == style && l.weight == weight; });
    // Traced: present "dashed" with xlMedium keeps the dash and gives "mediumDashed". Present
    // "dotted" with xlThick has no dotted thick line and falls back to "thick". Only the four
    // continuous weights have a plain line, so any other weight is refused.
    const BorderLine* plain =
        findLine([&](const BorderLine& l) { return l.lineStyle == Excel::xlContinuous && l.weight == weight; });
    if (!plain)
        refuse("Weight", "Border", weight);
    return QLatin1String(exact ? exact->name : plain->name);
}

// An alignment constant by its name in the file format; the default alignment has no name.
struct Alignment
{
    int constant;
    const char* name;
};

// An empty name is the default alignment, which the style then carries as no attribute.
template <size_t N> QString alignmentName(const Alignment (&table)[N], int alignment, const char* property)
{
    for (const Alignment& entry : table) {
        if (entry.constant == alignment)
            return QLatin1String(entry.name);
    }
    refuse(property, "Range", alignment);
}

QString horizontalName(int alignment)
{
    // xlGeneral is the default horizontal alignment, hence the empty name.
    static const Alignment table[] = {{xlGeneral, ""},
                                      {Excel::xlLeft, "left"},
                                      {Excel::xlCenter, "center"},
                                      {Excel::xlRight, "right"},
                                      {xlFill, "fill"},
                                      {xlJustify, "justify"},
                                      {xlCenterAcrossSelection, "centerContinuous"},
                                      {xlDistributed, "distributed"}};
    return alignmentName(table, alignment, "HorizontalAlignment");
}

QString verticalName(int alignment)
{
    // Bottom is the default vertical alignment, so xlBottom has the empty name.
    static const Alignment table[] = {{xlTop, "top"},
                                      {Excel::xlCenter, "center"},
                                      {xlBottom, ""},
                                      {xlJustify, "justify"},
                                      {xlDistributed, "distributed"}};
    return alignmentName(table, alignment, "VerticalAlignment");
}

// The named orientations map to degrees, and xlVertical maps to 255, the file format's value for
// vertical text. Any other value is taken as degrees and must lie in -90..90. For example, 45
// stays 45 and 100 is refused.
int rotationOf(int orientation)
{
    switch (orientation) {
    case xlUpward:
        return 90;
    case xlDownward:
        return -90;
    case xlHorizontal:
        return 0;
    case xlVertical:
        return 255;
    }
    if (orientation < -90 || orientation > 90)
        refuse("Orientation", "Range", orientation);
    return orientation;
}

// What the spreadsheet program makes of a typed text: a number when the text is one as the user's locale writes it
// (digits, a sign, the locale's decimal separator), shown with the decimals it was typed with. Leading zeros, group
// separators, exponents and more than 15 digits stay text, so that nothing typed is changed by the conversion.
struct TypedNumber
{
    double value;
    int decimals;
};

// Texts longer than 20 units cannot be numbers under these rules, so they are dropped before
// scanning.
std::optional<TypedNumber> typedNumber(const QString& text, const QLocale& locale)
{
    if (text.isEmpty() || text.size() > 20)
        return std::nullopt;
    // Read by hand: the export hands over tens of thousands of cells.
    const QString point = locale.decimalPoint();
    // One optional sign. For example, "+5" and "-5" are read as numbers.
    qsizetype at = text.front() == QLatin1Char('+') || text.front() == QLatin1Char('-') ? 1 : 0;
    const auto digitsFrom = [&text](qsizetype from) {
        qsizetype end = from;
        while (end < text.size() && text.at(end) >= QLatin1Char('0') && text.at(end) <= QLatin1Char('9'))
            ++end;
        return end - from;
    };
    const qsizetype whole = digitsFrom(at);
    // A leading zero is allowed only as the sole whole digit: "0,5" is read, "05" stays text. An
    // empty whole part, as in "-" or ",5", stays text too.
    if (whole == 0 || (whole > 1 && text.at(at) == QLatin1Char('0')))
        return std::nullopt;
    at += whole;
    qsizetype decimals = 0;
    if (at < text.size()) {
        // After the whole digits only the locale's decimal point may follow. "1 000" stops at the
        // blank and stays text.
        if (!QStringView(text).sliced(at).startsWith(point))
            return std::nullopt;
        at += point.size();
        decimals = digitsFrom(at);
        // The point needs digits after it that run to the end. For example, "12," and "12,5x" stay
        // text.
        if (decimals == 0 || at + decimals != text.size())
            return std::nullopt;
    }
    // Traced with a comma locale: "12,50" gives whole 2 and decimals 2, which is within the cap,
    // and yields value 12.5 shown with 2 decimals.
    if (whole + decimals > 15)
        return std::nullopt;
    QString plain = text;
    plain.replace(point, QStringLiteral("."));
    bool ok = false;
    const double value = plain.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return TypedNumber{value, int(decimals)};
}

} // namespace

// Control characters and the characters Windows forbids in file names become '_'. For example,
// "Отчёт: май." becomes "Отчёт_ май".
QString fileNameOf(const QString& baseName)
{
    QString name;
    for (const QChar c : baseName)
        name += c.unicode() < 32 || QStringLiteral("/\\:*?\"<>|").contains(c) ? QLatin1Char('_') : c;
    // One blank between words, and no dot at the end, which Windows drops from a file name.
    name = name.simplified().left(100).trimmed();
    while (name.endsWith(QLatin1Char('.')))
        name.chop(1);
    // A name of only blanks and dots ends up empty and gets the default name.
    return name.isEmpty() ? QStringLiteral("Книга") : name;
}

XlsxApplication::XlsxApplication(QString folder, QString baseName, std::function<void(const QString&)> open)
    : m_folder(std::move(folder)), m_baseName(std::move(baseName)), m_open(std::move(open))
{
}

void XlsxApplication::setMacro(const QString& name, Macro macro)
{
    // Names are stored lowercased so that Run finds them regardless of case.
    m_macros.insert(name.toLower(), std::move(macro));
}

// Existing files are never overwritten: the first free name of "X.xlsx", "X (2).xlsx", "X
// (3).xlsx" and so on is taken.
QString XlsxApplication::newFilePath(const QString& folder, const QString& baseName)
{
    const QString name = fileNameOf(baseName);
    const QDir dir(folder);
    QString path = dir.filePath(name + QStringLiteral(".xlsx"));
    for (int k = 2; QFileInfo::exists(path); ++k)
        path = dir.filePath(QStringLiteral("%1 (%2).xlsx").arg(name).arg(k));
    return path;
}

void XlsxApplication::checkConnected() const
{
    if (!m_connected)
        throw ExcelError(QStringLiteral("Приложение электронных таблиц не запущено."));
}

// Every book operation goes through here, so it needs both a connected instance and an open
// workbook.
XlsxWorkbook& XlsxApplication::book()
{
    checkConnected();
    if (!m_book)
        throw ExcelError(QStringLiteral("В приложении электронных таблиц нет открытой книги."));
    return *m_book;
}

XlsxSheet& XlsxApplication::sheet(int index, const CellRect& rect)
{
    // The sheet index is checked before the range, so a bad index is reported first.
    worksheet(index);
    if (rect.top < 1 || rect.left < 1 || rect.bottom > XlsxSheet::MaxRow || rect.right > XlsxSheet::MaxColumn ||
        rect.top > rect.bottom || rect.left > rect.right)
        throw ExcelError(QStringLiteral("Неверный диапазон ячеек: строки %1–%2, столбцы %3–%4.")
                             .arg(rect.top)
                             .arg(rect.bottom)
                             .arg(rect.left)
                             .arg(rect.right));
    return book().sheetAt(index);
}

// Ids are 1-based positions in m_pictures. The reference points into the sheet's picture list
// inside m_book.
XlsxPicture& XlsxApplication::picture(int id)
{
    XlsxWorkbook& workbook = book();
    if (id < 1 || id > m_pictures.size())
        throw ExcelError(QStringLiteral("В книге нет рисунка с номером %1.").arg(id));
    const auto [sheet, index] = m_pictures.at(id - 1);
    return workbook.sheetAt(sheet).pictures()[index];
}

// Pictures are cleared with the book because their ids point into it.
void XlsxApplication::Connect()
{
    // A new instance: nothing of an earlier one is left.
    m_connected = true;
    m_book.reset();
    m_pictures.clear();
    m_bookSaved = false;
}

// The book is kept, but every call that uses it fails in checkConnected until Connect, which then
// drops it.
void XlsxApplication::Disconnect()
{
    m_connected = false;
}

// A macro runs only if the workbook lists it (case-insensitively) and an implementation was
// registered under that name with setMacro.
void XlsxApplication::Run(const QString& macro, int arg1, int arg2, int arg3)
{
    XlsxWorkbook& workbook = book();
    const Macro implementation = m_macros.value(macro.toLower());
    if (!workbook.macros.contains(macro, Qt::CaseInsensitive) || !implementation)
        throw ExcelError(QStringLiteral("Невозможно выполнить макрос \"%1\". Возможно, этот макрос отсутствует в "
                                        "текущей книге или все макросы отключены.")
                             .arg(macro));
    implementation(workbook.sheet, arg1, arg2, arg3);
}

void XlsxApplication::setVisible(bool visible)
{
    checkConnected();
    // Hiding does nothing, as does showing with no book or showing a book already written. So a
    // book is written at most once.
    if (!visible || !m_book || m_bookSaved)
        return;
    // The path is chosen before the folder is made so the error can name it.
    const QString path = newFilePath(m_folder, m_baseName);
    if (!QDir().mkpath(m_folder))
        throw ExcelError(QStringLiteral("Не удается сохранить книгу \"%1\": не удается создать папку.").arg(path));
    writeXlsxWorkbook(path, *m_book);
    // This is set only after a successful write, so if writing throws, a later show tries again.
    m_bookSaved = true;
    m_savedFile = path;
    if (m_open)
        m_open(path);
}

void XlsxApplication::addWorkbook(const QString& templatePath)
{
    checkConnected();
    try {
        // If reading throws, the assignment never happens, so the previous book and its pictures
        // stay as they were.
        m_book = readXlsxWorkbook(templatePath);
        m_pictures.clear();
    } catch (const ExcelError& e) {
        // The reader's reason may end a sentence of its own (Qt's XML errors do): one full stop, not two.
        QString reason = e.message();
        // Traced: a reason "bad XML." loses its full stop before being put in a sentence that ends
        // in one.
        while (reason.endsWith(QLatin1Char('.')))
            reason.chop(1);
        throw ExcelError(QStringLiteral("Не удается открыть шаблон \"%1\": %2. Восстановите файл шаблона из "
                                        "установки программы (папка Templates).")
                             .arg(QDir::toNativeSeparators(QFileInfo(templatePath).absoluteFilePath()), reason));
    }
    // A new book has not been written yet, so the next show writes it.
    m_bookSaved = false;
}

// Returns the 1-based index unchanged when the book has that sheet.
int XlsxApplication::worksheet(int index)
{
    if (index < 1 || index > book().sheetCount())
        throw ExcelError(QStringLiteral("Индекс за пределами допустимого диапазона: в книге нет листа %1.").arg(index));
    return index;
}

int XlsxApplication::addWorksheet(const QString& name)
{
    XlsxWorkbook& workbook = book();
    // The name is checked against the book's present sheet names before the sheet is added. The
    // new sheet is the last, so the count is its index.
    checkWorksheetName(name, workbook.sheetNames());
    workbook.addSheet(name);
    return workbook.sheetCount();
}

int XlsxApplication::worksheetCount()
{
    return book().sheetCount();
}

void XlsxApplication::setValue(int index, const CellRect& rect, const CellValues& values)
{
    XlsxSheet& s = sheet(index, rect);
    for (int r = 0; r < rect.rowCount(); ++r) {
        // A text fills the range; a row goes into every row of it; a cell beyond the values shows "#N/A".
        const int from = values.shape == CellValues::Shape::Matrix ? r : 0;
        const QStringList row = values.rows.value(from);
        for (int c = 0; c < rect.columnCount(); ++c) {
            // Traced: a 2×3 range with Matrix {{a, b}} fills row 1 with a, b, #N/A and row 2 with
            // #N/A three times, because rows.value gives an empty list. The Text shape puts the
            // first value into every cell.
            const QString text = values.shape == CellValues::Shape::Text ? row.value(0)
                                 : c < row.size()                        ? row.at(c)
                                                                         : QStringLiteral("#N/A");
            setCell(s, rect.top + r, rect.left + c, text);
        }
    }
}

void XlsxApplication::setCell(XlsxSheet& s, int row, int column, const QString& text) const
{
    // The style is read before the value is set, because the cell's number format decides whether
    // conversion happens.
    const XlsxStyle& style = s.style(row, column);
    // A cell formatted as text keeps what it is given; a formula is never made of a text.
    const std::optional<TypedNumber> number =
        style.numberFormat == QLatin1String("@") ? std::nullopt : typedNumber(text, m_locale);
    if (!number) {
        s.setText(row, column, text);
        return;
    }
    s.setNumber(row, column, number->value, text);
    // A decimal number gets a format only if the cell has none. For example, "3,50" gets "0.00" so
    // that it keeps showing two decimals; a format from the template wins.
    if (number->decimals > 0 && style.numberFormat.isEmpty()) {
        const QString format = QStringLiteral("0.") + QString(number->decimals, QLatin1Char('0'));
        s.changeStyle(CellRect::cell(row, column), [&format](XlsxStyle& changed) { changed.numberFormat = format; });
    }
}

void XlsxApplication::setFontBold(int index, const CellRect& rect, bool bold)
{
    sheet(index, rect).changeStyle(rect, [bold](XlsxStyle& style) { style.font.bold = bold; });
}

void XlsxApplication::setFontColorIndex(int index, const CellRect& rect, int colorIndex)
{
    XlsxSheet& s = sheet(index, rect);
    // xlAutomatic removes the colour; every other index goes through the palette.
    const std::optional<QRgb> color =
        colorIndex == xlAutomatic ? std::nullopt : std::optional<QRgb>(excelPaletteColor(colorIndex));
    s.changeStyle(rect, [&color](XlsxStyle& style) { style.font.color = color; });
}

void XlsxApplication::setInteriorColorIndex(int index, const CellRect& rect, int colorIndex)
{
    XlsxSheet& s = sheet(index, rect);
    // For the fill, both xlNone and xlAutomatic remove the colour.
    const std::optional<QRgb> color = colorIndex == xlNone || colorIndex == xlAutomatic
                                          ? std::nullopt
                                          : std::optional<QRgb>(excelPaletteColor(colorIndex));
    s.changeStyle(rect, [&color](XlsxStyle& style) { style.fill = color; });
}

void XlsxApplication::merge(int index, const CellRect& rect, bool across)
{
    XlsxSheet& s = sheet(index, rect);
    if (!across) {
        s.merge(rect);
        return;
    }
    // Across merges each row on its own. For example, rows 2–4 and columns 1–3 give three one-row
    // merges rather than one block.
    for (int row = rect.top; row <= rect.bottom; ++row)
        s.merge({row, rect.left, row, rect.right});
}

void XlsxApplication::setMergeCells(int index, const CellRect& rect, bool merge)
{
    XlsxSheet& s = sheet(index, rect);
    if (merge)
        s.merge(rect);
    else
        s.unmerge(rect);
}

void XlsxApplication::setOrientation(int index, const CellRect& rect, int degrees)
{
    XlsxSheet& s = sheet(index, rect);
    const int rotation = rotationOf(degrees);
    s.changeStyle(rect, [rotation](XlsxStyle& style) { style.rotation = rotation; });
}

void XlsxApplication::setHorizontalAlignment(int index, const CellRect& rect, int alignment)
{
    XlsxSheet& s = sheet(index, rect);
    const QString name = horizontalName(alignment);
    s.changeStyle(rect, [&name](XlsxStyle& style) { style.horizontal = name; });
}

void XlsxApplication::setVerticalAlignment(int index, const CellRect& rect, int alignment)
{
    XlsxSheet& s = sheet(index, rect);
    const QString name = verticalName(alignment);
    s.changeStyle(rect, [&name](XlsxStyle& style) { style.vertical = name; });
}

void XlsxApplication::setWrapText(int index, const CellRect& rect, bool wrap)
{
    sheet(index, rect).changeStyle(rect, [wrap](XlsxStyle& style) { style.wrap = wrap; });
}

void XlsxApplication::setColumnWidth(int index, const CellRect& rect, double characters)
{
    XlsxSheet& s = sheet(index, rect);
    // Written as a negated range check so that NaN is refused too.
    if (!(characters >= 0 && characters <= 255))
        throw ExcelError(QStringLiteral("Не удается установить свойство ColumnWidth класса Range: недопустимое "
                                        "значение %1 (допустимы значения от 0 до 255).")
                             .arg(characters));
    // The width a column can show: whole pixels of the default font, as the spreadsheet program keeps it.
    s.setColumnWidth(rect.left, rect.right, XlsxSheet::widthForPixels(XlsxSheet::columnPixels(characters)));
}

void XlsxApplication::setBorderLineStyle(int index, const CellRect& rect, int border, int style)
{
    XlsxSheet& s = sheet(index, rect);
    // The result is thrown away; the call only runs the refusal before any border changes.
    withLineStyle(QString(), style); // an unknown style is refused before anything changes
    s.changeBorder(rect, border, [style](const QString& present) { return withLineStyle(present, style); });
}

void XlsxApplication::setBorderWeight(int index, const CellRect& rect, int border, int weight)
{
    XlsxSheet& s = sheet(index, rect);
    // Validates the weight the same way, before any border changes.
    withWeight(QString(), weight);
    s.changeBorder(rect, border, [weight](const QString& present) { return withWeight(present, weight); });
}

double XlsxApplication::rangeTop(int index, const CellRect& rect)
{
    // A position comes from the sheet's top() for the range's first row.
    return sheet(index, rect).top(rect.top);
}

double XlsxApplication::rangeLeft(int index, const CellRect& rect)
{
    return sheet(index, rect).left(rect.left);
}

double XlsxApplication::rangeWidth(int index, const CellRect& rect)
{
    const XlsxSheet& s = sheet(index, rect);
    // Width is the left edge of the column after the range minus the range's own left edge. For
    // example, columns 2–3 give left(4) − left(2).
    return s.left(rect.right + 1) - s.left(rect.left);
}

double XlsxApplication::rangeHeight(int index, const CellRect& rect)
{
    const XlsxSheet& s = sheet(index, rect);
    // Height is computed the same way, from the row after the range.
    return s.top(rect.bottom + 1) - s.top(rect.top);
}

int XlsxApplication::insertPicture(int index, const QString& fileName)
{
    // The sheet index is checked before the file is opened.
    sheet(index, CellRect());
    // Read at once: the caller may remove the file before the workbook is saved.
    QFile file(fileName);
    QImage image;
    QString reason;
    // The first failing check gives the reason: missing, then unreadable, then an image format
    // QImage does not recognise.
    if (!QFileInfo::exists(fileName))
        reason = QStringLiteral("файл не найден");
    else if (!file.open(QIODevice::ReadOnly))
        reason = QStringLiteral("файл не читается (%1)").arg(file.errorString());
    else if (!image.loadFromData(file.readAll()))
        reason = QStringLiteral("формат рисунка не распознан");
    if (!reason.isEmpty())
        throw ExcelError(QStringLiteral("Не удается вставить рисунок \"%1\": %2.")
                             .arg(QDir::toNativeSeparators(QFileInfo(fileName).absoluteFilePath()), reason));
    return insertPicture(index, image);
}

int XlsxApplication::insertPicture(int index, const QImage& image)
{
    XlsxSheet& s = sheet(index, CellRect());
    if (image.isNull())
        throw ExcelError(QStringLiteral("Не удается вставить рисунок: рисунок пуст."));
    // The new id is the picture's position in m_pictures plus one, so ids stay valid until the
    // next Connect or addWorkbook.
    m_pictures.append({index, s.addPicture(image)});
    return m_pictures.size();
}

void XlsxApplication::setPictureTop(int id, double points)
{
    picture(id).top = points;
}

void XlsxApplication::setPictureLeft(int id, double points)
{
    picture(id).left = points;
}

// A picture shows at its pixel size, a pixel being three quarters of a point.
double XlsxApplication::pictureWidth(int id)
{
    return picture(id).image.width() * 0.75;
}

double XlsxApplication::pictureHeight(int id)
{
    return picture(id).image.height() * 0.75;
}

void XlsxApplication::setPageSetup(int index, PageItem item, int value)
{
    // Each item is checked against its range before anything changes.
    XlsxPageSetup& page = sheet(index, CellRect()).page;
    switch (item) {
    case PageItem::PaperSize:
        if (value < 1 || value > 118)
            refuse("PaperSize", "PageSetup", value);
        page.paperSize = value;
        break;
    case PageItem::Orientation:
        if (value != Excel::xlPortrait && value != Excel::xlLandscape)
            refuse("Orientation", "PageSetup", value);
        page.landscape = value == Excel::xlLandscape;
        break;
    case PageItem::Zoom:
        if (value < 10 || value > 400)
            refuse("Zoom", "PageSetup", value);
        page.scale = value;
        // A zoom replaces fitting to the page width.
        page.fitToPageWidth = false;
        break;
    }
}

void XlsxApplication::setPrintTitleRows(int index, const QString& rows)
{
    XlsxPageSetup& page = sheet(index, CellRect()).page;
    // An empty text clears the title rows, with both bounds set to 0.
    if (rows.isEmpty()) {
        page.titleFirstRow = page.titleLastRow = 0;
        return;
    }
    // setTitleRows reads the rows text, and a false result is refused with the text quoted.
    if (!page.setTitleRows(rows))
        throw ExcelError(QStringLiteral("Не удается установить свойство PrintTitleRows класса PageSetup: неверные "
                                        "строки \"%1\".")
                             .arg(rows));
}

double XlsxApplication::pageMargin(int index, Margin margin)
{
    const XlsxPageSetup& page = sheet(index, CellRect()).page;
    const double inches = margin == Margin::Left    ? page.leftMargin
                          : margin == Margin::Right ? page.rightMargin
                          : margin == Margin::Top   ? page.topMargin
                                                    : page.bottomMargin;
    // Margins are kept in inches and returned in points. For example, 0.75 inch gives 54 points.
    return inches * 72;
}

void XlsxApplication::addHPageBreak(int index, const CellRect& before)
{
    XlsxPageSetup& page = sheet(index, before).page;
    // A break before row 1 and a duplicate break are ignored. The list stays sorted so each row
    // appears once and in order.
    if (before.top > 1 && !page.rowBreaks.contains(before.top)) {
        page.rowBreaks.append(before.top);
        std::sort(page.rowBreaks.begin(), page.rowBreaks.end());
    }
}
