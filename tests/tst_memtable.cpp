// The windows' own tables in the in-memory database: made from a field list, filled, written through, re-ordered
// by a named index, bookmarked by key, and dropped again, also on an error.

#include "store/Database.h"
#include "store/MemTable.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct Store
{
    Store()
    {
        if (!dir.isValid() || !QDir(dir.path()).mkdir(QStringLiteral("DB")))
            qFatal("cannot make the program folder");
        db.connect(QDir(dir.path()).filePath(QStringLiteral("DB")));
    }
    QTemporaryDir dir;
    Database db;
};

using F = MemTable::FieldType;

// A results table as the results window keeps it: scores with two descending orders and one by number.
std::unique_ptr<MemTable> resultsTable(Database& db, const QString& name = QStringLiteral("Res_Table"))
{
    return std::make_unique<MemTable>(db, name,
                                      QVector<MemTable::Field>{{"ID_Men", F::Integer},
                                                               {"NumberInList", F::Integer},
                                                               {"FIO", F::Text},
                                                               {"IsMember", F::Boolean},
                                                               {"Rang_C", F::Integer},
                                                               {"Ball_C", F::Float}},
                                      QVector<MemTable::Index>{{"Index_BallC", "Ball_C", true},
                                                               {"Index_Numb", "NumberInList", false}});
}

QStringList walk(Dataset& table, const QString& field)
{
    QStringList values;
    for (table.first(); !table.eof(); table.next())
        values.append(table.asString(field));
    return values;
}

bool tableExists(Database& db, const QString& name)
{
    return db.scalar(QStringLiteral("select count(*) from Memory.sqlite_master where type = 'table' and name = :n"),
                     {{QStringLiteral("n"), name}})
               .toLongLong() > 0;
}

} // namespace

class TestMemTable : public QObject
{
    Q_OBJECT

private slots:
    void fillOrderAndWriteThrough();
    void ordersByIndex_data();
    void ordersByIndex();
    void bookmarkSurvivesReorder();
    void droppedByGuardAlsoOnError();
    void refusals();
    void manyRowsAtOnce();
    void keptStatementRebinds();
};

void TestMemTable::fillOrderAndWriteThrough()
{
    Store store;
    auto table = resultsTable(store.db);
    table->create();
    QVERIFY(table->isOpen());
    QVERIFY(table->isEmpty());
    table->append({{"ID_Men", 31}, {"NumberInList", 2}, {"FIO", "Борисова Анна"}, {"IsMember", true}});
    table->append({{"ID_Men", 17}, {"NumberInList", 1}, {"FIO", "Ёлкин Пётр"}, {"IsMember", false}});
    QCOMPARE(table->recordCount(), 2);
    QCOMPARE(table->asInteger("ID_Men"), 17); // the appended row is current
    QCOMPARE(walk(*table, "FIO"), (QStringList{"Борисова Анна", "Ёлкин Пётр"}));

    // Fields of the current row and of any row are written through to the table, with one notice each.
    QSignalSpy spy(table.get(), &Dataset::changed);
    table->first();
    spy.clear();
    table->setValue("Rang_C", 3);
    table->setValue("Ball_C", 7.125);
    table->setValueAt(1, table->fieldIndex("IsMember"), true);
    QCOMPARE(spy.count(), 3);
    QCOMPARE(spy.at(0).at(0).value<Dataset::Change>(), Dataset::Change::Value);
    QCOMPARE(table->asFloat("Ball_C"), 7.125);
    QCOMPARE(store.db.scalar("select group_concat(ID_Men || ':' || ifnull(Rang_C, '-') || ':' || ifnull(Ball_C, '-')"
                             " || ':' || IsMember, ' ') from (select * from Memory.Res_Table order by RowKey)"),
             QVariant(QStringLiteral("31:3:7.125:1 17:-:-:1")));

    table->emptyTable();
    QVERIFY(table->isEmpty());
    QCOMPARE(store.db.scalar("select count(*) from Memory.Res_Table"), QVariant(qint64(0)));
}

void TestMemTable::ordersByIndex_data()
{
    QTest::addColumn<QString>("index");
    QTest::addColumn<QStringList>("order"); // ID_Men in the order shown

    // Equal scores keep the order of appending; an empty score comes last in a descending order.
    QTest::newRow("scores descending") << "Index_BallC" << QStringList{"3", "1", "4", "2"};
    QTest::newRow("by number") << "Index_Numb" << QStringList{"4", "3", "2", "1"};
    QTest::newRow("as appended") << "" << QStringList{"1", "2", "3", "4"};
}

void TestMemTable::ordersByIndex()
{
    QFETCH(QString, index);
    QFETCH(QStringList, order);
    Store store;
    auto table = resultsTable(store.db);
    table->create();
    table->append({{"ID_Men", 1}, {"NumberInList", 4}, {"Ball_C", 5.0}});
    table->append({{"ID_Men", 2}, {"NumberInList", 3}});
    table->append({{"ID_Men", 3}, {"NumberInList", 2}, {"Ball_C", 7.5}});
    table->append({{"ID_Men", 4}, {"NumberInList", 1}, {"Ball_C", 5.0}});
    table->setIndexName(index);
    QCOMPARE(walk(*table, "ID_Men"), order);
}

void TestMemTable::bookmarkSurvivesReorder()
{
    Store store;
    auto table = resultsTable(store.db);
    table->create();
    for (int i = 1; i <= 5; ++i)
        table->append({{"ID_Men", i * 10}, {"NumberInList", i}, {"Ball_C", double(i % 3)}});
    table->setIndexName("Index_Numb");
    table->setRecNo(2); // ID_Men 20
    const Dataset::Bookmark mark = table->bookmark();
    table->setIndexName("Index_BallC"); // the current row stays current through a re-order
    QCOMPARE(table->asInteger("ID_Men"), 20);
    table->first();
    table->setIndexName("Index_Numb");
    table->gotoBookmark(mark);
    QCOMPARE(table->asInteger("ID_Men"), 20);
    QCOMPARE(table->recNo(), 2);
}

void TestMemTable::droppedByGuardAlsoOnError()
{
    Store store;
    auto table = resultsTable(store.db, QStringLiteral("Tmp_Table"));
    try {
        table->create();
        const DropOnExit dropper(*table);
        table->append({{"ID_Men", 1}});
        QVERIFY(tableExists(store.db, "Tmp_Table"));
        table->append({{"Nonsense", 1}});
        QFAIL("an unknown field was appended");
    } catch (const StoreError& error) {
        QCOMPARE(error.message(), QStringLiteral("Field 'Nonsense' not found"));
    }
    QVERIFY(!tableExists(store.db, "Tmp_Table"));
    QVERIFY(!table->isOpen());
    // Made again under the same name, as each member view does.
    table->create();
    QVERIFY(table->isEmpty());
    // Two tables with the same index names live side by side.
    auto other = resultsTable(store.db);
    other->create();
    QVERIFY(tableExists(store.db, "Res_Table"));
}

void TestMemTable::refusals()
{
    Store store;
    auto table = resultsTable(store.db);
    QVERIFY_THROWS_EXCEPTION(StoreError, table->append({{"ID_Men", 1}})); // not created yet
    table->create();
    QVERIFY_THROWS_EXCEPTION(StoreError, table->setValue("Rang_C", 1)); // no current row
    table->append({{"ID_Men", 1}});
    QVERIFY_THROWS_EXCEPTION(StoreError, table->setValue("Nonsense", 1));
    QVERIFY_THROWS_EXCEPTION(StoreError, table->setIndexName("Index_Nonsense"));
    QVERIFY_THROWS_EXCEPTION(StoreError, table->setValue(MemTable::RowKey, 5));
    // A query is read-only.
    Dataset query(store.db, QStringLiteral("Query"));
    query.setSql(QStringLiteral("select 1 as One"));
    query.open();
    QVERIFY_THROWS_EXCEPTION(StoreError, query.setValue("One", 2));
    table->drop();
    QVERIFY(!tableExists(store.db, "Res_Table"));
}

// Rows appended in one go are held in memory exactly as a fresh read of the table gives them, in the order of
// appending and in an index order; many fields of every row are written through at once.
void TestMemTable::manyRowsAtOnce()
{
    Store store;
    auto table = resultsTable(store.db);
    table->create();
    const QStringList fields{"ID_Men", "FIO", "IsMember", "Ball_C"};
    table->appendRows(fields, {{31, "Борисова Анна", true, 7}, {17, "Ёлкин Пётр", false, QVariant()}});
    table->appendRows(fields, {{5, "Ан Ли", 1, 2.5}});
    QCOMPARE(table->asInteger("ID_Men"), 5); // the last appended row is current
    auto rows = [&] {
        QStringList list;
        for (int row = 0; row < table->recordCount(); ++row) {
            QStringList values;
            for (int column = 0; column < table->fieldNames().size(); ++column) {
                const QVariant value = table->valueAt(row, column);
                values.append(value.isNull() ? QStringLiteral("NULL")
                                             : QStringLiteral("%1(%2)").arg(value.toString(), value.typeName()));
            }
            list.append(values.join(QLatin1Char(' ')));
        }
        return list;
    };
    const QStringList inMemory = rows();
    table->reread();
    QCOMPARE(inMemory, rows());

    table->setIndexName("Index_BallC");
    table->appendRows(fields, {{8, "Вера", true, 9}});
    QCOMPARE(walk(*table, "ID_Men"), (QStringList{"8", "31", "5", "17"}));

    table->setColumns({table->fieldIndex("Rang_C"), table->fieldIndex("Ball_C")}, {{1, 2, 3, 4}, {0.5, 1.5, 2.5, 3.5}});
    QCOMPARE(walk(*table, "Rang_C"), (QStringList{"1", "2", "3", "4"}));
    QCOMPARE(store.db.scalar("select group_concat(ID_Men || ':' || Rang_C || ':' || Ball_C, ' ') from "
                             "(select * from Memory.Res_Table order by Rang_C)"),
             QVariant(QStringLiteral("8:1:0.5 31:2:1.5 5:3:2.5 17:4:3.5")));
    table->setInAllRows({{"Rang_C", 0}, {"FIO", "—"}});
    QCOMPARE(walk(*table, "Rang_C"), (QStringList{"0", "0", "0", "0"}));
    QVERIFY_THROWS_EXCEPTION(StoreError, table->setColumns({table->fieldIndex("Rang_C")}, {{1, 2}}));
    QVERIFY_THROWS_EXCEPTION(StoreError, table->appendRows(fields, {{1, "Лишний"}}));
    QCOMPARE(table->recordCount(), 4);
}

// A query keeps its statement from one open to the next; a parameter taken away must not keep its old value.
void TestMemTable::keptStatementRebinds()
{
    Store store;
    Dataset query(store.db, "Result_Query");
    query.setSql("select :a + 1 as x");
    query.setParam("a", 1);
    query.open();
    QCOMPARE(query.asInteger("x"), 2);
    query.setParam("a", 41);
    query.open();
    QCOMPARE(query.asInteger("x"), 42);
    query.clearParams();
    QVERIFY_THROWS_EXCEPTION(StoreError, query.open());
    QVERIFY(query.isOpen()); // the failed open left the rows read before
    QCOMPARE(query.asInteger("x"), 42);
    // A new connection prepares anew.
    store.db.connect(QDir(store.dir.path()).filePath(QStringLiteral("DB")));
    query.setParam("a", 6);
    query.open();
    QCOMPARE(query.asInteger("x"), 7);
}

QTEST_GUILESS_MAIN(TestMemTable)
#include "tst_memtable.moc"
