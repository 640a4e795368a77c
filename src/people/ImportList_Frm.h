#pragma once

#include "people/Roster.h"

#include <QDialog>

#include <memory>

namespace Ui {
class TImportList_Form;
}
class RosterRowsModel;

// The preview of a list read from a file: every row with its number, name, flags and comment, and what is wrong on
// the rows that will not be added. OK adds the good rows to the group, all in one write.
class TImportList_Form : public QDialog
{
    Q_OBJECT
public:
    explicit TImportList_Form(QWidget* parent = nullptr);
    ~TImportList_Form() override;

    const QVector<Roster::Row>& rows() const { return FList.rows; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OK_ButClick();
    void Cancel_ButClick();
    void FormShow();
    // Checks the file's records against the numbers the group has now and shows the rows.
    void checkRows();

    std::unique_ptr<Ui::TImportList_Form> ui;
    RosterRowsModel* m_model = nullptr;
    qint32 FGroup_ID = 0;
    qint32 FMen_ID = -1;
    QString FGroupName;
    Roster::List FList;

    friend bool ExecuteImportList_Form(qint32 Group_ID, const QString& path, qint32& Men_ID, QWidget* parent);
};

// Reads the list in the file `path` and shows it for the group Group_ID, the current row of Group_Query. A file that
// is no list is refused with one message. True on OK, with the first added member's key in Men_ID.
bool ExecuteImportList_Form(qint32 Group_ID, const QString& path, qint32& Men_ID, QWidget* parent = nullptr);
