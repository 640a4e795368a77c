#pragma once

// Reading back what a rater stored, for the tests of the assessment (core and windows alike): the sheet and the
// answers that gave it.

#include "store/Database.h"

#include <QStringList>

namespace TestSupport {

// The rater's rows of `sql` (its parameters :g and :t), the columns put into `pattern` as whole numbers in turn.
inline QStringList raterRows(Database& db, const QString& sql, qint32 groupId, qint32 testId, const QString& pattern)
{
    QStringList rows;
    Statement select(db, sql);
    select.bind(QStringLiteral("g"), groupId);
    select.bind(QStringLiteral("t"), testId);
    while (select.step()) {
        QString row = pattern;
        for (int c = 0; c < select.columnCount(); ++c)
            row = row.arg(select.value(c).toInt());
        rows.append(row);
    }
    return rows;
}

// The rater's rows of TEST in the group as "ID_Men:Ball_C/Ball_M", in the order of ID_Men.
inline QStringList scoreSheet(Database& db, qint32 groupId, qint32 testId)
{
    return raterRows(db,
                     QStringLiteral("select ID_Men, Ball_C, Ball_M from TEST where ID_Group = :g and ID_Test = :t"
                                    " order by ID_Men"),
                     groupId, testId, QStringLiteral("%1:%2/%3"));
}

// The rater's rows of PAIRS in the group as "Criterion:ID_First-ID_Second=Answer", in the order they were stored.
inline QStringList pairRows(Database& db, qint32 groupId, qint32 testId)
{
    return raterRows(db,
                     QStringLiteral("select Criterion, ID_First, ID_Second, Answer from PAIRS where ID_Group = :g and"
                                    " ID_Test = :t order by rowid"),
                     groupId, testId, QStringLiteral("%1:%2-%3=%4"));
}

// What a pass leaves in the store: the sheet, then the answers.
inline QStringList storedPass(Database& db, qint32 groupId, qint32 testId)
{
    return scoreSheet(db, groupId, testId) + pairRows(db, groupId, testId);
}

} // namespace TestSupport
