#pragma once

#include "assessment/ScoreRecords.h"
#include "store/MemTable.h"

#include <QDialog>
#include <QHash>

#include <memory>

namespace Ui {
class TInputTestData_Form;
}

// Manual score entry: one rater's two scores for every member of the group, typed in (from a paper form, say) and
// stored as the rater's rows of TEST on OK.
class TInputTestData_Form : public QDialog
{
    Q_OBJECT
public:
    explicit TInputTestData_Form(QWidget* parent = nullptr);
    ~TInputTestData_Form() override;

    // Grid columns as bound.
    enum Column
    {
        NumberColumn,
        NameColumn,
        BallCColumn,
        BallMColumn
    };

public slots:
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OK_ButClick();
    void Cancel_ButClick();
    void FormKeyDown();
    bool DataTest_GridColumns0UpdateData(const QVariant& value);
    void GetListMen();
    int scoreBound() const;
    QVector<ScoreRecords::Score> sheet() const;
    QString scoreNote(int row, int column) const;
    bool damagedScoresCorrected();
    void storeSheet(const QVector<ScoreRecords::Score>& scores);
    bool sumsConfirmed(const QVector<ScoreRecords::Score>& scores);
    void fitSize();

    std::unique_ptr<Ui::TInputTestData_Form> ui;
    MemTable DataTest_Table;
    qint32 FGroup_ID = 0;
    qint32 FTest_ID = 0;
    QVector<ScoreRecords::Score> FLoaded; // the sheet as the window opened it
    ScoreRecords::StoredSheet FRead;      // the rater's rows as the store held them then
    QHash<qint64, int> FRowsPerMember;    // more than one: a duplicate no pass or entry writes

    friend bool ExecuteInputTestData_Form(qint32 Group_ID, qint32 Men_ID, QWidget* parent);
};

// Opens the entry of the scores that the member Men_ID (the current row of Men_Query) gave the members of the group
// Group_ID. True when the window was closed with OK and the scores were stored.
bool ExecuteInputTestData_Form(qint32 Group_ID, qint32 Men_ID, QWidget* parent = nullptr);
