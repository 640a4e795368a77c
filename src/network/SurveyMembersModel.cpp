/*
 * Shows the participants of a NetSurvey as a four-column table. Each cell is read straight from
 * survey.participants() by row, so rows follow the survey's order and the model keeps no copy. The
 * survey's participantChanged signal repaints the whole row of that member. Ticking the Repeat
 * column goes through setData() to NetSurvey::setRepeat(). The row count is read on each call; the
 * model announces no inserted or removed rows.
 */
#include "network/SurveyMembersModel.h"

#include "network/NetSurvey.h"

#include <QColor>

SurveyMembersModel::SurveyMembersModel(NetSurvey& survey, QObject* parent) : QAbstractTableModel(parent), m_survey(survey)
{
    connect(&m_survey, &NetSurvey::participantChanged, this, &SurveyMembersModel::changedMember);
}

int SurveyMembersModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: no item has children.
    return parent.isValid() ? 0 : int(m_survey.participants().size());
}

int SurveyMembersModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

qint32 SurveyMembersModel::menIdAt(int row) const
{
    // `row` must be a valid index into the participants.
    return m_survey.participants().at(row).menId;
}

QString SurveyMembersModel::stateText(int row) const
{
    const NetSurvey::Participant& person = m_survey.participants().at(row);
    // Non-members get a fixed text whatever their state.
    if (!person.isMember)
        return QStringLiteral("не участник");
    // Before a code is issued, the cell stays blank unless the member already has a sheet.
    if (person.state == NetSurvey::State::NoCode)
        return person.hasSheet ? QStringLiteral("оценки уже есть") : QString();
    return m_survey.stateText(person.menId);
}

QVariant SurveyMembersModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const NetSurvey::Participant& person = m_survey.participants().at(index.row());
    // The Repeat tick is offered only to members who already have a sheet and whose pass is not in
    // state Stored.
    const bool canRepeat = person.isMember && person.hasSheet && person.state != NetSurvey::State::Stored;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        switch (index.column()) {
        case Name: return person.fio;
        case Code: return person.shortCode.isEmpty() ? QString() : SurveyCodes::printable(person.shortCode);
        case State: return stateText(index.row());
        case Repeat:
            // The Repeat column shows no text, since the check box carries the value; screen
            // readers get a sentence instead.
            return role == Qt::AccessibleTextRole && canRepeat ? (person.repeat ? QStringLiteral("повторно: да")
                                                                                : QStringLiteral("повторно: нет"))
                                                               : QVariant();
        }
        break;
    case Qt::CheckStateRole:
        if (index.column() == Repeat && canRepeat)
            return person.repeat ? Qt::Checked : Qt::Unchecked;
        break;
    case Qt::ToolTipRole:
        // A failed store shows its message as the tooltip of the state cell, which is also painted
        // red.
        if (index.column() == State && person.state == NetSurvey::State::StoreFailed)
            return person.error;
        break;
    case Qt::ForegroundRole:
        if (index.column() == State && person.state == NetSurvey::State::StoreFailed)
            return QColor(Qt::red);
        break;
    }
    return {};
}

QVariant SurveyMembersModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case Name: return QStringLiteral("Член группы");
    case Code: return QStringLiteral("Код");
    case State: return QStringLiteral("Состояние");
    case Repeat: return QStringLiteral("Повторно");
    }
    return {};
}

Qt::ItemFlags SurveyMembersModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    // The tick can be changed only where a check state is shown and only while the survey runs.
    // After that it stays visible but fixed.
    if (index.isValid() && index.column() == Repeat && data(index, Qt::CheckStateRole).isValid() &&
        m_survey.isRunning())
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

bool SurveyMembersModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // The flags are checked again, so a tick sent after the survey has stopped, or after the sheet
    // was stored, is refused.
    if (role != Qt::CheckStateRole || !(flags(index) & Qt::ItemIsUserCheckable))
        return false;
    m_survey.setRepeat(menIdAt(index.row()), value.toInt() == Qt::Checked);
    return true;
}

void SurveyMembersModel::changedMember(qint32 menId)
{
    const auto& people = m_survey.participants();
    // Every row with that menId is refreshed, not only the first.
    for (int row = 0; row < people.size(); ++row) {
        if (people[row].menId == menId)
            emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
    }
}
