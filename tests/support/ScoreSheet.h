#pragma once

// Reading back what a rater stored, for the tests of the assessment (core and windows alike).

#include "store/Database.h"

#include <QStringList>

namespace TestSupport {

// The rater's rows of TEST in the group as "ID_Men:Ball_C/Ball_M", in the order of ID_Men.
inline QStringList scoreSheet(Database& db, qint32 groupId, qint32 testId)
{
    QStringList rows;
    Statement select(db, QStringLiteral("select ID_Men, Ball_C, Ball_M from TEST where ID_Group = :g and "
                                        "ID_Test = :t order by ID_Men"));
    select.bind(QStringLiteral("g"), groupId);
    select.bind(QStringLiteral("t"), testId);
    while (select.step())
        rows.append(
            QStringLiteral("%1:%2/%3").arg(select.value(0).toInt()).arg(select.value(1).toInt()).arg(select.value(2).toInt()));
    return rows;
}

} // namespace TestSupport
