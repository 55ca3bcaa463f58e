#include "StoreFixture.h"

#include "shell/EngineSettings.h"
#include "store/Athlete.h"
#include "store/Event.h"
#include "store/Exception.h"
#include "store/StoreInOrder.h"

#include <QFile>
#include <QSqlQuery>

namespace {

using EngineTest = StoreFixture;

QString openingFailure(const DatabaseSettings& settings, const QString& folder)
{
    try {
        Database refused(settings, folder, QStringLiteral("refused"));
    } catch (const EDatabaseError& e) {
        return e.message();
    }
    return QStringLiteral("<opened>");
}

} // namespace

// An import stores its lines, and a race its places, in order inside one
// transaction; one that fails ends it there, keeping those before it, also
// across batches and on an engine whose failed statement would otherwise
// abort the whole transaction. An event already present passes.
TEST_F(EngineTest, ItemThatFailsKeepsTheItemsStoredBeforeIt)
{
    const QList<qint32> numbers = {1, 2, 0, 3, 4, 2, 6}; // 0: the event, stored twice; the second 2 is refused
    EVENT event;
    event.event = "100M";
    ATHLETE athlete;
    for (const Statements statements : {Statements::OneByOne, Statements::Together}) {
        db->begin();
        EXPECT_THROW(storeInOrder(
                         *query, numbers.size(),
                         [&](qsizetype i) {
                             if (numbers[i] == 0) {
                                 event.store(*query);
                                 event.store(*query);
                                 return;
                             }
                             athlete.number = numbers[i];
                             athlete.store(*query);
                         },
                         statements, 2),
                     EDatabaseError);
        db->commit();
        EXPECT_EQ(rows("select event from event"), (QList<QVariantList>{{QStringLiteral("100M")}}));
        EXPECT_EQ(rows("select number from athletes order by number"), (QList<QVariantList>{{1}, {2}, {3}, {4}}));
        ATHLETE::deleteAll(*query);
    }
}

TEST_F(EngineTest, ServerThatCannotBeReachedOrHoldsAnotherProgramsTablesIsRefused)
{
    const QString unreachable = openingFailure(
        {SqlEngine::PostgreSQL, QStringLiteral("host=") + dir.filePath(QStringLiteral("nowhere")) + QStringLiteral(" dbname=meet")},
        dir.path());
    EXPECT_TRUE(unreachable.startsWith(QStringLiteral("Cannot open the database on the server \"host="))) << unreachable.toStdString();
    if (!onServer())
        return;

    // Another program's database: nothing of the meet is created in it.
    db.reset();
    QString failure;
    const DatabaseSettings server = TestEngine::emptyServerDatabase(failure);
    ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
    {
        QSqlDatabase other = QSqlDatabase::database(TestEngine::adminConnection, false);
        QSqlQuery(other).exec(QStringLiteral("CREATE TABLE invoices (id INTEGER)"));
    }
    const QString foreign = openingFailure(server, dir.path());
    EXPECT_TRUE(foreign.contains(QStringLiteral("is not a meet's database: it holds 1 table(s) but not athletes, races, "
                                                "result, event, pb, record")))
        << foreign.toStdString();
}

TEST(EngineSettings, DatabaseSectionChoosesTheEngineAndRefusesWhatCannotWork)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("VEXO_BARCODE.ini"));
    const auto read = [&](const QByteArray& section) {
        QFile ini(file);
        EXPECT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[Coms]\nBaudRate=9600\n" + section);
        ini.close();
        try {
            const DatabaseSettings s = readDatabaseSettings(file);
            return (s.engine == SqlEngine::PostgreSQL ? QStringLiteral("postgresql: ") : QStringLiteral("sqlite: "))
                   + s.connection;
        } catch (const EDatabaseError& e) {
            return e.message();
        }
    };
    EXPECT_EQ(read(""), QStringLiteral("sqlite: "));
    EXPECT_EQ(read("[Database]\nengine=SQLite\n"), QStringLiteral("sqlite: "));
    EXPECT_EQ(read("[Database]\nengine=postgresql\nconnection=host=finish-pc dbname=meet user=vexo\n"),
              QStringLiteral("postgresql: host=finish-pc dbname=meet user=vexo"));
    EXPECT_EQ(read("[Database]\nengine=mysql\n"),
              QStringLiteral("The line \"engine=mysql\" of the Database section in %1 names no engine: write "
                             "engine=sqlite or engine=postgresql.")
                  .arg(file));
    EXPECT_TRUE(read("[Database]\nengine=postgresql\n").contains(QStringLiteral("names the engine postgresql but no server")));
    for (const QByteArray& withPassword : {QByteArray("host=finish-pc password=secret"),
                                           QByteArray("postgresql://vexo:secret@finish-pc/meet")})
        EXPECT_TRUE(read("[Database]\nengine=postgresql\nconnection=" + withPassword + "\n")
                        .contains(QStringLiteral("holds a password")))
            << withPassword.constData();
}
