#include "results/Result_Frm.h"

#include "data/DataMod.h"
#include "data/Settings.h"
#include "platform/DialogFrame.h"
#include "platform/ErrorDisplay.h"
#include "platform/Messages.h"
#include "ui_Result_Frm.h"
#include "widgets/BubbleChart.h"
#include "widgets/DataGrid.h"
#include "widgets/DesignScale.h"
#include "widgets/RankGrid.h"
#include "widgets/SplitterKeys.h"
#include "widgets/ThemeColors.h"

#include <QAction>
#include <QDate>
#include <QMap>
#include <QMenu>
#include <QPainter>
#include <QScopeGuard>
#include <QScreen>
#include <QToolBar>
#include <QTabBar>
#include <QToolButton>

namespace {

const QSize DesignSize(943, 652);
const QSize DesignMinimumSize(780, 571);
const QSize ViewButtonSize(185, 52);
const int DesignGridWidth = 449;
const int DesignPagesWidth = 491;
const char TagProperty[] = "tag";

const QString ViewIcons[ResultViews::ViewCount] = {
    QStringLiteral(":/icons/view-group.svg"), QStringLiteral(":/icons/view-experts.svg"),
    QStringLiteral(":/icons/view-member-group.svg"), QStringLiteral(":/icons/view-group-member.svg"),
    QStringLiteral(":/icons/view-experts-member.svg")};

QVector<GridColumn> gridColumns()
{
    using K = GridColumn::Kind;
    const Qt::Alignment centred = Qt::AlignCenter;
    QVector<GridColumn> columns{
        {QStringLiteral("NumberInList"), QStringLiteral("№"), 22, centred},
        {QStringLiteral("FIO"), QStringLiteral("Ф.И.О."), 137},
        {QStringLiteral("IsMember"), QStringLiteral("Участник"), 20, centred, K::CheckBox},
        {QStringLiteral("IsExpert"), QStringLiteral("Эксперт"), 22, centred, K::CheckBox},
        {QStringLiteral("Rang_C"), QStringLiteral("Оценка способностей|Ранг"), 54, centred},
        {QStringLiteral("Ball_Cstr"), QStringLiteral("Оценка способностей|Абс. значение"), 68, centred},
        {QStringLiteral("Rang_M"), QStringLiteral("Оценка моральных качеств|Ранг"), 48, centred},
        {QStringLiteral("Ball_Mstr"), QStringLiteral("Оценка моральных качеств|Абс. значение"), 81, centred}};
    GridColumn& name = columns[TResult_Form::NameColumn];
    name.stretch = true;
    name.widthSample = QStringLiteral("Константинопольская Александра Вячеславовна");
    name.footer = GridColumn::Footer::Text;
    name.footerText = QStringLiteral("Всего:");
    name.footerAlignment = Qt::AlignRight | Qt::AlignVCenter;
    for (int c : {TResult_Form::MemberColumn, TResult_Form::ExpertColumn}) {
        columns[c].verticalTitle = true;
        columns[c].footer = GridColumn::Footer::Sum;
    }
    columns[TResult_Form::MemberColumn].footerField = QStringLiteral("IsMemberN");
    columns[TResult_Form::ExpertColumn].footerField = QStringLiteral("IsExpertN");
    // How many raters the view read; the text runs on under the score columns.
    GridColumn& raters = columns[TResult_Form::RangCColumn];
    raters.footer = GridColumn::Footer::Text;
    raters.footerAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    return columns;
}

// The cells were drawn for a 20-pixel cell with the text 2 pixels below the top; the cells grow with the desktop
// font, so the text keeps to the middle of the cell instead.
int textTop(const QPainter& painter, const QRect& rect)
{
    return rect.top() + qMax(0, (rect.height() - painter.fontMetrics().height()) / 2);
}

const QString ConsNumberIndex = QStringLiteral("Index_Numb");
// The fields of the consistency page's rows: the rater, then his row's texts.
const char* const ConsistencyFields[] = {"NumberInList", "FIO", "D_C", "Zeta_C", "P_C",
                                         "D_M",          "Zeta_M", "P_M", "Mark"};
// The marked answers stand out on an amber ground, whose text the grid writes black or white as reads best.
const QColor LikeRandomBackground(0xFF, 0xC8, 0x70);

QVector<MemTable::Field> consistencyFields()
{
    using F = MemTable::FieldType;
    QVector<MemTable::Field> fields{{QStringLiteral("ID_Men"), F::Integer}, {QStringLiteral("LikeRandom"), F::Integer}};
    for (const char* name : ConsistencyFields)
        fields.append({QString::fromLatin1(name), qstrcmp(name, "NumberInList") == 0 ? F::Integer : F::Text});
    return fields;
}

QVector<GridColumn> consistencyColumns()
{
    const QStringList titles = ResultViews::ConsistencyText::columnTitles();
    QVector<GridColumn> columns;
    // The figures keep their widths; the mark takes what room is left (a cut one shows whole as its tip).
    const int widths[] = {22, 112, 40, 44, 52, 40, 44, 52, 60};
    for (int k = 0; k < titles.size(); ++k) {
        GridColumn column{QString::fromLatin1(ConsistencyFields[k]), titles.at(k), widths[k], Qt::AlignCenter};
        columns.append(column);
    }
    columns[ResultViews::ConsistencyText::Name].alignment = Qt::AlignLeft | Qt::AlignVCenter;
    GridColumn& mark = columns[ResultViews::ConsistencyText::Mark];
    mark.alignment = Qt::AlignLeft | Qt::AlignVCenter;
    mark.stretch = true;
    mark.widthSample = ResultViews::ConsistencyText::LikeRandom;
    return columns;
}

} // namespace

TResult_Form::TResult_Form(qint32 groupId, QWidget* parent)
    : QDialog(parent), ui(new Ui::TResult_Form),
      m_tables(Main_DataModule->Main_Database),
      Cons_Table(Main_DataModule->Main_Database, QStringLiteral("Cons_Table"), consistencyFields(),
                 {{ConsNumberIndex, QStringLiteral("NumberInList"), false}}),
      FGroup_ID(groupId)
{
    ui->setupUi(this);
    DialogFrame::apply(this);
    setWindowFlag(Qt::WindowMaximizeButtonHint); // a real window that grows with the results it shows
    setSizeGripEnabled(true);
    for (QWidget* label : {static_cast<QWidget*>(ui->TypeResult_Label), static_cast<QWidget*>(ui->Group_Label),
                           static_cast<QWidget*>(ui->Date_Label), static_cast<QWidget*>(ui->Rated_Label)})
        ThemeColors::keepAccentText(label);
    ui->JvAngleLabel1->setText(QStringLiteral("Моральные качества"));
    ui->Chart1->setTopAxisTitle(QStringLiteral("Оценка способностей"));
    ui->Chart1->setLeftAxisTitle(QStringLiteral("Оценка моральных качеств"));
    // The chart's texts at the design size: with a whole class on the chart the marks need the room.
    QFont chartFont = ui->Chart1->font();
    if (chartFont.pointSizeF() > 8)
        chartFont.setPointSizeF(8);
    ui->Chart1->setFont(chartFont);
    ui->BitBtn1->setIcon(QIcon(QStringLiteral(":/icons/excel.svg")));
    ui->BitBtn2->setIcon(QIcon(QStringLiteral(":/icons/ok.svg")));
    for (QPushButton* button : {ui->BitBtn1, ui->BitBtn2})
        button->setMinimumSize(DesignScale::scaled(button->minimumSize(), font()));
    Export_Action = new QAction(ui->BitBtn1->text(), this);
    Export_Action->setObjectName(QStringLiteral("Export_Action"));
    Export_Action->setToolTip(ui->BitBtn1->text());
    ui->BitBtn1->setToolTip(Export_Action->toolTip());
    connect(ui->BitBtn1, &QPushButton::clicked, Export_Action, &QAction::trigger);
    ErrorDisplay::connectCommand(Export_Action, &QAction::triggered, this, &TResult_Form::Export_ActionExecute);
    ErrorDisplay::connectCommand(ui->OpenFolder_But, &QPushButton::clicked, this, &TResult_Form::OpenFolder_ButClick);
    createToolBar();
    createPopupMenu();

    DataGrid* grid = ui->Result_Grid;
    grid->bind(&m_tables.resTable(), gridColumns(), DataGrid::ColumnSizing::Fill);
    grid->setAccentTitles(true);
    grid->setFooterVisible(true);
    // A member no rater of a group view scored shows the view's zero and last rank; the row says there is nothing
    // behind them.
    grid->datasetModel()->setRowNote([this](int row) {
        MemTable& table = m_tables.resTable();
        if (FTypeResult < 0 || ResultViews::isMemberView(FTypeResult) || row < 0 || row >= table.recordCount())
            return QString();
        const int k = m_result.rowOf(table.valueAt(row, table.fieldIndex(QStringLiteral("ID_Men"))).toLongLong());
        return k >= 0 && m_result.rows.at(k).scored ? QString() : QStringLiteral("Нет оценок в этом взгляде");
    });
    ui->Splitter->setStretchFactor(0, 0);
    ui->Splitter->setStretchFactor(1, 1);
    SplitterKeys::install(ui->Splitter, QStringLiteral("Граница между списком и страницами"));

    // A screen reader hears a cell by both ranks with their criteria and everyone standing on it, by name.
    ui->Rang_Grid->setCellNameHandler([this](int col, int row) {
        const QString place = QStringLiteral("Способности %1, Моральные качества %2")
                                  .arg(ui->Rang_Grid->cell(col, 0), ui->Rang_Grid->cell(0, row));
        const QStringList names = m_result.cellNames(col, row);
        return names.isEmpty() ? place : place + QStringLiteral(": ") + names.join(QStringLiteral("; "));
    });
    ui->Rang_Grid->setDrawCellHandler(
        [this](QPainter& painter, int col, int row, const QRect& rect, bool selected, bool fixed) {
            Rang_GridDrawCell(painter, col, row, rect, selected, fixed);
        });

    connect(&m_tables.resTable(), &Dataset::changed, this,
            [this] { ErrorDisplay::run(this, [this] { Result_DataSourceDataChange(); }); });
    setUpConsistencyPage();
    connect(grid, &QWidget::customContextMenuRequested, this,
            [this, grid](const QPoint& pos) { PopupMenu1->exec(grid->viewport()->mapToGlobal(pos)); });
    ErrorDisplay::connectCommand(ui->BitBtn2, &QPushButton::clicked, this, &TResult_Form::Exit_ActionExecute);

    ReadSettings();
}

TResult_Form::~TResult_Form()
{
    // The grids read their tables until they are gone; the tables, members, would otherwise go first.
    delete ui->Result_Grid;
    delete ui->Consistency_Grid;
}

void TResult_Form::createToolBar()
{
    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setAccessibleName(QStringLiteral("Виды результатов"));
    ToolBar1->setIconSize(DesignScale::scaled(QSize(32, 32), font()));
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    const char* names[ResultViews::ViewCount] = {"ToolButton5", "ToolButton6", "ToolButton1", "ToolButton3",
                                                 "ToolButton7"};
    for (int view = 0; view < ResultViews::ViewCount; ++view) {
        if (view == 0 || view == ResultViews::GroupOnMemberView)
            ToolBar1->addSeparator();
        auto* button = new QToolButton(ToolBar1);
        button->setObjectName(QString::fromLatin1(names[view]));
        button->setToolTip(ResultViews::caption(view));
        button->setAccessibleName(ResultViews::caption(view));
        button->setIcon(QIcon(ViewIcons[view]));
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::TabFocus); // the views can be chosen from the keyboard as well
        button->setProperty(TagProperty, view);
        ToolBar1->addWidget(button);
        FViewButtons[view] = button;
        connect(button, &QToolButton::clicked, this,
                [this, button] { ErrorDisplay::run(this, [&] { ToolButton5Click(button); }); });
    }
    setViewCaptions(false);
    ui->mainLayout->insertWidget(0, ToolBar1);
    setTabOrder(FViewButtons[ResultViews::ViewCount - 1], ui->Result_Grid);
    for (int view = ResultViews::ViewCount - 1; view > 0; --view)
        setTabOrder(FViewButtons[view - 1], FViewButtons[view]);
    DialogFrame::enterPressesToolButtons(this);
}

// Each button as wide as the longest caption needs, at least its design width, so that all five show; on a screen
// too narrow for that the captions take two lines.
void TResult_Form::setViewCaptions(bool twoLines)
{
    int captionWidth = 0;
    for (int view = 0; view < ResultViews::ViewCount; ++view) {
        QString caption = ResultViews::caption(view);
        if (twoLines) {
            // Broken at the blank nearest the middle.
            int best = -1;
            for (int i = caption.indexOf(QLatin1Char(' ')); i >= 0; i = caption.indexOf(QLatin1Char(' '), i + 1))
                if (best < 0 || qAbs(i - caption.size() / 2) < qAbs(best - caption.size() / 2))
                    best = i;
            if (best >= 0)
                caption[best] = QLatin1Char('\n');
        }
        FViewButtons[view]->setText(caption);
        for (const QString& line : caption.split(QLatin1Char('\n')))
            captionWidth = qMax(captionWidth, fontMetrics().horizontalAdvance(line));
    }
    const int width = qMax(twoLines ? 0 : ViewButtonSize.width(), captionWidth + fontMetrics().averageCharWidth() * 3);
    for (QToolButton* button : FViewButtons) {
        button->setMinimumSize(width, DesignScale::scaled(ViewButtonSize.height(), font()));
        button->adjustSize();
    }
}

void TResult_Form::createPopupMenu()
{
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    const char* names[ResultViews::ViewCount] = {"N1", "N2", "N3", "N5", "N6"};
    for (int view = 0; view < ResultViews::ViewCount; ++view) {
        if (view == ResultViews::GroupOnMemberView)
            PopupMenu1->addSeparator()->setObjectName(QStringLiteral("N4"));
        QAction* item = PopupMenu1->addAction(QIcon(ViewIcons[view]), ResultViews::caption(view));
        item->setObjectName(QString::fromLatin1(names[view]));
        item->setProperty(TagProperty, view);
        connect(item, &QAction::triggered, this, [this, item] { ErrorDisplay::run(this, [&] { N1Click(item); }); });
    }
}

QString TResult_Form::titleText() const
{
    return ui->TypeResult_Label->text();
}

QString TResult_Form::groupText() const
{
    return ui->Group_Label->text();
}

QString TResult_Form::dateText() const
{
    return ui->Date_Label->text();
}

DataGrid* TResult_Form::consistencyGrid() const
{
    return ui->Consistency_Grid;
}

DataGrid* TResult_Form::resultGrid() const
{
    return ui->Result_Grid;
}

RankGrid* TResult_Form::rangGrid() const
{
    return ui->Rang_Grid;
}

BubbleChart* TResult_Form::chart() const
{
    return ui->Chart1;
}

void TResult_Form::ReadSettings()
{
    FIsShowNumber = Settings::read(Settings::IsShowNumber);
    FIsShowExpert = Settings::read(Settings::IsShowExpert);
    ui->Result_Grid->setColumnHidden(NameColumn, FIsShowNumber != 1);
}

void TResult_Form::FillResTable()
{
    m_members = ResultViews::listedMembers(Main_DataModule->Men_Query);
    m_tables.FillResTable(m_members);
}

void TResult_Form::SetRangGridTitles()
{
    const int n = m_tables.resTable().recordCount();
    RankGrid* matrix = ui->Rang_Grid;
    matrix->setColCount(n + 1);
    matrix->setRowCount(n + 1);
    for (int k = n; k >= 1; --k) {
        matrix->setCell(0, k, QString::number(n - k + 1));
        matrix->setCell(k, 0, QString::number(n - k + 1));
    }
}

void TResult_Form::ShowView(int Index)
{
    MemTable& table = m_tables.resTable();
    const qint64 selected = table.asInteger(QStringLiteral("ID_Men"));
    if (ResultViews::needsParticipant(Index) && !table.asBoolean(QStringLiteral("IsMember"))) {
        Messages::notice(this, QStringLiteral("Этот человек в тестировании не участвовал!"));
        return;
    }
    m_result = ResultViews::computeView(Main_DataModule->Main_Database, FGroup_ID, m_members, Index, selected);
    m_result.consistency = m_consistency;
    ui->TypeResult_Label->setText(m_result.title);
    {
        // The busy flag is cleared last, after the table's views have been told of the new rows: that notice must
        // not move the matrix's mark.
        FBusy = true;
        const auto notBusy = qScopeGuard([this] { FBusy = false; });
        m_tables.show(m_result);
        FTypeResult = Index;
        DrawResults();
    }
    ui->Result_Grid->setFooterText(RangCColumn, raterCountText());
    ui->Result_Grid->viewport()->update();
    markSelectedMember();
}

void TResult_Form::showDamage(const QString& notice)
{
    FDamageNotice = notice;
    QLabel* label = ui->Damage_Label;
    label->setText(notice);
    label->setVisible(!notice.isEmpty());
    // Dark red bold on a light palette, a light red on a dark one.
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    ThemeColors::keepTextColor(label, QColor(0x9C, 0x00, 0x06));
    label->setAccessibleName(notice);
}

QString TResult_Form::raterCountText() const
{
    return QStringLiteral("Оценщиков: %1").arg(m_result.raterCount);
}

void TResult_Form::markSelectedMember()
{
    MemTable& table = m_tables.resTable();
    int col = 0;
    int row = 0;
    if (table.isEmpty() || !ResultViews::ViewResult::cellOf(table.asInteger(QStringLiteral("Rang_C")),
                                                           table.asInteger(QStringLiteral("Rang_M")),
                                                           table.recordCount(), col, row))
        ui->Rang_Grid->clearSelection();
    else
        ui->Rang_Grid->setSelectedCell(col, row);
}

void TResult_Form::DrawResults()
{
    BubbleChart* chart = ui->Chart1;
    RankGrid* matrix = ui->Rang_Grid;
    chart->clear();
    matrix->clearBody();
    MemTable& table = m_tables.resTable();
    if (table.indexName() != ResultTables::IndexNumb)
        table.setIndexName(ResultTables::IndexNumb);
    const int n = m_result.size();
    for (int k = 0; k < n; ++k) {
        const ResultViews::Member& member = m_result.members.at(k);
        const ResultViews::MemberResult& r = m_result.rows.at(k);
        if ((r.rangC == 0 && r.rangM == 0) || FTypeResult >= ResultViews::GroupOnMemberView)
            continue;
        const QString numberText = QString::number(member.number);
        const QString text = FIsShowNumber == 0 ? numberText : numberText + QStringLiteral(" - ") + member.fio;
        // Colours by the place in the order of numbers, as the members stand in the grid.
        chart->addPoint({ResultViews::roundTwoDecimals(r.ballC), ResultViews::roundTwoDecimals(r.ballM), 0.5, text,
                         BubbleChart::defaultColor(k + 1)});
    }
    // Everyone who stands on a cell, in the order of their numbers: a shared cell shows them all.
    for (int col = 1; col <= n; ++col) {
        for (int row = 1; row <= n; ++row) {
            const QVector<int> standing = m_result.standing(col, row);
            if (standing.isEmpty())
                continue;
            matrix->setCell(col, row, m_result.cellText(col, row));
            if (standing.size() > 1)
                matrix->setCellToolTip(col, row, m_result.cellNames(col, row).join(QLatin1Char('\n')));
        }
    }
}

void TResult_Form::setUpConsistencyPage()
{
    DataGrid* grid = ui->Consistency_Grid;
    grid->bind(&Cons_Table, consistencyColumns(), DataGrid::ColumnSizing::Fixed);
    grid->setWidenToTitles(true);
    // Scrolled sideways to the marks, the page still says whose row it is.
    grid->setFixedColumns(2);
    grid->setAccentTitles(true);
    grid->setCellParams([this](int recNo, int column, QColor& background) {
        if (column == ResultViews::ConsistencyText::Mark && recNo >= 1 && recNo <= Cons_Table.recordCount() &&
            Cons_Table.valueAt(recNo - 1, Cons_Table.fieldIndex(QStringLiteral("LikeRandom"))).toInt() != 0)
            background = LikeRandomBackground;
    });
    connect(&Cons_Table, &Dataset::changed, this, [this] {
        ErrorDisplay::run(this, [this] { followMember(Cons_Table, m_tables.resTable()); });
    });
}

void TResult_Form::FillConsistency()
{
    // The page follows the member list, not the other way round, while it is made.
    m_following = true;
    const auto done = qScopeGuard([this] { m_following = false; });
    m_consistency = std::make_shared<const GroupConsistency>(
        ResultViews::computeConsistency(Main_DataModule->Main_Database, FGroup_ID, m_members));
    Cons_Table.create();
    QStringList fields{QStringLiteral("ID_Men"), QStringLiteral("LikeRandom")};
    for (const char* name : ConsistencyFields)
        fields << QString::fromLatin1(name);
    QVector<QVector<QVariant>> rows;
    for (const RaterConsistency& rater : m_consistency->raters) {
        QVector<QVariant> row{rater.menId, int(rater.likeRandom())};
        const QStringList texts = ResultViews::ConsistencyText::raterRow(rater);
        for (int k = 0; k < texts.size(); ++k)
            row << (k == ResultViews::ConsistencyText::Number ? QVariant(rater.number) : QVariant(texts.at(k)));
        rows.append(row);
    }
    {
        const ControlsOff quiet(Cons_Table);
        Cons_Table.appendRows(fields, rows);
        Cons_Table.setIndexName(ConsNumberIndex);
        Cons_Table.first();
        if (!m_tables.resTable().isEmpty() && !Cons_Table.isEmpty())
            Cons_Table.locate(QStringLiteral("ID_Men"), m_tables.resTable().value(QStringLiteral("ID_Men")));
    }
    const QStringList lines = ResultViews::ConsistencyText::agreementLines(*m_consistency);
    ui->Agreement_Label->setText(QStringLiteral("Согласованность группы (коэффициент конкордации Кендалла W):\n") +
                                 lines.join(QLatin1Char('\n')));
    ui->Agreement_Label->setAccessibleName(ui->Agreement_Label->text());
}

void TResult_Form::followMember(MemTable& from, MemTable& to)
{
    if (m_following || FBusy || from.isEmpty() || !to.exists() || to.isEmpty())
        return;
    m_following = true;
    const auto done = qScopeGuard([this] { m_following = false; });
    const QVariant id = from.value(QStringLiteral("ID_Men"));
    if (to.value(QStringLiteral("ID_Men")) != id)
        to.locate(QStringLiteral("ID_Men"), id);
}

void TResult_Form::ToolButton5Click(QObject* Sender)
{
    ShowView(Sender->property(TagProperty).toInt());
}

void TResult_Form::N1Click(QObject* Sender)
{
    ShowView(Sender->property(TagProperty).toInt());
}

void TResult_Form::Result_DataSourceDataChange()
{
    if (FBusy)
        return;
    if (m_tables.resTable().isEmpty())
        return;
    // Everyone on a shared cell is shown already; the selection only marks it, and a member without a cell leaves
    // none marked rather than someone else's.
    markSelectedMember();
    followMember(m_tables.resTable(), Cons_Table);
}

void TResult_Form::Rang_GridDrawCell(QPainter& painter, int col, int row, const QRect& rect, bool selected, bool fixed)
{
    const QString text = ui->Rang_Grid->cell(col, row);
    const QPalette& palette = ui->Rang_Grid->palette();
    QFont font = ui->Rang_Grid->font();
    if (fixed) {
        font.setBold(true);
        painter.fillRect(rect, palette.button());
        painter.setFont(font);
        painter.setPen(ThemeColors::accentColor(palette, QPalette::Button));
        const int width = painter.fontMetrics().horizontalAdvance(text);
        painter.drawText(
            QPoint(rect.left() + (rect.width() - width) / 2, textTop(painter, rect) + painter.fontMetrics().ascent()),
            text);
        return;
    }
    font.setPointSize(8);
    painter.setFont(font);
    painter.fillRect(rect, palette.base());
    painter.setPen(palette.color(QPalette::Text));
    // Several members on one cell: as many numbers as fit, "…" for the rest (the tip names them all), and a corner
    // mark so that a shared cell is seen at a glance.
    const bool shared = !ui->Rang_Grid->cellToolTip(col, row).isEmpty();
    const QString shown = painter.fontMetrics().elidedText(text, Qt::ElideRight, rect.width() - 2);
    const int width = painter.fontMetrics().horizontalAdvance(shown);
    const int top = textTop(painter, rect);
    painter.drawText(QPoint(rect.left() + qMax(1, (rect.width() - width) / 2), top + painter.fontMetrics().ascent()),
                     shown);
    if (selected) {
        painter.fillRect(rect, palette.highlight());
        painter.setPen(palette.color(QPalette::HighlightedText));
        painter.drawText(
            QPoint(rect.left() + qMax(1, qMin(2, rect.width() - width)), top + painter.fontMetrics().ascent()), shown);
    }
    if (shared) {
        const int side = qMax(4, rect.height() / 4);
        const QPolygon corner{{rect.right() - side + 1, rect.top()},
                              {rect.right() + 1, rect.top()},
                              {rect.right() + 1, rect.top() + side}};
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        painter.drawPolygon(corner);
    }
}

void TResult_Form::Exit_ActionExecute()
{
    accept();
}

// The design size grown with the desktop font, bounded by the screen; the window can grow but not shrink below its
// design minimum.
void TResult_Form::fitSize()
{
    ensurePolished();
    QSize minimum = DesignScale::scaled(DesignMinimumSize, font());
    QSize size = DesignScale::scaled(DesignSize, font()).expandedTo(minimumSizeHint());
    const QMargins margins = layout()->contentsMargins();
    const QSize room = DialogFrame::roomOnScreen(this);
    if (ToolBar1->sizeHint().width() + margins.left() + margins.right() > room.width())
        setViewCaptions(true);
    size.setWidth(qMax(size.width(), ToolBar1->sizeHint().width() + margins.left() + margins.right()));
    size.setWidth(qMax(size.width(), ui->Result_Grid->fittingWidth() + ui->Splitter->handleWidth() +
                                         DesignScale::scaled(DesignPagesWidth, font()) + margins.left() +
                                         margins.right()));
    minimum = minimum.boundedTo(room);
    size = size.boundedTo(room);
    setMinimumSize(minimum);
    // The grid shows the names whole where the window has room for that beside the pages at two thirds of their design
    // width (unscaled: the matrix scrolls and the chart draws at any size, but the chart must still read, and the
    // workbook's picture is drawn at its size) and their tabs; on a smaller screen the grid keeps its own design width
    // and the pages take the rest.
    const int inner = size.width() - margins.left() - margins.right() - ui->Splitter->handleWidth();
    const int pages = qMax(DesignPagesWidth * 2 / 3, ui->PageControl1->tabBar()->sizeHint().width());
    const int grid =
        qMin(ui->Result_Grid->fittingWidth(), qMax(inner - pages, DesignScale::scaled(DesignGridWidth, font())));
    ui->Splitter->setSizes({grid, qMax(0, inner - grid)});
    DialogFrame::centerOnScreen(this, size);
}

void ExecuteResult_Form(qint32 Group_ID, QWidget* parent)
{
    TResult_Form form(Group_ID, parent);
    const DropOnExit dropTable(form.m_tables.resTable());
    const DropOnExit dropConsistency(form.Cons_Table);
    Dataset& groups = Main_DataModule->Group_Query;
    form.ui->Group_Label->setText(groups.asString(QStringLiteral("Group_Name")));
    const QDate date = QDate::fromString(groups.asString(QStringLiteral("Date_Test")), Qt::ISODate);
    form.ui->Date_Label->setText(date.isValid() ? QLocale().toString(date, QLocale::ShortFormat) : QString());
    form.ui->Rated_Label->setText(QStringLiteral("Оценили: %1").arg(ratedCount(Main_DataModule->Men_Query).text()));
    form.FillResTable();
    form.FillConsistency();
    form.showDamage(ResultViews::damageNotice(ResultViews::findDamagedRows(Main_DataModule->Main_Database, Group_ID)));
    // The matrix takes its size before the first view is drawn into it.
    form.SetRangGridTitles();
    form.ShowView(ResultViews::GroupView);
    form.fitSize();
    form.ui->Result_Grid->setFocus();
    form.exec();
}
