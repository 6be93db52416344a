// SPDX-License-Identifier: GPL-3.0-or-later
// The local copies kept before deletion: file names, the dictionary, the "Quarantäne" listing, deleting
// and the purge by the date in the file name.
#include "storage/LocalMailStore.h"

#include "PrintTo.h"
#include "RecordingUiPort.h"
#include "TempDir.h"
#include "storage/IniFile.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <map>

namespace {

// Builds a small message with CRLF line ends and a fixed To header. Callers vary the sender,
// subject, Date header and Message-ID, and these reach the listing's columns.
QByteArray Message(const QByteArray& from, const QByteArray& subject, const QByteArray& date,
                   const QByteArray& id)
{
    return "From: " + from + "\r\nTo: Bob <bob@example.org>\r\nSubject: " + subject + "\r\nDate: " + date +
           "\r\nMessage-ID: " + id + "\r\n\r\nText\r\n";
}

// The store uses MailDB as its folder and Pravon.dic as its dictionary, both inside a fresh
// temporary directory. Its clock reads FNow, so a test moves time by assigning to FNow.
class LocalStore : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FStore.SetFolders(FDir.File(QStringLiteral("MailDB")), FDir.File(QStringLiteral("Pravon.dic")));
    }

    // A copy saved at the store's clock; returns its name.
    QString Save(const QByteArray& message)
    {
        // Splits on LF and drops every CR, so SaveCopy receives bare lines. Example: "Subject:
        // a\n\nbody\n" gives "Subject: a", "", "body", "".
        QList<QByteArray> lines = message.split('\n');
        for (QByteArray& line : lines)
            line.replace("\r", "");
        // The empty element after a final newline is dropped, so a trailing newline never becomes
        // an extra blank line in the copy.
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        QString name, error;
        // EXPECT rather than ASSERT because the helper returns a value. On failure the store's
        // error text is printed and the name comes back as given.
        EXPECT_TRUE(FStore.SaveCopy(lines, &name, &error)) << error.toStdString();
        return name;
    }

    TIniFile Dictionary() const
    {
        // A separate reader opens the file itself, so tests see what is on disk and not the
        // store's in-memory dictionary.
        TIniFile dictionary(FDir.File(QStringLiteral("Pravon.dic")));
        dictionary.Load();
        return dictionary;
    }

    QStringList Files() const
    {
        // Only regular files are listed, sorted by name, so lists compare in a stable order.
        return QDir(FDir.File(QStringLiteral("MailDB"))).entryList(QDir::Files, QDir::Name);
    }

    TTempDir FDir;
    QDateTime FNow{QDate(2026, 12, 14), QTime(9, 5, 3, 7)};
    // The lambda captures this and reads FNow on every call. FStore is declared after FClock, so
    // FClock is already built when the store receives it.
    TClock FClock = [this] { return FNow; };
    TLocalMailStore FStore{FClock};
    TRecordingUiPort FPort;
};

TEST_F(LocalStore, CopyIsNamedAfterTheMomentAndEndsEveryLineWithCrLf)
{
    // The name is two-digit year, month, day, hour, minute, second and three-digit millisecond,
    // then ".eml". For example, 2026-12-14 09:05:03.007 gives 261214090503007.
    EXPECT_EQ(TLocalMailStore::CopyFileName(FNow), QStringLiteral("261214090503007.eml"));
    EXPECT_EQ(TLocalMailStore::CopyFileName(QDateTime(QDate(2027, 1, 2), QTime(23, 59, 59, 999))),
              QStringLiteral("270102235959999.eml"));

    const QString name = Save("Subject: a\n\nbody\n.dot\n");
    EXPECT_EQ(name, QStringLiteral("261214090503007.eml"));
    // Every line is written with CRLF, the last one included. The line starting with a dot is
    // stored unchanged.
    EXPECT_EQ(FDir.Read(QStringLiteral("MailDB/") + name), QByteArray("Subject: a\r\n\r\nbody\r\n.dot\r\n"));
}

TEST_F(LocalStore, TwoCopiesInTheSameMillisecondAreBothKept)
{
    const QString first = Save("Subject: eins\n\n1\n");
    const QString second = Save("Subject: zwei\n\n2\n");
    EXPECT_EQ(first, QStringLiteral("261214090503007.eml"));
    // The clock did not move, so the second name would equal the first. The store takes the next
    // millisecond, 008, instead of overwriting.
    EXPECT_EQ(second, QStringLiteral("261214090503008.eml"));
    EXPECT_EQ(FDir.Read(QStringLiteral("MailDB/") + first), QByteArray("Subject: eins\r\n\r\n1\r\n"));
    EXPECT_EQ(Files().size(), 2);
}

TEST_F(LocalStore, DictionaryKeepsBothDirectionsAndIsWrittenAtOnce)
{
    const QString day = QStringLiteral("14.12.2026");
    // The section is the clock's day in dd.MM.yyyy form, not the date inside the key. So b's key
    // says 13.12.2026 but still lands in the 14.12.2026 section.
    ASSERT_TRUE(FStore.AddToLocalMailDictionary(QStringLiteral("a.eml"), QStringLiteral("14.12.2026<a@x>")));
    ASSERT_TRUE(FStore.AddToLocalMailDictionary(QStringLiteral("b.eml"), QStringLiteral("13.12.2026<b@x>")));
    FNow = FNow.addDays(1);
    ASSERT_TRUE(FStore.AddToLocalMailDictionary(QStringLiteral("c.eml"), QStringLiteral("15.12.2026<c@x>")));

    // Read back by another reader without closing the store first.
    TIniFile file = Dictionary();
    EXPECT_EQ(file.ReadSections(), (QStringList{day, QStringLiteral("15.12.2026")}));
    EXPECT_EQ(file.ReadString(day, QStringLiteral("a.eml")), QStringLiteral("14.12.2026<a@x>"));
    // Each add stores both directions: name to key and key to name. This is what lets either
    // lookup below work.
    EXPECT_EQ(file.ReadString(day, QStringLiteral("14.12.2026<a@x>")), QStringLiteral("a.eml"));

    EXPECT_EQ(FStore.GetLocalFileNameLocalMailDictionary(QStringLiteral("15.12.2026<c@x>")),
              QStringLiteral("c.eml"));
    EXPECT_EQ(FStore.GetMessageIDLocalMailDictionary(QStringLiteral("b.eml")),
              QStringLiteral("13.12.2026<b@x>"));
    // An unknown file name yields an empty string rather than failing.
    EXPECT_TRUE(FStore.GetMessageIDLocalMailDictionary(QStringLiteral("x.eml")).isEmpty());

    // By path or by key; the last pair of a day takes its section along.
    EXPECT_TRUE(FStore.RemoveFromLocalMailDictionary(QStringLiteral("/somewhere/MailDB/a.eml")));
    // The path form matched a.eml by its file name although the folder differs. The key form with
    // an empty name removed c's pair, emptying 15.12.2026. Removing a.eml again returns false.
    EXPECT_TRUE(FStore.RemoveFromLocalMailDictionary(QString(), QStringLiteral("15.12.2026<c@x>")));
    EXPECT_FALSE(FStore.RemoveFromLocalMailDictionary(QStringLiteral("a.eml")));
    file = Dictionary();
    EXPECT_EQ(file.ReadSections(), QStringList{day});
    EXPECT_EQ(file.ReadSection(day),
              (QStringList{QStringLiteral("b.eml"), QStringLiteral("13.12.2026<b@x>")}));
}

TEST_F(LocalStore, ListingShowsEveryCopyNewestFirst)
{
    // Before any copy is saved, the listing is empty.
    EXPECT_TRUE(FStore.ReadLocalCopies(&FPort).empty()); // no folder yet

    Save(Message("Anna <anna@example.org>", "alt", "Mon, 07 Dec 2026 10:00:00 +0000", "<1@x>"));
    // One millisecond later gives name ...008. The two saved copies lead the listing with this
    // later one first.
    FNow = FNow.addMSecs(1);
    Save(Message("carl@example.org", "neu", "Sun, 13 Dec 2026 10:00:00 +0000", "<2@x>"));
    // An empty file cannot be read as mail. It still yields a row, counted among the five, and it
    // logs its path once.
    FDir.Write(QStringLiteral("MailDB/kaputt.eml"), QByteArray());
    // "Subject: Knapp" plus two CRLFs is 18 octets, so the file holds exactly 1023.
    FDir.Write(QStringLiteral("MailDB/knapp.eml"), "Subject: Knapp\r\n\r\n" + QByteArray(1023 - 18, 'z'));
    // "Subject: Kilo" plus two CRLFs is 17 octets, so the file holds exactly 1024.
    FDir.Write(QStringLiteral("MailDB/groesse.eml"), "Subject: Kilo\r\n\r\n" + QByteArray(1024 - 17, 'y'));
    std::vector<int> steps;

    const std::vector<TLocalCopyRow> rows =
        FStore.ReadLocalCopies(&FPort, [&steps](int percent) { steps.push_back(percent); });

    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0].Subject, QStringLiteral("neu"));
    EXPECT_EQ(rows[1].Subject, QStringLiteral("alt"));
    // Display name and address are joined by a space with the angle brackets dropped.
    EXPECT_EQ(rows[1].From, QStringLiteral("Anna anna@example.org"));
    EXPECT_EQ(rows[1].To, QStringLiteral("Bob bob@example.org"));
    // Received comes from the Date header in dd.MM.yyyy form. Only the date prefix is checked.
    EXPECT_TRUE(rows[1].Received.startsWith(QStringLiteral("07.12.2026"))) << rows[1].Received.toStdString();
    EXPECT_EQ(rows[1].Path, FDir.File(QStringLiteral("MailDB/261214090503007.eml")));
    std::map<QString, qint64> sizes;
    for (const TLocalCopyRow& row : rows)
        sizes[QFileInfo(row.Path).fileName()] = row.SizeKb;
    EXPECT_EQ(sizes[QStringLiteral("knapp.eml")], 1);   // 1023 octets
    // 1023 octets shows as 1 and 1024 as 2, so the step lies at exactly 1024. Rounding up to whole
    // KiB would give 1 for both.
    EXPECT_EQ(sizes[QStringLiteral("groesse.eml")], 2); // 1024 octets
    // The callback fires once per file. With five files the values are i*100/5+1 for i from 0 to
    // 4.
    EXPECT_EQ(steps, (std::vector<int>{1, 21, 41, 61, 81}));
    EXPECT_EQ(FPort.Matching(QStringLiteral("Fehler beim Laden der Maildatei ")),
              QStringList{QStringLiteral("minilog:  Fehler beim Laden der Maildatei %1 [] 0000ff")
                              .arg(FDir.File(QStringLiteral("MailDB/kaputt.eml")))});
}

TEST_F(LocalStore, DeletingSelectedCopiesTakesTheirDictionaryEntries)
{
    const QString a = Save(Message("a@x", "a", "Mon, 14 Dec 2026 10:00:00 +0000", "<a@x>"));
    FStore.AddToLocalMailDictionary(a, QStringLiteral("14.12.2026<a@x>"));
    FNow = FNow.addMSecs(5);
    const QString b = Save(Message("b@x", "b", "Mon, 14 Dec 2026 10:00:00 +0000", "<b@x>"));
    FStore.AddToLocalMailDictionary(b, QStringLiteral("14.12.2026<b@x>"));
    const QString folder = FDir.File(QStringLiteral("MailDB/"));

    // Only paths actually removed are returned. The missing fehlt.eml is skipped and does not stop
    // a's deletion.
    EXPECT_EQ(FStore.DeleteCopies({folder + a, folder + QStringLiteral("fehlt.eml")}),
              QStringList{folder + a});
    EXPECT_EQ(Files(), QStringList{b});
    // b's name and key entries remain, so its day section stays.
    EXPECT_EQ(Dictionary().ReadSection(QStringLiteral("14.12.2026")).size(), 2);

    // The day's last copy takes the section with it.
    FStore.DeleteCopies({folder + b});
    EXPECT_TRUE(Dictionary().ReadSections().isEmpty());
}

TEST_F(LocalStore, DeletingAllCopiesAsksFirst)
{
    const QString a = Save("Subject: a\n\nx\n");
    FStore.AddToLocalMailDictionary(a, QStringLiteral("k"));

    // The recording port answers the next dialog from this queue.
    FPort.answers = {{TDialogResult::No, false}};
    EXPECT_FALSE(FStore.DeleteAllCopies(FPort));
    ASSERT_EQ(FPort.dialogs.size(), 1u);
    EXPECT_EQ(FPort.dialogs[0].Title, QStringLiteral("Halvenstor Pravon"));
    EXPECT_EQ(FPort.dialogs[0].Message,
              QStringLiteral("Sind Sie sicher, dass Sie alle lokal \r\ngesicherten Emails löschen möchten?"));
    EXPECT_EQ(Files().size(), 1);

    FPort.answers = {{TDialogResult::Yes, false}};
    EXPECT_TRUE(FStore.DeleteAllCopies(FPort));
    EXPECT_TRUE(Files().isEmpty());
    // Confirming removes every copy and the dictionary file itself.
    EXPECT_FALSE(FDir.Exists(QStringLiteral("Pravon.dic")));
}

TEST_F(LocalStore, PurgeGoesByTheDateInTheFileName)
{
    // The cut goes by date alone. With the clock on 20.12 and 5 days, 20.12 minus 5 is 15.12. So
    // 14.12 at 23:59:59.999 is purged and 15.12 at 00:00 is kept.
    FDir.Write(QStringLiteral("MailDB/261214235959999.eml"), "Subject: alt\r\n\r\n");
    FDir.Write(QStringLiteral("MailDB/261215000000000.eml"), "Subject: grenze\r\n\r\n");
    // A name without a readable date is never purged.
    FDir.Write(QStringLiteral("MailDB/notiz.eml"), "Subject: frei\r\n\r\n");
    FStore.AddToLocalMailDictionary(QStringLiteral("261214235959999.eml"), QStringLiteral("k"));
    FNow = QDateTime(QDate(2026, 12, 20), QTime(8, 0));

    // The return counts deleted files only. The deleted copy's dictionary entry, added under
    // 14.12.2026, goes too, leaving no sections.
    EXPECT_EQ(FStore.PurgeOldLocalCopies(5), 1);

    EXPECT_EQ(Files(), (QStringList{QStringLiteral("261215000000000.eml"), QStringLiteral("notiz.eml")}));
    EXPECT_TRUE(Dictionary().ReadSections().isEmpty());
}

TEST(LocalCopyDate, ReadsSixDigitsWithoutTheLocale)
{
    EXPECT_EQ(LocalCopyDate(QStringLiteral("261214090503007.eml")), QDate(2026, 12, 14));
    // Exactly six digits suffice, and two-digit years map to 2000 onward.
    EXPECT_EQ(LocalCopyDate(QStringLiteral("000101")), QDate(2000, 1, 1));
    for (const char* name :
         {"26121", "2612x4000000000.eml", "261314000000000.eml", "260230000000000.eml", ""})
        EXPECT_FALSE(LocalCopyDate(QString::fromLatin1(name)).isValid()) << name;
}

TEST_F(LocalStore, RescuedCopyHasCrLfLines)
{
    // The source mixes LF and CRLF and lacks a final newline.
    const QString source = FDir.Write(QStringLiteral("a.eml"), "Subject: a\n\nzwei\r\ndrei");
    QString error;
    ASSERT_TRUE(TLocalMailStore::SaveCopyAs(source, FDir.File(QStringLiteral("b.txt")), &error))
        << error.toStdString();
    // Each line is rewritten with CRLF and a final CRLF is added.
    EXPECT_EQ(FDir.Read(QStringLiteral("b.txt")), QByteArray("Subject: a\r\n\r\nzwei\r\ndrei\r\n"));
    QStringList lines;
    ASSERT_TRUE(TLocalMailStore::LoadCopyLines(source, &lines));
    // Loaded lines carry no terminators, and the missing final newline adds no empty line.
    EXPECT_EQ(lines, (QStringList{QStringLiteral("Subject: a"), QString(), QStringLiteral("zwei"),
                                  QStringLiteral("drei")}));
}

} // namespace
