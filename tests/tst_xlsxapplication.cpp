// The spreadsheet application on a workbook in memory: the template the build writes, a workbook made from it and
// saved, then read back with our own reader; workbooks of other programs; the member table's layouts; the errors;
// the names of saved files; positions on the sheet and of a picture.

#include "platform/XlsxApplication.h"
#include "platform/XlsxPackage.h"
#include "platform/XlsxWriter.h"
#include "results/ExcelExport.h"
#include "results/KoltraTemplate.h"
#include "support/XlsxAnchor.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>

#include <zip.h>

#include <clocale>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

// Path to the template, fixed when the test is built. builtTemplate reads it directly, and most
// tests pass it to Workbooks().Add to start a workbook. The errors rows use it whenever their add
// helper gets an empty name.
const QString TemplatePath = QStringLiteral(KOLTRA_TEMPLATE);

// An application made for the export and started, saving into a fresh folder and recording what it opens.
struct Session
{
    // The member order matters here. dir and opened are declared before app, so both exist when
    // app's initializer calls folder() and stores the lambda that appends to opened. If the fields
    // were reordered, the folder name and the recorder would use unconstructed members.
    explicit Session(const QString& baseName = QStringLiteral("Результаты"))
        : app(KoltraTemplate::makeApplication(folder(), baseName, [this](const QString& path) { opened << path; }))
    {
        // Each Session starts connected. The "a call before Connect" error row first calls
        // Disconnect to reach the state where every call is refused.
        app->Connect();
    }
    // The folder under the temporary directory that saves go into. Nothing creates it here:
    // failedAddSavesNothing checks it is still absent, saveKeepsExistingFiles makes it with
    // mkpath, and one error row puts a plain file at this path so the save cannot create it.
    QString folder() const { return dir.filePath(QStringLiteral("Выгрузка")); }
    // A path directly in the temporary directory, outside the save folder. Tests put pictures,
    // hand-made templates and occupying files here.
    QString path(const QString& name) const { return dir.filePath(name); }
    // Worksheets are 1-based. Before any workbook is added this throws ExcelError, which the "a
    // sheet before a workbook" row expects with "нет открытой книги".
    ExcelWorksheet sheet() { return app->Worksheets().Item(1); }
    // Takes Latin-1 corner names such as "B5" and "E21" and gives the range on the first sheet, so
    // tests can write cells the way the spreadsheet program names them.
    ExcelRange range(const char* corner1, const char* corner2)
    {
        return sheet().Range(QString::fromLatin1(corner1), QString::fromLatin1(corner2));
    }

    // Declared first so that it is built before app and destroyed after it. Everything saved,
    // written or inserted during a test lives under it and goes away with it.
    QTemporaryDir dir;
    // Filled by the callback given to makeApplication, one path for each workbook the application
    // opens after saving. Tests compare it with savedFile() to see that a save happened once, or
    // not at all.
    QStringList opened;
    // Destroyed first, since it is declared last, while dir and opened still exist.
    std::unique_ptr<XlsxApplication> app;
};

// Writes raw bytes, replacing any file of that name, because WriteOnly truncates. Tests use it to
// make files that are not workbooks or pictures, and to take up names that a save must avoid.
void writeFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(data);
}

// A package of the given parts: for workbooks as other programs write them.
void writePackage(const QString& path, const QMap<QString, QByteArray>& parts)
{
    // ZIP_CREATE with ZIP_TRUNCATE makes a new archive, or empties one already at the path, so the
    // package holds exactly the given parts.
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    QVERIFY(archive);
    // QMap walks its keys in sorted order, so the entries go into the archive sorted by name, not
    // in the order the caller listed them.
    for (auto it = parts.cbegin(); it != parts.cend(); ++it) {
        // With freep set to 0, libzip neither copies nor frees the buffer; it reads it only when
        // zip_close writes the archive. The QByteArrays belong to the caller's map, which stays
        // alive across this whole call, so their data is still there at that point.
        zip_source_t* source = zip_source_buffer(archive, it->constData(), zip_uint64_t(it->size()), 0);
        // Entry names are written as UTF-8. ZIP_FL_OVERWRITE replaces an entry that already has
        // the same name.
        QVERIFY(zip_file_add(archive, it.key().toUtf8().constData(), source, ZIP_FL_OVERWRITE) >= 0);
    }
    // The archive is written to disk only here; 0 means it was written.
    QCOMPARE(zip_close(archive), 0);
}

// A workbook of bare sheets "Лист1", "Лист2", … with the given parts (each inside <worksheet>).
void writeSheets(const QString& path, const QByteArrayList& sheets)
{
    // The common prefix of the relationship type URIs. The word after it, such as "officeDocument"
    // or "worksheet", picks the type.
    const QByteArray rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    // The package's root relationship, which points the reader at xl/workbook.xml. Besides this,
    // the package gets only the workbook, its relationships and the sheets: no styles or shared
    // strings.
    QMap<QString, QByteArray> parts{
        {QStringLiteral("_rels/.rels"), "<Relationships><Relationship Id='a' Type='" + rel +
                                            "officeDocument' Target='xl/workbook.xml'/></Relationships>"}};
    QByteArray entries;
    QByteArray relations;
    // Sheet k gets relationship id "s<k>", the target worksheets/sheet<k>.xml and the name
    // "Лист<k>". With two parts that gives sheet1.xml and sheet2.xml, in the workbook's order.
    for (int k = 1; k <= sheets.size(); ++k) {
        const QByteArray n = QByteArray::number(k);
        entries += "<sheet name='Лист" + n + "' r:id='s" + n + "'/>";
        relations +=
            "<Relationship Id='s" + n + "' Type='" + rel + "worksheet' Target='worksheets/sheet" + n + ".xml'/>";
        parts.insert(QStringLiteral("xl/worksheets/sheet%1.xml").arg(k),
                     "<worksheet>" + sheets.at(k - 1) + "</worksheet>");
    }
    // The r prefix is declared on <workbook> because each <sheet> entry names its relationship
    // through r:id.
    parts.insert(QStringLiteral("xl/workbook.xml"),
                 "<workbook xmlns:r='" + rel + "'><sheets>" + entries + "</sheets></workbook>");
    parts.insert(QStringLiteral("xl/_rels/workbook.xml.rels"), "<Relationships>" + relations + "</Relationships>");
    writePackage(path, parts);
}

// English Metric Units per screen pixel: 914400 EMU to the inch divided by 96 pixels to the inch.
// So a 40 × 30 px picture measures 381000 × 285750 EMU in the drawing.
constexpr qint64 EmuPerPixel = 9525;

// An exact match only: the rectangle is {first row, first column, last row, last column}, 1-based.
// A merge that merely covers it does not count. For example, D12:K12 is {12, 4, 12, 11}.
bool hasMerge(const XlsxSheet& sheet, const CellRect& rect)
{
    return sheet.merges().contains(rect);
}

// Turns a column's width, kept in character units, into pixels through XlsxSheet::columnPixels. In
// workbookOfAnotherProgram a width of 5.7109375 gives 40 px and the default of 12.7109375 gives 89
// px.
int pixels(const XlsxSheet& sheet, int column)
{
    return XlsxSheet::columnPixels(sheet.columnWidth(column));
}

using Action = std::function<void(Session&)>;

} // namespace

// Lets a QTest data column hold a std::function, so each errors row carries its own steps to run
// on a fresh Session.
Q_DECLARE_METATYPE(Action)

class TestXlsxApplication : public QObject
{
    Q_OBJECT
private slots:
    // QTest runs these slots in the order declared. Each *_data slot fills the rows for the slot
    // of the same name after it, and that slot runs once per row.
    void builtTemplate();
    void roundTrip();
    void workbookOfAnotherProgram();
    void tableLayouts_data();
    void tableLayouts();
    void errors_data();
    void errors();
    void failedAddSavesNothing();
    void fileNames_data();
    void fileNames();
    void saveKeepsExistingFiles();
    void positions_data();
    void positions();
    void pictureOffsets();
    void validUnderEveryLocale_data();
    void validUnderEveryLocale();
    void numbersAsTheUserTypesThem_data();
    void numbersAsTheUserTypesThem();
    void printSetup();
    void saveFailuresInWords_data();
    void saveFailuresInWords();
    void hostileTemplates_data();
    void hostileTemplates();
    void secondSheet();
    void sheetNames_data();
    void sheetNames();
    void onlyTheFirstSheetOfAFileFromOutside();
};

// Reads the template file directly, with no application, so it checks the build's output itself:
// the macro list, the title, the labels, the grid widths and the page.
void TestXlsxApplication::builtTemplate()
{
    const XlsxWorkbook book = readXlsxWorkbook(TemplatePath);
    const XlsxSheet& sheet = book.sheet;
    QCOMPARE(book.macros, QStringList{QStringLiteral("CreateTable")});
    QCOMPARE(sheet.text(2, 2), QStringLiteral("Методика оценки уровня развития группы \"Ласпен\""));
    QVERIFY(sheet.style(2, 2).font.bold);
    QVERIFY(sheet.style(2, 2).font.size > 11);
    QCOMPARE(sheet.text(3, 2), QStringLiteral("Результаты оценивания"));
    const QStringList labels{QStringLiteral("Вид результатов:"), QStringLiteral("Группа:"), QStringLiteral("Дата:"),
                             QStringLiteral("Комментарии:")};
    // The four labels sit in column A, rows 5 to 8, each bold and right-aligned so that it ends
    // against the value in column B.
    for (int k = 0; k < labels.size(); ++k) {
        QCOMPARE(sheet.text(5 + k, 1), labels.at(k));
        QVERIFY(sheet.style(5 + k, 1).font.bold);
        QCOMPARE(sheet.style(5 + k, 1).horizontal, QStringLiteral("right"));
    }

    // Column A takes the longest label (16 letters, bold: some 8 px each); the grid from B on is even and about as
    // wide as a row is high, for as far as the largest rank matrix reaches; D:K takes a full name.
    QVERIFY(pixels(sheet, 1) >= 16 * 8);
    // Column B sets the grid width. The loop then requires the same pixel width in columns C to
    // 153.
    const int grid = pixels(sheet, 2);
    for (int column = 3; column <= 3 + 150; ++column)
        QCOMPARE(pixels(sheet, column), grid);
    // A row height in points divided by 0.75 gives pixels, because a point is 4/3 px at 96 dpi.
    // Column B must come within 4 px of that, so grid cells are close to square.
    QVERIFY(qAbs(grid - sheet.defaultRowHeight() / 0.75) <= 4);
    // D:K is eight grid columns, and a full name is merged across them, so together they must give
    // it at least 200 px.
    QVERIFY(8 * grid >= 200);
    QVERIFY(sheet.page.landscape);
    QCOMPARE(sheet.page.paperSize, XlsxPageSetup::PaperA4);
}

void TestXlsxApplication::roundTrip()
{
    // The base name sets the saved file's name: Проба.xlsx in the session's folder, as checked
    // after the save.
    Session s(QStringLiteral("Проба"));
    s.app->Workbooks().Add(TemplatePath);
    // Builds the member table. The checks below find the member heading in column L (12) and a
    // name merge over D12:K12, the layout of tableLayouts' "name and expert" row.
    s.app->Run(QStringLiteral("CreateTable"), 3, 0, 1);
    s.range("B5", "B5").setValue(QStringLiteral("Средняя оценка"));
    // Text that starts with "=" is written as a string. The check at the end confirms the sheet
    // holds no <f> element and the cell reads back unchanged.
    s.range("B8", "B8").setValue(QStringLiteral("=HYPERLINK(\"http://example.com\")")); // a comment, not a formula
    ExcelRange header = s.range("C16", "E16");
    // These texts read as numbers, so they are stored as numbers: C16 reads back as 1.
    header.setValue(QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
    header.Font().setBold(true);
    // Colour indexes turn into RGB on save: DarkBlue is read back as 000080 and LightGrey as
    // C0C0C0.
    header.Font().setColorIndex(Excel::DarkBlue);
    header.Interior().setColorIndex(Excel::LightGrey);
    // Two rows of values go into a 2 × 2 range. The third value of the first row has no cell, so
    // it is dropped and E17 stays empty. The shorter second row fills just its two cells.
    s.range("C17", "D18").setValue(QVector<QStringList>{{"a", "b", "beyond"}, {"c", "d"}});
    // With true, Merge merges each row of the range on its own. That gives B20:E20 and B21:E21,
    // not one 2 × 4 block.
    s.range("B20", "E21").Merge(true);
    ExcelRange side = s.range("A22", "A26");
    // setMergeCells merges the whole range into one area, A22:A26. The value set on A22 then shows
    // in that area, turned 90 degrees.
    side.setMergeCells(true);
    side.setOrientation(90);
    side.setHorizontalAlignment(Excel::xlRight);
    side.setVerticalAlignment(Excel::xlCenter);
    s.range("A22", "A22").setValue(QStringLiteral("Моральные качества"));
    ExcelRange grid = s.range("C22", "E24");
    // All six border kinds on C22:E24. The read-back checks an outer edge, an inside vertical line
    // and an inside horizontal line, and also that the borders stop at the range's edge: B22's
    // right side and C25's top stay empty.
    for (int border : {Excel::xlEdgeTop, Excel::xlEdgeLeft, Excel::xlEdgeBottom, Excel::xlEdgeRight,
                       Excel::xlInsideVertical, Excel::xlInsideHorizontal}) {
        grid.Borders().Item(border).setLineStyle(Excel::xlContinuous);
        grid.Borders().Item(border).setWeight(Excel::xlThin);
    }
    // Saved as BMP and inserted from the file. The file is deleted before the save, yet the saved
    // package still holds a 40 × 30 image, so Insert must take the picture's data when it is
    // called.
    QImage chart(40, 30, QImage::Format_RGB32);
    chart.fill(Qt::red);
    const QString bmp = s.path(QStringLiteral("chart.bmp"));
    QVERIFY(chart.save(bmp, "BMP"));
    ExcelPicture picture = s.sheet().Pictures().Insert(bmp);
    QVERIFY(QFile::remove(bmp));
    // The position is given in points, taken from cell C32. In the drawing it becomes zero-based
    // column 2, row 31, with no offset.
    picture.setTop(s.range("C32", "C32").Top());
    picture.setLeft(s.range("C32", "C32").Left());
    // Making the application visible is what saves the workbook into the folder and opens the
    // saved file. Before this call savedFile() is empty and nothing has been opened.
    s.app->setVisible(true);

    const QString saved = s.app->savedFile();
    QCOMPARE(saved, QDir(s.folder()).filePath(QStringLiteral("Проба.xlsx")));
    QCOMPARE(s.opened, QStringList{saved});
    const XlsxSheet x = readXlsxWorkbook(saved).sheet;

    QCOMPARE(x.text(5, 2), QStringLiteral("Средняя оценка"));
    // Setting a value keeps the template's look of the cell, here its font colour.
    QCOMPARE(x.style(5, 2).font.color, excelPaletteColor(11)); // the template's look of the cell stays
    QCOMPARE(x.text(10, 12), QStringLiteral("Участник"));
    QVERIFY(hasMerge(x, {12, 4, 12, 11}));
    // Only the name merge D12:K12 shrinks its text to fit. The № cell in B12 does not.
    QVERIFY2(x.style(12, 4).shrink, "a long name shrinks to its cell");
    QVERIFY(!x.style(12, 2).shrink);
    QCOMPARE(x.text(16, 3) + x.text(16, 4) + x.text(16, 5), QStringLiteral("123"));
    QCOMPARE(x.style(16, 4).font.bold, true);
    QCOMPARE(x.style(16, 4).font.color, std::optional<QRgb>(qRgb(0, 0, 0x80)));
    QCOMPARE(x.style(16, 4).fill, std::optional<QRgb>(qRgb(0xC0, 0xC0, 0xC0)));
    QCOMPARE(x.text(17, 3) + x.text(17, 4) + x.text(18, 3) + x.text(18, 4), QStringLiteral("abcd"));
    QCOMPARE(x.text(17, 5), QString());

    QVERIFY(hasMerge(x, {20, 2, 20, 5}));
    QVERIFY(hasMerge(x, {21, 2, 21, 5}));
    QVERIFY(hasMerge(x, {22, 1, 26, 1}));
    QCOMPARE(x.text(22, 1), QStringLiteral("Моральные качества"));
    QCOMPARE(x.style(22, 1).rotation, 90);
    QCOMPARE(x.style(22, 1).horizontal, QStringLiteral("right"));
    QCOMPARE(x.style(22, 1).vertical, QStringLiteral("center"));

    const QString thin = QStringLiteral("thin");
    QCOMPARE(x.style(22, 3).left, thin);   // edge
    QCOMPARE(x.style(24, 5).bottom, thin); // edge
    QCOMPARE(x.style(23, 3).right, thin);  // inside vertical
    QCOMPARE(x.style(23, 4).left, thin);
    QCOMPARE(x.style(23, 4).top, thin); // inside horizontal
    QCOMPARE(x.style(22, 2).right, QString());
    QCOMPARE(x.style(25, 3).top, QString());

    // anchorOf reads the picture's anchor from the drawing part. Column and row are zero-based
    // there, and offsets and sizes are in EMU.
    const XlsxPackage package(saved);
    const Anchor anchor = anchorOf(package);
    QCOMPARE(anchor.pictures, 1);
    QCOMPARE(anchor.col, 2);
    QCOMPARE(anchor.row, 31);
    QCOMPARE(anchor.colOff, 0);
    QCOMPARE(anchor.rowOff, 0);
    QCOMPARE(anchor.cx, 40 * EmuPerPixel); // one image pixel is one screen pixel
    QCOMPARE(anchor.cy, 30 * EmuPerPixel);
    // By its cell and its size, so that no program's column widths stretch it.
    QCOMPARE(anchor.kind, QStringLiteral("oneCellAnchor"));
    // Exactly one media part, and it decodes to the inserted picture's size.
    const QStringList media = package.entries().filter(QRegularExpression(QStringLiteral("^xl/media/.")));
    QCOMPARE(media.size(), 1);
    QCOMPARE(QImage::fromData(package.read(media.first())).size(), QSize(40, 30));

    // A text that reads as a number became one; texts that only look like numbers carry no warning marks.
    const QByteArray sheetXml = package.read(QStringLiteral("xl/worksheets/sheet1.xml"));
    QCOMPARE(x.number(16, 3), std::optional<double>(1));
    // The saved sheet carries an ignored-error entry for numbers stored as text. In OOXML that
    // tells the spreadsheet program not to flag such cells.
    QVERIFY(sheetXml.contains("numberStoredAsText=\"1\""));
    QVERIFY2(!sheetXml.contains("<f>"), "a text that looks like a formula stays a text");
    QCOMPARE(x.text(8, 2), QStringLiteral("=HYPERLINK(\"http://example.com\")"));
}

void TestXlsxApplication::workbookOfAnotherProgram()
{
    // Entries where other programs put them: an absolute and a "../" target, the sheet second in its relationships,
    // styles after a table of cell style formats, rich text with a phonetic run, an inline string, a number, a
    // formula's last value, cells and rows without references, an indexed colour, a downward rotation, a default
    // column width.
    const QByteArray rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    QMap<QString, QByteArray> parts;
    // An absolute target, resolved from the package root rather than from _rels. A second
    // relationship, of a type the reader has no use for, sits beside it.
    parts[QStringLiteral("_rels/.rels")] = "<Relationships><Relationship Id='a' Type='" + rel +
                                           "officeDocument' Target='/xl/wb.xml'/>"
                                           "<Relationship Id='b' Type='" +
                                           rel + "custom-properties' Target='docProps/custom.xml'/></Relationships>";
    parts[QStringLiteral("xl/wb.xml")] = "<workbook xmlns:r='" + rel +
                                         "'><sheets><sheet name='Первый' r:id='rId7'/>"
                                         "<sheet name='Второй' r:id='rId8'/></sheets></workbook>";
    // The relationships list rId8 before rId7, but sheet order comes from the workbook's <sheets>,
    // so "Первый" is read. Its target "../xl/worksheets/first.xml" is taken relative to xl/, which
    // leads back to xl/worksheets/first.xml. Styles and shared strings have unusual names, so the
    // reader has to find them by relationship type.
    parts[QStringLiteral("xl/_rels/wb.xml.rels")] = "<Relationships><Relationship Id='rId8' Type='" + rel +
                                                    "worksheet' Target='worksheets/second.xml'/>"
                                                    "<Relationship Id='rId7' Type='" +
                                                    rel +
                                                    "worksheet' Target='../xl/worksheets/first.xml'/>"
                                                    "<Relationship Id='rId9' Type='" +
                                                    rel +
                                                    "styles' Target='looks.xml'/>"
                                                    "<Relationship Id='rId10' Type='" +
                                                    rel + "sharedStrings' Target='texts.xml'/></Relationships>";
    // The second string is rich text. Its runs "Жир" and "ный текст" join into "Жирный текст", and
    // the phonetic run <rPh> is left out of the text.
    parts[QStringLiteral("xl/texts.xml")] =
        "<sst><si><t>Простой</t></si><si><r><rPr><b/></rPr><t>Жир</t></r><r><t xml:space='preserve'>ный текст</t></r>"
        "<rPh sb='0' eb='1'><t>ふりがな</t></rPh></si></sst>";
    // Cell style 1 takes font 1 (Arial 9, bold, with <i val='0'/> meaning not italic, indexed
    // colour 12), solid fill 2 (FFFF00) and border 1. In that border, right style='none' reads as
    // empty and bottom is medium. The cellStyleXfs entry also uses fill 2, but it must not leak
    // into cell style 0, so A1 has the default look. textRotation 135 lies in OOXML's downward
    // range, 91 to 180, and reads as 90 − 135 = −45.
    parts[QStringLiteral("xl/looks.xml")] =
        "<styleSheet><fonts><font><sz val='11'/><name val='Calibri'/></font>"
        "<font><b/><i val='0'/><sz val='9'/><color indexed='12'/><name val='Arial'/></font></fonts>"
        "<fills><fill><patternFill patternType='none'/></fill><fill><patternFill patternType='gray125'/></fill>"
        "<fill><patternFill patternType='solid'><fgColor rgb='FFFFFF00'/><bgColor indexed='64'/></patternFill></fill>"
        "</fills><borders><border/><border><left style='thin'><color auto='1'/></left><right style='none'/><top/>"
        "<bottom style='medium'/></border></borders>"
        "<cellStyleXfs><xf fontId='0' fillId='2' borderId='0'/></cellStyleXfs>"
        "<cellXfs><xf fontId='0' fillId='0' borderId='0'/><xf fontId='1' fillId='2' borderId='1'>"
        "<alignment horizontal='centerContinuous' vertical='top' textRotation='135' wrapText='1'/></xf></cellXfs>"
        "<dxfs><dxf><font><i/></font></dxf></dxfs></styleSheet>";
    // Cells and rows without an r attribute follow the previous one: the bare cell after A3
    // becomes B3, and "1.50" reads as 1.5. The row after row 3 becomes row 4, whose first cell
    // holds 42. C3's formula contributes only its last value. Column widths: 5.7109375 for B to D
    // gives 40 px, and the default 12.7109375 gives 89 px, which applies to A, E and every later
    // column.
    parts[QStringLiteral("xl/worksheets/first.xml")] =
        "<worksheet><sheetFormatPr defaultColWidth='12.7109375' defaultRowHeight='16'/>"
        "<cols><col min='2' max='4' width='5.7109375' customWidth='1'/></cols><sheetData>"
        "<row r='1' ht='16'><c r='A1' t='s'><v>0</v></c><c r='B1' s='1' t='s'><v>1</v></c></row>"
        "<row r='3' ht='30' customHeight='1'><c r='A3' t='inlineStr'><is><t>Строка</t></is></c><c><v>1.50</v></c>"
        "<c r='C3' t='str'><f>A3</f><v>Строка</v></c></row><row><c><v>42</v></c></row></sheetData>"
        "<mergeCells count='1'><mergeCell ref='B1:C2'/></mergeCells></worksheet>";
    parts[QStringLiteral("xl/worksheets/second.xml")] = "<worksheet><sheetData/></worksheet>";
    // The macro list is split at ';', trimmed, and empty entries dropped: "CreateTable; Other ;"
    // becomes {"CreateTable", "Other"}.
    parts[QStringLiteral("docProps/custom.xml")] =
        "<Properties xmlns:vt='v'><property name='macros'><vt:lpwstr>CreateTable; Other ;</vt:lpwstr></property>"
        "</Properties>";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("other.xlsx"));
    writePackage(path, parts);

    const XlsxWorkbook read = readXlsxWorkbook(path);
    const QString copy = dir.filePath(QStringLiteral("copy.xlsx"));
    // The same checks run on the book as read and on its copy written and read back. Each detail
    // must be both understood by the reader and kept by the writer.
    writeXlsxWorkbook(copy, read);
    // What is read, and what our writer keeps of it.
    for (const XlsxWorkbook& book : {read, readXlsxWorkbook(copy)}) {
        const XlsxSheet& sheet = book.sheet;
        QCOMPARE(book.macros, (QStringList{QStringLiteral("CreateTable"), QStringLiteral("Other")}));
        QCOMPARE(sheet.name, QStringLiteral("Первый"));
        QCOMPARE(sheet.text(1, 1), QStringLiteral("Простой"));
        QCOMPARE(sheet.text(1, 2), QStringLiteral("Жирный текст"));
        QCOMPARE(sheet.text(3, 1), QStringLiteral("Строка"));
        QCOMPARE(sheet.number(3, 2), std::optional<double>(1.5));
        QCOMPARE(sheet.text(3, 3), QStringLiteral("Строка"));
        QCOMPARE(sheet.text(4, 1), QStringLiteral("42"));
        const XlsxStyle& style = sheet.style(1, 2);
        QCOMPARE(style.font.name, QStringLiteral("Arial"));
        QCOMPARE(style.font.size, 9.0);
        QVERIFY(style.font.bold && !style.font.italic);
        QCOMPARE(style.font.color, std::optional<QRgb>(qRgb(0, 0, 0xFF)));
        QCOMPARE(style.fill, std::optional<QRgb>(qRgb(0xFF, 0xFF, 0)));
        QCOMPARE(style.left + QLatin1Char('|') + style.right + QLatin1Char('|') + style.bottom,
                 QStringLiteral("thin||medium"));
        QCOMPARE(style.horizontal, QStringLiteral("centerContinuous"));
        QCOMPARE(style.vertical, QStringLiteral("top"));
        QCOMPARE(style.rotation, -45);
        QVERIFY(style.wrap);
        QCOMPARE(sheet.style(1, 1), XlsxStyle());
        QCOMPARE(sheet.merges(), QVector<CellRect>{(CellRect{1, 2, 2, 3})});
        QCOMPARE(sheet.rowHeight(3), 30.0);
        QCOMPARE(sheet.rowHeight(1), 16.0);
        QCOMPARE(pixels(sheet, 1), 89);
        QCOMPARE(pixels(sheet, 3), 40);
        QCOMPARE(pixels(sheet, 5), 89);
        QCOMPARE(pixels(sheet, 300), 89);
    }
}

void TestXlsxApplication::tableLayouts_data()
{
    // The first two columns are 0 or 1, as CreateTable takes them. The rest are the 1-based
    // columns where the table's member, expert and abilities headings are expected.
    QTest::addColumn<int>("nameHidden");
    QTest::addColumn<int>("showExpert");
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("member");
    QTest::addColumn<int>("expert"); // 0: no column
    QTest::addColumn<int>("abilities");

    // With the name shown it is merged over D:K, which puts the member column at L (12), the
    // expert at M and abilities at N. With the name hidden, the member column moves back to D (4).
    QTest::newRow("name and expert") << 0 << 1 << 2 << 12 << 13 << 14;
    QTest::newRow("name, no expert") << 0 << 0 << 2 << 12 << 0 << 13;
    QTest::newRow("no name, expert") << 1 << 1 << 2 << 4 << 5 << 6;
    QTest::newRow("no name, no expert") << 1 << 0 << 1 << 4 << 0 << 5;
    // With no members the table is just its two heading rows, 10 and 11.
    QTest::newRow("no members: the headings alone") << 0 << 1 << 0 << 12 << 13 << 14;
}

void TestXlsxApplication::tableLayouts()
{
    QFETCH(int, nameHidden);
    QFETCH(int, showExpert);
    QFETCH(int, n);
    QFETCH(int, member);
    QFETCH(int, expert);
    QFETCH(int, abilities);
    XlsxSheet sheet;
    KoltraTemplate::CreateTable(sheet, n, nameHidden, showExpert);
    // The abilities heading spans six columns, and the moral one the six after it. In the first
    // row, abilities 14 gives moral 20 and last 25.
    const int moral = abilities + 6;
    const int last = abilities + 11;

    QCOMPARE(sheet.text(10, 2), QStringLiteral("№"));
    // D10 reads "Ф.И.О." when names are shown. When they are hidden, the member column itself is
    // D, so D10 holds its heading.
    QCOMPARE(sheet.text(10, 4), nameHidden ? QStringLiteral("Участник") : QStringLiteral("Ф.И.О."));
    QCOMPARE(sheet.text(10, member), QStringLiteral("Участник"));
    QVERIFY(hasMerge(sheet, {10, member, 11, member}));
    QCOMPARE(sheet.style(10, member).rotation, 90);
    bool expertTitle = false;
    // The whole heading row, one column past the table, is searched for "Эксперт". This proves the
    // heading is absent when no expert column is wanted, not merely absent from one column.
    for (int column = 1; column <= last + 1; ++column)
        expertTitle = expertTitle || sheet.text(10, column) == QStringLiteral("Эксперт");
    QCOMPARE(expertTitle, expert > 0);
    if (expert)
        QCOMPARE(sheet.text(10, expert), QStringLiteral("Эксперт"));
    QCOMPARE(sheet.text(10, abilities), QStringLiteral("Оценка способностей"));
    QVERIFY(hasMerge(sheet, {10, abilities, 10, abilities + 5}));
    QCOMPARE(sheet.text(10, moral), QStringLiteral("Оценка моральных качеств"));
    QVERIFY(hasMerge(sheet, {10, moral, 10, last}));
    QCOMPARE(sheet.text(11, abilities) + QLatin1Char('|') + sheet.text(11, abilities + 2),
             QStringLiteral("Ранг|Абс. значение"));
    QCOMPARE(sheet.text(11, moral) + QLatin1Char('|') + sheet.text(11, moral + 2),
             QStringLiteral("Ранг|Абс. значение"));
    QVERIFY(sheet.style(11, moral).font.bold && sheet.style(11, moral).fill);

    // The export writes each field into the top left cell of its framed cell.
    const ExcelExport::MemberColumns columns = ExcelExport::memberColumns(nameHidden == 0, showExpert == 1);
    QCOMPARE((QVector<int>{columns.member, columns.expert, columns.rangC, columns.rangM}),
             (QVector<int>{member, expert, abilities, moral}));
    // Member rows run from 12 to 11 + n. Each has the № merged over B:C, the name over D:K when
    // shown, a two-column rank and a four-column value for abilities, then a two-column rank and a
    // value running to the last column for moral qualities.
    for (int row = 12; row < 12 + n; ++row) {
        QVERIFY(hasMerge(sheet, {row, 2, row, 3}));
        QCOMPARE(hasMerge(sheet, {row, 4, row, 11}), nameHidden == 0);
        QVERIFY(hasMerge(sheet, {row, abilities, row, abilities + 1}));
        QVERIFY(hasMerge(sheet, {row, columns.ballC, row, columns.ballC + 3}));
        QVERIFY(hasMerge(sheet, {row, moral, row, moral + 1}));
        QVERIFY(hasMerge(sheet, {row, columns.ballM, row, last}));
        for (int column : {member, expert}) {
            if (column == 0)
                continue;
            const XlsxStyle& mark = sheet.style(row, column);
            QVERIFY(!mark.left.isEmpty() && !mark.right.isEmpty());
            QCOMPARE(mark.horizontal, QStringLiteral("center"));
        }
    }
    // The last framed row. With n = 0 that is row 11, the second heading row, so the medium frame
    // closes under the headings.
    const int bottom = 11 + n;
    QCOMPARE(sheet.style(bottom, 2).bottom, QStringLiteral("medium"));
    QCOMPARE(sheet.style(bottom, last).right, QStringLiteral("medium"));
    QCOMPARE(sheet.style(10, 2).left, QStringLiteral("medium"));
    // The row below the table and the column after it carry no style at all, so the frame and
    // fills stop at the table's edge.
    QCOMPARE(sheet.style(bottom + 1, 2), XlsxStyle());
    QCOMPARE(sheet.style(10, last + 1), XlsxStyle());
}

void TestXlsxApplication::errors_data()
{
    QTest::addColumn<Action>("action");
    QTest::addColumn<QString>("message"); // a part of it; %1 stands for the test's folder

    // Returns a step that adds a workbook: from the built template when the name is empty,
    // otherwise from a file of that name in the session's directory.
    const auto add = [](const QString& name) {
        return [name](Session& s) { s.app->Workbooks().Add(name.isEmpty() ? TemplatePath : s.path(name)); };
    };
    const auto noMacro = [](const char* macro) {
        return QStringLiteral("Невозможно выполнить макрос \"%1\". Возможно, этот макрос отсутствует в текущей книге "
                              "или все макросы отключены.")
            .arg(QLatin1String(macro));
    };
    // Disconnecting undoes the constructor's Connect, so the later Add is refused as if the
    // application were never started.
    QTest::newRow("a call before Connect") << Action([add](Session& s) {
        s.app->Disconnect();
        add(QString())(s);
    }) << QStringLiteral("Приложение электронных таблиц не запущено.");
    QTest::newRow("a sheet before a workbook")
        << Action([](Session& s) { s.sheet(); }) << QStringLiteral("нет открытой книги");
    // The template has one sheet, so asking for the second fails.
    QTest::newRow("a second sheet") << Action([add](Session& s) {
        add(QString())(s);
        s.app->Worksheets().Item(2);
    }) << QStringLiteral("нет листа 2");
    QTest::newRow("a missing template") << Action(add(QStringLiteral("Нет.xlt")))
                                        << QStringLiteral("Не удается открыть шаблон \"%1/Нет.xlt\": файл не найден.");
    QTest::newRow("a template that is no workbook")
        << Action([add](Session& s) {
               writeFile(s.path(QStringLiteral("text.xlt")), "text");
               add(QStringLiteral("text.xlt"))(s);
           })
        << QStringLiteral("Не удается открыть шаблон \"%1/text.xlt\": файл не является книгой в формате Office Open "
                          "XML: это не ZIP-архив (Not a zip archive). Восстановите файл шаблона");
    // The template is rewritten with an empty macro list. Even CreateTable, which is there in the
    // real template, then counts as missing.
    QTest::newRow("a template that names no macro") << Action([add](Session& s) {
        XlsxWorkbook bare = readXlsxWorkbook(TemplatePath);
        bare.macros.clear();
        writeXlsxWorkbook(s.path(QStringLiteral("bare.xlt")), bare);
        add(QStringLiteral("bare.xlt"))(s);
        s.app->Run(QStringLiteral("CreateTable"), 1, 0, 1);
    }) << noMacro("CreateTable");
    QTest::newRow("a macro the template does not name") << Action([add](Session& s) {
        add(QString())(s);
        s.app->Run(QStringLiteral("DeleteTable"), 1, 0, 1);
    }) << noMacro("DeleteTable");
    QTest::newRow("a missing picture") << Action([add](Session& s) {
        add(QString())(s);
        s.sheet().Pictures().Insert(s.path(QStringLiteral("Нет.bmp")));
    }) << QStringLiteral("Не удается вставить рисунок \"%1/Нет.bmp\": файл не найден.");
    QTest::newRow("a file that is no picture") << Action([add](Session& s) {
        add(QString())(s);
        writeFile(s.path(QStringLiteral("chart.bmp")), "BM not really");
        s.sheet().Pictures().Insert(s.path(QStringLiteral("chart.bmp")));
    }) << QStringLiteral("Не удается вставить рисунок \"%1/chart.bmp\": формат рисунка не распознан.");
    // A file sits where the save folder should go. The error comes only when setVisible tries to
    // save, not at Add.
    QTest::newRow("a folder for the book that cannot be made") << Action([add](Session& s) {
        writeFile(s.folder(), "a file where the folder should be");
        add(QString())(s);
        s.app->setVisible(true);
    }) << QStringLiteral("Не удается сохранить книгу \"%1/Выгрузка/Результаты.xlsx\": не удается создать папку.");
    QTest::newRow("a colour beyond the palette") << Action([add](Session& s) {
        add(QString())(s);
        s.range("A1", "A1").Interior().setColorIndex(57);
    }) << QStringLiteral("Неверный номер цвета: 57");
    QTest::newRow("an unknown alignment") << Action([add](Session& s) {
        add(QString())(s);
        s.range("A1", "A1").setHorizontalAlignment(12345);
    }) << QStringLiteral("HorizontalAlignment");
    // A width of 256 is refused by setColumnWidth.
    QTest::newRow("a column width beyond 255") << Action([add](Session& s) {
        add(QString())(s);
        s.range("A1", "B1").setColumnWidth(256);
    }) << QStringLiteral("ColumnWidth");
    QTest::newRow("an empty picture") << Action([add](Session& s) {
        add(QString())(s);
        s.sheet().Pictures().Insert(QImage());
    }) << QStringLiteral("Не удается вставить рисунок: рисунок пуст.");
    // The template's sheet plus one added makes two, so the third does not exist.
    QTest::newRow("a sheet beyond the last added") << Action([add](Session& s) {
        add(QString())(s);
        s.app->Worksheets().Add(QStringLiteral("Второй"));
        s.app->Worksheets().Item(3);
    }) << QStringLiteral("нет листа 3");
}

void TestXlsxApplication::errors()
{
    QFETCH(Action, action);
    QFETCH(QString, message);
    Session s;
    // The action must throw ExcelError. Returning normally fails the row, and any other exception
    // is not caught here.
    try {
        action(s);
        QFAIL("no error");
    } catch (const ExcelError& e) {
        // Only messages holding %1 get the session directory filled in. The expected text must
        // appear in the error's message, which may hold more.
        const QString expected = message.contains(QLatin1String("%1")) ? message.arg(s.dir.path()) : message;
        if (!e.message().contains(expected))
            QFAIL(qPrintable(QStringLiteral("\"%1\" does not hold \"%2\"").arg(e.message(), expected)));
        QVERIFY2(!e.message().contains(QLatin1String("..")), qPrintable(e.message())); // a reason's stop, then ours
    }
}

void TestXlsxApplication::failedAddSavesNothing()
{
    Session s;
    // Add fails on the missing template. The calls after it show that, with no workbook,
    // setVisible saves nothing, opens nothing and does not even create the folder.
    QVERIFY_THROWS_EXCEPTION(ExcelError, s.app->Workbooks().Add(s.path(QStringLiteral("Нет.xlt"))));
    s.app->setVisible(true);
    QVERIFY(s.opened.isEmpty());
    QVERIFY(s.app->savedFile().isEmpty());
    QVERIFY(!QFileInfo::exists(s.folder()));
}

void TestXlsxApplication::fileNames_data()
{
    QTest::addColumn<QString>("baseName");
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("expected");

    // Every character in the second row that a file name cannot hold becomes '_'.
    QTest::newRow("plain") << QStringLiteral("Группа 1") << QStringList() << QStringLiteral("Группа 1.xlsx");
    QTest::newRow("characters a file name cannot hold")
        << QStringLiteral("a/b\\c:d*e?f\"g<h>i|j\tk") << QStringList() << QStringLiteral("a_b_c_d_e_f_g_h_i_j_k.xlsx");
    // Leading and trailing blanks are trimmed, runs of blanks become one, and trailing dots are
    // dropped. "  …  Иванов И. И.. " becomes "… Иванов И. И", and ".xlsx" is appended to that.
    QTest::newRow("blanks") << QStringLiteral("  Взгляд на члена группы  Иванов И. И.. ") << QStringList()
                            << QStringLiteral("Взгляд на члена группы Иванов И. И.xlsx");
    // An empty or blank name falls back to "Книга".
    QTest::newRow("empty") << QString() << QStringList() << QStringLiteral("Книга.xlsx");
    QTest::newRow("blank") << QStringLiteral("   ") << QStringList() << QStringLiteral("Книга.xlsx");
    // A name of 150 letters is cut to 100 before the extension.
    QTest::newRow("long") << QString(150, QChar(0x44F)) << QStringList()
                          << QString(100, QChar(0x44F)) + QStringLiteral(".xlsx");
    // A taken name gets " (2)". When that is taken too, the counter moves on to " (3)".
    QTest::newRow("taken") << QStringLiteral("X") << QStringList{QStringLiteral("X.xlsx")}
                           << QStringLiteral("X (2).xlsx");
    QTest::newRow("taken twice") << QStringLiteral("X")
                                 << QStringList{QStringLiteral("X.xlsx"), QStringLiteral("X (2).xlsx")}
                                 << QStringLiteral("X (3).xlsx");
}

void TestXlsxApplication::fileNames()
{
    QFETCH(QString, baseName);
    QFETCH(QStringList, existing);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    for (const QString& name : existing)
        writeFile(dir.filePath(name), "taken");
    // newFilePath is static and looks only at what already exists in the folder. It takes the
    // folder and the raw base name.
    QCOMPARE(XlsxApplication::newFilePath(dir.path(), baseName), dir.filePath(expected));
}

void TestXlsxApplication::saveKeepsExistingFiles()
{
    // The base name is "X" so that X.xlsx, written beforehand with different content, is taken.
    Session s(QStringLiteral("X"));
    QVERIFY(QDir().mkpath(s.folder()));
    const QString taken = QDir(s.folder()).filePath(QStringLiteral("X.xlsx"));
    writeFile(taken, "keep");
    s.app->Workbooks().Add(TemplatePath);
    s.app->setVisible(true);
    // Showing the application again must not save a second copy: opened keeps a single path, X
    // (2).xlsx.
    s.app->setVisible(true); // shown already: not saved again
    QCOMPARE(s.opened, QStringList{QDir(s.folder()).filePath(QStringLiteral("X (2).xlsx"))});
    QFile kept(taken);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("keep"));
    // The saved copy holds the template's content, while X.xlsx still holds the bytes written into
    // it.
    QCOMPARE(readXlsxWorkbook(s.opened.first()).sheet.text(3, 2), QStringLiteral("Результаты оценивания"));
}

namespace {

// A template with known sizes: rows 20 pt high, row 2 30 pt; column A 75 px, B 6 px, the others 64 px.
QString sizedTemplate(const Session& s)
{
    // A workbook built in code, not from the real template, so cell positions follow from round
    // numbers. Saved as .xlsx in the session directory and used as a template.
    XlsxWorkbook book;
    book.sheet.setDefaultRowHeight(20);
    book.sheet.setRowHeight(2, 30);
    book.sheet.setColumnWidth(1, 1, 10);
    book.sheet.setColumnWidth(2, 2, 0.5);
    const QString path = s.path(QStringLiteral("sizes.xlsx"));
    writeXlsxWorkbook(path, book);
    return path;
}

} // namespace

void TestXlsxApplication::positions_data()
{
    QTest::addColumn<QString>("cell");
    QTest::addColumn<double>("top");
    QTest::addColumn<double>("left");

    // Top sums the heights of the rows above, and Left sums the widths of the columns to the left,
    // turned into points at 0.75 pt per px. For C3: 20 + 30 = 50 pt, and (75 + 6) × 0.75 = 60.75
    // pt.
    QTest::newRow("A1") << QStringLiteral("A1") << 0.0 << 0.0;
    QTest::newRow("C3") << QStringLiteral("C3") << 50.0 << 60.75;
    // E5: 20 + 30 + 20 + 20 = 90 pt down, and (75 + 6 + 64 + 64) × 0.75 = 156.75 pt across.
    QTest::newRow("E5") << QStringLiteral("E5") << 90.0 << 156.75;
}

void TestXlsxApplication::positions()
{
    QFETCH(QString, cell);
    QFETCH(double, top);
    QFETCH(double, left);
    Session s;
    s.app->Workbooks().Add(sizedTemplate(s));
    // Only the top left corner decides Top and Left. The far corner F9 is there to make the range
    // more than one cell.
    ExcelRange range = s.sheet().Range(cell, QStringLiteral("F9"));
    QCOMPARE(range.Top(), top);
    QCOMPARE(range.Left(), left);
}

void TestXlsxApplication::pictureOffsets()
{
    Session s;
    s.app->Workbooks().Add(sizedTemplate(s));
    const QString bmp = s.path(QStringLiteral("chart.bmp"));
    QImage(10, 10, QImage::Format_RGB32).save(bmp, "BMP");
    ExcelPicture picture = s.sheet().Pictures().Insert(bmp);
    // 57.5 pt falls in C3's row, the second zero-based row, 7.5 pt below its top: 7.5 / 0.75 = 10
    // px. 63.75 pt falls in column C, 3 pt = 4 px from its left. The anchor must keep these
    // offsets in EMU.
    picture.setTop(50 + 7.5);
    picture.setLeft(60.75 + 3);
    s.app->setVisible(true);
    const Anchor anchor = anchorOf(XlsxPackage(s.app->savedFile()));
    QCOMPARE(anchor.pictures, 1);
    QCOMPARE(anchor.row, 2);
    QCOMPARE(anchor.rowOff, 10 * EmuPerPixel);
    QCOMPARE(anchor.col, 2);
    QCOMPARE(anchor.colOff, 4 * EmuPerPixel);
}

// The workbook and the template are valid whatever numeric locale the program runs under: every number in the
// package's XML has a decimal point, and the files read back in our reader and in openpyxl, which refuses a comma.
void TestXlsxApplication::validUnderEveryLocale_data()
{
    QTest::addColumn<QString>("locale");
    QTest::newRow("C") << "C";
    QTest::newRow("Russian") << "ru_RU.UTF-8";
    QTest::newRow("German") << "de_DE.UTF-8";
}

void TestXlsxApplication::validUnderEveryLocale()
{
    QFETCH(QString, locale);
    // The current locale name is copied before it changes, because the string setlocale returns
    // can be overwritten by the next setlocale call.
    const QByteArray before = std::setlocale(LC_ALL, nullptr);
    // The locale goes back when the function returns, including through a failed QVERIFY or a
    // QSKIP, so later tests run under the one they started with.
    const auto restore = qScopeGuard([&before] { std::setlocale(LC_ALL, before.constData()); });
    QVERIFY2(std::setlocale(LC_ALL, locale.toLatin1().constData()),
             "the locale is missing: scripts/install-deps.sh makes it");

    Session s;
    // Named .xlsx here for openpyxl, which goes by the name; the content is the template's.
    const QString templatePath = s.path(QStringLiteral("Koltra.xlsx"));
    // The template is written under the locale being tested, so any number formatted by the locale
    // would show up in its XML.
    KoltraTemplate::writeTemplate(templatePath);
    s.app->Workbooks().Add(templatePath);
    s.app->Run(QStringLiteral("CreateTable"), 3, 0, 1);
    s.range("N12", "N12").setValue(QStringLiteral("2"));
    QImage chart(30, 20, QImage::Format_RGB32);
    chart.fill(Qt::blue);
    QVERIFY(chart.save(s.path(QStringLiteral("chart.bmp")), "BMP"));
    ExcelPicture picture = s.sheet().Pictures().Insert(s.path(QStringLiteral("chart.bmp")));
    // 3.75 pt is 5 px into the cell in each direction. This produces non-zero offsets that must be
    // written with a decimal point, if at all.
    picture.setTop(s.range("B30", "B30").Top() + 3.75); // offsets within the cell
    picture.setLeft(s.range("B30", "B30").Left() + 3.75);
    s.sheet().PageSetup().setZoom(73);
    s.sheet().PageSetup().setPrintTitleRows(QStringLiteral("$10:$11"));
    s.app->setVisible(true);

    // Matches an attribute value written with a decimal comma, such as ="12,5". Only .xml and
    // .rels parts are scanned, which leaves media out.
    const QRegularExpression decimalComma(QStringLiteral("=\"-?[0-9]+,[0-9]+\""));
    for (const QString& file : {templatePath, s.app->savedFile()}) {
        const XlsxPackage package(file);
        for (const QString& part : package.entries()) {
            if (!part.endsWith(QLatin1String(".xml")) && !part.endsWith(QLatin1String(".rels")))
                continue;
            const QString xml = QString::fromUtf8(package.read(part));
            const QRegularExpressionMatch comma = decimalComma.match(xml);
            QVERIFY2(!comma.hasMatch(), qPrintable(part + QStringLiteral(": ") + comma.captured()));
        }
        const QString sheetXml = QString::fromUtf8(package.read(QStringLiteral("xl/worksheets/sheet1.xml")));
        QRegularExpressionMatchIterator widths =
            QRegularExpression(QStringLiteral(" (width|left|right|top|bottom)=\"([^\"]*)\"")).globalMatch(sheetXml);
        int numbers = 0;
        while (widths.hasNext()) {
            const QString value = widths.next().captured(2);
            bool ok = false;
            value.toDouble(&ok);
            QVERIFY2(ok, qPrintable(value));
            ++numbers;
        }
        QVERIFY(numbers > 4);
        // Both the template and the saved workbook read back with grid columns of 28 px.
        QCOMPARE(pixels(readXlsxWorkbook(file).sheet, 2), 28);
    }

    // The system's Python, which Debian's openpyxl belongs to, before any other on the path.
    QString python = QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")});
    if (python.isEmpty())
        python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty())
        QSKIP("python3 is not installed");
    QProcess openpyxl;
    // The script loads each file with openpyxl and prints column B's width and the left margin,
    // one line per file, in the order given.
    openpyxl.start(python, {QStringLiteral("-c"),
                            QStringLiteral("import sys, openpyxl\n"
                                           "for f in sys.argv[1:]:\n"
                                           "    ws = openpyxl.load_workbook(f).active\n"
                                           "    print(ws.column_dimensions['B'].width, ws.page_margins.left)\n"),
                            templatePath, s.app->savedFile()});
    QVERIFY(openpyxl.waitForFinished(60000));
    QVERIFY2(openpyxl.exitCode() == 0, openpyxl.readAllStandardError().constData());
    const QStringList lines = QString::fromUtf8(openpyxl.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    for (const QString& line : lines) {
        const QStringList values = line.split(' ');
        QCOMPARE(values.size(), 2);
        const double width = values.at(0).toDouble();
        // 28 px is a little under 4 characters wide, so anything outside 3 to 5 means the width
        // was misread.
        QVERIFY2(width > 3 && width < 5, qPrintable(line)); // the grid's columns of 28 pixels
        QCOMPARE(values.at(1), QStringLiteral("0.5"));
    }
}

// A text given to Value becomes a number when it reads as one in the user's locale, as the spreadsheet program
// does when it is typed; the decimals it was written with stay in view.
void TestXlsxApplication::numbersAsTheUserTypesThem_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("numeric");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("format");

    // The expected format keeps the decimals the text was written with: "9,50" gets "0.00" and
    // "3,5" gets "0.0". Whole numbers get no format.
    QTest::newRow("whole") << "12" << true << 12.0 << "";
    QTest::newRow("score") << "9,50" << true << 9.5 << "0.00";
    QTest::newRow("one decimal") << "3,5" << true << 3.5 << "0.0";
    QTest::newRow("zero") << "0" << true << 0.0 << "";
    QTest::newRow("negative") << "-3" << true << -3.0 << "";
    // In the Russian locale the decimal mark is a comma, so "9.50" stays text.
    QTest::newRow("point in a Russian locale") << "9.50" << false << 0.0 << "";
    QTest::newRow("date") << "13.12.2026" << false << 0.0 << "";
    // Each of these stays text exactly as given: leading zeros, a group separator, an exponent,
    // more than fifteen significant digits, a formula, a lone sign, a list of two members, and a
    // name.
    QTest::newRow("leading zeros") << "007" << false << 0.0 << "";
    QTest::newRow("group separator") << "1 234" << false << 0.0 << "";
    QTest::newRow("exponent") << "1e5" << false << 0.0 << "";
    QTest::newRow("more digits than a number keeps") << "1234567890123456" << false << 0.0 << "";
    QTest::newRow("formula") << "=1+1" << false << 0.0 << "";
    QTest::newRow("mark") << "+" << false << 0.0 << "";
    QTest::newRow("two members on a cell") << "5, 12" << false << 0.0 << "";
    QTest::newRow("name") << "Иванов Иван" << false << 0.0 << "";
}

void TestXlsxApplication::numbersAsTheUserTypesThem()
{
    QFETCH(QString, text);
    QFETCH(bool, numeric);
    QFETCH(double, value);
    QFETCH(QString, format);

    Session s;
    // Numbers are recognised in the application's locale, set here regardless of the locale the
    // test runs under.
    s.app->setLocale(QLocale(QLocale::Russian, QLocale::Russia));
    s.app->Workbooks().Add(TemplatePath);
    s.range("C20", "C20").setValue(text);
    // The same text also goes through the list form of setValue into D20:E20. This shows the
    // single-cell and list paths convert alike.
    s.sheet().Range(QStringLiteral("D20"), QStringLiteral("E20")).setValue(QStringList{text, text});
    s.app->setVisible(true);

    const XlsxSheet sheet = readXlsxWorkbook(s.app->savedFile()).sheet;
    for (int column : {3, 4, 5}) {
        QCOMPARE(sheet.number(20, column).has_value(), numeric);
        if (numeric)
            QCOMPARE(*sheet.number(20, column), value);
        else
            QCOMPARE(sheet.text(20, column), text);
        // Texts, like whole numbers, carry an empty number format.
        QCOMPARE(sheet.style(20, column).numberFormat, format);
    }
    QVERIFY2(!XlsxPackage(s.app->savedFile()).read(QStringLiteral("xl/worksheets/sheet1.xml")).contains("<f>"),
             "never a formula");
}

// The page setup the export makes, read back from the package.
void TestXlsxApplication::printSetup()
{
    Session s;
    s.app->Workbooks().Add(TemplatePath);
    ExcelPageSetup page = s.sheet().PageSetup();
    page.setPaperSize(Excel::xlPaperA4);
    page.setOrientation(Excel::xlLandscape);
    page.setPrintTitleRows(QStringLiteral("$10:$11"));
    page.setZoom(64);
    // Breaks added out of order read back sorted, as {20, 40}.
    s.sheet().HPageBreaks().Add(s.range("A40", "A40"));
    s.sheet().HPageBreaks().Add(s.range("A20", "A20"));
    // 36 pt is half an inch. The top margin is 0.6 in, that is 43.2 pt.
    QCOMPARE(page.LeftMargin(), 36.0); // the template's half an inch
    QCOMPARE(page.TopMargin(), 0.6 * 72);
    // A zoom of 5 is refused, as are title rows given last row first. Neither call changes the
    // settings saved below.
    QVERIFY_THROWS_EXCEPTION(ExcelError, page.setZoom(5));
    QVERIFY_THROWS_EXCEPTION(ExcelError, page.setPrintTitleRows(QStringLiteral("$11:$10")));
    s.app->setVisible(true);

    const XlsxPageSetup read = readXlsxWorkbook(s.app->savedFile()).sheet.page;
    // The A4 set through xlPaperA4 is stored as OOXML paper size 9.
    QCOMPARE(read.paperSize, 9);
    QVERIFY(read.landscape);
    QVERIFY2(!read.fitToPageWidth, "a scale, so that the page breaks hold");
    QCOMPARE(read.scale, 64);
    QCOMPARE(QPoint(read.titleFirstRow, read.titleLastRow), QPoint(10, 11));
    QCOMPARE(read.rowBreaks, (QVector<int>{20, 40}));
    // Margins are stored in inches, so the 36 pt read above comes back as 0.5.
    QCOMPARE(read.leftMargin, 0.5);
}

// A workbook that cannot be saved says why in words the user can act on, with the library's own text after them.
void TestXlsxApplication::saveFailuresInWords_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("reason");
    // A path in a folder that does not exist, so the file cannot even be created.
    QTest::newRow("no such folder")
        << "/nonexistent-folder/Книга.xlsx"
        << "файл не удается создать. Проверьте, что папка существует и доступна для записи.";
#ifdef Q_OS_UNIX
    // A full disk, played by a file size limit in a child process.
    QTest::newRow("a full disk") << QString()
                                 << "файл не удалось записать до конца. Проверьте, что на диске есть место и папка "
                                    "доступна для записи.";
#endif
}

void TestXlsxApplication::saveFailuresInWords()
{
    QFETCH(QString, path);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    // The row's path is empty only for the full-disk case, which needs a writable folder so that
    // the failure comes from the size limit.
    const bool full = path.isEmpty();
    if (full)
        path = dir.filePath(QStringLiteral("Книга.xlsx"));
    XlsxWorkbook book;
    // Two thousand rows, so the package cannot be finished within the 4096-byte file size limit
    // set in the child.
    for (int row = 1; row <= 2000; ++row)
        book.sheet.setText(row, 1, QStringLiteral("Проба %1").arg(row));
    // The message must be exactly two lines: first the sentence with the native path and the
    // reason, then the library's own text in parentheses, more than ten characters long.
    const auto check = [&](const ExcelError& e) {
        const QStringList lines = e.message().split('\n');
        return lines.size() == 2 &&
               lines.at(0) == QStringLiteral("Не удается сохранить книгу \"%1\": %2")
                                  .arg(QDir::toNativeSeparators(path), reason) &&
               lines.at(1).startsWith('(') && lines.at(1).endsWith(')') && lines.at(1).size() > 10;
    };
#ifdef Q_OS_UNIX
    if (full) {
        // The size limit is set in a child process, so the test process itself can still write
        // files afterwards.
        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            // With SIGXFSZ ignored, a write past the limit fails with an error instead of killing
            // the process, so the writer sees the failure and reports it.
            signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{rlim_t(4096), rlim_t(4096)};
            setrlimit(RLIMIT_FSIZE, &limit);
            try {
                // _exit ends the child without running the parent's exit handlers or destructors.
                // The result comes back only through the exit status.
                writeXlsxWorkbook(path, book);
            } catch (const ExcelError& e) {
                // Besides the message, the failed save must leave no file at the path.
                _exit(check(e) && !QFileInfo::exists(path) ? 0 : 1);
            }
            _exit(2);
        }
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0); // 1: another message or the file left behind; 2: reported saved
        return;
    }
#endif
    // The remaining row, or any row where fork is not available: write in this process and expect
    // ExcelError.
    try {
        writeXlsxWorkbook(path, book);
        QFAIL("the workbook was reported saved");
    } catch (const ExcelError& e) {
        QVERIFY2(check(e), qPrintable(e.message()));
    }
}

// Templates no spreadsheet program writes, each refused with the template's name and the reason, before it takes
// the memory or the time its content asks for. The bounds hold for the workbook, however its content is spread over
// sheets.
void TestXlsxApplication::hostileTemplates_data()
{
    QTest::addColumn<QByteArrayList>("sheets"); // each sheet's part, inside <worksheet>
    QTest::addColumn<QString>("reason");

    // The merged area runs from row 5000 to the sheet's last cell. It is refused for lying outside
    // the 65536 rows and the columns the reader takes.
    QTest::newRow("a merged area over the rest of the sheet")
        << QByteArrayList{"<sheetData/><mergeCells><mergeCell ref='A5000:XFD1048576'/></mergeCells>"}
        << "объединенная область A5000:XFD1048576 выходит за строку 65536 или столбец AMJ";
    // Returns a sheet part with one A:B merge per row, from `from` to `to`. merges(1, 2001) makes
    // 2001 areas, one past the bound.
    const auto merges = [](int from, int to) {
        QByteArray part("<sheetData/><mergeCells>");
        for (int k = from; k <= to; ++k)
            part += "<mergeCell ref='A" + QByteArray::number(k) + ":B" + QByteArray::number(k) + "'/>";
        return part + "</mergeCells>";
    };
    QTest::newRow("too many merged areas")
        << QByteArrayList{merges(1, 2001)} << "в книге больше 2000 объединенных областей";
    // 1000 + 1001 = 2001 areas across two sheets, which shows the bound counts the whole workbook.
    QTest::newRow("too many merged areas over two sheets")
        << QByteArrayList{merges(1, 1000), merges(1, 1001)} << "в книге больше 2000 объединенных областей";
    QByteArray largeMerges("<sheetData/><mergeCells>");
    // Eleven areas, each 80 columns by 2000 rows, start 90 columns apart so they do not overlap.
    // Each covers 160000 cells, 1760000 in all, past the bound of one million.
    for (int k = 0; k < 11; ++k)
        largeMerges += "<mergeCell ref='" + columnName(k * 90 + 1).toLatin1() +
                       "1:" + columnName(k * 90 + 80).toLatin1() + "2000'/>";
    QTest::newRow("merged areas of millions of cells")
        << QByteArrayList{largeMerges + "</mergeCells>"} << "объединенные области занимают больше 1000000 ячеек";
    // One row of cells without references, all holding 1. 200001 cells is one past the bound.
    const auto cells = [](int count) {
        QByteArray part("<sheetData><row r='1'>");
        for (int k = 0; k < count; ++k)
            part += "<c><v>1</v></c>";
        return part + "</row></sheetData>";
    };
    QTest::newRow("too many cells") << QByteArrayList{cells(200001)} << "в книге больше 200000 ячеек";
    QTest::newRow("too many cells over two sheets")
        << QByteArrayList{cells(100000), cells(100001)} << "в книге больше 200000 ячеек";
    // 256 empty sheets, one past the 255 allowed.
    QTest::newRow("too many sheets") << QByteArrayList(256, "<sheetData/>") << "в книге больше 255 листов";
    // 33 MB of blanks that pack into some 33 KB.
    QTest::newRow("a part that unpacks past the bound")
        << QByteArrayList{"<sheetData>" + QByteArray(33 * 1024 * 1024, ' ') + "</sheetData>"}
        << "часть xl/worksheets/sheet1.xml занимает после распаковки больше 32 МБ";
    // Each part is 30 MiB, under the per-part bound, but three together make 90 MiB, past the 64
    // MB bound for the whole workbook.
    QTest::newRow("sheets that together unpack past the bound")
        << QByteArrayList(3, "<sheetData>" + QByteArray(30 * 1024 * 1024, ' ') + "</sheetData>")
        << "части книги занимают после распаковки больше 64 МБ";
}

void TestXlsxApplication::hostileTemplates()
{
    QFETCH(QByteArrayList, sheets);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Koltra.xlt"));
    writeSheets(path, sheets);
    // The packed file stays under 2 MB, so the refusal must come from what the content claims, not
    // from the file's size.
    QVERIFY(QFileInfo(path).size() < 2 * 1024 * 1024);

    Session s;
    try {
        s.app->Workbooks().Add(path);
        QFAIL("the template was taken");
    } catch (const ExcelError& e) {
        // The message names the template by its absolute path with native separators and points to
        // where the program installs its templates.
        QCOMPARE(e.message(), QStringLiteral("Не удается открыть шаблон \"%1\": %2. Восстановите файл шаблона из "
                                             "установки программы (папка Templates).")
                                  .arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()), reason));
    }
    // After a refused template the application holds no workbook.
    QVERIFY(!s.app->workbook());
}

namespace {

// The drawing part of a saved sheet (1-based), found through the sheet's relationships.
QString drawingOf(const XlsxPackage& package, int sheet)
{
    // The sheet's relationships part. Without it the sheet has no drawing, and an empty string
    // comes back.
    const QString rels = QStringLiteral("xl/worksheets/_rels/sheet%1.xml.rels").arg(sheet);
    if (!package.contains(rels))
        return {};
    // The drawing's target is relative to xl/worksheets, so "../drawings/drawingN.xml" becomes
    // xl/drawings/drawingN.xml. A part with no drawing target also gives an empty string.
    const QRegularExpressionMatch drawing =
        QRegularExpression(QStringLiteral("Target=\"../(drawings/drawing\\d+\\.xml)\"")).match(package.read(rels));
    return drawing.hasMatch() ? QString::fromUtf8(package.read(QStringLiteral("xl/") + drawing.captured(1)))
                              : QString();
}

} // namespace

// A sheet added to a workbook made from the template takes every call of the object model by its index, keeps its
// own look, page setup and pictures, and comes out named and in order, in our reader and in openpyxl.
void TestXlsxApplication::secondSheet()
{
    Session s(QStringLiteral("Два листа"));
    // In the Russian locale "0,375" becomes the number 0.375 with format "0.000", and "12" becomes
    // 12.
    s.app->setLocale(QLocale(QLocale::Russian, QLocale::Russia));
    s.app->Workbooks().Add(TemplatePath);
    QCOMPARE(s.app->Worksheets().Count(), 1);
    // Add returns the new sheet, placed after the template's sheet. The count goes from one to
    // two.
    ExcelWorksheet second = s.app->Worksheets().Add(QStringLiteral("Согласованность"));
    QCOMPARE(s.app->Worksheets().Count(), 2);

    const auto range = [&second](const char* corner1, const char* corner2) {
        return second.Range(QString::fromLatin1(corner1), QString::fromLatin1(corner2));
    };
    const QString sentence = QStringLiteral("Коэффициент согласованности показывает, насколько единодушна группа.");
    range("A1", "A1").setValue(sentence);
    range("A1", "A1").setWrapText(true);
    // A width of 30 on A:C. The read-back checks that D, beyond the range, keeps the workbook's
    // standard width.
    range("A1", "C1").setColumnWidth(30);
    range("A3", "B4")
        .setValue(QVector<QStringList>{{QStringLiteral("Коэффициент"), QStringLiteral("0,375")},
                                       {QStringLiteral("Участников"), QStringLiteral("12")}});
    range("A3", "A4").Font().setBold(true);
    // With false, Merge makes A6:B6 a single area, as the merge list read back shows.
    range("A6", "B6").Merge(false);
    second.PageSetup().setOrientation(Excel::xlPortrait);
    second.PageSetup().setZoom(80);
    second.PageSetup().setPrintTitleRows(QStringLiteral("$1:$1"));
    second.HPageBreaks().Add(range("A30", "A30"));
    QImage chart(50, 40, QImage::Format_RGB32);
    chart.fill(Qt::darkGreen);
    // Inserted straight from a QImage, with no file. 50 × 40 px at 0.75 pt per px gives 37.5 × 30
    // pt.
    ExcelPicture onSecond = second.Pictures().Insert(chart);
    QCOMPARE(onSecond.Width(), 37.5); // 96 dots per inch
    QCOMPARE(onSecond.Height(), 30.0);
    // The first sheet's picture goes in after the second's: ids belong to the application, not to a sheet.
    QImage other(20, 10, QImage::Format_RGB32);
    other.fill(Qt::red);
    const QString bmp = s.path(QStringLiteral("chart.bmp"));
    QVERIFY(other.save(bmp, "BMP"));
    // Only its top is set, to B40's. Its left stays 0, so the anchor's column is 0, and B40 is
    // zero-based row 39.
    ExcelPicture onFirst = s.sheet().Pictures().Insert(bmp);
    onSecond.setTop(range("C8", "C8").Top());
    onSecond.setLeft(range("C8", "C8").Left());
    onFirst.setTop(s.range("B40", "B40").Top());
    // Written after the second sheet was filled, to show that the first sheet is still reachable
    // and kept apart.
    s.range("B5", "B5").setValue(QStringLiteral("Первый лист"));
    s.app->setVisible(true);

    const XlsxWorkbook book = readXlsxWorkbook(s.app->savedFile());
    // The template's sheet keeps its own name, and the added sheet follows it.
    QCOMPARE(book.sheetNames(), (QStringList{QStringLiteral("Результаты"), QStringLiteral("Согласованность")}));
    const XlsxSheet& first = book.sheet;
    QCOMPARE(first.text(5, 2), QStringLiteral("Первый лист"));
    // The sentence went to the second sheet only. The first keeps the template's page, with no
    // title rows and no breaks, because those were set on the second sheet alone.
    QCOMPARE(first.text(1, 1), QString());
    QCOMPARE(first.text(3, 2), QStringLiteral("Результаты оценивания"));
    QVERIFY(first.page.landscape);
    QCOMPARE(first.page.titleFirstRow, 0);
    QCOMPARE(first.page.rowBreaks, QVector<int>());

    const XlsxSheet& x = book.sheetAt(2);
    QCOMPARE(x.text(1, 1), sentence);
    QVERIFY(x.style(1, 1).wrap);
    QVERIFY(!x.style(1, 1).font.bold);
    QCOMPARE(x.text(3, 1), QStringLiteral("Коэффициент"));
    QVERIFY(x.style(3, 1).font.bold && x.style(4, 1).font.bold);
    QCOMPARE(x.number(3, 2), std::optional<double>(0.375));
    QCOMPARE(x.style(3, 2).numberFormat, QStringLiteral("0.000"));
    QCOMPARE(x.number(4, 2), std::optional<double>(12));
    QCOMPARE(x.merges(), QVector<CellRect>{(CellRect{6, 1, 6, 2})});
    for (int column : {1, 2, 3})
        QCOMPARE(pixels(x, column), XlsxSheet::columnPixels(30));
    // Beyond what was set, the workbook's default look, not the template sheet's grid.
    QCOMPARE(pixels(x, 4), XlsxSheet::columnPixels(XlsxSheet::StandardColumnWidth));
    QCOMPARE(x.rowHeight(2), XlsxSheet::StandardRowHeight);
    QCOMPARE(x.style(2, 2), XlsxStyle());
    QVERIFY(!x.page.landscape);
    QCOMPARE(x.page.scale, 80);
    QCOMPARE(QPoint(x.page.titleFirstRow, x.page.titleLastRow), QPoint(1, 1));
    QCOMPARE(x.page.rowBreaks, QVector<int>{30});

    // Each sheet's drawing holds its own picture, anchored by its cell and its size.
    const XlsxPackage package(s.app->savedFile());
    // A drawing passes when it has exactly one one-cell anchor and no two-cell anchor, starts at
    // the given zero-based column and row with zero offsets, and has a size equal to the picture's
    // pixels in EMU.
    const auto anchored = [](const QString& drawing, int col, int row, int width, int height) {
        return drawing.count(QStringLiteral("<xdr:oneCellAnchor>")) == 1 && !drawing.contains(u"twoCellAnchor") &&
               drawing.contains(QStringLiteral("<xdr:from><xdr:col>%1</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>%2"
                                               "</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:from>")
                                    .arg(col)
                                    .arg(row)) &&
               drawing.contains(
                   QStringLiteral("<xdr:ext cx=\"%1\" cy=\"%2\"/>").arg(width * EmuPerPixel).arg(height * EmuPerPixel));
    };
    const QString firstDrawing = drawingOf(package, 1);
    const QString secondDrawing = drawingOf(package, 2);
    QVERIFY2(anchored(firstDrawing, 0, 39, 20, 10), qPrintable(firstDrawing));
    // C8 is zero-based column 2, row 7. The picture keeps its 50 × 40 px.
    QVERIFY2(anchored(secondDrawing, 2, 7, 50, 40), qPrintable(secondDrawing));

    QString python = QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")});
    if (python.isEmpty())
        QSKIP("python3 is not installed");
    QProcess openpyxl;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // This makes Python write its output as UTF-8 whatever the environment's locale, so the
    // Cyrillic sheet names and cell text decode here as UTF-8.
    environment.insert(QStringLiteral("PYTHONIOENCODING"), QStringLiteral("utf-8"));
    openpyxl.setProcessEnvironment(environment);
    // The script prints the sheet names joined with '|', then B3's value, A4's value and the
    // number of pictures on the second sheet.
    openpyxl.start(python, {QStringLiteral("-c"),
                            QStringLiteral("import sys, openpyxl\n"
                                           "book = openpyxl.load_workbook(sys.argv[1])\n"
                                           "sheet = book.worksheets[1]\n"
                                           "print('|'.join(book.sheetnames))\n"
                                           "print(sheet['B3'].value, sheet['A4'].value, len(sheet._images))\n"),
                            s.app->savedFile()});
    QVERIFY(openpyxl.waitForFinished(60000));
    QVERIFY2(openpyxl.exitCode() == 0, openpyxl.readAllStandardError().constData());
    QCOMPARE(QString::fromUtf8(openpyxl.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts),
             (QStringList{QStringLiteral("Результаты|Согласованность"), QStringLiteral("0.375 Участников 1")}));
}

// Names the spreadsheet program refuses for a sheet, and the nearest ones it takes.
void TestXlsxApplication::sheetNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reason"); // empty: taken

    // Adds a row. An empty reason means the name must be taken. Otherwise the reason is a part of
    // the message expected.
    const auto row = [](const char* tag, const QString& name, const char* reason) {
        QTest::newRow(tag) << name << QString::fromUtf8(reason);
    };
    row("empty", QString(), "имя листа не может быть пустым");
    // 32 letters is one past the limit. 31 is the longest name accepted.
    row("32 characters", QString(32, QChar(0x44F)), "имя листа длиннее 31 знака");
    row("31 characters", QString(31, QChar(0x44F)), "");
    // Each of the seven characters is put in the middle of a name, which is refused.
    for (const char* c : {":", "\\", "/", "?", "*", "[", "]"})
        QTest::addRow("holding %s", c) << QStringLiteral("Итог%1 группы").arg(QLatin1String(c))
                                       << QStringLiteral("имя листа не может содержать знаки");
    row("an apostrophe first", QStringLiteral("'Итог"), "апострофом");
    row("an apostrophe last", QStringLiteral("Итог'"), "апострофом");
    // An apostrophe is refused only at the start or the end of a name.
    row("an apostrophe inside", QStringLiteral("Д'Артаньян"), "");
    // Names are compared without regard to case, against both the template's sheet and one added
    // later.
    row("the template's sheet in other letters", QStringLiteral("РЕЗУЛЬТАТЫ"), "это имя уже занято");
    row("an added sheet in other letters", QStringLiteral("согласованность"), "это имя уже занято");
    // Blanks are not trimmed, so this name differs from the taken one and is saved exactly as
    // given.
    row("blanks around a taken name", QStringLiteral(" Согласованность "), "");
}

void TestXlsxApplication::sheetNames()
{
    QFETCH(QString, name);
    QFETCH(QString, reason);
    Session s;
    s.app->Workbooks().Add(TemplatePath);
    s.app->Worksheets().Add(QStringLiteral("Согласованность"));
    // An accepted name is saved and read back as the third sheet's name. A cell is written on it
    // first.
    if (reason.isEmpty()) {
        s.app->Worksheets().Add(name).Cells().Item(1, 1).setValue(QStringLiteral("Проба"));
        s.app->setVisible(true);
        QCOMPARE(readXlsxWorkbook(s.app->savedFile()).sheetAt(3).name, name);
        return;
    }
    try {
        s.app->Worksheets().Add(name);
        QFAIL("the name was taken");
    } catch (const ExcelError& e) {
        QVERIFY2(e.message().startsWith(QStringLiteral("Не удается назвать лист \"%1\": ").arg(name)) &&
                     e.message().contains(reason),
                 qPrintable(e.message()));
    }
    // A refused name adds no sheet, so the count stays at two.
    QCOMPARE(s.app->Worksheets().Count(), 2);
}

// A class list is read from the first sheet of a file from outside; what its other sheets hold does not count.
void TestXlsxApplication::onlyTheFirstSheetOfAFileFromOutside()
{
    QByteArray many("<sheetData><row r='1'>");
    // k runs from 0 to MaxCells inclusive, so the second sheet holds MaxCells + 1 cells, one past
    // the package's bound.
    for (int k = 0; k <= XlsxPackage::MaxCells; ++k)
        many += "<c><v>1</v></c>";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Список.xlsx"));
    writeSheets(path, {"<sheetData><row r='1'><c r='A1' t='inlineStr'><is><t>Иванов</t></is></c></row></sheetData>",
                       many + "</row></sheetData>"});
    // Reading only the first sheet never opens the second, so its excess cells are not counted.
    // Reading every sheet of the same file throws.
    const XlsxWorkbook book = readXlsxWorkbook(path, XlsxSheetsRead::First);
    QCOMPARE(book.sheetCount(), 1);
    QCOMPARE(book.sheet.text(1, 1), QStringLiteral("Иванов"));
    QVERIFY_THROWS_EXCEPTION(ExcelError, readXlsxWorkbook(path));
}

// Runs the tests under a QCoreApplication, without a GUI application object.
QTEST_GUILESS_MAIN(TestXlsxApplication)
#include "tst_xlsxapplication.moc"
