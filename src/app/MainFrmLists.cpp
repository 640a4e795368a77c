// The main window's commands on whole class lists: reading one from a file into the selected group, writing the
// group's list to a file, and copying a group for assessing its members again.

#include "app/MainFrm.h"

#include "data/DataMod.h"
#include "people/AddGroup_Frm.h"
#include "people/ImportList_Frm.h"
#include "people/PeopleRecords.h"
#include "people/Roster.h"
#include "platform/ErrorDisplay.h"
#include "platform/FileDialogs.h"
#include "platform/Messages.h"
#include "platform/XlsxApplication.h"

#include <QAction>
#include <QDir>

void TMain_Form::connectListCommands()
{
    ErrorDisplay::connectCommand(ImportList_Action, &QAction::triggered, this, &TMain_Form::ImportList_ActionExecute);
    ErrorDisplay::connectCommand(ExportList_Action, &QAction::triggered, this, &TMain_Form::ExportList_ActionExecute);
    ErrorDisplay::connectCommand(GroupCopy_Action, &QAction::triggered, this, &TMain_Form::GroupCopy_ActionExecute);
}

void TMain_Form::ImportList_ActionExecute()
{
    // All three commands act on the current row of Group_Query; with no group selected there is
    // nothing to import into, export or copy, so they return without a word.
    Dataset& groups = Main_DataModule->Group_Query;
    if (groups.isEmpty())
        return;
    const QString path = FileDialogs::openFile(
        this, QStringLiteral("Импорт списка"),
        {QStringLiteral("Списки CSV и Excel (*.csv *.txt *.xlsx)"), QStringLiteral("Все файлы (*)")});
    if (path.isEmpty())
        return;
    // The form fills id only when it returns true, so the -1 never reaches showStoredMember.
    qint32 id = -1;
    if (ExecuteImportList_Form(qint32(groups.asInteger(QStringLiteral("Group_ID"))), path, id, this))
        showStoredMember(id);
}

void TMain_Form::ExportList_ActionExecute()
{
    TMain_DataModule& dm = *Main_DataModule;
    if (dm.Group_Query.isEmpty())
        return;
    const QString path = FileDialogs::saveFile(
        this, QStringLiteral("Экспорт списка"),
        fileNameOf(dm.Group_Query.asString(QStringLiteral("Group_Name"))) + QStringLiteral(".xlsx"),
        {QStringLiteral("Книга Excel (*.xlsx)"), QStringLiteral("Текст CSV (*.csv)")});
    if (path.isEmpty())
        return;
    // Members are read from the store for the current Group_ID, not from the grid; the message
    // below follows only when writeFile returns, so a throwing write shows no success.
    Roster::writeFile(path, PeopleRecords::groupMembers(dm.Main_Database,
                                                        qint32(dm.Group_Query.asInteger(QStringLiteral("Group_ID")))));
    Messages::information(this, QStringLiteral("Экспорт списка"),
                          QStringLiteral("Список группы сохранен в файл\n%1").arg(QDir::toNativeSeparators(path)));
}

void TMain_Form::GroupCopy_ActionExecute()
{
    Dataset& groups = Main_DataModule->Group_Query;
    if (groups.isEmpty())
        return;
    qint32 id = -1;
    // The third argument is the group whose copy is made; the new group's id comes back in id and
    // is shown on success.
    if (ExecuteAddGroup_Form(id, this, qint32(groups.asInteger(QStringLiteral("Group_ID")))))
        showStoredGroup(id);
}
