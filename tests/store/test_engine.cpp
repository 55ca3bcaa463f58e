#include "StoreFixture.h"

#include "shell/EngineSettings.h"
#include "store/Athlete.h"
#include "store/Event.h"
#include "store/Exception.h"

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

// An import stores every line inside one transaction and lets an event
// already present pass; a line that fails ends it, keeping the lines before.
// Neither may cost the rows stored before, on an engine whose failed
// statement would otherwise abort the whole transaction.
TEST_F(EngineTest, FailedStatementInsideATransactionKeepsWhatWasStoredBefore)
{
    EVENT event;
    event.event = "100M";
    ATHLETE athlete;
    athlete.number = 7;
    athlete.surname = "Lee";
    db->inTransaction([&] {
        event.store(*query);
        event.store(*query); // already present: passes
        athlete.store(*query);
        EXPECT_THROW(athlete.store(*query), EDatabaseError); // a duplicate number
        athlete.number = 8;
        athlete.store(*query);
    });
    EXPECT_EQ(rows("select event from event"), (QList<QVariantList>{{QStringLiteral("100M")}}));
    EXPECT_EQ(rows("select number from athletes order by number"), (QList<QVariantList>{{7}, {8}}));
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
