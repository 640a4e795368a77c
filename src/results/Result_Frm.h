#pragma once

#include "results/GroupConsistency.h"
#include "results/ResultViews.h"

#include <QDialog>

#include <functional>
#include <memory>

namespace Ui {
class TResult_Form;
}
class BubbleChart;
class DataGrid;
class ExcelApplication;
class QAction;
class QMenu;
class QPainter;
class QToolBar;
class QToolButton;
class RankGrid;

// The results of one group: a toolbar and the grid's pop-up menu choose one of the five views; the grid lists the
// members with their ranks and scores, the tab pages show the ranks as a square matrix (best on both criteria at the
// bottom right) and the scores as a bubble chart. Selecting a member marks his cell in the matrix.
class TResult_Form : public QDialog
{
    Q_OBJECT
public:
    TResult_Form(qint32 groupId, QWidget* parent = nullptr);
    ~TResult_Form() override;

    // Grid columns as bound.
    enum Column
    {
        NumberColumn,
        NameColumn,
        MemberColumn,
        ExpertColumn,
        RangCColumn,
        BallCColumn,
        RangMColumn,
        BallMColumn
    };

    // What the window shows, for the export and the tests.
    MemTable& resTable() { return m_tables.resTable(); }
    const ResultViews::ViewResult& viewResult() const { return m_result; }
    MemTable& consistencyTable() { return Cons_Table; }
    DataGrid* consistencyGrid() const;
    int typeResult() const { return FTypeResult; }
    int isShowExpert() const { return FIsShowExpert; }
    QString titleText() const;
    QString groupText() const;
    QString dateText() const;
    QString damageNotice() const { return FDamageNotice; }
    DataGrid* resultGrid() const;
    RankGrid* rangGrid() const;
    BubbleChart* chart() const;
    QToolButton* viewButton(int view) const { return FViewButtons[view]; }
    QMenu* popupMenu() const { return PopupMenu1; }

    // Computes view Index (0 … 4) and shows it; view 2 needs a participant selected.
    void ShowView(int Index);

    QAction* exportAction() const { return Export_Action; }
    // Makes the spreadsheet application of an export, given the name for its workbook and what to call with the
    // saved workbook's path; an empty factory restores the workbook saved in the user's documents.
    using ExcelFactory = std::function<std::unique_ptr<ExcelApplication>(
        const QString& documentName, std::function<void(const QString& path)> saved)>;
    static void setExcelFactoryForTesting(ExcelFactory factory);

private:
    void createToolBar();
    void createPopupMenu();
    void setViewCaptions(bool twoLines);
    void ReadSettings();
    void SetRangGridTitles();
    void DrawResults();
    void FillResTable();
    // The consistency page: one row per rater with a sheet, and the group's agreement below.
    void setUpConsistencyPage();
    void FillConsistency();
    // A rater chosen on the consistency page is chosen in the member list too, and the other way round.
    void followMember(MemTable& from, MemTable& to);
    void ToolButton5Click(QObject* Sender);
    void N1Click(QObject* Sender);
    void Rang_GridDrawCell(QPainter& painter, int col, int row, const QRect& rect, bool selected, bool fixed);
    void Result_DataSourceDataChange();
    void Exit_ActionExecute();
    void Export_ActionExecute();
    std::unique_ptr<ExcelApplication> newExcel(const QString& documentName);
    // The notice below the pages: where the last workbook was saved, with a button that opens its folder.
    void showSavedWorkbook(const QString& path);
    void OpenFolder_ButClick();
    void fitSize();
    // Marks the selected member's cell in the matrix, or no cell when he has none.
    void markSelectedMember();
    QString raterCountText() const;
    // The warning about damaged score rows, above the grid; hidden when there is none.
    void showDamage(const QString& notice);

    std::unique_ptr<Ui::TResult_Form> ui;
    ResultTables m_tables;
    MemTable Cons_Table;
    QVector<ResultViews::Member> m_members;
    std::shared_ptr<const GroupConsistency> m_consistency;
    ResultViews::ViewResult m_result;
    bool m_following = false;
    QToolBar* ToolBar1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* Export_Action = nullptr;
    QToolButton* FViewButtons[ResultViews::ViewCount] = {};
    qint32 FGroup_ID;
    int FTypeResult = -1;
    bool FBusy = false;
    int FIsShowNumber = 1;
    int FIsShowExpert = 1;
    QString m_savedWorkbook;
    QString FDamageNotice;

    friend void ExecuteResult_Form(qint32 Group_ID, QWidget* parent);
};

// Opens the results of the group Group_ID, the current row of Group_Query, whose members Men_Query lists.
void ExecuteResult_Form(qint32 Group_ID, QWidget* parent = nullptr);
