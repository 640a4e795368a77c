/*
 * A dialog that adds a member to a group or edits one, with a spin box that lets an out-of-range
 * number be typed and then clamps it. ExecuteAddTester_Form fills the form in one of two ways:
 * with a proposed free number when Men_ID is -1, or from the current row of Men_Query otherwise.
 * It then runs the form modally. On OK the form writes through PeopleRecords inside
 * ErrorDisplay::attempt, and the stored key comes back through FMen_ID. A number clash keeps the
 * dialog open with the number selected, while a record removed elsewhere closes it as rejected.
 */
#include "people/AddTester_Frm.h"

#include "data/DataMod.h"
#include "people/PeopleRecords.h"
#include "platform/DialogFrame.h"
#include "platform/ErrorDisplay.h"
#include "platform/Messages.h"
#include "platform/TextLimit.h"
#include "ui_AddTester_Frm.h"

#include <QIcon>

#include <optional>

namespace {
// Character limits for the name and comment edits, applied through TextLimit in the constructor.
constexpr int FioLimit = 200;
constexpr int CommentsLimit = 150;

// The number after the members already listed; when another member has it or it lies beyond the list's range, the
// smallest free number. None when every number is taken.
std::optional<qint32> proposedNumber(Database& db, qint32 groupId, int listed)
{
    // With 5 members listed, 6 is tried first. If a member already has 6, or if 150 are listed so
    // that next is 151, smallestFreeNumber scans FirstNumber..LastNumber instead.
    const qint32 next = qint32(listed) + 1;
    if (next <= PeopleRecords::LastNumber && !PeopleRecords::numberTaken(db, groupId, next, -1))
        return next;
    return PeopleRecords::smallestFreeNumber(db, groupId);
}
} // namespace

QValidator::State BoundedSpinBox::validate(QString& input, int& pos) const
{
    // Acceptable and Intermediate from Qt's own check pass unchanged; only Invalid is
    // reconsidered.
    const QValidator::State state = QSpinBox::validate(input, pos);
    if (state != QValidator::Invalid)
        return state;
    // A whole number beyond the range is let through while typing; fixup() brings it to the bound.
    bool ok = false;
    locale().toLongLong(input.trimmed(), &ok);
    return ok ? QValidator::Intermediate : QValidator::Invalid;
}

void BoundedSpinBox::fixup(QString& input) const
{
    bool ok = false;
    // Parsed as 64-bit so that a long typed number still clamps: with the range 1..150, 999
    // becomes 150 and 0 becomes 1. Text that is no whole number is left unchanged.
    const qint64 number = locale().toLongLong(input.trimmed(), &ok);
    if (ok)
        input = textFromValue(int(qBound(qint64(minimum()), number, qint64(maximum()))));
}

TAddTester_Form::TAddTester_Form(QWidget* parent) : QDialog(parent), ui(new Ui::TAddTester_Form)
{
    ui->setupUi(this);
    DialogFrame::apply(this);
    ui->Number_Edit->setRange(PeopleRecords::FirstNumber, PeopleRecords::LastNumber);
    // An out-of-range entry is corrected to the nearest bound instead of falling back to the
    // previous value.
    ui->Number_Edit->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    ui->OK_But->setIcon(QIcon(QStringLiteral(":/icons/ok.svg")));
    ui->Cancel_But->setIcon(QIcon(QStringLiteral(":/icons/cancel.svg")));
    TextLimit::apply(ui->FIO_Edit, FioLimit);
    TextLimit::apply(ui->Comments_Edit, CommentsLimit);
    connect(ui->OK_But, &QPushButton::clicked, this, &TAddTester_Form::OK_ButClick);
    connect(ui->Cancel_But, &QPushButton::clicked, this, &TAddTester_Form::Cancel_ButClick);
}

TAddTester_Form::~TAddTester_Form() = default;

void TAddTester_Form::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TAddTester_Form::FormShow()
{
    ui->FIO_Edit->setFocus();
}

void TAddTester_Form::OK_ButClick()
{
    // A number still being typed counts as entered, as it does when the box loses the focus.
    ui->Number_Edit->interpretText();
    PeopleRecords::Member member;
    member.numberInList = ui->Number_Edit->value();
    member.fio = ui->FIO_Edit->text();
    member.isMember = ui->IsMember_CheckBox->isChecked();
    member.isExpert = ui->IsExpert_CheckBox->isChecked();
    member.comments = ui->Comments_Edit->text();
    // Checked after the fields are read, so a name of spaces alone is refused as well and nothing
    // reaches the database.
    if (member.fio.trimmed().isEmpty()) {
        Messages::inputError(this, QStringLiteral("Введите фамилию, имя и отчество!"));
        ui->FIO_Edit->setFocus();
        return;
    }
    const ErrorDisplay::Outcome outcome = ErrorDisplay::attempt(this, [&] {
        Database& db = Main_DataModule->Main_Database;
        try {
            // -1 selects adding, and the key addMember returns is what ExecuteAddTester_Form hands
            // back.
            if (FMen_ID == -1)
                FMen_ID = PeopleRecords::addMember(db, FGroup_ID, member);
            else
                PeopleRecords::updateMember(db, FGroup_ID, FMen_ID, member);
        } catch (const PeopleRecords::NumberTaken& taken) {
            Messages::inputError(this, taken.message());
            ui->Number_Edit->setFocus();
            ui->Number_Edit->selectAll();
            return;
        }
        accept();
    });
    // RecordGone means the group or member was removed elsewhere, so the dialog closes as
    // cancelled.
    if (outcome == ErrorDisplay::Outcome::RecordGone)
        reject();
}

void TAddTester_Form::Cancel_ButClick()
{
    reject();
}

bool ExecuteAddTester_Form(qint32 Group_ID, qint32& Men_ID, QWidget* parent)
{
    TAddTester_Form form(parent);
    form.FMen_ID = Men_ID;
    form.FGroup_ID = Group_ID;
    const Dataset& men = Main_DataModule->Men_Query;
    if (Men_ID == -1) {
        std::optional<qint32> number;
        // Proposing a number reads the database. A failure there is shown by ErrorDisplay::run,
        // and the dialog is not opened.
        if (!ErrorDisplay::run(
                parent, [&] { number = proposedNumber(Main_DataModule->Main_Database, Group_ID, men.recordCount()); }))
            return false;
        // None means every number from FirstNumber to LastNumber is taken, so there is nothing
        // valid to offer.
        if (!number) {
            Messages::notice(parent, QStringLiteral("В группе нет свободных номеров: номера с %1 по %2 уже заняты.")
                                      .arg(PeopleRecords::FirstNumber)
                                      .arg(PeopleRecords::LastNumber));
            return false;
        }
        form.setWindowTitle(QStringLiteral("Добавление нового члена группы"));
        form.ui->Number_Edit->setValue(*number);
    } else {
        form.setWindowTitle(QStringLiteral("Корректировка данных члена группы"));
        // The values come from the current row of Men_Query, so the caller must have it on the
        // member being edited.
        form.ui->FIO_Edit->setText(men.asString(QStringLiteral("FIO")));
        form.ui->IsMember_CheckBox->setChecked(men.asBoolean(QStringLiteral("IsMember")));
        form.ui->IsExpert_CheckBox->setChecked(men.asBoolean(QStringLiteral("IsExpert")));
        form.ui->Comments_Edit->setText(men.asString(QStringLiteral("Comments")));
        form.ui->Number_Edit->setValue(int(men.asInteger(QStringLiteral("NumberInList"))));
    }
    DialogFrame::centerOnScreen(&form);
    if (form.exec() != QDialog::Accepted)
        return false;
    // Men_ID changes only on OK; after an add it holds the new key.
    Men_ID = form.FMen_ID;
    return true;
}
