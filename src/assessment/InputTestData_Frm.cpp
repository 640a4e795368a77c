#include "assessment/InputTestData_Frm.h"

#include "data/DataMod.h"
#include "assessment/PairwisePass.h"
#include "assessment/ScoreRecords.h"
#include "platform/DialogFrame.h"
#include "platform/ErrorDisplay.h"
#include "platform/Messages.h"
#include "ui_InputTestData_Frm.h"
#include "widgets/DesignScale.h"

#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>

#include <algorithm>

namespace {

const QSize DesignSize(439, 495);
const QString TableIndex = QStringLiteral("DataTest_TableIndex1");

using F = MemTable::FieldType;

QVector<GridColumn> gridColumns()
{
    const Qt::Alignment centred = Qt::AlignCenter;
    QVector<GridColumn> columns{
        {QStringLiteral("NumberInList"), QStringLiteral("№ по списку"), 64, centred, GridColumn::Kind::Integer},
        {QStringLiteral("Men_Name"), QStringLiteral("Ф.И.О."), 197},
        {QStringLiteral("Ball_C"), QStringLiteral("Способности"), 93, centred, GridColumn::Kind::Integer},
        {QStringLiteral("Ball_M"), QStringLiteral("Моральные качества"), 87, centred, GridColumn::Kind::Integer}};
    columns[TInputTestData_Form::NameColumn].stretch = true;
    columns[TInputTestData_Form::NameColumn].widthSample = QStringLiteral("Константинопольский Александр Вениаминович");
    columns[TInputTestData_Form::BallCColumn].editable = true;
    columns[TInputTestData_Form::BallMColumn].editable = true;
    return columns;
}

// Light orange: the row's text colour stays readable on it.
const QColor DamagedColor(255, 196, 128);

} // namespace

TInputTestData_Form::TInputTestData_Form(QWidget* parent)
    : QDialog(parent), ui(new Ui::TInputTestData_Form),
      DataTest_Table(Main_DataModule->Main_Database, QStringLiteral("InputDataTest"),
                     {{QStringLiteral("ID_Men"), F::Integer},
                      {QStringLiteral("NumberInList"), F::Integer},
                      {QStringLiteral("Men_Name"), F::Text},
                      {QStringLiteral("Ball_C"), F::Integer},
                      {QStringLiteral("Ball_M"), F::Integer}},
                     {{TableIndex, QStringLiteral("NumberInList"), false}})
{
    ui->setupUi(this);
    DialogFrame::apply(this);
    for (QPushButton* button : {ui->OK_But, ui->Cancel_But}) {
        button->setMinimumSize(DesignScale::scaled(button->minimumSize(), font()));
        // A click on a button leaves the focus in the grid: OK then writes the typed score itself and stays open
        // when the check refuses it, and Отмена does not check a score it is about to throw away.
        button->setFocusPolicy(Qt::TabFocus);
    }
    ui->OK_But->setIcon(QIcon(QStringLiteral(":/icons/ok.svg")));
    ui->Cancel_But->setIcon(QIcon(QStringLiteral(":/icons/cancel.svg")));

    DataGrid* grid = ui->DataTest_Grid;
    grid->bind(&DataTest_Table, gridColumns(), DataGrid::ColumnSizing::Fill);
    grid->setFixedColumns(2);
    grid->setAccentTitles(true);
    grid->setCellCheck([this](int, int, const QVariant& value) { return DataTest_GridColumns0UpdateData(value); });
    // "1,5" must not become 15: a key the score cannot take is refused aloud, and the typing starts over.
    connect(grid, &DataGrid::inputRefused, this, [this] {
        Messages::inputError(this, QStringLiteral("Оценка — целое число от 0 до %1. Дробные и отрицательные числа и "
                                                  "буквы не допускаются.")
                                       .arg(scoreBound()));
    });
    // Damaged rows are shown as stored and marked, so that they are corrected instead of written back unseen.
    grid->setCellParams([this](int recNo, int column, QColor& background) {
        if (!scoreNote(recNo - 1, column).isEmpty())
            background = DamagedColor;
    });
    grid->datasetModel()->setCellNote([this](int row, int column) { return scoreNote(row, column); });
    // Enter walks the scores (FormKeyDown) instead of the grid's own step down; the cell editor hands the key on
    // to the grid, so the filter sees it from there too.
    grid->installEventFilter(this);

    connect(ui->OK_But, &QPushButton::clicked, this, &TInputTestData_Form::OK_ButClick);
    connect(ui->Cancel_But, &QPushButton::clicked, this, &TInputTestData_Form::Cancel_ButClick);
}

TInputTestData_Form::~TInputTestData_Form()
{
    // The grid reads the table until it is gone; the table, a member, would otherwise go first.
    delete ui->DataTest_Grid;
}

bool TInputTestData_Form::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->DataTest_Grid && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            ErrorDisplay::run(this, [this] { FormKeyDown(); });
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Enter walks down a score column, then to the top of the next one; after the last score it goes to OK, which a
// further Enter presses.
void TInputTestData_Form::FormKeyDown()
{
    DataGrid* grid = ui->DataTest_Grid;
    const QModelIndex current = grid->currentIndex();
    if (!current.isValid() || !grid->commitEdit())
        return;
    const int column = current.column();
    if (current.row() + 1 < DataTest_Table.recordCount())
        grid->setCurrentCell(current.row() + 1, column);
    else if (column < BallMColumn)
        grid->setCurrentCell(0, column + 1);
    else
        ui->OK_But->setFocus(Qt::TabFocusReason);
}

int TInputTestData_Form::scoreBound() const
{
    return 2 * DataTest_Table.recordCount() - 2;
}

// Only the upper bound needs a check here: the cells take digits alone. An emptied cell is refused without a word
// and shows its old score again: every listed member keeps a score.
bool TInputTestData_Form::DataTest_GridColumns0UpdateData(const QVariant& value)
{
    if (value.isNull())
        return false;
    const int bound = scoreBound();
    if (value.toLongLong() > bound) {
        Messages::plain(this, Messages::InputErrorCaption,
                        QStringLiteral("Неверная оценка! Оценка не должна превышать ") + QString::number(bound));
        return false;
    }
    return true;
}

void TInputTestData_Form::GetListMen()
{
    DataTest_Table.create();
    DataTest_Table.setIndexName(TableIndex);
    FRead = ScoreRecords::readSheet(Main_DataModule->Main_Database, FGroup_ID, FTest_ID);
    FRowsPerMember.clear();
    QHash<qint64, ScoreRecords::StoredRow> firstRow;
    for (const ScoreRecords::StoredRow& row : FRead) {
        const qint64 menId = row.menId.toLongLong();
        if (++FRowsPerMember[menId] == 1)
            firstRow.insert(menId, row);
    }
    Dataset& men = Main_DataModule->Men_Query;
    {
        const WalkGuard walk(men);
        for (men.first(); !men.eof(); men.next()) {
            const qint64 menId = men.asInteger(QStringLiteral("Men_ID"));
            const auto stored = firstRow.constFind(menId);
            const bool scored = stored != firstRow.cend();
            DataTest_Table.append({{QStringLiteral("ID_Men"), menId},
                                   {QStringLiteral("NumberInList"), men.value(QStringLiteral("NumberInList"))},
                                   {QStringLiteral("Men_Name"), men.asString(QStringLiteral("FIO"))},
                                   {QStringLiteral("Ball_C"), scored ? stored->ballC : QVariant(0)},
                                   {QStringLiteral("Ball_M"), scored ? stored->ballM : QVariant(0)}});
        }
    }
    DataTest_Table.first();
    ui->DataTest_Grid->setCurrentCell(0, BallCColumn);
    FLoaded = sheet();
}

// Why a cell shows a value no pass or entry stores: a damaged score, or (on the name) several rows for one member.
QString TInputTestData_Form::scoreNote(int row, int column) const
{
    if (row < 0 || row >= DataTest_Table.recordCount())
        return {};
    if (column == NameColumn) {
        const qint64 menId = DataTest_Table.valueAt(row, DataTest_Table.fieldIndex(QStringLiteral("ID_Men"))).toLongLong();
        const int rows = FRowsPerMember.value(menId);
        if (rows > 1)
            return QStringLiteral("Оценки этому участнику записаны в базе несколько раз (строк: %1). В окне показана "
                                  "первая запись; при сохранении останется одна.")
                .arg(rows);
        return {};
    }
    if (column != BallCColumn && column != BallMColumn)
        return {};
    const QString field = column == BallCColumn ? QStringLiteral("Ball_C") : QStringLiteral("Ball_M");
    const QString damage =
        ScoreRecords::damage(DataTest_Table.valueAt(row, DataTest_Table.fieldIndex(field)), scoreBound());
    return damage.isEmpty() ? QString() : QStringLiteral("Эта оценка повреждена: %1.").arg(damage);
}

// A damaged score is not written back: the user corrects it first.
bool TInputTestData_Form::damagedScoresCorrected()
{
    const int nameField = DataTest_Table.fieldIndex(QStringLiteral("Men_Name"));
    for (int row = 0; row < DataTest_Table.recordCount(); ++row) {
        for (const int column : {BallCColumn, BallMColumn}) {
            const QString field = column == BallCColumn ? QStringLiteral("Ball_C") : QStringLiteral("Ball_M");
            const QString damage =
                ScoreRecords::damage(DataTest_Table.valueAt(row, DataTest_Table.fieldIndex(field)), scoreBound());
            if (damage.isEmpty())
                continue;
            const QString name = DataTest_Table.valueAt(row, nameField).toString();
            ui->DataTest_Grid->setCurrentCell(row, column);
            Messages::inputError(this, QStringLiteral("Оценка участника «%1» по критерию «%2» повреждена: %3. Введите "
                                                      "верную оценку (целое число от 0 до %4) и нажмите OK еще раз.")
                                           .arg(Messages::quoted(name),
                                                PairwisePass::criterionCaption(column == BallCColumn
                                                                                   ? PairwisePass::Abilities
                                                                                   : PairwisePass::Morals),
                                                damage)
                                           .arg(scoreBound()));
            ui->DataTest_Grid->setFocus();
            return false;
        }
    }
    return true;
}

QVector<ScoreRecords::Score> TInputTestData_Form::sheet() const
{
    const int menField = DataTest_Table.fieldIndex(QStringLiteral("ID_Men"));
    const int ballCField = DataTest_Table.fieldIndex(QStringLiteral("Ball_C"));
    const int ballMField = DataTest_Table.fieldIndex(QStringLiteral("Ball_M"));
    QVector<ScoreRecords::Score> scores;
    for (int row = 0; row < DataTest_Table.recordCount(); ++row)
        scores.append({qint32(DataTest_Table.valueAt(row, menField).toLongLong()),
                       qint32(DataTest_Table.valueAt(row, ballCField).toLongLong()),
                       qint32(DataTest_Table.valueAt(row, ballMField).toLongLong())});
    return scores;
}

// A pass gives 2 points for every pair, so a full sheet sums to n(n − 1) on each criterion. Another sum is most
// often a score typed wrong or a member left out; the user decides.
bool TInputTestData_Form::sumsConfirmed(const QVector<ScoreRecords::Score>& scores)
{
    const qint64 n = scores.size();
    const qint64 full = n * (n - 1);
    qint64 sumC = 0;
    qint64 sumM = 0;
    for (const ScoreRecords::Score& score : scores) {
        sumC += score.ballC;
        sumM += score.ballM;
    }
    QStringList lines;
    const auto check = [&](int criterion, qint64 sum) {
        if (sum != full)
            lines.append(QStringLiteral("Сумма оценок по критерию «%1» равна %2, а полное оценивание дает %3.")
                             .arg(PairwisePass::criterionCaption(criterion))
                             .arg(sum)
                             .arg(full));
    };
    check(PairwisePass::Abilities, sumC);
    check(PairwisePass::Morals, sumM);
    if (lines.isEmpty())
        return true;
    lines.append(QStringLiteral("Сохранить оценки все равно?"));
    return Messages::questionDefaultNo(this, QStringLiteral("Подтверждение"), lines.join(QLatin1Char(' ')));
}

void TInputTestData_Form::OK_ButClick()
{
    if (!ui->DataTest_Grid->commitEdit() || !damagedScoresCorrected())
        return;
    const QVector<ScoreRecords::Score> scores = sheet();
    if (!sumsConfirmed(scores))
        return;
    storeSheet(scores);
}

// Writes the sheet only over the rows the window read: a pass or another copy may have stored the rater's sheet
// since, and OK on an untouched window must not silently bring the old one back. The user decides.
void TInputTestData_Form::storeSheet(const QVector<ScoreRecords::Score>& scores)
{
    Database& db = Main_DataModule->Main_Database;
    bool unchanged = true;
    ErrorDisplay::Outcome outcome = ErrorDisplay::attempt(this, [&] {
        unchanged = ScoreRecords::replaceSheetIfUnchanged(db, FGroup_ID, FTest_ID, scores, FRead);
        if (unchanged)
            QDialog::accept();
    });
    if (outcome == ErrorDisplay::Outcome::Done && !unchanged) {
        const bool reload = Messages::question(
            this, QStringLiteral("Оценки изменились"),
            QStringLiteral("Пока окно было открыто, оценки этого участника изменились (другим тестированием или другой "
                           "копией программы). Показать новые оценки? Введенные в окне значения будут потеряны. Нет — "
                           "оставить введенные значения и сохранить их поверх новых."));
        if (reload) {
            ErrorDisplay::run(this, [this] { GetListMen(); });
            ui->DataTest_Grid->setFocus();
            return;
        }
        outcome = ErrorDisplay::attempt(this, [&] {
            ScoreRecords::replaceSheet(db, FGroup_ID, FTest_ID, scores);
            QDialog::accept();
        });
    }
    if (outcome == ErrorDisplay::Outcome::RecordGone)
        QDialog::reject();
}

void TInputTestData_Form::Cancel_ButClick()
{
    reject();
}

// Отмена, Esc and the close box all come here: typed scores are not thrown away by one key.
void TInputTestData_Form::reject()
{
    DataGrid* grid = ui->DataTest_Grid;
    const QLineEdit* editor = grid->editor();
    const bool typing = editor && editor->text() != grid->currentIndex().data(Qt::EditRole).toString();
    if ((typing || sheet() != FLoaded) &&
        !Messages::questionDefaultNo(this, QStringLiteral("Подтверждение"),
                                     QStringLiteral("Введенные оценки не сохранены. Закрыть окно без сохранения?"))) {
        grid->setFocus(); // back to the scores
        return;
    }
    QDialog::reject();
}

// The design size grown with the desktop font, and wider where the titles, a long name or the caption need it;
// the window can grow but not shrink below it.
void TInputTestData_Form::fitSize()
{
    ensurePolished();
    // What the layouts put around the grid: measured from the margins, as nothing is laid out before the window shows.
    const QMargins outer = layout()->contentsMargins();
    const QMargins inner = ui->panelLayout->contentsMargins();
    const int aroundGrid = outer.left() + outer.right() + inner.left() + inner.right() + 2 * ui->Panel1->frameWidth();
    QSize size = DesignScale::scaled(DesignSize, font()).expandedTo(minimumSizeHint());
    size.setWidth(
        std::max({size.width(), ui->DataTest_Grid->fittingWidth() + aroundGrid, DialogFrame::captionWidth(this)}));
    if (const QScreen* screen = this->screen())
        size = size.boundedTo(screen->availableGeometry().size());
    setMinimumSize(size);
    DialogFrame::centerOnScreen(this, size);
}

bool ExecuteInputTestData_Form(qint32 Group_ID, qint32 Men_ID, QWidget* parent)
{
    TInputTestData_Form form(parent);
    const DropOnExit dropTable(form.DataTest_Table);
    form.FGroup_ID = Group_ID;
    form.FTest_ID = Men_ID;
    form.GetListMen();
    form.setWindowTitle(form.windowTitle() + QStringLiteral(" - ") +
                        Main_DataModule->Men_Query.asString(QStringLiteral("FIO")));
    form.fitSize();
    form.ui->DataTest_Grid->setFocus();
    return form.exec() == QDialog::Accepted;
}
