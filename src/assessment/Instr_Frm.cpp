/*
 * Shows the instruction a rater reads before the paired comparison. ExecuteInstr_Form reads the
 * instruction file and converts it from RTF to HTML before it builds the dialog, so a read error
 * is thrown while no window exists yet. The constructor scales the window and the start button
 * from their design sizes to the current font. Accepting is the dialog's only way out.
 */
#include "assessment/Instr_Frm.h"

#include "data/DataLocation.h"
#include "data/DataMod.h"
#include "assessment/Instruction.h"
#include "platform/DialogFrame.h"
#include "platform/RtfReader.h"
#include "ui_Instr_Frm.h"
#include "widgets/DesignScale.h"

#include <QKeyEvent>

namespace {
const QSize DesignSize(425, 450);
const QSize ButtonDesignSize(169, 30);

QString instructionPath()
{
    // Without a data module, the program folder falls back to the files folder of the current
    // DataLocation.
    return Instruction::path(Main_DataModule ? Main_DataModule->programDir() : DataLocation::current().filesDir);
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
    // Reading comes first: if Instruction::read throws, the form is never constructed.
    const QString html = RtfReader::toHtml(Instruction::read(instructionPath()));
    TInstr_Form form(parent);
    form.ui->Instruct_RichEdit->setHtml(html);
    DialogFrame::centerOnScreen(&form);
    form.exec();
}
