/*
 * Builds the main window: one set of actions shared by the menu bar, the toolbar and two context
 * menus, and a horizontal splitter that holds the group grid and the member grid, bound to the
 * data module's Group_Query and Men_Query, above a status bar that shows the selected group's
 * comments. The constructor's steps must run in their order, because menus, toolbar, popup menus
 * and command connections all use the actions and grids built before them. A change in the group
 * dataset reopens the member list, and each list's change enables the commands that need a
 * selected row. Title sort markers become an order clause each time a list opens. On close, the
 * window placement and the splitter position are saved.
 */
#include "app/MainFrm.h"

#include "data/DataMod.h"
#include "data/ProgramInfo.h"
#include "data/Settings.h"
#include "platform/DialogFrame.h"
#include "platform/ErrorDisplay.h"
#include "platform/Placement.h"
#include "platform/SystemColors.h"
#include "widgets/DataGrid.h"
#include "widgets/DesignScale.h"
#include "widgets/SortMarkers.h"
#include "widgets/SplitterKeys.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSettings>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>

namespace {

// Creates an action owned by `owner` with its object name and tooltip; an empty icon name or an
// empty key sequence leaves that part unset. The Qt::WindowShortcut context lets the key fire from
// any widget inside this window.
QAction* makeAction(QObject* owner, const char* objectName, const QString& caption, const QString& hint,
                    const QString& icon = {}, const QKeySequence& shortcut = {})
{
    auto* action = new QAction(caption, owner);
    action->setObjectName(QString::fromLatin1(objectName));
    action->setToolTip(hint);
    // The icon name picks a resource file, e.g. "db-new" gives ":/icons/db-new.svg".
    if (!icon.isEmpty())
        action->setIcon(QIcon(QStringLiteral(":/icons/%1.svg").arg(icon)));
    if (!shortcut.isEmpty()) {
        action->setShortcut(shortcut);
        action->setShortcutContext(Qt::WindowShortcut);
    }
    return action;
}

} // namespace

// Each build step uses what the earlier ones made: menus, toolbar and popups add the actions, the
// connections need actions and grids, and FormCreate needs the grids, the splitter and the status
// label.
TMain_Form::TMain_Form(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("Main_Form"));
    setWindowIcon(QIcon(QStringLiteral(":/koltra.svg")));
    createActions();
    createMenus();
    createToolBar();
    createLists();
    createPopupMenus();
    connectCommands();
    connectListCommands();
    // The status bar and its label must exist before FormCreate, because opening the group list
    // runs Group_DataSourceDataChange, which writes into m_statusText.
    Koltra_StatusBar = new QStatusBar(this);
    Koltra_StatusBar->setObjectName(QStringLiteral("Koltra_StatusBar"));
    Koltra_StatusBar->setSizeGripEnabled(true);
    m_statusText = new QLabel(Koltra_StatusBar);
    m_statusText->setMinimumWidth(200);
    // Stretch 1 gives the label all the free width of the bar.
    Koltra_StatusBar->addWidget(m_statusText, 1);
    setStatusBar(Koltra_StatusBar);
    FormCreate();
}

// The record-gone handler installed in FormCreate captures `this`, so it is cleared here and does
// not outlive the window.
TMain_Form::~TMain_Form()
{
    ErrorDisplay::setRecordGoneHandler({});
}

void TMain_Form::createActions()
{
    NewDB = makeAction(this, "NewDB", QStringLiteral("&Создать..."), QStringLiteral("Создать новую базу данных"),
                       QStringLiteral("db-new"), QKeySequence(Qt::CTRL | Qt::Key_N));
    OpenDB = makeAction(this, "OpenDB", QStringLiteral("&Открыть..."), QStringLiteral("Открыть базу данных"),
                        QStringLiteral("db-open"), QKeySequence(Qt::CTRL | Qt::Key_O));
    Exit = makeAction(this, "Exit", QStringLiteral("&Выход"), QStringLiteral("Выход"), QStringLiteral("exit"));
    GroupAdd_Action = makeAction(this, "GroupAdd_Action", QStringLiteral("&Добавить..."),
                                 QStringLiteral("Добавить новую группу"), QStringLiteral("group-add"));
    GroupEdit_Action = makeAction(this, "GroupEdit_Action", QStringLiteral("&Изменить..."),
                                  QStringLiteral("Изменить данные группы"), QStringLiteral("group-edit"));
    GroupDel_Action = makeAction(this, "GroupDel_Action", QStringLiteral("&Удалить..."),
                                 QStringLiteral("Удалить группу"), QStringLiteral("group-delete"));
    AddTest =
        makeAction(this, "AddTest", QStringLiteral("&Добавить..."), QStringLiteral("Добавить нового члена группы"),
                   QStringLiteral("member-add"), QKeySequence(Qt::Key_Insert));
    EditTest = makeAction(this, "EditTest", QStringLiteral("&Изменить..."),
                          QStringLiteral("Редактировать данные члена группы"), QStringLiteral("member-edit"),
                          QKeySequence(Qt::CTRL | Qt::Key_Insert));
    DelTest = makeAction(this, "DelTest", QStringLiteral("&Удалить..."), QStringLiteral("Удалить члена группы"),
                         QStringLiteral("member-delete"), QKeySequence(Qt::Key_Delete));
    SeekTest = makeAction(this, "SeekTest", QStringLiteral("&Найти..."), QStringLiteral("Найти тестируемого"),
                          QStringLiteral("search"), QKeySequence(Qt::CTRL | Qt::Key_F));
    // Ctrl+T, Ctrl+E and Ctrl+R: free in the lists and beside the program's other keys (Ctrl+N, Ctrl+O, Ctrl+F,
    // Insert, Ctrl+Insert, Delete, F1).
    BeginTest = makeAction(this, "BeginTest", QStringLiteral("&Начать..."), QStringLiteral("Начать..."),
                           QStringLiteral("test-begin"), QKeySequence(Qt::CTRL | Qt::Key_T));
    InputDataTest_Action =
        makeAction(this, "InputDataTest_Action", QStringLiteral("&Ввод оценок..."), QStringLiteral("Ввод оценок..."),
                   QStringLiteral("scores-input"), QKeySequence(Qt::CTRL | Qt::Key_E));
    NetSurvey_Action =
        makeAction(this, "NetSurvey_Action", QStringLiteral("&Опрос по сети..."),
                   QStringLiteral("Оценивание группы на телефонах и планшетах"), QStringLiteral("internet"));
    ResultTest =
        makeAction(this, "ResultTest", QStringLiteral("&Вывод результатов..."), QStringLiteral("Вывод результатов..."),
                   QStringLiteral("results"), QKeySequence(Qt::CTRL | Qt::Key_R));
    Option = makeAction(this, "Option", QStringLiteral("&Настройка..."), QStringLiteral("Настройка"),
                        QStringLiteral("options"));
    Help = makeAction(this, "Help", QStringLiteral("&Содержание"), QStringLiteral("Помощь по Tarkis Shell"),
                      QStringLiteral("help"), QKeySequence(Qt::Key_F1));
    InternetHelp = makeAction(this, "InternetHelp", QStringLiteral("С&вязь и поддержка"),
                              QStringLiteral("Кого спросить о методике и программе"), QStringLiteral("internet"));
    About = makeAction(this, "About", QStringLiteral("&О программе..."), QStringLiteral("О программе и ее авторах"),
                       QStringLiteral("about"));
    ImportList_Action = makeAction(this, "ImportList_Action", QStringLiteral("И&мпорт списка..."),
                                   QStringLiteral("Добавить в группу членов из списка в файле CSV или Excel"));
    ExportList_Action = makeAction(this, "ExportList_Action", QStringLiteral("&Экспорт списка..."),
                                   QStringLiteral("Сохранить список группы в файл CSV или Excel"));
    GroupCopy_Action = makeAction(this, "GroupCopy_Action", QStringLiteral("&Копировать..."),
                                  QStringLiteral("Создать группу с теми же членами для повторного оценивания"));
    // findChildren finds every action made above because each has this window as owner; an action
    // created after this loop is not added to the window.
    for (QAction* action : findChildren<QAction*>())
        addAction(action); // shortcuts work whichever control has the focus
}

void TMain_Form::createMenus()
{
    QMenuBar* bar = menuBar();
    QMenu* db = bar->addMenu(QStringLiteral("&База данных"));
    db->addActions({NewDB, OpenDB});
    db->addSeparator();
    db->addAction(Exit);
    QMenu* groups = bar->addMenu(QStringLiteral("&Группы"));
    groups->addActions({GroupAdd_Action, GroupEdit_Action, GroupDel_Action});
    groups->addSeparator();
    groups->addAction(GroupCopy_Action);
    QMenu* members = bar->addMenu(QStringLiteral("&Члены групп"));
    members->addActions({AddTest, EditTest, DelTest});
    members->addSeparator();
    members->addAction(SeekTest);
    members->addSeparator();
    members->addActions({ImportList_Action, ExportList_Action});
    bar->addMenu(QStringLiteral("&Оценивание"))->addActions({BeginTest, InputDataTest_Action, NetSurvey_Action});
    bar->addMenu(QStringLiteral("&Результаты"))->addAction(ResultTest);
    bar->addMenu(QStringLiteral("&Сервис"))->addAction(Option);
    QMenu* help = bar->addMenu(QStringLiteral("&Помощь"));
    help->addActions({Help, InternetHelp});
    help->addSeparator();
    help->addAction(About);
}

// The toolbar holds the same QAction objects as the menus, so the enabling set by the data-change
// handlers applies to its buttons too.
void TMain_Form::createToolBar()
{
    QToolBar* bar = addToolBar(QStringLiteral("Панель инструментов"));
    bar->setObjectName(QStringLiteral("ToolBar1"));
    bar->setMovable(false);
    bar->setIconSize(QSize(16, 16));
    bar->setMinimumHeight(31);
    bar->addActions({NewDB, OpenDB});
    bar->addSeparator();
    bar->addActions({GroupAdd_Action, GroupEdit_Action, GroupDel_Action});
    bar->addSeparator();
    bar->addActions({AddTest, EditTest, DelTest});
    bar->addSeparator();
    bar->addAction(SeekTest);
    bar->addSeparator();
    bar->addActions({InputDataTest_Action, ResultTest});
}

void TMain_Form::createLists()
{
    // Main_DataModule must exist before the window is built, because both grids bind to its
    // datasets here.
    TMain_DataModule& dm = *Main_DataModule;
    Splitter1 = new QSplitter(Qt::Horizontal, this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setHandleWidth(4);
    // With collapsing off, the splitter cannot drag either list down to zero width.
    Splitter1->setChildrenCollapsible(false);
    Splitter1->setOpaqueResize(true); // the lists follow the splitter live

    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    Group_Grid = new DataGrid(Splitter1);
    Group_Grid->setObjectName(QStringLiteral("Group_Grid"));
    Group_Grid->setAccessibleName(QStringLiteral("Группы"));
    QVector<GridColumn> groupColumns{
        {QStringLiteral("Group_Name"), QStringLiteral("Группа"), 145},
        {QStringLiteral("Date_Test"), QStringLiteral("Дата опроса"), 96, left, GridColumn::Kind::Date},
        {QStringLiteral("Comments"), QStringLiteral("Комментарии"), 150}};
    groupColumns[0].sortable = true;
    groupColumns[0].stretch = true; // a wider list shows longer names
    groupColumns[1].sortable = true;
    Group_Grid->bind(&dm.Group_Query, groupColumns);
    Group_Grid->setDescendingMarker(SortMarker::Up); // here a down marker sorts ascending
    Group_Grid->setAccentTitles(true);
    Group_Grid->setWidenToTitles(true);

    Data_Grid = new DataGrid(Splitter1);
    Data_Grid->setObjectName(QStringLiteral("Data_Grid"));
    Data_Grid->setAccessibleName(QStringLiteral("Члены группы"));
    QVector<GridColumn> menColumns{
        {QStringLiteral("NumberInList"), QStringLiteral("№ по списку"), 71, Qt::AlignCenter},
        {QStringLiteral("FIO"), QStringLiteral("Ф.И.О."), 230},
        {QStringLiteral("IsMember"), QStringLiteral("Участник"), 78, Qt::AlignCenter, GridColumn::Kind::CheckBox},
        {QStringLiteral("IsExpert"), QStringLiteral("Эксперт"), 69, Qt::AlignCenter, GridColumn::Kind::CheckBox},
        {QStringLiteral("IsRated"), QStringLiteral("Оценил"), 66, Qt::AlignCenter, GridColumn::Kind::CheckBox},
        {QStringLiteral("Comments"), QStringLiteral("Комментарии"), 200}};
    // Columns 0 through RatedColumn (number, name and the three check boxes) sort on a title
    // click; the comments column does not.
    for (int c = 0; c <= RatedColumn; ++c)
        menColumns[c].sortable = true;
    // Names show whole first; the check-box columns keep their titles' widths.
    menColumns[1].stretch = true;
    // memberListWidth takes this sample name into account through fittingWidth, so the member list
    // can be made wide enough for long names.
    menColumns[1].widthSample = QStringLiteral("Константинопольская Александра Вячеславовна");
    menColumns[1].footer = GridColumn::Footer::Text;
    menColumns[1].footerText = QStringLiteral("Всего:");
    menColumns[1].footerAlignment = Qt::AlignRight | Qt::AlignVCenter;
    // The participant and expert columns show sums of the IsMemberN and IsExpertN fields in the
    // footer, under the "Всего:" label of the name column.
    menColumns[2].footer = GridColumn::Footer::Sum;
    menColumns[2].footerField = QStringLiteral("IsMemberN");
    menColumns[3].footer = GridColumn::Footer::Sum;
    menColumns[3].footerField = QStringLiteral("IsExpertN");
    menColumns[RatedColumn].footer = GridColumn::Footer::Text; // the participants who rated, set with the list
    Data_Grid->bind(&dm.Men_Query, menColumns, DataGrid::ColumnSizing::Fill);
    Data_Grid->setAccentTitles(true);
    Data_Grid->setFooterVisible(true);
    // OpenMenList treats a Down marker as descending, so this Up marker opens the list ascending
    // by number.
    Data_Grid->sortMarkers().setOnly(0, SortMarker::Up); // by number in the list, ascending
    // Row colours come from Data_GridGetCellParams, which reads FFirstColor and FSecondColor on
    // each paint.
    Data_Grid->setCellParams(
        [this](int recNo, int column, QColor& background) { Data_GridGetCellParams(recNo, column, background); });

    // On a resize the member list keeps its width; only the splitter changes it.
    Splitter1->setStretchFactor(0, 1);
    Splitter1->setStretchFactor(1, 0);
    // The first size is the design window width minus the member list and the handle. At design
    // scale that is 798 − 583 − 4 = 211 for the groups and 583 for the members. FormCreate later
    // replaces these sizes through placeSplitter.
    Splitter1->setSizes({DesignScale::scaled(DesignSize.width() - MemberListWidth, font()) - Splitter1->handleWidth(),
                         DesignScale::scaled(MemberListWidth, font())});
    setCentralWidget(Splitter1);
    SplitterKeys::install(Splitter1, QStringLiteral("Граница между группами и членами группы"));

    // These two connections drive all the enabling: each reopen or move in a dataset emits changed
    // and updates the commands.
    connect(&dm.Group_Query, &Dataset::changed, this, &TMain_Form::Group_DataSourceDataChange);
    connect(&dm.Men_Query, &Dataset::changed, this, &TMain_Form::Men_DataSourceDataChange);
    connect(Group_Grid, &DataGrid::titleButtonClicked, this, &TMain_Form::Group_GridTitleBtnClick);
    connect(Data_Grid, &DataGrid::titleButtonClicked, this, &TMain_Form::Data_GridTitleBtnClick);
    // Double clicks go through ErrorDisplay::connectCommand, so a store error in the handler is
    // reported instead of escaping the event loop.
    ErrorDisplay::connectCommand(Group_Grid, &DataGrid::gridDoubleClicked, this, &TMain_Form::Group_GridDblClick);
    ErrorDisplay::connectCommand(Data_Grid, &DataGrid::gridDoubleClicked, this, &TMain_Form::Data_GridDblClick);
    // The filter catches Enter in the member grid; see eventFilter.
    Data_Grid->installEventFilter(this);
}

// The default action is the one a context menu shows as its main item: edit for both lists.
void TMain_Form::createPopupMenus()
{
    Data_PopupMenu = new QMenu(this);
    Data_PopupMenu->setObjectName(QStringLiteral("Data_PopupMenu"));
    Data_PopupMenu->addActions({AddTest, EditTest});
    Data_PopupMenu->addSeparator();
    Data_PopupMenu->addAction(DelTest);
    Data_PopupMenu->addSeparator();
    Data_PopupMenu->addAction(InputDataTest_Action);
    Data_PopupMenu->addSeparator();
    Data_PopupMenu->addActions({ImportList_Action, ExportList_Action});
    Data_PopupMenu->setDefaultAction(EditTest);

    Group_PopupMenu = new QMenu(this);
    Group_PopupMenu->setObjectName(QStringLiteral("Group_PopupMenu"));
    Group_PopupMenu->addActions({GroupAdd_Action, GroupEdit_Action});
    Group_PopupMenu->addSeparator();
    Group_PopupMenu->addAction(GroupDel_Action);
    Group_PopupMenu->addSeparator();
    Group_PopupMenu->addAction(ResultTest);
    Group_PopupMenu->setDefaultAction(GroupEdit_Action);

    // Each grid is paired with its own menu. The init-captures copy the structured bindings into
    // the lambda, which cannot capture them directly. The position arrives in viewport
    // coordinates, so it is mapped from the viewport.
    for (auto [grid, menu] : {std::pair{Data_Grid, Data_PopupMenu}, std::pair{Group_Grid, Group_PopupMenu}}) {
        grid->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(grid, &QWidget::customContextMenuRequested, this,
                [grid = grid, menu = menu](const QPoint& pos) { menu->popup(grid->viewport()->mapToGlobal(pos)); });
    }
}

void TMain_Form::FormCreate()
{
    // Opening the list runs the data-change handling; when it fails, the handling still sets the enabling.
    if (!ErrorDisplay::run(this, [this] { OpenGroupList(); }))
        Group_DataSourceDataChange();
    // The row colours are read once here and again only after the options dialog is accepted.
    FFirstColor = Settings::read(Settings::FirstColor);
    FSecondColor = Settings::read(Settings::SecondColor);
    // When a record is found gone, both lists reload inside the error display, so a second failure
    // is reported rather than thrown.
    ErrorDisplay::setRecordGoneHandler([this] { ErrorDisplay::run(this, [this] { reloadLists(); }); });
    // The store is kept, because FormClose saves the placement back into it.
    m_placementStore = Placement::userSettings();
    // The design size grown with the desktop font, wide enough for the groups' names and dates beside the
    // members, on the screen.
    QSize size = DesignScale::scaled(DesignSize, font());
    // The group list needs its name and date columns plus a frame on each side.
    const int groups = Group_Grid->columnWidth(0) + Group_Grid->columnWidth(1) + 2 * Group_Grid->frameWidth();
    // Example: a scaled design width of 798, groups needing 250, a handle of 4 and a member list
    // of 583 give max(798, 837) = 837.
    size.setWidth(qMax(size.width(), groups + Splitter1->handleWidth() + memberListWidth()));
    // The width found above is then cut down to the room the screen has, so the window is never
    // larger than the screen.
    size = size.boundedTo(DialogFrame::roomOnScreen(this));
    // The returned state is kept for showPlaced, which shows the window maximized, minimized or
    // normal.
    m_placedState = Placement::restore(this, *m_placementStore, size);
    // This runs after restore, because placeSplitter reads the window's restored width().
    placeSplitter(Settings::read(Settings::Splitter));
}

void TMain_Form::placeSplitter(int groupListWidth)
{
    // The window's width is known here, before it is shown; the lists share it, the member list keeping enough
    // for numbers and names and the group list a little. No saved width (0): the member list as designed, or as
    // wide as its titles and a long name need.
    const int total = width() - Splitter1->handleWidth();
    // The saved width is tried first. A zero or negative value gives the member list
    // memberListWidth() and the groups the rest.
    int groups = groupListWidth > 0 ? groupListWidth : total - memberListWidth();
    // The group list keeps at least a third of the total when the scaled 100 will not fit.
    const int leastGroups = qMin(DesignScale::scaled(100, font()), total / 3);
    // Example at design scale: with total 796 and nothing saved, groups = 796 − 583 = 213, and
    // max(100, min(213, 496)) keeps 213. A saved 600 is cut to 496. With total 240 the upper bound
    // is −60, so groups = max(80, −60) = 80 and the members get 160.
    groups = qMax(leastGroups, qMin(groups, total - DesignScale::scaled(300, font())));
    Splitter1->setSizes({groups, total - groups});
}

int TMain_Form::memberListWidth() const
{
    // The result is the larger of the scaled design width and the width the grid reports its
    // columns and sample name need.
    return qMax(DesignScale::scaled(MemberListWidth, font()), Data_Grid->fittingWidth());
}

void TMain_Form::showPlaced()
{
    // Maximized is tested first, so a state that has both flags shows maximized.
    if (m_placedState & Qt::WindowMaximized)
        showMaximized();
    else if (m_placedState & Qt::WindowMinimized)
        showMinimized();
    else
        show();
}

void TMain_Form::setDatabaseTitle(const QString& dbName)
{
    setWindowTitle(ProgramInfo::MainCaptionPrefix + dbName);
}

namespace {
// The order clause a list's title markers stand for; `descending` is the marker that sorts descending there.
QVector<OrderItem> listOrder(const DataGrid* grid, SortMarker descending)
{
    // The markers' column order gives the sort priority. Each column index is turned into its
    // field name, with a flag when its marker is the one that means descending. With no markers
    // the order is empty.
    const SortMarkers& markers = grid->sortMarkers();
    const QVector<GridColumn>& columns = grid->datasetModel()->columns();
    QVector<OrderItem> order;
    for (int column : markers.orderedColumns())
        order.append({columns.at(column).field, markers.marker(column) == descending});
    return order;
}
} // namespace

void TMain_Form::OpenGroupList()
{
    // In the group list a down marker sorts ascending, in the member list descending.
    Main_DataModule->openGroupQuery(listOrder(Group_Grid, SortMarker::Up));
}

void TMain_Form::OpenMenList()
{
    // In the member list a Down marker means descending, the opposite of the group list.
    Main_DataModule->openMenQuery(listOrder(Data_Grid, SortMarker::Down));
}

void TMain_Form::Group_DataSourceDataChange()
{
    TMain_DataModule& dm = *Main_DataModule;
    // Runs on every change of the group dataset and reopens the member list for the group now
    // selected. If the reopen fails, the member commands' enabling is set directly instead.
    if (!ErrorDisplay::run(this, [this] { OpenMenList(); }))
        Men_DataSourceDataChange();
    m_statusText->setText(dm.Group_Query.asString(QStringLiteral("Comments")));
    // Adding a group stays enabled always. Only commands that act on a selected group follow
    // haveGroup.
    const bool haveGroup = !dm.Group_Query.isEmpty();
    GroupEdit_Action->setEnabled(haveGroup);
    GroupDel_Action->setEnabled(haveGroup);
    AddTest->setEnabled(haveGroup);
    ImportList_Action->setEnabled(haveGroup);
    GroupCopy_Action->setEnabled(haveGroup);
}

void TMain_Form::Men_DataSourceDataChange()
{
    // Every command that needs a selected member, including starting a pass and showing results,
    // is enabled only when the list has rows.
    const bool haveMembers = !Main_DataModule->Men_Query.isEmpty();
    for (QAction* action :
         {EditTest, DelTest, SeekTest, BeginTest, ResultTest, InputDataTest_Action, ExportList_Action,
          NetSurvey_Action})
        action->setEnabled(haveMembers);
    // The rated column's footer is plain text, so it is refilled from ratedCount on each
    // member-list change.
    Data_Grid->setFooterText(RatedColumn, ratedCount(Main_DataModule->Men_Query).text());
}

void TMain_Form::Group_GridTitleBtnClick(int /*column*/)
{
    // The markers have moved already; the first group of the new order becomes the selected one.
    ErrorDisplay::run(this, [this] { OpenGroupList(); });
}

void TMain_Form::Data_GridTitleBtnClick(int /*column*/)
{
    ErrorDisplay::run(this, [this] {
        Dataset& men = Main_DataModule->Men_Query;
        // The selected member's key is taken before the reopen moves the cursor. On an empty list
        // it stays an invalid QVariant and no locate follows.
        const QVariant selected = men.isEmpty() ? QVariant() : men.value(QStringLiteral("Men_ID"));
        OpenMenList();
        if (selected.isValid())
            men.locate(QStringLiteral("Men_ID"), selected);
    });
}

void TMain_Form::Group_GridDblClick()
{
    // A double click on an empty group list does nothing; otherwise it opens the results.
    if (!Main_DataModule->Group_Query.isEmpty())
        ResultTestExecute();
}

void TMain_Form::Data_GridDblClick()
{
    // InputDataTest_ActionExecute checks for an empty list and for non-participants itself.
    InputDataTest_ActionExecute();
}

void TMain_Form::Data_GridKeyDown()
{
    InputDataTest_ActionExecute();
}

bool TMain_Form::eventFilter(QObject* watched, QEvent* event)
{
    // Enter in the member list, with any of Shift, Ctrl and Alt, is the manual score entry.
    if (watched == Data_Grid && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            ErrorDisplay::run(this, [this] { Data_GridKeyDown(); });
            // Returning true keeps Enter from reaching the grid. Other keys, and any event for
            // other objects, go to the base class.
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TMain_Form::Data_GridGetCellParams(int recNo, int /*column*/, QColor& background) const
{
    // Only the row parity counts, so whole rows share a colour: recNo 0, 2, 4 take FFirstColor and
    // 1, 3, 5 take FSecondColor.
    background = SystemColors::toColor(recNo % 2 == 0 ? FFirstColor : FSecondColor, Data_Grid->palette());
}

void TMain_Form::closeEvent(QCloseEvent* event)
{
    FormClose();
    // The close is always accepted; FormClose reports save errors but never stops the close.
    event->accept();
}

// Placement is saved only when FormCreate made a store. The splitter's first size is the group
// list width. An empty sizes list stores 0, which placeSplitter reads as the design width.
void TMain_Form::FormClose()
{
    if (m_placementStore)
        Placement::save(this, *m_placementStore);
    // A settings file that cannot be written is reported; the window closes all the same.
    ErrorDisplay::run(this, [this] { Settings::write(Settings::Splitter, Splitter1->sizes().value(0)); });
}
