/*
 * Shows a preview of a member list read from a file and adds its acceptable rows to a group.
 * ExecuteImportList_Form reads the file with Roster::readFile. checkRows then rebuilds the rows
 * with Roster::rowsOf against the numbers the group holds now and passes them to RosterRowsModel.
 * The model draws each row, tints the left-out ones and lists their problems. OK writes every good
 * row with one addMembers call; if a number was taken meanwhile, checkRows runs again so the
 * preview and the OK button follow the new state. The first new Men_ID goes back to the caller.
 */
#include "people/ImportList_Frm.h"

#include "data/DataMod.h"
#include "people/PeopleRecords.h"
#include "platform/DialogFrame.h"
#include "platform/ErrorDisplay.h"
#include "platform/Messages.h"
#include "ui_ImportList_Frm.h"
#include "widgets/DesignScale.h"
#include "widgets/ThemeColors.h"

#include <QAbstractTableModel>
#include <QGuiApplication>
#include <QHeaderView>
#include <QIcon>

namespace {

const QString Caption = QStringLiteral("Импорт списка");
// A fixed tint for rows that will be left out. data() picks the text colours against it, so the
// text stays readable in a dark palette too.
const QColor ProblemRowColor(255, 228, 225);

// The numbers in use in the group, read from the database on each call. rowsOf marks rows that
// reuse one of them and numbers unnumbered rows above the highest.
QSet<qint32> takenNumbers(qint32 groupId)
{
    QSet<qint32> taken;
    for (const PeopleRecords::Member& member : PeopleRecords::groupMembers(Main_DataModule->Main_Database, groupId))
        taken.insert(member.numberInList);
    return taken;
}

} // namespace

// The rows of the list as the preview shows them; a row that will not be added is tinted and says why.
class RosterRowsModel : public QAbstractTableModel
{
public:
    // The order matches the title list in headerData and the switch in text(); ColumnCount closes
    // the enum and is the number of columns.
    enum Column
    {
        LineColumn,
        NumberColumn,
        FioColumn,
        MemberColumn,
        ExpertColumn,
        CommentsColumn,
        ProblemsColumn,
        ColumnCount
    };

    using QAbstractTableModel::QAbstractTableModel;

    void setRows(const QVector<Roster::Row>& rows)
    {
        // A full reset, because the whole row set is replaced, which also happens when the rows
        // are checked again after a failed write.
        beginResetModel();
        m_rows = rows;
        endResetModel();
    }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        // A flat table: a valid parent has no children.
        return parent.isValid() ? 0 : int(m_rows.size());
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : ColumnCount;
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        static const QStringList titles{QStringLiteral("Строка"),   Roster::NumberTitle, Roster::FioTitle,
                                        Roster::MemberTitle,        Roster::ExpertTitle, Roster::CommentsTitle,
                                        QStringLiteral("Замечания")};
        // value() gives an empty QVariant for a section outside the list.
        return titles.value(section);
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid())
            return {};
        const Roster::Row& row = m_rows.at(index.row());
        const int column = index.column();
        // flagValue and unclear are worked out for every column but used only when flag is true.
        const bool flag = column == MemberColumn || column == ExpertColumn;
        const bool flagValue = column == MemberColumn ? row.member.isMember : row.member.isExpert;
        // A cell that said neither yes nor no shows neither.
        const bool unclear = column == MemberColumn ? row.memberUnclear : row.expertUnclear;
        switch (role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole:
            return text(row, column);
        case Qt::CheckStateRole:
            if (!flag)
                return {};
            // Unclear wins over the flag, which rowsOf sets to false for an unclear cell.
            return unclear ? Qt::PartiallyChecked : flagValue ? Qt::Checked : Qt::Unchecked;
        case Qt::AccessibleTextRole:
            if (!flag)
                return {};
            return unclear ? QStringLiteral("Непонятно") : flagValue ? QStringLiteral("Да") : QStringLiteral("Нет");
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(column == FioColumn || column == CommentsColumn || column == ProblemsColumn
                                           ? Qt::AlignLeft | Qt::AlignVCenter
                                           : Qt::AlignCenter);
        case Qt::BackgroundRole:
            return row.isGood() ? QVariant() : QVariant(ProblemRowColor);
        case Qt::ForegroundRole: {
            // A left-out row is pink in any palette, its text black; the problems dark red, or a light red on a dark
            // list.
            const QColor ground = row.isGood() ? QGuiApplication::palette().color(QPalette::Base) : ProblemRowColor;
            if (column == ProblemsColumn)
                return ThemeColors::readableOn(QColor(Qt::darkRed), ground);
            // Good rows keep the view's default text colour; left-out rows take a text colour
            // chosen for the pink ground.
            return row.isGood() ? QVariant() : QVariant(ThemeColors::textColorOn(ground));
        }
        default:
            return {};
        }
    }

private:
    static QString text(const Roster::Row& row, int column)
    {
        switch (column) {
        case LineColumn:
            return QString::number(row.line);
        case NumberColumn:
            // An empty number cell shows the number rowsOf assigned, if any. A typed number is
            // shown as written, even when it was rejected.
            return row.numberText.isEmpty() && row.member.numberInList > 0 ? QString::number(row.member.numberInList)
                                                                           : row.numberText;
        case FioColumn:
            return row.member.fio;
        case CommentsColumn:
            return row.member.comments;
        case ProblemsColumn: {
            QString problems = row.problems.join(QStringLiteral("; "));
            // The problem texts begin in lower case, so only the first letter of the joined text
            // is raised.
            if (!problems.isEmpty())
                problems[0] = problems[0].toUpper();
            return problems;
        }
        default:
            return {};
        }
    }

    QVector<Roster::Row> m_rows;
};

TImportList_Form::TImportList_Form(QWidget* parent) : QDialog(parent), ui(new Ui::TImportList_Form)
{
    ui->setupUi(this);
    DialogFrame::apply(this);
    ui->OK_But->setIcon(QIcon(QStringLiteral(":/icons/ok.svg")));
    ui->Cancel_But->setIcon(QIcon(QStringLiteral(":/icons/cancel.svg")));
    // The model is parented to the dialog, which deletes it; the raw pointer needs no delete of
    // its own.
    m_model = new RosterRowsModel(this);
    ui->Rows_View->setModel(m_model);
    ui->Rows_View->verticalHeader()->hide();
    ui->Rows_View->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    ui->Rows_View->horizontalHeader()->setStretchLastSection(true);
    // Long problems wrap within their column; each row is as high as its text.
    ui->Rows_View->setWordWrap(true);
    ui->Rows_View->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Design widths in pixels, scaled by DesignScale to the dialog's font. The problems column has
    // no width here because it stretches as the last section.
    const std::pair<int, int> widths[] = {{RosterRowsModel::LineColumn, 50},   {RosterRowsModel::NumberColumn, 40},
                                          {RosterRowsModel::FioColumn, 270},   {RosterRowsModel::MemberColumn, 70},
                                          {RosterRowsModel::ExpertColumn, 60}, {RosterRowsModel::CommentsColumn, 130}};
    for (const auto& [column, width] : widths)
        ui->Rows_View->setColumnWidth(column, DesignScale::scaled(width, font()));
    connect(ui->OK_But, &QPushButton::clicked, this, &TImportList_Form::OK_ButClick);
    connect(ui->Cancel_But, &QPushButton::clicked, this, &TImportList_Form::Cancel_ButClick);
}

TImportList_Form::~TImportList_Form() = default;

void TImportList_Form::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TImportList_Form::FormShow()
{
    // OK is disabled when no row can be added, and a disabled button takes no focus, so Cancel
    // gets it instead.
    if (ui->OK_But->isEnabled())
        ui->OK_But->setFocus();
    else
        ui->Cancel_But->setFocus();
}

void TImportList_Form::checkRows()
{
    // FList.records stays as read from the file and only the rows are rebuilt, so the check can be
    // repeated after the group has changed.
    FList.rows = Roster::rowsOf(FList.records, takenNumbers(FGroup_ID));
    m_model->setRows(FList.rows);
    const int good = int(Roster::goodMembers(FList.rows).size());
    const int all = int(FList.rows.size());
    QString summary;
    // For example, 10 rows of which 7 are good give "7 of 10" plus the note that highlighted rows
    // will not be added. With all 10 good, the note is left off; with none good, OK is disabled.
    if (good == 0)
        summary = QStringLiteral("Ни одну строку списка нельзя добавить в группу «%1»: в каждой есть замечания.")
                      .arg(FGroupName);
    else
        summary = QStringLiteral("Будут добавлены в группу «%1» строки без замечаний: %2 из %3.")
                      .arg(FGroupName)
                      .arg(good)
                      .arg(all);
    if (good > 0 && good < all)
        summary += QStringLiteral(" Выделенные строки с замечаниями добавлены не будут; исправьте их в файле и "
                                  "импортируйте снова.");
    ui->Summary_Label->setText(summary);
    ui->OK_But->setEnabled(good > 0);
}

void TImportList_Form::OK_ButClick()
{
    // The members come from the rows as last checked, with the numbers rowsOf assigned.
    const QVector<PeopleRecords::Member> members = Roster::goodMembers(FList.rows);
    if (members.isEmpty())
        return;
    const ErrorDisplay::Outcome outcome = ErrorDisplay::attempt(this, [&] {
        try {
            // addMembers writes all of them or none. Its first key belongs to the first good row.
            FMen_ID = PeopleRecords::addMembers(Main_DataModule->Main_Database, FGroup_ID, members).constFirst();
        } catch (const PeopleRecords::NumberTaken& taken) {
            // Another copy of the program gave the number meanwhile: its row now says so, the others may still go.
            Messages::inputError(this, taken.message());
            // Rebuilding against the current numbers marks the clashing row. OK stays enabled if
            // good rows remain.
            checkRows();
            return;
        }
        accept();
    });
    if (outcome == ErrorDisplay::Outcome::RecordGone)
        reject();
}

void TImportList_Form::Cancel_ButClick()
{
    reject();
}

bool ExecuteImportList_Form(qint32 Group_ID, const QString& path, qint32& Men_ID, QWidget* parent)
{
    TImportList_Form form(parent);
    form.FGroup_ID = Group_ID;
    // The name comes from the current row of Group_Query, so the caller must have it on Group_ID.
    // It is used only in the summary text.
    form.FGroupName = Messages::quoted(Main_DataModule->Group_Query.asString(QStringLiteral("Group_Name")));
    try {
        // The empty set of taken numbers only checks that the file is a list; checkRows redoes the
        // rows with the group's numbers.
        form.FList = Roster::readFile(path, {});
    } catch (const Roster::RosterError& error) {
        // readFile's message already names the file and the reason, so it is shown unchanged.
        Messages::error(parent, Caption, error.message());
        return false;
    }
    if (!ErrorDisplay::run(parent, [&] { form.checkRows(); }))
        return false;
    // The designed size of the dialog is scaled like the column widths before it is centred.
    DialogFrame::centerOnScreen(&form, DesignScale::scaled(form.size(), form.font()));
    if (form.exec() != QDialog::Accepted)
        return false;
    Men_ID = form.FMen_ID;
    return true;
}
