/*
 * Lets the user pick one logical database from DB_Table, or create, change or delete one through
 * the drop-down menu. ExecuteDB_Form opens the shared table, puts its cursor on the given DB_ID
 * and closes it again on return; the dialog reads and moves that same cursor. Choosing, changing
 * or deleting a row that has a password first asks for it through CheckPassword. The writes run
 * inside ErrorDisplay, so a failure is shown instead of thrown. The menu items and OK are enabled
 * only while the table has rows.
 */
#include "databases/DB_Frm.h"

#include "data/DataMod.h"
#include "databases/DBEdit_Frm.h"
#include "databases/DbRecords.h"
#include "databases/Password_Frm.h"
#include "platform/Cp1251.h"
#include "platform/DialogFrame.h"
#include "platform/ErrorDisplay.h"
#include "platform/Messages.h"
#include "ui_DB_Frm.h"
#include "widgets/ThemeColors.h"

#include <QIcon>
#include <QMenu>

namespace {
// The list's pale yellow of a light palette; a dark palette keeps its own base.
const QColor GridBackground(255, 255, 213);
} // namespace

TDB_Form::TDB_Form(QWidget* parent) : QDialog(parent), ui(new Ui::TDB_Form)
{
    ui->setupUi(this);
    DialogFrame::apply(this);
    ui->OK_But->setIcon(QIcon(QStringLiteral(":/icons/ok.svg")));
    ui->Cancel_But->setIcon(QIcon(QStringLiteral(":/icons/cancel.svg")));
    ui->JvSpeedButton1->setIcon(QIcon(QStringLiteral(":/icons/dropdown.svg")));
    // The icon carries the drop-down arrow already: the style's own arrow would be a second one.
    ui->JvSpeedButton1->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0px; }"));

    // The menu is parented to the dialog, so Qt deletes it with the form.
    DB_PopupMenu = new QMenu(this);
    DB_PopupMenu->setToolTipsVisible(true);
    AddDB = DB_PopupMenu->addAction(QIcon(QStringLiteral(":/icons/db-new.svg")), QStringLiteral("&Создать..."));
    AddDB->setToolTip(QStringLiteral("Создать новую базу данных"));
    EditDB = DB_PopupMenu->addAction(QStringLiteral("Изменить данные..."));
    EditDB->setToolTip(QStringLiteral("Изменить данные базы данных"));
    DB_PopupMenu->addSeparator();
    DelDB = DB_PopupMenu->addAction(QIcon(QStringLiteral(":/icons/delete.svg")), QStringLiteral("Удалить..."));
    DelDB->setToolTip(QStringLiteral("Удалить существующую базу данных"));
    ui->JvSpeedButton1->setMenu(DB_PopupMenu);
    DialogFrame::enterPressesToolButtons(this);

    // The grid shows one column, DB_Name, with a width of 360 and stretched to fill. With the
    // header and the grid lines hidden, it reads as a plain list.
    ui->DBGridEh1->bind(&Main_DataModule->DB_Table, {{QStringLiteral("DB_Name"), QStringLiteral("Название"), 360}},
                        DataGrid::ColumnSizing::Fill);
    ui->DBGridEh1->horizontalHeader()->hide();
    ui->DBGridEh1->setShowGrid(false);
    ui->DBGridEh1->setRowBackground(ThemeColors::lightBackground(GridBackground, palette()));

    connect(ui->OK_But, &QPushButton::clicked, this, &TDB_Form::OK_ButClick);
    connect(ui->Cancel_But, &QPushButton::clicked, this, &TDB_Form::Cancel_ButClick);
    connect(ui->DBGridEh1, &DataGrid::gridDoubleClicked, this, &TDB_Form::DBGridEh1DblClick);
    connect(AddDB, &QAction::triggered, this, &TDB_Form::AddDBClick);
    connect(EditDB, &QAction::triggered, this, &TDB_Form::EditDBClick);
    connect(DelDB, &QAction::triggered, this, &TDB_Form::DelDBClick);
    // The enabling is re-evaluated whenever the shared table reports a change, such as the
    // reopening after a removal.
    connect(&Main_DataModule->DB_Table, &Dataset::changed, this, &TDB_Form::updateEnabling);
    updateEnabling();
}

TDB_Form::~TDB_Form() = default;

void TDB_Form::updateEnabling()
{
    const bool any = !Main_DataModule->DB_Table.isEmpty();
    EditDB->setEnabled(any);
    DelDB->setEnabled(any);
    ui->OK_But->setEnabled(any);
}

// Works on the row under the cursor. An empty stored password means none was set and lets the user
// through. Otherwise the bytes are unscrambled with their length as the key, read as CP1251 text,
// and must be typed again exactly.
bool TDB_Form::CheckPassword()
{
    const QByteArray stored = Main_DataModule->DB_Table.asBytes(QStringLiteral("Password"));
    if (stored.isEmpty())
        return true;
    EncryptPassword.setN(quint8(stored.size() % 256));
    EncryptPassword.setEncoded(stored);
    QString password = Cp1251::decode(EncryptPassword.Decoded());
    return ExecuteInputPassword_Form(QStringLiteral("Ввод пароля"), password, false, this);
}

void TDB_Form::OK_ButClick()
{
    const Dataset& table = Main_DataModule->DB_Table;
    // The empty check comes first, so CheckPassword never reads a field of a missing row.
    if (table.isEmpty() || !CheckPassword())
        return;
    FDB_ID = qint32(table.asInteger(QStringLiteral("DB_ID")));
    FDB_Name = table.asString(QStringLiteral("DB_Name"));
    accept();
}

void TDB_Form::Cancel_ButClick()
{
    reject();
}

void TDB_Form::DBGridEh1DblClick()
{
    if (!Main_DataModule->DB_Table.isEmpty())
        OK_ButClick();
}

void TDB_Form::AddDBClick()
{
    // An id of -1 asks the edit dialog for a new row; on success, id holds the key that row was
    // given.
    qint32 id = -1;
    QString name;
    if (ExecuteDBEdit_Form(id, name, this))
        Main_DataModule->DB_Table.locate(QStringLiteral("DB_ID"), id);
}

void TDB_Form::EditDBClick()
{
    Dataset& table = Main_DataModule->DB_Table;
    // Changing a row needs its password just as choosing it does.
    if (table.isEmpty() || !CheckPassword())
        return;
    qint32 id = qint32(table.asInteger(QStringLiteral("DB_ID")));
    QString name;
    if (!ExecuteDBEdit_Form(id, name, this)) {
        // Also when the row was found removed by another copy of the program: show the list as it is now.
        ErrorDisplay::run(this, [&] { table.refresh(QStringLiteral("DB_ID")); });
    }
}

void TDB_Form::DelDBClick()
{
    TMain_DataModule& dm = *Main_DataModule;
    Dataset& table = dm.DB_Table;
    if (table.isEmpty())
        return;
    const qint32 id = qint32(table.asInteger(QStringLiteral("DB_ID")));
    const QString name = table.asString(QStringLiteral("DB_Name"));
    // The database open in the main window (CurrentDB_ID) is never removed from here.
    if (id == dm.CurrentDB_ID) {
        Messages::notice(this, QStringLiteral("База данных \"%1\" открыта в главном окне и не может быть удалена.\n"
                                             "Откройте другую базу данных и повторите удаление.")
                                  .arg(Messages::quoted(name)));
        return;
    }
    if (!Messages::questionDefaultNo(this, QStringLiteral("Подтверждение"),
                                     QStringLiteral("Удалить базу данных \"%1\"?\nВсе ее группы, члены групп и "
                                                    "результаты тестирования будут удалены.")
                                         .arg(Messages::quoted(name))))
        return;
    // The password is asked only after the confirmation, so a user who declines is not asked for
    // it.
    if (!CheckPassword())
        return;
    // The cursor position is taken before the removal so the list can come back near the same
    // place.
    const int recNo = table.recNo();
    const ErrorDisplay::Outcome outcome =
        ErrorDisplay::attempt(this, [&] { DbRecords::remove(dm.Main_Database, id); });
    // Only a plain failure stops here. RecordGone falls through, because the row is gone either
    // way.
    if (outcome == ErrorDisplay::Outcome::Failed)
        return;
    // Removed here or by another copy of the program: the list is read again either way.
    ErrorDisplay::run(this, [&] {
        const ControlsOff quiet(table);
        table.close();
        table.open();
        // The position is clamped to the new row count: when the last of 5 rows is removed,
        // position 5 becomes 4.
        table.setRecNo(qMin(recNo, table.recordCount()));
    });
}

bool ExecuteDB_Form(qint32& DB_ID, QString& DB_Name, QWidget* parent)
{
    Dataset& table = Main_DataModule->DB_Table;
    if (!table.isOpen())
        table.open();
    const CloseOnExit closer(table); // closed on return, also when it found the table open
    TDB_Form form(parent);
    form.FDB_ID = DB_ID;
    form.FDB_Name = DB_Name;
    // A DB_ID of 0 means no database has been chosen yet, so the cursor stays where opening left
    // it.
    if (DB_ID != 0)
        table.locate(QStringLiteral("DB_ID"), DB_ID);
    form.ui->DBGridEh1->setFocus();
    DialogFrame::centerOnScreen(&form);
    if (form.exec() != QDialog::Accepted)
        return false;
    // The choice is written back only on OK; Cancel leaves the caller's values as they were.
    DB_ID = form.FDB_ID;
    DB_Name = form.FDB_Name;
    return true;
}
