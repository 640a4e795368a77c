#include "databases/DBEdit_Frm.h"

#include "data/DataMod.h"
#include "databases/DbRecords.h"
#include "databases/Password_Frm.h"
#include "platform/Cp1251.h"
#include "platform/DialogFrame.h"
#include "platform/ErrorDisplay.h"
#include "platform/Messages.h"
#include "platform/TextLimit.h"
#include "ui_DBEdit_Frm.h"

namespace {
constexpr int NameLimit = 100;
} // namespace

TDBEdit_Form::TDBEdit_Form(QWidget* parent) : QDialog(parent), ui(new Ui::TDBEdit_Form)
{
    ui->setupUi(this);
    DialogFrame::apply(this);
    TextLimit::apply(ui->DB_Edit, NameLimit);
    TextLimit::apply(ui->Password_Edit, PasswordLimit);
    connect(ui->Ok_But, &QPushButton::clicked, this, &TDBEdit_Form::Ok_ButClick);
    connect(ui->Cancel_But, &QPushButton::clicked, this, &TDBEdit_Form::Cancel_ButClick);
    connect(ui->Password_Edit, &QLineEdit::textChanged, this, &TDBEdit_Form::Password_EditChange);
}

TDBEdit_Form::~TDBEdit_Form() = default;

void TDBEdit_Form::Password_EditChange()
{
    FPasswordChanged = true;
}

void TDBEdit_Form::Ok_ButClick()
{
    const QString name = ui->DB_Edit->text();
    if (name.trimmed().isEmpty()) {
        Messages::inputError(this, QStringLiteral("Введите название базы данных!"));
        ui->DB_Edit->setFocus();
        return;
    }
    QString password = ui->Password_Edit->text();
    const std::optional<QByteArray> plain = Cp1251::encode(password);
    if (!plain) {
        Messages::inputError(this, QStringLiteral("Пароль содержит недопустимые символы! Используйте русские и латинские "
                                             "буквы, цифры и знаки препинания."));
        ui->Password_Edit->setFocus();
        return;
    }
    // A new password is typed a second time before anything is stored; removing the password needs no repeat.
    if (FPasswordChanged && !password.isEmpty() &&
        !ExecuteInputPassword_Form(QStringLiteral("Подтверждение пароля"), password, true, this)) {
        ui->Password_Edit->setFocus();
        return;
    }

    EncString.setN(quint8(plain->size() % 256));
    EncString.setDecoded(*plain);
    const QByteArray stored = EncString.Encoded();

    const ErrorDisplay::Outcome outcome = ErrorDisplay::attempt(this, [&] {
        TMain_DataModule& dm = *Main_DataModule;
        // The new key is kept as soon as the row is stored: should what follows fail, a second OK corrects that row
        // instead of storing another one.
        if (FDB_ID == -1)
            FDB_ID = DbRecords::create(dm.Main_Database, name, stored);
        else
            DbRecords::update(dm.Main_Database, FDB_ID, name, stored);
        FDB_Name = name;
        // The caller finds the written row in DB_Table as soon as the dialog returns.
        if (dm.DB_Table.isOpen())
            dm.DB_Table.refresh(QStringLiteral("DB_ID"));
        dm.DB_Table.locate(QStringLiteral("DB_ID"), FDB_ID);
        accept();
    });
    if (outcome == ErrorDisplay::Outcome::RecordGone)
        reject();
}

void TDBEdit_Form::Cancel_ButClick()
{
    reject();
}

bool ExecuteDBEdit_Form(qint32& DB_ID, QString& DB_Name, QWidget* parent)
{
    TDBEdit_Form form(parent);
    form.FDB_ID = DB_ID;
    form.FDB_Name = DB_Name;
    if (DB_ID == -1) {
        form.setWindowTitle(QStringLiteral("Создание базы данных"));
    } else {
        form.setWindowTitle(QStringLiteral("Изменение данных базы данных"));
        const Dataset& table = Main_DataModule->DB_Table;
        const QString name = table.asString(QStringLiteral("DB_Name"));
        const QByteArray stored = table.asBytes(QStringLiteral("Password"));
        form.EncString.setN(quint8(stored.size() % 256));
        form.EncString.setEncoded(stored);
        const QString password = Cp1251::decode(form.EncString.Decoded());
        // A name or password stored before the limits existed is shown whole; the user may only shorten it.
        TextLimit::apply(form.ui->DB_Edit, qMax(NameLimit, TextLimit::length(name)));
        TextLimit::apply(form.ui->Password_Edit, qMax(PasswordLimit, TextLimit::length(password)));
        form.ui->DB_Edit->setText(name);
        form.ui->Password_Edit->setText(password);
    }
    form.FPasswordChanged = false; // filling the boxes is not a change
    form.ui->DB_Edit->setFocus();
    DialogFrame::centerOnScreen(&form);
    if (form.exec() != QDialog::Accepted)
        return false;
    DB_ID = form.FDB_ID;
    DB_Name = form.FDB_Name;
    return true;
}
