/*
 * Searches the member dataset `Men_Query` for the first record whose chosen field matches the
 * typed text. The press handler upper-cases both sides and walks the records, either from the
 * first one or from the one after the cursor. It stops on the first match and leaves the cursor
 * there. Otherwise `WalkGuard` puts the cursor back and a notice is shown. `ExecuteSearch_Form`
 * opens the dialog modally with the first field preselected.
 */
#include "people/Sour_Frm.h"

#include "data/DataMod.h"
#include "platform/DialogFrame.h"
#include "platform/ErrorDisplay.h"
#include "platform/Messages.h"
#include "ui_Sour_Frm.h"

#include <QButtonGroup>
#include <QIcon>

namespace {

QString fieldText(const Dataset& men, const QString& column)
{
    // Age is compared as its decimal text, so a prefix search for "3" matches ages 3 and 30 to 39,
    // while a whole-word search for "3" matches only 3.
    if (column == QLatin1String("AGE"))
        return QString::number(men.asInteger(column));
    return men.asString(column);
}

// Both texts are upper-cased already. An empty text begins every name, so it finds nothing unless the whole
// value is asked for.
bool matches(const QString& value, const QString& wanted, bool wholeWord)
{
    if (wholeWord)
        return value == wanted;
    return !wanted.isEmpty() && value.startsWith(wanted);
}

} // namespace

TSearch_Form::TSearch_Form(QWidget* parent) : QDialog(parent), ui(new Ui::TSearch_Form)
{
    ui->setupUi(this);
    DialogFrame::apply(this);
    ui->OK_Button->setIcon(QIcon(QStringLiteral(":/icons/search.svg")));
    ui->Cancel_Button->setIcon(QIcon(QStringLiteral(":/icons/cancel.svg")));
    TypeSearch_RG_Items = new QButtonGroup(this);
    TypeSearch_RG_Items->addButton(ui->TypeSearchBegin_RadioButton, FromBeginning);
    TypeSearch_RG_Items->addButton(ui->TypeSearchCursor_RadioButton, FromCursor);
    connect(ui->OK_Button, &QPushButton::clicked, this, &TSearch_Form::OK_ButtonClick);
    connect(ui->Cancel_Button, &QPushButton::clicked, this, &TSearch_Form::Cancel_ButtonClick);
}

TSearch_Form::~TSearch_Form() = default;

QString TSearch_Form::searchColumn(const QString& fieldText)
{
    if (fieldText == QStringLiteral("Фамилия, имя, отчество"))
        return QStringLiteral("FIO");
    if (fieldText == QStringLiteral("Возраст"))
        return QStringLiteral("AGE");
    if (fieldText == QStringLiteral("Группа"))
        return QStringLiteral("GROUP_NAME");
    return {};
}

void TSearch_Form::OK_ButtonClick()
{
    const QString column = searchColumn(ui->SourceField_ComboBox->currentText());
    const QString wanted = ui->Source_Edit->text().toUpper();
    const bool wholeWord = ui->WordFull_CheckBox->isChecked();
    // `checkedId()` gives -1 when no radio button is checked, so the scan then starts from the
    // first record.
    const bool fromCursor = TypeSearch_RG_Items->checkedId() == FromCursor;
    Dataset& men = Main_DataModule->Men_Query;
    bool found = false;
    // The member grid stays still during the scan; on an error or without a match the cursor goes back.
    const bool scanned = ErrorDisplay::run(this, [&] {
        WalkGuard walk(men);
        // Stepping past the current record first keeps a repeated search from finding the same
        // member again.
        if (fromCursor)
            men.next();
        else
            men.first();
        for (; !men.eof(); men.next()) {
            if (matches(fieldText(men, column).toUpper(), wanted, wholeWord)) {
                found = true;
                walk.keepPosition();
                return;
            }
        }
    });
    // When `ErrorDisplay::run` reports a failure, the "not found" notice is skipped.
    if (!scanned)
        return;
    if (found) {
        // The next press goes on after the member found.
        ui->TypeSearchCursor_RadioButton->setChecked(true);
        return;
    }
    Messages::notice(this, QStringLiteral("Тестируемый по заданному критерию не найден!"));
}

void TSearch_Form::Cancel_ButtonClick()
{
    reject();
}

void ExecuteSearch_Form(QWidget* parent)
{
    TSearch_Form form(parent);
    // The first field of the combo box is chosen on every opening.
    form.ui->SourceField_ComboBox->setCurrentIndex(0);
    DialogFrame::centerOnScreen(&form);
    form.exec();
}
