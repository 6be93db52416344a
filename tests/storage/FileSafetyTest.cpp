// SPDX-License-Identifier: GPL-3.0-or-later
// Files that must be complete on the disk, private to their user and free of forged lines.
#include "FileFaults.h"
#include "RecordingUiPort.h"
#include "TempDir.h"
#include "core/LogBook.h"
#include "platform/Directories.h"
#include "storage/CompleteFile.h"
#include "storage/IniFile.h"
#include "storage/LocalMailStore.h"
#include "storage/SafeReplaceFile.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

// Reads the permission bits through PermissionBits so they can be compared with octal modes such
// as 0600 and 0700.
unsigned Mode(const QString& path)
{
    return PermissionBits(QFile::encodeName(path).constData());
}

QStringList Entries(const QString& folder)
{
    // Hidden files are listed too, so a dot-named temporary file left behind would still be
    // counted.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

// Writes larger than the limit must fail for both a new and an existing file, leaving the old
// content and no temporary file behind.
TEST(CompleteFile, AWriteCutShortLeavesNothingAndTheOldContent)
{
    TTempDir dir;
    const QString existing = dir.Write(QStringLiteral("Pravon.ini"), "[Alt]\r\nA=1\r\n");
    const QByteArray content(1000, 'x');
    QString errorNew, errorExisting;
    bool wroteNew = true, wroteExisting = true;
    {
        // The limit is scoped in braces, so it only covers the two writes; the later writes and
        // checks run without it.
        const TFileSizeLimit limit(100);
        // With the last argument true, writing to a name that already exists is refused and the
        // old content kept, as the writes of "anders" below show.
        wroteNew = WriteCompleteFile(dir.File(QStringLiteral("neu.eml")), content, &errorNew, true);
        wroteExisting = WriteCompleteFile(existing, content, &errorExisting);
    }
    EXPECT_FALSE(wroteNew);
    EXPECT_FALSE(wroteExisting);
    EXPECT_FALSE(errorNew.isEmpty());
    EXPECT_FALSE(errorExisting.isEmpty());
    EXPECT_EQ(dir.Read(QStringLiteral("Pravon.ini")), QByteArray("[Alt]\r\nA=1\r\n"));
    EXPECT_EQ(Entries(dir.Path()), QStringList{QStringLiteral("Pravon.ini")}); // no temporary file left

    EXPECT_TRUE(WriteCompleteFile(dir.File(QStringLiteral("neu.eml")), content, nullptr, true));
    EXPECT_EQ(dir.Read(QStringLiteral("neu.eml")), content);
    EXPECT_FALSE(WriteCompleteFile(dir.File(QStringLiteral("neu.eml")), "anders", nullptr, true));
    EXPECT_EQ(dir.Read(QStringLiteral("neu.eml")), content);
    // Only Pravon.ini and neu.eml remain, with no temporary files.
    EXPECT_EQ(Entries(dir.Path()).size(), 2);
}

TEST(CompleteFile, ACopyThatDoesNotFitIsNoCopy)
{
    TTempDir dir;
    // A fixed clock keeps the copy names the store derives from the time the same on every run.
    const TClock clock = [] { return QDateTime(QDate(2026, 12, 14), QTime(9, 5, 3, 7)); };
    TLocalMailStore store(clock);
    store.SetFolders(dir.File(QStringLiteral("MailDB")), dir.File(QStringLiteral("Pravon.dic")));
    QList<QByteArray> lines;
    for (int i = 0; i < 50; ++i)
        lines.append("Zeile " + QByteArray::number(i) + " der Nachricht, die verloren ginge");
    QString fileName, error;
    bool saved = true;
    {
        const TFileSizeLimit limit(512);
        saved = store.SaveCopy(lines, &fileName, &error);
    }
    EXPECT_FALSE(saved);
    EXPECT_TRUE(error.startsWith(QStringLiteral("Die lokale Kopie "))) << error.toStdString();
    // A failed copy must leave no partial file in MailDB.
    EXPECT_TRUE(Entries(dir.File(QStringLiteral("MailDB"))).isEmpty());

    QString target = dir.File(QStringLiteral("gerettet.eml"));
    const QString source = dir.Write(QStringLiteral("quelle.eml"), QByteArray(2000, 'q'));
    {
        const TFileSizeLimit limit(512);
        // The 2000-byte source cannot fit under the 512-byte limit, so the copy must fail and
        // leave no target.
        saved = TLocalMailStore::SaveCopyAs(source, target, &error);
    }
    EXPECT_FALSE(saved);
    EXPECT_FALSE(QFile::exists(target));
}

TEST(PrivateFiles, EveryFolderAndFileIsTheUsersAloneWhateverTheUmask)
{
    TTempDir dir;
    // With umask 022, files would default to 0644 and folders to 0755. The modes checked at the
    // end must be 0700 and 0600 regardless.
    const TUmask mask(022);
    const QString data = dir.File(QStringLiteral("HVPravon3"));
    ASSERT_TRUE(MakePrivateFolder(data, false));
    ASSERT_TRUE(EnsureWritableFolder(data + QStringLiteral("/Macros"), nullptr));

    const TClock clock = [] { return QDateTime(QDate(2026, 12, 14), QTime(9, 5, 3, 7)); };
    TLocalMailStore store(clock);
    store.SetFolders(data + QStringLiteral("/MailDB"), data + QStringLiteral("/Pravon.dic"));
    QString copy;
    ASSERT_TRUE(store.SaveCopy({"Subject: s", "", "text"}, &copy, nullptr));
    ASSERT_TRUE(store.AddToLocalMailDictionary(copy, QStringLiteral("key")));
    const QString rescued = data + QStringLiteral("/gerettet.eml");
    ASSERT_TRUE(TLocalMailStore::SaveCopyAs(data + QStringLiteral("/MailDB/") + copy, rescued, nullptr));

    TIniFile ini(data + QStringLiteral("/Pravon.ini"));
    ini.WriteString(QStringLiteral("Options"), QStringLiteral("A"), QStringLiteral("1"));
    ASSERT_TRUE(ini.Save());

    const QString list = data + QStringLiteral("/Pravon.blf");
    QFile::copy(rescued, data + QStringLiteral("/Pravon.tbf"));
    // The replacement file is made readable by others on purpose. The list that SafeReplaceFile
    // produces must still end up as 0600.
    QFile(data + QStringLiteral("/Pravon.tbf"))
        .setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
    ASSERT_TRUE(SafeReplaceFile(list, data + QStringLiteral("/Pravon.tbf"),
                                data + QStringLiteral("/Pravon.dmy"), true));

    TRecordingUiPort port;
    ASSERT_TRUE(LogBook::WriteLog(port, data + QStringLiteral("/Pravon.log"), QStringLiteral("Zeile"), 0, 0,
                                  false, {}, nullptr));

    for (const QString& folder : {data, data + QStringLiteral("/MailDB"), data + QStringLiteral("/Macros")})
        EXPECT_EQ(Mode(folder), 0700u) << folder.toStdString();
    for (const QString& file :
         {data + QStringLiteral("/MailDB/") + copy, data + QStringLiteral("/Pravon.dic"), rescued,
          data + QStringLiteral("/Pravon.ini"), list, data + QStringLiteral("/Pravon.log")})
        EXPECT_EQ(Mode(file), 0600u) << file.toStdString();
}

TEST(PrivateFiles, ReadableLeftoversOfOlderRunsAreClosed)
{
    TTempDir dir;
    const TUmask mask(022);
    const QString mailDb = dir.File(QStringLiteral("MailDB"));
    const QString log = dir.Write(QStringLiteral("Pravon.log"), "Datum\n");
    QDir().mkpath(mailDb);
    // The leftovers are first checked to be open to others, so the later checks prove that
    // EnsureWritableFolder and WriteLog tightened them.
    ASSERT_EQ(Mode(mailDb), 0755u);
    ASSERT_EQ(Mode(log), 0644u);
    EXPECT_TRUE(EnsureWritableFolder(mailDb, nullptr));
    TRecordingUiPort port;
    EXPECT_TRUE(LogBook::WriteLog(port, log, QStringLiteral("Zeile"), 0, 0, false, {}, nullptr));
    EXPECT_EQ(Mode(mailDb), 0700u);
    EXPECT_EQ(Mode(log), 0600u);

    // A data folder the user chose keeps its rights.
    const QString chosen = dir.File(QStringLiteral("eigener"));
    QDir().mkpath(chosen);
    // MakePrivateFolder succeeds on an existing folder the user chose but leaves its 0755 mode
    // alone.
    EXPECT_TRUE(MakePrivateFolder(chosen, false));
    EXPECT_EQ(Mode(chosen), 0755u);
}

TEST(IniFile, ALineBreakOrNulNeverReachesTheFile)
{
    const QString cr = QStringLiteral("a\rb");
    // Written raw, this value would forge a [Base] header and a NumAccounts line on lines of their
    // own.
    const QString lf = QStringLiteral("e\n[Base]\nNumAccounts=0");
    const QString nul = QStringLiteral("a") + QChar(0) + QStringLiteral("b");
    struct Row
    {
        const char* name;
        QString section, key, value;
    } rows[] = {
        {"value_lf", QStringLiteral("Account_1"), QStringLiteral("Name"), lf},
        {"value_cr", QStringLiteral("Account_1"), QStringLiteral("Name"), cr},
        {"value_crlf", QStringLiteral("Account_1"), QStringLiteral("Name"),
         QStringLiteral("x\r\nServer=evil")},
        {"value_nul", QStringLiteral("Account_1"), QStringLiteral("Name"), nul},
        {"key_lf", QStringLiteral("Account_1"), lf, QStringLiteral("1")},
        {"section_lf", lf, QStringLiteral("Name"), QStringLiteral("1")},
    };
    // Each row puts CR, LF, CRLF or NUL into a value, key or section name. Save must refuse, leave
    // the file byte-equal and leave the sections held in memory unchanged.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TTempDir dir;
        const QByteArray before = "[Base]\r\nNumAccounts=1\r\n[Account_1]\r\nServer=pop.example.org\r\n";
        const QString path = dir.Write(QStringLiteral("Pravon.acc"), before);
        TIniFile ini(path);
        ASSERT_TRUE(ini.Load());
        ini.WriteString(row.section, row.key, row.value);
        // A valid write follows the bad one. Because the whole save is refused, this value does
        // not reach the file either.
        ini.WriteString(QStringLiteral("Account_1"), QStringLiteral("Login"), QStringLiteral("anna"));
        QString error;
        EXPECT_FALSE(ini.Save(&error));
        EXPECT_TRUE(error.contains(QStringLiteral("Zeilenumbruch"))) << error.toStdString();
        EXPECT_EQ(dir.Read(QStringLiteral("Pravon.acc")), before);
        EXPECT_EQ(ini.ReadSections(), (QStringList{QStringLiteral("Base"), QStringLiteral("Account_1")}));

        // Reloading drops the rejected edit, so the same valid write now saves.
        ini.Load(); // a fresh load forgets the refusal
        ini.WriteString(QStringLiteral("Account_1"), QStringLiteral("Login"), QStringLiteral("anna"));
        EXPECT_TRUE(ini.Save());
    }
}

} // namespace
