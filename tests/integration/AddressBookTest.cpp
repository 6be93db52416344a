// SPDX-License-Identifier: GPL-3.0-or-later
// Address books: Thunderbird's SQLite and Mork files, any other file as text, and the address pattern.
#include "integration/AddressBook.h"

#include "TempDir.h"

#include <QFile>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace AddressBook;

namespace {

void Exec(sqlite3* db, const char* sql)
{
    char* message = nullptr;
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &message), SQLITE_OK) << (message ? message : "");
}

// An address book as Thunderbird 78 and later writes it; one card deleted again (its bytes stay in the
// file's free pages).
QString MakeSqliteBook(const TTempDir& dir, sqlite3** keepOpen = nullptr)
{
    const QString path = dir.File(QStringLiteral("abook.sqlite"));
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    Exec(db, "PRAGMA secure_delete = OFF;"
             "CREATE TABLE properties (card TEXT, name TEXT, value TEXT);"
             "INSERT INTO properties VALUES ('1', 'PrimaryEmail', 'Anna@Example.org');"
             "INSERT INTO properties VALUES ('1', 'DisplayName', 'Anna <display@example.org>');"
             "INSERT INTO properties VALUES ('2', 'PrimaryEmail', 'anna@example.ORG');"
             "INSERT INTO properties VALUES ('2', 'SecondEmail', 'bert@example.net');"
             "INSERT INTO properties VALUES ('3', '_vCard', "
             "'BEGIN:VCARD\r\nEMAIL;PREF=1:carla@192.168.1.20\r\nEND:VCARD');"
             "INSERT INTO properties VALUES ('4', 'PrimaryEmail', 'deleted@example.org');"
             "DELETE FROM properties WHERE card = '4';");
    if (keepOpen)
        *keepOpen = db;
    else
        sqlite3_close(db);
    return path;
}

const QStringList kSqliteAddresses{QStringLiteral("Anna@Example.org"), QStringLiteral("bert@example.net"),
                                   QStringLiteral("carla@192.168.1.20")};

} // namespace

TEST(AddressBook, SqliteReadsOnlyTheAddressPropertiesOfLiveCards)
{
    TTempDir dir;
    const QString path = MakeSqliteBook(dir);
    // The deleted card is still in the file: a scan of the bytes would find it.
    EXPECT_TRUE(dir.Read(QStringLiteral("abook.sqlite")).contains("deleted@example.org"));
    QStringList addresses;
    QString error;
    ASSERT_TRUE(ReadAddresses(path, &addresses, &error)) << error.toStdString();
    EXPECT_EQ(addresses, kSqliteAddresses);
}

TEST(AddressBook, SqliteLockedByThunderbirdIsReadFromACopy)
{
    TTempDir dir;
    sqlite3* db = nullptr;
    const QString path = MakeSqliteBook(dir, &db);
    // Thunderbird keeps its books open with an exclusive lock.
    Exec(db, "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE;"
             "INSERT INTO properties VALUES ('5', 'SecondEmail', 'dora@example.org'); COMMIT;");
    QStringList addresses;
    QString error;
    EXPECT_TRUE(ReadAddresses(path, &addresses, &error)) << error.toStdString();
    EXPECT_EQ(addresses, kSqliteAddresses + QStringList{QStringLiteral("dora@example.org")});
    sqlite3_close(db);
}

TEST(AddressBook, MorkRowsWithEscapesContinuedLinesAndCutRows)
{
    // Written as Thunderbird 60 writes "abook.mab": a column dictionary, atoms, one table of cards, and
    // later groups that change and cut rows.
    const QByteArray mork = R"(// <!-- <mdb:mork:z v="1.4"/> -->
< <(a=c)> // (f=iso-8859-1)
  (B8=LastModifiedDate)(B9=FirstName)(BA=PrimaryEmail)(BB=SecondEmail)
  (80=ns:addrbk:db:row:scope:card:all)(81=ns:addrbk:db:table:kind:pab)>

<(82=Anna)(83=anna@example.org)(84=ANNA@EXAMPLE.ORG)(85=bert$40example.net)
  (86=gone@example.org)(87=friend@example.org)(88=x)>

{1:^80 {(k^81:c)(s=9)}
  [1(^B9^82)(^BA^83)]
  [2(^BA^84)(^BB^85)]
  [3(^BA^86)]
  [4(^BA=carla@exam\
ple.com\)x)]
  [5(^BA^87)]
  [6(^B9=no address)(PrimaryEmail=literal@example.org)]}

@$${2{@
[-3]
[-5(^BA=erik@example.com)]
@$$}2}@
)";
    QStringList values;
    QString error;
    ASSERT_TRUE(ReadMorkValues(mork, &values, &error)) << error.toStdString();
    EXPECT_EQ(values,
              (QStringList{QStringLiteral("anna@example.org"), QStringLiteral("ANNA@EXAMPLE.ORG"),
                           QStringLiteral("bert@example.net"), QStringLiteral("carla@example.com)x"),
                           QStringLiteral("erik@example.com"), QStringLiteral("literal@example.org")}));

    TTempDir dir;
    QStringList addresses;
    ASSERT_TRUE(ReadAddresses(dir.Write(QStringLiteral("abook.mab"), mork), &addresses, &error));
    EXPECT_EQ(addresses, (QStringList{QStringLiteral("anna@example.org"), QStringLiteral("bert@example.net"),
                                      QStringLiteral("carla@example.com"), QStringLiteral("erik@example.com"),
                                      QStringLiteral("literal@example.org")}));
}

TEST(AddressBook, MorkReaderStopsAtItsLimits)
{
    QByteArray huge("// <!-- <mdb:mork:z v=\"1.4\"/> -->\n<(80=");
    huge += QByteArray(kMaxValueLength + 10, 'a');
    huge += ")>";
    QStringList values;
    QString error;
    EXPECT_FALSE(ReadMorkValues(huge, &values, &error));
    EXPECT_FALSE(error.isEmpty());
    // Cut off anywhere, the reader ends without reading past the text.
    const QByteArray mork =
        "// <!-- <mdb:mork -->\n<<(a=c)>(BA=PrimaryEmail)><(83=a\\\nb$4)>{1:^80 [1(^BA^83)(^BA=x$";
    for (qsizetype cut = 0; cut <= mork.size(); ++cut)
        ReadMorkValues(mork.left(cut), &values, &error);
}

TEST(AddressBook, OtherFilesAreScannedAsTextWithThePattern)
{
    struct Row
    {
        const char* name;
        QByteArray text;
        QStringList expected;
    };
    const Row rows[] = {
        {"csv with duplicates",
         "Name,E-Mail\nAnna,anna@example.org\nAnna,ANNA@example.org\nBert,b.x-y@mail.example.de\n",
         {QStringLiteral("anna@example.org"), QStringLiteral("b.x-y@mail.example.de")}},
        {"vcard",
         "BEGIN:VCARD\r\nEMAIL;TYPE=work:Carla_M@Firma.example.com\r\nEND:VCARD\r\n",
         {QStringLiteral("Carla_M@Firma.example.com")}},
        {"address literal", "root@10.0.0.255 and nobody@300.1.1.1x", {QStringLiteral("root@10.0.0.255")}},
        {"top-level domain of two to four letters",
         "a@b.c d@e.info f@g.museum",
         {QStringLiteral("d@e.info")}},
        {"nothing", "no addresses here @ all", {}},
    };
    for (const Row& row : rows) {
        TTempDir dir;
        QStringList addresses;
        QString error;
        ASSERT_TRUE(ReadAddresses(dir.Write(QStringLiteral("book.csv"), row.text), &addresses, &error))
            << row.name;
        EXPECT_EQ(addresses, row.expected) << row.name;
    }

    // A text made to make the pattern backtrack ends within the match limit.
    const QList<QByteArray> hostile{QByteArray(20000, 'a') + "." + QByteArray(20000, 'a') + "@"};
    EXPECT_TRUE(AddressesIn(hostile).isEmpty());
}

TEST(AddressBook, ThunderbirdProfileOffersSqliteBeforeMork)
{
    TTempDir dir;
    EXPECT_TRUE(ThunderbirdAddressBook(dir.Path()).isEmpty());
    const QString mab = dir.Write(QStringLiteral("abook.mab"), "x");
    EXPECT_EQ(ThunderbirdAddressBook(dir.Path()), mab);
    const QString sqlite = dir.Write(QStringLiteral("abook.sqlite"), "x");
    EXPECT_EQ(ThunderbirdAddressBook(dir.Path()), sqlite);
}
