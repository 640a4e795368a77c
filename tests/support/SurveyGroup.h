#pragma once

// A throw-away database with one group for the network survey's tests, the test host of the browser test and the
// benchmark.

#include "people/PeopleRecords.h"
#include "store/Database.h"

#include <QDir>
#include <QTemporaryDir>

#include <stdexcept>

namespace TestSupport {

struct SurveyGroup
{
    // `n` members "Член 1" … "Член n", all participants unless `outsiders` of the last ones are not.
    explicit SurveyGroup(int n, int outsiders = 0)
    {
        if (!dir.isValid() || !QDir(dir.path()).mkdir(QStringLiteral("DB")))
            throw std::runtime_error("cannot make the database folder");
        db.connect(folder());
        db.exec(QStringLiteral("insert into DB (DB_ID, DB_Name) values (1, 'База')"));
        groupId = PeopleRecords::addGroup(db, 1, QStringLiteral("Группа"), QDate(), QString());
        for (int k = 0; k < n; ++k)
            ids.append(PeopleRecords::addMember(
                db, groupId, {k + 1, QStringLiteral("Член %1").arg(k + 1), k < n - outsiders, false, QString()}));
    }
    QString folder() const { return QDir(dir.path()).filePath(QStringLiteral("DB")); }
    int rowsOfGroup()
    {
        return db.scalar(QStringLiteral("select count(*) from TEST where ID_Group = :g"), {{QStringLiteral("g"), groupId}})
            .toInt();
    }

    QTemporaryDir dir;
    Database db;
    qint32 groupId = 0;
    QVector<qint32> ids;
};

} // namespace TestSupport
