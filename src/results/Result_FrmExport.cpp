// The results window's export into a workbook made from the template beside the program.

#include "app/DataMod.h"
#include "platform/ExcelApplication.h"
#include "platform/Messages.h"
#include "platform/Shell.h"
#include "results/ExcelExport.h"
#include "results/KoltraTemplate.h"
#include "results/Result_Frm.h"
#include "ui_Result_Frm.h"
#include "widgets/BubbleChart.h"
#include "widgets/DataGrid.h"
#include "widgets/RankGrid.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

TResult_Form::ExcelFactory& excelFactory()
{
    static TResult_Form::ExcelFactory factory;
    return factory;
}

QString documentsFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return documents.isEmpty() ? QDir::homePath() : documents;
}

} // namespace

void TResult_Form::setExcelFactoryForTesting(ExcelFactory factory)
{
    excelFactory() = std::move(factory);
}

std::unique_ptr<ExcelApplication> TResult_Form::newExcel(const QString& documentName)
{
    if (excelFactory())
        return excelFactory()(documentName);
    // The workbook opens in the desktop's spreadsheet program; where there is none, the user learns where it is.
    return KoltraTemplate::makeApplication(documentsFolder(), documentName, [this](const QString& path) {
        if (!Shell::open(path))
            Messages::information(this, QStringLiteral("Информация"),
                                  QStringLiteral("Книга сохранена в файле\n%1\n\nОткройте ее программой для работы с "
                                                 "электронными таблицами.")
                                      .arg(QDir::toNativeSeparators(path)));
    });
}

void TResult_Form::Export_ActionExecute()
{
    const QString programFolder = Main_DataModule->programDir();
    const QString templatePath = ExcelExport::templatePath(programFolder);
    if (!QFileInfo(templatePath).isFile()) {
        Messages::error(this, QStringLiteral("Ошибка экспорта в Excel"),
                        QStringLiteral("Не обнаружен файл шаблона. Экспорт в Excel невозможен."));
        return;
    }

    ExcelExport::Source source;
    source.resultTable = &m_tables.resTable();
    source.title = titleText();
    source.groupName = groupText();
    source.testDate = dateText();
    source.comments = Main_DataModule->Group_Query.asString(QStringLiteral("Comments"));
    source.nameShown = !ui->Result_Grid->isColumnHidden(NameColumn);
    source.isShowExpert = FIsShowExpert;
    source.rankCell = [grid = ui->Rang_Grid](int column, int row) { return grid->cell(column, row); };
    source.saveChart = [chart = ui->Chart1](const QString& fileName) {
        if (!chart->saveToBmp(fileName))
            throw ExcelError(QStringLiteral("Не удается сохранить рисунок графика в файл \"%1\".")
                                 .arg(QDir::toNativeSeparators(fileName)));
    };

    const std::unique_ptr<ExcelApplication> ToExcel = newExcel(groupText() + QStringLiteral(" - ") + titleText());
    ExcelExport::run(*ToExcel, templatePath, ExcelExport::picturePath(programFolder), source);
}
