#pragma once

#include <QAbstractTableModel>

class NetSurvey;

// The members of a network survey for the survey window: name, code, the live state of the pass and the
// "повторно" tick for those who have a sheet already.
class SurveyMembersModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column
    {
        Name,
        Code,
        State,
        Repeat,
        ColumnCount
    };

    explicit SurveyMembersModel(NetSurvey& survey, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    qint32 menIdAt(int row) const;

private:
    void changedMember(qint32 menId);
    QString stateText(int row) const;

    NetSurvey& m_survey;
};
