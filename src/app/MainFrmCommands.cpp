// The main window's commands: what each menu item, toolbar button and shortcut does.

#include "app/MainFrm.h"

#include "app/About_Frm.h"
#include "data/DataMod.h"
#include "app/Option_Frm.h"
#include "data/ProgramInfo.h"
#include "data/Settings.h"
#include "assessment/InputTestData_Frm.h"
#include "assessment/Instr_Frm.h"
#include "assessment/ScoreRecords.h"
#include "assessment/Test_Frm.h"
#include "databases/DBEdit_Frm.h"
#include "databases/DB_Frm.h"
#include "network/NetSurvey_Frm.h"
#include "people/AddGroup_Frm.h"
#include "people/AddTester_Frm.h"
#include "people/PeopleRecords.h"
#include "people/Sour_Frm.h"
#include "results/Result_Frm.h"
#include "platform/ErrorDisplay.h"
#include "platform/Messages.h"
#include "platform/Shell.h"
#include "widgets/DataGrid.h"

#include <QAction>
#include <QDir>
#include <QGuiApplication>

namespace {

// Hides the main window while a rater works, and shows it again as it was, with the keyboard in the member list,
// however the pass ends.
class HiddenDuringPass
{
public:
    // m_quitOnLastWindowClosed is set by its member initializer before this body runs, so it keeps
    // the flag's value from before it is switched off here.
    HiddenDuringPass(QWidget* window, QWidget* focus) : m_window(window), m_focus(focus)
    {
        // The pass window alone on the screen must not end the program when it closes.
        QGuiApplication::setQuitOnLastWindowClosed(false);
        m_window->hide();
    }
    // Runs whichever way the pass scope is left, including an exception from a dialog, so the
    // window, focus and quit flag are always restored.
    ~HiddenDuringPass()
    {
        m_window->show();
        m_window->activateWindow();
        m_focus->setFocus(Qt::OtherFocusReason);
        QGuiApplication::setQuitOnLastWindowClosed(m_quitOnLastWindowClosed);
    }
    // Copying is disabled so the restore in the destructor runs only once.
    HiddenDuringPass(const HiddenDuringPass&) = delete;
    HiddenDuringPass& operator=(const HiddenDuringPass&) = delete;

private:
    QWidget* m_window;
    QWidget* m_focus;
    bool m_quitOnLastWindowClosed = QGuiApplication::quitOnLastWindowClosed();
};

// After a removal the row that took the removed one's place is selected, or the new last row.
void selectNearest(Dataset& list, int removedRecNo)
{
    // Example: removing row 3 of 3 leaves 2 rows, and min(3, 2) selects row 2. Removing row 1 of 5
    // selects row 1, the row that moved up into its place.
    if (!list.isEmpty())
        list.setRecNo(qMin(removedRecNo, list.recordCount()));
}

} // namespace

void TMain_Form::connectCommands()
{
    // Every command runs inside the general error display: a store error abandons it and the program goes on.
    const std::pair<QAction*, void (TMain_Form::*)()> commands[] = {
        {NewDB, &TMain_Form::NewDBExecute},
        {OpenDB, &TMain_Form::OpenDBExecute},
        {Exit, &TMain_Form::ExitExecute},
        {GroupAdd_Action, &TMain_Form::GroupAdd_ActionExecute},
        {GroupEdit_Action, &TMain_Form::GroupEdit_ActionExecute},
        {GroupDel_Action, &TMain_Form::GroupDel_ActionExecute},
        {AddTest, &TMain_Form::AddTestExecute},
        {EditTest, &TMain_Form::EditTestExecute},
        {DelTest, &TMain_Form::DelTestExecute},
        {SeekTest, &TMain_Form::SeekTestExecute},
        {BeginTest, &TMain_Form::BeginTestExecute},
        {InputDataTest_Action, &TMain_Form::InputDataTest_ActionExecute},
        {NetSurvey_Action, &TMain_Form::NetSurvey_ActionExecute},
        {ResultTest, &TMain_Form::ResultTestExecute},
        {Option, &TMain_Form::OptionExecute},
        {Help, &TMain_Form::HelpExecute},
        {InternetHelp, &TMain_Form::InternetHelpExecute},
        {About, &TMain_Form::AboutExecute},
    };
    // Each pair wires an action's triggered signal to its handler through the error display; the
    // actions missing from this table are wired elsewhere.
    for (const auto& [action, handler] : commands)
        ErrorDisplay::connectCommand(action, &QAction::triggered, this, handler);
}

void TMain_Form::reloadLists()
{
    // Another copy of the program changed the data under the lists: read both again, keeping the selection.
    TMain_DataModule& dm = *Main_DataModule;
    // Both keys are read before OpenGroupList moves the cursors.
    const QVariant group = dm.Group_Query.isEmpty() ? QVariant() : dm.Group_Query.value(QStringLiteral("Group_ID"));
    const QVariant member = dm.Men_Query.isEmpty() ? QVariant() : dm.Men_Query.value(QStringLiteral("Men_ID"));
    OpenGroupList();
    // The group is located first, because moving the group reopens the member list. Only then is
    // the member searched for in the new list.
    if (group.isValid())
        dm.Group_Query.locate(QStringLiteral("Group_ID"), group);
    if (member.isValid())
        dm.Men_Query.locate(QStringLiteral("Men_ID"), member);
}

void TMain_Form::NewDBExecute()
{
    TMain_DataModule& dm = *Main_DataModule;
    Dataset& table = dm.DB_Table;
    if (!table.isOpen())
        table.open();
    const CloseOnExit closer(table);
    // The dialog fills in the new database's id and name; the window switches to it only on
    // success.
    qint32 id = -1;
    QString name;
    if (ExecuteDBEdit_Form(id, name, this)) {
        dm.CurrentDB_ID = id;
        setDatabaseTitle(name);
        OpenGroupList();
    }
}

void TMain_Form::OpenDBExecute()
{
    TMain_DataModule& dm = *Main_DataModule;
    // The chooser starts on the current database.
    qint32 id = dm.CurrentDB_ID;
    QString name;
    if (ExecuteDB_Form(id, name, this)) {
        dm.CurrentDB_ID = id;
        setDatabaseTitle(name);
        OpenGroupList();
        return;
    }
    // Cancelled: the same database stays open, but the chooser may have renamed it.
    const QVariant current = dm.Main_Database.scalar(QStringLiteral("select DB_Name from DB where DB_ID = :DB_ID"),
                                                     {{QStringLiteral("DB_ID"), dm.CurrentDB_ID}});
    // An invalid result, meaning no row is found, leaves the title unchanged.
    if (current.isValid())
        setDatabaseTitle(current.toString());
}

void TMain_Form::ExitExecute()
{
    close();
}

void TMain_Form::showStoredGroup(qint32 groupId)
{
    Dataset& groups = Main_DataModule->Group_Query;
    // The list is reopened first so that a newly stored group is in it before locate looks for it.
    OpenGroupList();
    // Moving to the group re-runs its member list through the data-change handling.
    groups.locate(QStringLiteral("Group_ID"), groupId);
}

void TMain_Form::showStoredMember(qint32 menId)
{
    // The member list is reopened so the stored row and its "Оценил" state are current before it
    // is selected.
    OpenMenList();
    Main_DataModule->Men_Query.locate(QStringLiteral("Men_ID"), menId);
}

void TMain_Form::GroupAdd_ActionExecute()
{
    // The id starts at -1 here, while GroupEdit passes the selected group's id. Either way,
    // showStoredGroup selects whatever id the dialog leaves.
    qint32 id = -1;
    if (ExecuteAddGroup_Form(id, this))
        showStoredGroup(id);
}

void TMain_Form::GroupEdit_ActionExecute()
{
    Dataset& groups = Main_DataModule->Group_Query;
    if (groups.isEmpty())
        return;
    qint32 id = qint32(groups.asInteger(QStringLiteral("Group_ID")));
    if (ExecuteAddGroup_Form(id, this))
        showStoredGroup(id);
}

void TMain_Form::GroupDel_ActionExecute()
{
    TMain_DataModule& dm = *Main_DataModule;
    Dataset& groups = dm.Group_Query;
    if (groups.isEmpty())
        return;
    const QString text = QStringLiteral("Удалить группу \"%1\"?\n\nВместе с группой будут удалены все ее члены и "
                                        "результаты их тестирования.")
                             .arg(Messages::quoted(groups.asString(QStringLiteral("Group_Name"))));
    if (!Messages::questionDefaultNo(this, QStringLiteral("Удаление группы"), text))
        return;
    // The row number is taken before removal, so selectNearest can select the row now in that
    // position after the reopen.
    const int recNo = groups.recNo();
    PeopleRecords::removeGroup(dm.Main_Database, qint32(groups.asInteger(QStringLiteral("Group_ID"))));
    OpenGroupList();
    selectNearest(groups, recNo);
}

void TMain_Form::AddTestExecute()
{
    Dataset& groups = Main_DataModule->Group_Query;
    if (groups.isEmpty())
        return;
    qint32 id = -1;
    // The new member belongs to the group selected in the group list.
    if (ExecuteAddTester_Form(qint32(groups.asInteger(QStringLiteral("Group_ID"))), id, this))
        showStoredMember(id);
}

void TMain_Form::EditTestExecute()
{
    TMain_DataModule& dm = *Main_DataModule;
    if (dm.Men_Query.isEmpty())
        return;
    qint32 id = qint32(dm.Men_Query.asInteger(QStringLiteral("Men_ID")));
    if (ExecuteAddTester_Form(qint32(dm.Group_Query.asInteger(QStringLiteral("Group_ID"))), id, this))
        showStoredMember(id);
}

void TMain_Form::DelTestExecute()
{
    TMain_DataModule& dm = *Main_DataModule;
    Dataset& men = dm.Men_Query;
    if (men.isEmpty())
        return;
    const QString text =
        QStringLiteral(
            "Удалить члена группы \"%1\"?\n\nВместе с записью будут удалены все оценки, выставленные этим "
            "участником, и все оценки, выставленные этому участнику другими членами группы.")
            .arg(Messages::quoted(men.asString(QStringLiteral("FIO"))));
    if (!Messages::questionDefaultNo(this, QStringLiteral("Удаление члена группы"), text))
        return;
    const int recNo = men.recNo();
    // Both the group and the member key are passed, since the member's scores are kept per group.
    PeopleRecords::removeMember(dm.Main_Database, qint32(dm.Group_Query.asInteger(QStringLiteral("Group_ID"))),
                                qint32(men.asInteger(QStringLiteral("Men_ID"))));
    OpenMenList();
    selectNearest(men, recNo);
}

void TMain_Form::SeekTestExecute()
{
    if (Main_DataModule->Men_Query.isEmpty())
        return;
    ExecuteSearch_Form(this);
}

void TMain_Form::BeginTestExecute()
{
    TMain_DataModule& dm = *Main_DataModule;
    Dataset& men = dm.Men_Query;
    // Nothing starts on an empty list or when checkPassMembers rejects the member count. An
    // existing sheet for this rater in this group is replaced only after a confirmation that
    // defaults to No.
    if (men.isEmpty() || !checkPassMembers(men.recordCount(), this))
        return;
    const qint32 groupId = qint32(dm.Group_Query.asInteger(QStringLiteral("Group_ID")));
    const qint32 raterId = qint32(men.asInteger(QStringLiteral("Men_ID")));
    if (ScoreRecords::hasSheet(dm.Main_Database, groupId, raterId) &&
        !Messages::questionDefaultNo(this, QStringLiteral("Подтверждение"),
                                     QStringLiteral("У участника «%1» уже есть оценки в этой группе. Провести "
                                                    "оценивание заново? Прежние оценки будут заменены.")
                                         .arg(Messages::quoted(men.asString(QStringLiteral("FIO"))))))
        return;
    // From the instruction on the rater sits at the screen: the lists and their comments are not for his eyes.
    const HiddenDuringPass hidden(this, Data_Grid);
    ExecuteInstr_Form(this);
    ExecuteTest_Form(groupId, raterId, this);
    showStoredMember(raterId); // "Оценил" follows the stored sheet
}

void TMain_Form::NetSurvey_ActionExecute()
{
    Dataset& men = Main_DataModule->Men_Query;
    if (men.isEmpty())
        return;
    // The selected member's key is kept across the dialog so the same row is selected again after
    // the list is reopened.
    const qint32 selected = qint32(men.asInteger(QStringLiteral("Men_ID")));
    ExecuteNetSurvey_Form(this);
    showStoredMember(selected); // "Оценил" follows the sheets stored meanwhile
}

void TMain_Form::InputDataTest_ActionExecute()
{
    Dataset& men = Main_DataModule->Men_Query;
    if (men.isEmpty())
        return;
    // Only rows with IsMember set can have scores entered; other rows get a notice instead.
    if (!men.asBoolean(QStringLiteral("IsMember"))) {
        Messages::notice(this, QStringLiteral("Этот человек в тестировании не участвовал!"));
        return;
    }
    const qint32 raterId = qint32(men.asInteger(QStringLiteral("Men_ID")));
    ExecuteInputTestData_Form(qint32(Main_DataModule->Group_Query.asInteger(QStringLiteral("Group_ID"))), raterId,
                              this);
    showStoredMember(raterId);
}

void TMain_Form::ResultTestExecute()
{
    Dataset& groups = Main_DataModule->Group_Query;
    if (groups.isEmpty())
        return;
    ExecuteResult_Form(qint32(groups.asInteger(QStringLiteral("Group_ID"))), this);
}

void TMain_Form::OptionExecute()
{
    // On a cancelled dialog nothing changes. On success the colours are read again and the grid
    // repainted, so the new row colours show at once.
    if (!ExecuteOptions_Form(this))
        return;
    FFirstColor = Settings::read(Settings::FirstColor);
    FSecondColor = Settings::read(Settings::SecondColor);
    Data_Grid->viewport()->update();
}

void TMain_Form::HelpExecute()
{
    const QString programDir = Main_DataModule->programDir();
    // When the help file in the program folder cannot be opened, a notice names that folder.
    if (!Shell::open(QDir(programDir).filePath(ProgramInfo::HelpFile)))
        Messages::notice(this, ProgramInfo::helpNotOpened(programDir));
}

void TMain_Form::InternetHelpExecute()
{
    const QString programDir = Main_DataModule->programDir();
    // The contacts section opens the same way; when it cannot be opened, the notice carries the
    // section title.
    if (!Shell::open(ProgramInfo::helpAddress(programDir, ProgramInfo::ContactsSection)))
        Messages::notice(this, ProgramInfo::helpNotOpened(programDir, ProgramInfo::ContactsTitle));
}

void TMain_Form::AboutExecute()
{
    ExecuteAbout_Form(this);
}
