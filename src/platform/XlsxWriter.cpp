#include "platform/XlsxWriter.h"

#include "platform/CNumericLocale.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QtEndian>

#include <QRegularExpression>

#include <xlsxwriter.h>
#include <zip.h>

#include <list>
#include <memory>
#include <vector>

namespace {

lxw_color_t lxwColor(QRgb rgb)
{
    const lxw_color_t color = rgb & 0xFFFFFFu;
    // The library takes 0 for "no colour"; black has a code of its own.
    return color == 0 ? lxw_color_t(LXW_COLOR_BLACK) : color;
}

uint8_t lxwBorder(const QString& style)
{
    static const char* const names[] = {
        "thin",    "medium",        "dashed",     "dotted",           "thick",       "double", "hair", "mediumDashed",
        "dashDot", "mediumDashDot", "dashDotDot", "mediumDashDotDot", "slantDashDot"};
    if (style.isEmpty())
        return LXW_BORDER_NONE;
    for (uint8_t i = 0; i < sizeof names / sizeof *names; ++i) {
        if (style == QLatin1String(names[i]))
            return uint8_t(LXW_BORDER_THIN + i);
    }
    return LXW_BORDER_THIN;
}

template <size_t N> uint8_t lookUp(const std::pair<const char*, uint8_t> (&table)[N], const QString& name)
{
    for (const auto& [text, code] : table) {
        if (name == QLatin1String(text))
            return code;
    }
    return LXW_ALIGN_NONE;
}

uint8_t lxwHorizontal(const QString& name)
{
    static const std::pair<const char*, uint8_t> table[] = {{"left", LXW_ALIGN_LEFT},
                                                            {"center", LXW_ALIGN_CENTER},
                                                            {"right", LXW_ALIGN_RIGHT},
                                                            {"fill", LXW_ALIGN_FILL},
                                                            {"justify", LXW_ALIGN_JUSTIFY},
                                                            {"centerContinuous", LXW_ALIGN_CENTER_ACROSS},
                                                            {"distributed", LXW_ALIGN_DISTRIBUTED}};
    return lookUp(table, name);
}

uint8_t lxwVertical(const QString& name)
{
    static const std::pair<const char*, uint8_t> table[] = {{"top", LXW_ALIGN_VERTICAL_TOP},
                                                            {"center", LXW_ALIGN_VERTICAL_CENTER},
                                                            {"bottom", LXW_ALIGN_VERTICAL_BOTTOM},
                                                            {"justify", LXW_ALIGN_VERTICAL_JUSTIFY},
                                                            {"distributed", LXW_ALIGN_VERTICAL_DISTRIBUTED}};
    return lookUp(table, name);
}

lxw_format* makeFormat(lxw_workbook* workbook, const XlsxStyle& style)
{
    lxw_format* format = workbook_add_format(workbook);
    const XlsxFont standard;
    if (style.font.name != standard.name)
        format_set_font_name(format, style.font.name.toUtf8().constData());
    if (style.font.size != standard.size)
        format_set_font_size(format, style.font.size);
    if (style.font.bold)
        format_set_bold(format);
    if (style.font.italic)
        format_set_italic(format);
    if (style.font.color)
        format_set_font_color(format, lxwColor(*style.font.color));
    if (style.fill) {
        format_set_pattern(format, LXW_PATTERN_SOLID);
        format_set_bg_color(format, lxwColor(*style.fill));
    }
    format_set_left(format, lxwBorder(style.left));
    format_set_right(format, lxwBorder(style.right));
    format_set_top(format, lxwBorder(style.top));
    format_set_bottom(format, lxwBorder(style.bottom));
    if (!style.horizontal.isEmpty())
        format_set_align(format, lxwHorizontal(style.horizontal));
    if (!style.vertical.isEmpty())
        format_set_align(format, lxwVertical(style.vertical));
    if (style.rotation != 0)
        format_set_rotation(format, int16_t(style.rotation == 255 ? 270 : style.rotation));
    if (style.wrap)
        format_set_text_wrap(format);
    if (style.shrink)
        format_set_shrink(format);
    if (!style.numberFormat.isEmpty())
        format_set_num_format(format, style.numberFormat.toUtf8().constData());
    return format;
}

// The name the library opens the file by: on Windows it takes UTF-8 and opens the file by its wide name, elsewhere
// the file system's own encoding.
QByteArray libraryFileName(const QString& path)
{
#ifdef Q_OS_WIN
    return QDir::toNativeSeparators(path).toUtf8();
#else
    return QFile::encodeName(path);
#endif
}

// The picture as PNG without a resolution: the library sizes a picture by its resolution and takes one it is not
// given as 96 dots per inch, where one image pixel is one screen pixel. No resolution in whole dots per metre comes
// out at exactly 96 dots per inch.
QByteArray pngAt96Dpi(const QImage& image)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    // Chunks after the 8-byte signature: length, type, data, CRC.
    for (qsizetype at = 8; at + 12 <= png.size();) {
        const qsizetype length = qFromBigEndian<quint32>(png.constData() + at);
        const qsizetype size = 12 + length;
        if (png.mid(at + 4, 4) == "pHYs")
            png.remove(at, size);
        else
            at += size;
    }
    return png;
}

// The library anchors a picture by the cells of its corners, computed from the column widths with its own font's
// digits; a spreadsheet program whose default font is wider then stretches the picture sideways. Anchored by its
// top left cell and its size instead, a picture keeps its proportions in any program.
QByteArray anchoredByCellAndSize(const QByteArray& drawing)
{
    static const QRegularExpression anchor(
        QStringLiteral("<xdr:twoCellAnchor editAs=\"oneCell\">(<xdr:from>.*?</xdr:from>)<xdr:to>.*?</xdr:to>(.*?"
                       "<a:ext cx=\"(\\d+)\" cy=\"(\\d+)\"/>.*?)</xdr:twoCellAnchor>"),
        QRegularExpression::DotMatchesEverythingOption);
    QString xml = QString::fromUtf8(drawing);
    xml.replace(anchor,
                QStringLiteral("<xdr:oneCellAnchor>\\1<xdr:ext cx=\"\\3\" cy=\"\\4\"/>\\2</xdr:oneCellAnchor>"));
    return xml.toUtf8();
}

// Rewrites the drawings of a written workbook with anchoredByCellAndSize. Where that fails the file stays as the
// library wrote it, valid, with pictures anchored by their corners.
void anchorPicturesByTheirSize(const QString& path)
{
    int error = 0;
    zip_t* archive = zip_open(libraryFileName(path).constData(), 0, &error);
    if (!archive) {
        qWarning("Pictures left anchored by their corners: the workbook cannot be opened (%d)", error);
        return;
    }
    std::vector<QByteArray> kept; // libzip reads the new parts' buffers when the archive is closed
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_uint64_t i = 0; i < zip_uint64_t(count); ++i) {
        const char* name = zip_get_name(archive, i, 0);
        zip_stat_t stat;
        if (!name || !QByteArray(name).startsWith("xl/drawings/drawing") || zip_stat_index(archive, i, 0, &stat) != 0)
            continue;
        zip_file_t* file = zip_fopen_index(archive, i, 0);
        if (!file)
            continue;
        QByteArray drawing(qsizetype(stat.size), Qt::Uninitialized);
        const bool read = zip_fread(file, drawing.data(), stat.size) == zip_int64_t(stat.size);
        zip_fclose(file);
        if (!read)
            continue;
        kept.push_back(anchoredByCellAndSize(drawing));
        zip_source_t* source = zip_source_buffer(archive, kept.back().constData(), zip_uint64_t(kept.back().size()), 0);
        if (source && zip_file_replace(archive, i, source, ZIP_FL_ENC_UTF_8) != 0)
            zip_source_free(source);
    }
    if (zip_close(archive) != 0) {
        qWarning("Pictures left anchored by their corners: %s", zip_strerror(archive));
        zip_discard(archive);
    }
}

class Writer
{
public:
    Writer(const QString& path, const XlsxWorkbook& book) : m_path(path), m_book(book) {}

    void write()
    {
        // The library writes widths, heights and margins with the C library's number formatting.
        const CNumericLocale decimalPoint;
        // Freed without writing if anything below fails; closing writes the file and frees it.
        std::unique_ptr<lxw_workbook, void (*)(lxw_workbook*)> workbook(
            workbook_new(libraryFileName(m_path).constData()), lxw_workbook_free);
        if (!workbook)
            fail(LXW_ERROR_MEMORY_MALLOC_FAILED);
        m_workbook = workbook.get();
        bool pictures = false;
        for (int index = 1; index <= m_book.sheetCount(); ++index) {
            m_sheet = &m_book.sheetAt(index);
            const QByteArray name = m_sheet->name.toUtf8();
            const bool nameFits = workbook_validate_sheet_name(m_workbook, name.constData()) == LXW_NO_ERROR;
            m_worksheet = workbook_add_worksheet(m_workbook, nameFits ? name.constData() : nullptr);
            if (!m_worksheet)
                fail(LXW_ERROR_MEMORY_MALLOC_FAILED);
            m_sheetFormats.fill(nullptr, m_sheet->styleCount());
            writePageSetup();
            writeSizes();
            writeCells();
            writePictures();
            pictures = pictures || !m_sheet->pictures().isEmpty();
        }
        if (!m_book.macros.isEmpty())
            check(workbook_set_custom_property_string(m_workbook, "Macros",
                                                      m_book.macros.join(QLatin1Char(';')).toUtf8().constData()));
        const lxw_error closed = workbook_close(workbook.release());
        if (m_error == LXW_NO_ERROR)
            m_error = closed;
        if (m_error != LXW_NO_ERROR) {
            // What was cut short goes; anything but a plain file at that name is not ours to remove.
            if (QFileInfo(m_path).isFile())
                QFile::remove(m_path);
            fail(m_error);
        }
        if (pictures)
            anchorPicturesByTheirSize(m_path);
    }

private:
    // What failed in words the user can act on, then the library's own text for support.
    [[noreturn]] void fail(lxw_error error) const
    {
        QString reason;
        switch (error) {
        case LXW_ERROR_MEMORY_MALLOC_FAILED:
            reason = QStringLiteral("не хватило памяти. Закройте другие программы и повторите экспорт.");
            break;
        case LXW_ERROR_CREATING_XLSX_FILE:
            reason = QStringLiteral("файл не удается создать. Проверьте, что папка существует и доступна для записи.");
            break;
        case LXW_ERROR_CREATING_TMPFILE:
            reason = QStringLiteral("не удается создать временный файл. Проверьте, что на диске есть место и "
                                    "временная папка доступна для записи.");
            break;
        default:
            reason = QStringLiteral("файл не удалось записать до конца. Проверьте, что на диске есть место и папка "
                                    "доступна для записи.");
            break;
        }
        throw ExcelError(QStringLiteral("Не удается сохранить книгу \"%1\": %2\n(%3)")
                             .arg(QDir::toNativeSeparators(m_path), reason, QString::fromUtf8(lxw_strerror(error))));
    }
    void check(lxw_error error)
    {
        if (m_error == LXW_NO_ERROR)
            m_error = error;
    }
    // One format per distinct look in the workbook, whichever sheet's style table it comes from.
    lxw_format* format(int style)
    {
        if (style == 0)
            return nullptr;
        lxw_format*& cached = m_sheetFormats[style];
        if (!cached) {
            const XlsxStyle& look = m_sheet->styleAt(style);
            lxw_format*& format = m_formats[look];
            if (!format)
                format = makeFormat(m_workbook, look);
            cached = format;
        }
        return cached;
    }

    void writePageSetup()
    {
        const XlsxPageSetup& page = m_sheet->page;
        if (page.paperSize > 0 && page.paperSize < 256)
            worksheet_set_paper(m_worksheet, uint8_t(page.paperSize));
        if (page.landscape)
            worksheet_set_landscape(m_worksheet);
        if (page.fitToPageWidth)
            worksheet_fit_to_pages(m_worksheet, 1, 0);
        else if (page.scale != 100)
            worksheet_set_print_scale(m_worksheet, uint16_t(qBound(10, page.scale, 400)));
        worksheet_set_margins(m_worksheet, page.leftMargin, page.rightMargin, page.topMargin, page.bottomMargin);
        if (page.titleFirstRow > 0)
            check(worksheet_repeat_rows(m_worksheet, lxw_row_t(page.titleFirstRow - 1),
                                        lxw_row_t(page.titleLastRow - 1)));
        if (!page.rowBreaks.isEmpty()) {
            // The library takes the row below each break, counted from 0, in a list that ends with 0.
            std::vector<lxw_row_t>& breaks = m_rowBreaks.emplace_back();
            for (const int row : page.rowBreaks)
                if (row > 1)
                    breaks.push_back(lxw_row_t(row - 1));
            breaks.push_back(0);
            check(worksheet_set_h_pagebreaks(m_worksheet, breaks.data()));
        }
    }

    void writeSizes()
    {
        const QVector<XlsxSheet::ColumnRun> runs = m_sheet->columnRuns();
        for (const XlsxSheet::ColumnRun& run : runs)
            check(worksheet_set_column(m_worksheet, lxw_col_t(run.first - 1), lxw_col_t(run.last - 1), run.width,
                                       nullptr));
        // The file has no default width of its own to write: the columns between the runs get it one by one.
        const double standard = m_sheet->defaultColumnWidth();
        if (XlsxSheet::columnPixels(standard) != XlsxSheet::columnPixels(XlsxSheet::StandardColumnWidth)) {
            int next = 1;
            for (int k = 0; k <= runs.size(); ++k) {
                const int end = k < runs.size() ? runs.at(k).first : XlsxSheet::MaxColumn + 1;
                if (end > next)
                    check(
                        worksheet_set_column(m_worksheet, lxw_col_t(next - 1), lxw_col_t(end - 2), standard, nullptr));
                if (k < runs.size())
                    next = runs.at(k).last + 1;
            }
        }
        if (m_sheet->defaultRowHeight() != XlsxSheet::StandardRowHeight)
            worksheet_set_default_row(m_worksheet, m_sheet->defaultRowHeight(), LXW_FALSE);
        for (auto it = m_sheet->rowHeights().cbegin(); it != m_sheet->rowHeights().cend(); ++it)
            check(worksheet_set_row(m_worksheet, lxw_row_t(it.key() - 1), *it, nullptr));
    }

    void writeCells()
    {
        QSet<std::pair<int, int>> corners; // the top left cells of merged areas, written with their areas
        QSet<std::pair<int, int>> hidden;  // the cells of merged areas that hold something: shown blank
        for (const CellRect& merged : m_sheet->merges()) {
            corners.insert({merged.top, merged.left});
            const XlsxCell first = cellAt(merged.top, merged.left);
            check(worksheet_merge_range(m_worksheet, lxw_row_t(merged.top - 1), lxw_col_t(merged.left - 1),
                                        lxw_row_t(merged.bottom - 1), lxw_col_t(merged.right - 1),
                                        first.number ? "" : first.text.toUtf8().constData(), format(first.style)));
            // A merged area writes a text; a number goes over its first cell afterwards.
            if (first.number)
                writeCell(merged.top, merged.left, first);
            // The cells of the area that hold something: never every cell of a large area one by one.
            const auto& cells = m_sheet->cells();
            for (auto it = cells.lower_bound({merged.top, merged.left});
                 it != cells.end() && it->first.first <= merged.bottom; ++it) {
                const int column = it->first.second;
                if (column >= merged.left && column <= merged.right)
                    hidden.insert(it->first);
            }
        }
        int lastRow = 0;
        int lastColumn = 0;
        for (const auto& [at, cell] : m_sheet->cells()) {
            const auto [row, column] = at;
            lastRow = qMax(lastRow, row);
            lastColumn = qMax(lastColumn, column);
            if (corners.contains(at))
                continue;
            if (hidden.contains(at))
                check(
                    worksheet_write_blank(m_worksheet, lxw_row_t(row - 1), lxw_col_t(column - 1), format(cell.style)));
            else
                writeCell(row, column, cell);
        }
#if LXW_VERSION_ID >= 110
        // A text that looks like a number ("007", a typed comment) is kept as text on purpose: no warning marks.
        if (lastRow > 0)
            check(worksheet_ignore_errors(m_worksheet, LXW_IGNORE_NUMBER_STORED_AS_TEXT,
                                          CellRect{1, 1, lastRow, lastColumn}.a1().toLatin1().constData()));
#endif
    }

    void writePictures()
    {
        for (const XlsxPicture& picture : m_sheet->pictures()) {
            m_pictureData.append(pngAt96Dpi(picture.image));
            const auto [row, y] = m_sheet->rowAt(picture.top);
            const auto [column, x] = m_sheet->columnAt(picture.left);
            lxw_image_options options{};
            options.x_offset = x;
            options.y_offset = y;
            options.x_scale = 1;
            options.y_scale = 1;
            const QByteArray& data = m_pictureData.last();
            check(worksheet_insert_image_buffer_opt(m_worksheet, lxw_row_t(row - 1), lxw_col_t(column - 1),
                                                    reinterpret_cast<const unsigned char*>(data.constData()),
                                                    size_t(data.size()), &options));
        }
    }

    void writeCell(int row, int column, const XlsxCell& cell)
    {
        const auto r = lxw_row_t(row - 1);
        const auto c = lxw_col_t(column - 1);
        if (cell.number)
            check(worksheet_write_number(m_worksheet, r, c, *cell.number, format(cell.style)));
        else if (cell.text.isEmpty())
            check(worksheet_write_blank(m_worksheet, r, c, format(cell.style)));
        else
            check(worksheet_write_string(m_worksheet, r, c, cell.text.toUtf8().constData(), format(cell.style)));
    }

    XlsxCell cellAt(int row, int column) const
    {
        const auto found = m_sheet->cells().find({row, column});
        return found == m_sheet->cells().end() ? XlsxCell() : found->second;
    }
    QString m_path;
    const XlsxWorkbook& m_book;
    lxw_workbook* m_workbook = nullptr;
    // The sheet being written.
    const XlsxSheet* m_sheet = nullptr;
    lxw_worksheet* m_worksheet = nullptr;
    QVector<lxw_format*> m_sheetFormats; // by the sheet's style index
    QHash<XlsxStyle, lxw_format*> m_formats;
    QList<QByteArray> m_pictureData;               // the library reads the buffers when the book is closed
    std::list<std::vector<lxw_row_t>> m_rowBreaks; // and the page breaks
    lxw_error m_error = LXW_NO_ERROR;
};

} // namespace

void writeXlsxWorkbook(const QString& path, const XlsxWorkbook& book)
{
    Writer(path, book).write();
}
