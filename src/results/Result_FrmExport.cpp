// The results window's export into a workbook made from the template beside the program.

#include "data/DataMod.h"
#include "platform/ExcelApplication.h"
#include "platform/Messages.h"
#include "platform/Shell.h"
#include "results/ExcelExport.h"
#include "results/KoltraTemplate.h"
#include "results/Result_Frm.h"
#include "ui_Result_Frm.h"
#include "widgets/BubbleChart.h"
#include "widgets/DataGrid.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

// A function-local static holds the factory for every window; it stays empty unless a test sets
// one, and then newExcel builds the template-based application.
TResult_Form::ExcelFactory& excelFactory()
{
    static TResult_Form::ExcelFactory factory;
    return factory;
}

QString documentsFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // When Qt reports no documents location, the workbook goes to the home folder instead.
    return documents.isEmpty() ? QDir::homePath() : documents;
}

} // namespace

void TResult_Form::setExcelFactoryForTesting(ExcelFactory factory)
{
    excelFactory() = std::move(factory);
}

std::unique_ptr<ExcelApplication> TResult_Form::newExcel(const QString& documentName)
{
    // The window says where the workbook is whatever the desktop does with it: an opener reports success as soon as
    // it starts, even when nothing shows the file.
    const auto saved = [this](const QString& path) { showSavedWorkbook(path); };
    // A factory set for testing receives only the reporting callback, so the desktop opener and
    // its fallback message are skipped.
    if (excelFactory())
        return excelFactory()(documentName, saved);
    return KoltraTemplate::makeApplication(documentsFolder(), documentName, [this, saved](const QString& path) {
        saved(path);
        // When the desktop cannot open the workbook, the message repeats its full path so the user
        // can find it.
        if (!Shell::open(path))
            Messages::information(this, QStringLiteral("Информация"),
                                  QStringLiteral("Книга сохранена в файле\n%1\n\nОткройте ее программой для работы с "
                                                 "электронными таблицами.")
                                      .arg(QDir::toNativeSeparators(path)));
    });
}

void TResult_Form::showSavedWorkbook(const QString& path)
{
    // The path is kept for OpenFolder_ButClick, which opens the folder that holds it.
    m_savedWorkbook = path;
    ui->Saved_Label->setFullText(QStringLiteral("Книга сохранена: ") + QDir::toNativeSeparators(path));
    ui->Saved_Label->show();
    ui->OpenFolder_But->show();
}

void TResult_Form::OpenFolder_ButClick()
{
    // The folder comes from the last saved workbook's absolute path, not from the documents
    // location.
    const QString folder = QFileInfo(m_savedWorkbook).absolutePath();
    if (!Shell::open(folder))
        Messages::information(this, QStringLiteral("Информация"),
                              QStringLiteral("Не удалось открыть папку\n%1").arg(QDir::toNativeSeparators(folder)));
}

void TResult_Form::Export_ActionExecute()
{
    const QString programFolder = Main_DataModule->programDir();
    const QString templatePath = ExcelExport::templatePath(programFolder);
    // The template is checked before anything is gathered or any application is made.
    if (!QFileInfo(templatePath).isFile()) {
        Messages::error(this, QStringLiteral("Ошибка экспорта в Excel"),
                        QStringLiteral("Не обнаружен файл шаблона. Экспорт в Excel невозможен."));
        return;
    }

    ExcelExport::Source source;
    source.result = &m_result;
    const MemTable& table = m_tables.resTable();
    const int idColumn = table.fieldIndex(QStringLiteral("ID_Men"));
    // The workbook follows the grid's current row order: each table row, matched by its ID_Men,
    // gives the position of that member in m_result.
    for (int row = 0; row < table.recordCount(); ++row)
        source.order << m_result.rowOf(table.valueAt(row, idColumn).toLongLong());
    source.title = titleText();
    source.groupName = groupText();
    source.testDate = dateText();
    source.comments = Main_DataModule->Group_Query.asString(QStringLiteral("Comments"));
    source.damageNotice = FDamageNotice;
    // The workbook shows names only while the grid's name column is visible.
    source.nameShown = !ui->Result_Grid->isColumnHidden(NameColumn);
    source.isShowExpert = FIsShowExpert;
    // A page never shown has not been laid out: the chart takes the size it has on its page before it is drawn.
    if (!ui->Chart1->isVisible()) {
        // The page takes the size of the page now shown, and its layout is activated, so
        // renderImage draws the chart at the size it would have on screen.
        ui->TabSheet2->resize(ui->PageControl1->currentWidget()->size());
        ui->TabSheet2->layout()->activate();
    }
    source.chart = ui->Chart1->renderImage();

    // The application lives only until run returns, and it is released when this method ends.
    const std::unique_ptr<ExcelApplication> ToExcel = newExcel(ExcelExport::documentName(groupText(), titleText()));
    ExcelExport::run(*ToExcel, templatePath, source);
}
