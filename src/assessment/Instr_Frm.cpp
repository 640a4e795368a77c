#include "assessment/Instr_Frm.h"

#include "app/DataMod.h"
#include "platform/DialogFrame.h"
#include "platform/RtfReader.h"
#include "ui_Instr_Frm.h"
#include "widgets/DesignScale.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QKeyEvent>

#include <stdexcept>

namespace {
const QSize DesignSize(425, 450);
const QSize ButtonDesignSize(169, 30);

QString instructionPath()
{
    const QString folder = Main_DataModule ? Main_DataModule->programDir() : QCoreApplication::applicationDirPath();
    return QDir(folder).filePath(QStringLiteral("Instruct.rtf"));
}

QByteArray readInstruction(const QString& path)
{
    QFile file(path);
    QByteArray content;
    if (file.open(QIODevice::ReadOnly)) {
        if (file.size() > RtfReader::MaxDocumentBytes)
            throw std::runtime_error(
                QStringLiteral("Файл инструкции \"%1\" слишком велик: %2 МБ. Допускается не более %3 МБ; сократите "
                               "текст инструкции.")
                    .arg(QDir::toNativeSeparators(path))
                    .arg(QLocale().toString(double(file.size()) / (1024 * 1024), 'f', 1))
                    .arg(RtfReader::MaxDocumentBytes / (1024 * 1024))
                    .toStdString());
        content = file.read(RtfReader::MaxDocumentBytes);
    }
    if (file.error() != QFileDevice::NoError)
        throw std::runtime_error(QStringLiteral("Не удается открыть файл инструкции \"%1\": %2")
                                     .arg(QDir::toNativeSeparators(path), file.errorString())
                                     .toStdString());
    return content;
}
} // namespace

TInstr_Form::TInstr_Form(QWidget* parent) : QDialog(parent), ui(new Ui::TInstr_Form)
{
    ui->setupUi(this);
    DialogFrame::apply(this);
    ui->BeginTest_But->setMinimumSize(DesignScale::scaled(ButtonDesignSize, ui->BeginTest_But->font()));
    resize(DesignScale::scaled(DesignSize, font()));
    connect(ui->BeginTest_But, &QPushButton::clicked, this, &TInstr_Form::BeginTest_ButClick);
}

TInstr_Form::~TInstr_Form() = default;

void TInstr_Form::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TInstr_Form::keyPressEvent(QKeyEvent* event)
{
    if (!DialogFrame::swallowEscape(event))
        QDialog::keyPressEvent(event);
}

void TInstr_Form::FormShow()
{
    ui->BeginTest_But->setFocus();
}

void TInstr_Form::BeginTest_ButClick()
{
    accept();
}

void ExecuteInstr_Form(QWidget* parent)
{
    const QString html = RtfReader::toHtml(readInstruction(instructionPath()));
    TInstr_Form form(parent);
    form.ui->Instruct_RichEdit->setHtml(html);
    DialogFrame::centerOnScreen(&form);
    form.exec();
}
