// SPDX-License-Identifier: GPL-3.0-or-later
// The settings backup: the comment, export (entries, 0600, AES-256 that 7-Zip and bsdtar open), restore of
// our own and of a 7-Zip archive, the account file's type by mode, refusals and damaged archives that leave
// the data folder as it was, and the refusals to save after a restore.
#include "../app/FolderSnapshot.h"
#include "AccountFixture.h"
#include "classify/RulesFile.h"
#include "core/PravonCore.h"
#include "storage/AccountFileFormat.h"
#include "storage/SettingsBackup.h"

#include <QDir>
#include <QProcess>
#include <zip.h>

namespace {

using namespace SettingsBackup;
using namespace Qt::StringLiterals;

// Builds a choice set with just the given item indexes ticked; an empty list gives no choice at
// all, which the export refuses and BuildComment renders as an empty string.
TChoices Only(std::initializer_list<int> indexes)
{
    TChoices choices{};
    for (int i : indexes)
        choices[static_cast<size_t>(i)] = true;
    return choices;
}

// What ReadArchive sees of a zip file: the raw archive comment and, in index order, each entry's
// name and libzip encryption method.
struct TArchive
{
    QByteArray Comment;
    QStringList Names;
    QList<int> Methods; // encryption method per entry
};

TArchive ReadArchive(const QString& path)
{
    TArchive archive;
    int error = 0;
    // If the file cannot be opened, the empty TArchive comes back, so the test's comparisons fail
    // instead of working on a null handle.
    zip_t* zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!zip)
        return archive;
    int length = 0;
    // ZIP_FL_ENC_RAW returns the comment bytes unconverted, so they compare directly with the
    // expected QByteArray.
    if (const char* comment = zip_get_archive_comment(zip, &length, ZIP_FL_ENC_RAW))
        archive.Comment = QByteArray(comment, length);
    for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i) {
        zip_stat_t stat;
        zip_stat_index(zip, static_cast<zip_uint64_t>(i), 0, &stat);
        archive.Names << QString::fromUtf8(stat.name);
        archive.Methods << stat.encryption_method;
    }
    zip_discard(zip);
    return archive;
}

// An archive of our own making with the given entries and comment (no comment when empty).
void MakeZip(const QString& path, const QList<QPair<QByteArray, QByteArray>>& entries, const QByteArray& comment)
{
    int error = 0;
    zip_t* zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(zip, nullptr);
    for (const auto& [name, content] : entries) {
        // Each entry gets its own heap copy of the content; the freep argument 1 hands that copy
        // to libzip, which frees it when the source is done.
        auto* copy = static_cast<char*>(malloc(static_cast<size_t>(content.size()) + 1));
        memcpy(copy, content.constData(), static_cast<size_t>(content.size()));
        zip_source_t* source = zip_source_buffer(zip, copy, static_cast<zip_uint64_t>(content.size()), 1);
        // ZIP_FL_ENC_RAW stores the name bytes as given, so names such as ../x reach the archive
        // unchanged for the path cases.
        ASSERT_GE(zip_file_add(zip, name.constData(), source, ZIP_FL_ENC_RAW), 0);
    }
    if (!comment.isEmpty())
        zip_set_archive_comment(zip, comment.constData(), static_cast<zip_uint16_t>(comment.size()));
    // Nothing is written to disk before zip_close; a failing ASSERT returns early from this void
    // helper.
    ASSERT_EQ(zip_close(zip), 0);
}

QString RunTool(const QString& program, const QStringList& arguments, int* exitCode = nullptr)
{
    QProcess process;
    // Merging stdout and stderr lets a failed listing be printed whole in the assertion message.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    process.waitForFinished(60000);
    if (exitCode)
        *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return QString::fromUtf8(process.readAll());
}

class SettingsBackupTest : public AccountFileTest
{
protected:
    // The data folder gets settings, friends and rules files and a saved account file with two
    // accounts, the four files an export of everything finds; the log is cleared so port.Saw only
    // sees each test's own messages.
    void SetUp() override
    {
        dir.Write(QStringLiteral("Pravon.ini"), "[General]\nLevel=3\n");
        dir.Write(QStringLiteral("Pravon.wlf"), "freund@example.org\n");
        dir.Write(QStringLiteral("Pravon.rul"), "[Options]\nCount=0\n");
        auto file = MakeFile();
        file->SaveAccounts(-1, TwoAccounts());
        port.log.clear();
    }

    // markImported only counts calls here, so tests can check that a restore reports the import
    // once or, when stopped, never.
    TBackupPlace Place(TAccountFile* file, const QString& dataDir, int type = AccountFileFormat::Protected)
    {
        TBackupPlace place;
        place.DataDir = dataDir;
        place.SettingsFile = QDir(dataDir).filePath(QStringLiteral("Pravon.ini"));
        place.AccountFile = file;
        place.RestoredAccountType = type;
        place.markImported = [this] { ++imported; };
        return place;
    }

    // The fixed Now makes the archive name predictable; a non-empty password turns encryption on
    // and is queued as the answer to the password prompt. The archive path comes back through the
    // out parameter, and on failure the port's log is printed.
    QString Export(const TChoices& choices, const QString& password = {})
    {
        auto file = MakeFile();
        TExportRequest request;
        request.Choices = choices;
        request.Folder = out.Path();
        request.Now = QDateTime(QDate(2026, 12, 16), QTime(1, 2, 3));
        request.Encrypt = !password.isEmpty();
        if (!password.isEmpty())
            port.passwords = {password};
        QString archive;
        EXPECT_TRUE(ExportSettings(port, Place(file.get(), dir.Path()), request, &archive)) << port.log.join(QLatin1Char('\n')).toStdString();
        return archive;
    }

    TTempDir out;
    int imported = 0;
};

TEST(SettingsBackupComment, BuiltAndReadAsDigitsBeforeUnderscores)
{
    // Each chosen index becomes its digit followed by an underscore, in index order.
    EXPECT_EQ(BuildComment(AllChoices()), "0_1_2_3_4_5_6_");
    EXPECT_EQ(BuildComment(Only({5})), "5_");
    EXPECT_EQ(BuildComment(Only({})), "");

    const struct
    {
        const char* name;
        QByteArray comment;
        TChoices expected;
    } rows[] = {
        {"all", "0_1_2_3_4_5_6_", AllChoices()},
        {"rules only", "5_", Only({5})},
        {"digit without underscore", "5", Only({})},
        {"underscore first", "_5_", Only({5})},
        {"only the digit right before counts", "15_", Only({5})},
        {"out of range digit", "7_9_2_", Only({2})},
        {"other text around", "Sicherung 0_ und 6_", Only({0, 6})},
    };
    // A digit counts only when an underscore follows it and it lies from 0 to 6: in 15_ the 1 is
    // followed by 5, so only 5 is read, and in 7_9_2_ only 2 is in range.
    for (const auto& row : rows)
        EXPECT_EQ(ReadComment(row.comment), row.expected) << row.name;

    // The name is the program name, then two digits each for year, month, day, hour, minute and
    // second, then the .pvbck suffix.
    EXPECT_EQ(ArchiveName(QDateTime(QDate(2026, 1, 2), QTime(13, 4, 5))), u"Pravon260102130405.pvbck"_s);
}

TEST_F(SettingsBackupTest, OnlyRulesGiveOneEntryAndComment5)
{
    // Without a password the single rules entry is stored unencrypted, the comment names only item
    // 5, and the archive is readable and writable by its owner alone.
    const QString archive = Export(Only({5}), {});
    const TArchive read = ReadArchive(archive);
    EXPECT_EQ(read.Comment, "5_");
    EXPECT_EQ(read.Names, QStringList{u"Pravon.rul"_s});
    EXPECT_EQ(read.Methods, QList<int>{ZIP_EM_NONE});
    EXPECT_EQ(QFileInfo(archive).fileName(), u"Pravon261216010203.pvbck"_s);
    EXPECT_EQ(Mode(archive), 0600u);
    EXPECT_TRUE(port.Saw(u"Die Sicherung wurde erfolgreich erstellt!"_s));
}

TEST_F(SettingsBackupTest, EncryptedArchiveOpensIn7ZipAndBsdtar)
{
    const QString archive = Export(AllChoices(), QStringLiteral("Geh€im"));
    const TArchive read = ReadArchive(archive);
    EXPECT_EQ(read.Comment, "0_1_2_3_4_5_6_");
    // Feinde, Virusdefinition and the content filter do not exist and are left out.
    EXPECT_EQ(read.Names, (QStringList{u"Pravon.ini"_s, u"Pravon.wlf"_s, u"Pravon.rul"_s, u"Pravon.acc"_s}));
    EXPECT_EQ(read.Methods, (QList<int>{ZIP_EM_AES_256, ZIP_EM_AES_256, ZIP_EM_AES_256, ZIP_EM_AES_256}));

    // 7z l -slt prints one method line per entry, so four AES-256 mentions mean every entry is
    // encrypted that way.
    const QString listing = RunTool(QStringLiteral("7z"), {u"l"_s, u"-slt"_s, archive});
    EXPECT_EQ(listing.count(QStringLiteral("AES-256")), 4) << listing.toStdString();
    int rc = -1;
    TTempDir sevenZip;
    // The password has a non-ASCII character, so both tools succeed only if they derive the key
    // from the same bytes as the export did.
    RunTool(QStringLiteral("7z"), {u"x"_s, QStringLiteral("-pGeh€im"), QStringLiteral("-o") + sevenZip.Path(), archive}, &rc);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(sevenZip.Read(u"Pravon.rul"_s), dir.Read(u"Pravon.rul"_s));
    TTempDir bsdtar;
    RunTool(QStringLiteral("bsdtar"), {u"-x"_s, u"-f"_s, archive, u"--passphrase"_s, QStringLiteral("Geh€im"), u"-C"_s, bsdtar.Path()}, &rc);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(bsdtar.Read(u"Pravon.wlf"_s), dir.Read(u"Pravon.wlf"_s));
    // The accounts travel as backup type 4 under the same password.
    const TIniFile accounts = ReadIni(sevenZip.File(u"Pravon.acc"_s));
    EXPECT_EQ(AccountFileFormat::SecurityType(accounts), AccountFileFormat::BackupPassword);
    int wrong = -1;
    TTempDir refused;
    // A wrong password must make 7z fail, showing the entries are really encrypted and not just
    // flagged.
    RunTool(QStringLiteral("7z"), {u"x"_s, u"-pfalsch"_s, QStringLiteral("-o") + refused.Path(), archive}, &wrong);
    EXPECT_NE(wrong, 0);
}

TEST_F(SettingsBackupTest, CancelledQuestionsWriteNoArchive)
{
    auto file = MakeFile();
    TExportRequest request;
    request.Folder = out.Path();
    request.Now = QDateTime::currentDateTime();
    // The first answer cancels the encryption question, whose dialog is the last one shown and
    // carries Verschlüsselt as its first caption.
    port.answers = {{TDialogResult::Cancel, false}};
    EXPECT_FALSE(ExportSettings(port, Place(file.get(), dir.Path()), request));
    ASSERT_FALSE(port.dialogs.empty());
    EXPECT_EQ(port.dialogs.back().Captions.value(0), u"Verschlüsselt"_s);
    port.answers = {{TDialogResult::Yes, false}}; // "Verschlüsselt", then the password prompt is cancelled
    EXPECT_FALSE(ExportSettings(port, Place(file.get(), dir.Path()), request));
    // An empty choice set is refused with a message about the missing selection; none of the three
    // calls leaves a file in the output folder.
    request.Choices = Only({});
    EXPECT_FALSE(ExportSettings(port, Place(file.get(), dir.Path()), request));
    EXPECT_TRUE(port.Saw(u"Sie haben keine Auswahl zu sichernder Dateien getroffen!"_s));
    EXPECT_TRUE(QDir(out.Path()).isEmpty());
}

// The restored account file takes the type of the run's mode: 0 normal, 1 portable, 2 with a password.
TEST_F(SettingsBackupTest, RestoresEverythingAndAccountsByMode)
{
    // One archive of everything serves all three modes; each row restores into a fresh folder
    // whose rules file holds stale text.
    const QString archive = Export(AllChoices(), QStringLiteral("sicher"));
    const struct
    {
        TAccountFileMode mode;
        int type;
    } rows[] = {
        {TAccountFileMode::Normal, AccountFileFormat::Protected},
        {TAccountFileMode::PortablePlain, AccountFileFormat::PortablePlain},
        {TAccountFileMode::PortablePassword, AccountFileFormat::PortablePassword},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.type);
        TTempDir target;
        target.Write(QStringLiteral("Pravon.rul"), "alt");
        TAccountFileSettings settings = Settings(row.mode);
        settings.LiveFile = target.File(QStringLiteral("Pravon.acc"));
        TAccountFile file(port, *generator, settings);
        imported = 0;
        // The first password opens the archive; the second is queued as the new master password
        // for a mode that asks for one.
        port.passwords = {QStringLiteral("sicher"), QStringLiteral("neues-master")};
        port.answers = {{TDialogResult::Yes, false}, {TDialogResult::Yes, false}}; // overwrite, restart
        // Yes to both overwrite and restart gives RestartWanted, and markImported runs once per
        // restore.
        EXPECT_EQ(RestoreSettings(port, Place(&file, target.Path(), row.type), archive, Only({0, 1, 5, 6})),
                  TRestoreOutcome::RestartWanted)
            << port.log.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(imported, 1);
        EXPECT_EQ(target.Read(u"Pravon.rul"_s), dir.Read(u"Pravon.rul"_s));
        EXPECT_EQ(target.Read(u"Pravon.ini"_s), dir.Read(u"Pravon.ini"_s));
        // The temporary account file does not remain after the replace.
        EXPECT_FALSE(target.Exists(u"Pravon.tcc"_s));
        EXPECT_EQ(AccountFileFormat::SecurityType(ReadIni(settings.LiveFile)), row.type);
        // Loading a password-protected file asks for the master password set during the restore,
        // so it is queued again.
        if (row.type == AccountFileFormat::PortablePassword)
            port.passwords = {QStringLiteral("neues-master")};
        TAccountFile::TAccountList loaded;
        TAccountFile reader(port, *generator, settings);
        ASSERT_TRUE(reader.LoadAccounts(-1, loaded));
        ASSERT_EQ(loaded.size(), 2u);
        // The loaded first account matches the exported one, so the account data survive the
        // change of security type.
        ExpectSameAccount(*loaded[0], *TwoAccounts()[0]);
    }
}

TEST_F(SettingsBackupTest, SevenZipAesArchiveWithOurCommentRestores)
{
    TTempDir source;
    source.Write(QStringLiteral("Pravon.rul"), "[Options]\nCount=0\n; aus 7-Zip\n");
    const QString archive = out.File(QStringLiteral("fremd.pvbck"));
    int rc = -1;
    // The archive comes from 7z itself with AES-256 and then gets the comment 5_ through libzip,
    // since a restore refuses an archive without a comment.
    RunTool(QStringLiteral("7z"), {u"a"_s, u"-tzip"_s, u"-mem=AES256"_s, u"-pSieben"_s, archive, source.File(u"Pravon.rul"_s)}, &rc);
    ASSERT_EQ(rc, 0);
    int error = 0;
    zip_t* zip = zip_open(QFile::encodeName(archive).constData(), 0, &error);
    ASSERT_NE(zip, nullptr);
    zip_set_archive_comment(zip, "5_", 2);
    ASSERT_EQ(zip_close(zip), 0);
    // Rewriting the comment keeps the entry's AES encryption, which the restore then has to
    // handle.
    ASSERT_EQ(ReadArchive(archive).Methods, QList<int>{ZIP_EM_AES_256});

    auto file = MakeFile();
    port.passwords = {QStringLiteral("Sieben")};
    port.answers = {{TDialogResult::Yes, false}, {TDialogResult::No, false}};
    EXPECT_EQ(RestoreSettings(port, Place(file.get(), dir.Path()), archive, Only({5})), TRestoreOutcome::Restored)
        << port.log.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(dir.Read(u"Pravon.rul"_s), source.Read(u"Pravon.rul"_s));

    // 7-Zip's entries carry no CRC: a changed byte of the stored text is caught by the authentication code.
    QFile changed(archive);
    ASSERT_TRUE(changed.open(QIODevice::ReadWrite));
    QByteArray bytes = changed.readAll();
    // The name Pravon.rul takes 10 bytes, the AES extra field 11, the salt 16 and the password
    // check 2, so text points at the first encrypted byte and text + 3 lies inside the stored
    // data.
    const qsizetype text = bytes.indexOf("Pravon.rul") + 10 + 11 + 16 + 2; // name, AES field, salt, check value
    bytes[text + 3] = static_cast<char>(bytes[text + 3] ^ 1);
    changed.seek(0);
    changed.write(bytes);
    changed.close();
    // The rules file is set to other text first, so finding it unchanged shows the damaged archive
    // replaced nothing.
    dir.Write(QStringLiteral("Pravon.rul"), "alt");
    port.log.clear();
    port.passwords = {QStringLiteral("Sieben")};
    port.answers = {{TDialogResult::Yes, false}};
    EXPECT_EQ(RestoreSettings(port, Place(file.get(), dir.Path()), archive, Only({5})), TRestoreOutcome::Stopped);
    EXPECT_EQ(dir.Read(u"Pravon.rul"_s), "alt");
    EXPECT_TRUE(port.Saw(u"keine gültige Sicherung"_s));
}

// Every refusal and every damaged archive ends before a file is replaced.
TEST_F(SettingsBackupTest, RefusedAndDamagedArchivesLeaveTheDataFolder)
{
    const QString good = Export(AllChoices(), QStringLiteral("richtig"));
    const QByteArray bytes = [&] {
        QFile f(good);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    // The archive without its comment: the comment is the last bytes, its length just before.
    const qsizetype eocd = bytes.lastIndexOf("PK\x05\x06");
    ASSERT_GT(eocd, 0);
    // The end of central directory record is 22 bytes with the comment length in its last two;
    // cutting after it and zeroing that length leaves a readable archive without a comment.
    QByteArray uncommented = bytes.left(eocd + 22);
    uncommented[eocd + 20] = 0;
    uncommented[eocd + 21] = 0;
    // The second entry's data damaged: the first entry (the password test) is fine.
    QByteArray damaged = bytes;
    // Searching from byte 4 skips the first local header and finds the second entry's; the XOR
    // with 0x5a changes each of the ten bytes from offset 80 on.
    const qsizetype second = bytes.indexOf("PK\x03\x04", 4);
    ASSERT_GT(second, 0);
    for (int i = 80; i < 90; ++i)
        damaged[second + i] = static_cast<char>(damaged[second + i] ^ 0x5a);

    const QString plainTraversal = out.File(QStringLiteral("pfad.pvbck"));
    // Entries whose names hold a parent or subfolder path are refused even though the comment asks
    // for the rules.
    MakeZip(plainTraversal, {{"../Pravon.rul", "boese"}, {"a/Pravon.rul", "boese"}, {"../x", "boese"}}, "5_");
    const QString plainUncommented = out.File(QStringLiteral("ohne.pvbck"));
    MakeZip(plainUncommented, {{"Pravon.rul", "neu"}}, {});

    const struct
    {
        const char* name;
        QByteArray content; // empty: the archive at path
        QString path;
        QStringList passwords;
        QString message;
    } rows[] = {
        {"wrong password", {}, good, {u"falsch"_s}, u"Das angegebene Passwort ist nicht korrekt!"_s},
        {"password cancelled", {}, good, {}, {}},
        {"no comment, encrypted", uncommented, {}, {u"richtig"_s}, u"keine gültige Sicherung"_s},
        {"no comment", {}, plainUncommented, {}, u"keine gültige Sicherung"_s},
        {"truncated", bytes.left(bytes.size() / 2), {}, {u"richtig"_s}, u"keine gültige Sicherung"_s},
        {"second entry damaged", damaged, {}, {u"richtig"_s}, u"keine gültige Sicherung"_s},
        {"paths instead of names", {}, plainTraversal, {}, u"nicht wieder hergestellt"_s},
        {"not a zip", "Das ist keine Sicherung", {}, {}, u"keine gültige Sicherung"_s},
    };
    // Each row starts from a snapshot of the data folder; whatever the cause, a Stopped outcome,
    // no import call and an unchanged snapshot are expected.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QString path = row.path;
        // Rows without a path write their bytes to the same archive file, which each such row
        // overwrites.
        if (path.isEmpty())
            path = out.Write(QStringLiteral("fall.pvbck"), row.content);
        const QStringList before = FolderSnapshot(dir.Path());
        port.log.clear();
        port.passwords.assign(row.passwords.begin(), row.passwords.end());
        // Both questions would be answered Yes, so each refusal comes from the archive or the
        // password, not from an answer.
        port.answers = {{TDialogResult::Yes, false}, {TDialogResult::Yes, false}};
        auto file = MakeFile();
        imported = 0;
        const TRestoreOutcome outcome = RestoreSettings(port, Place(file.get(), dir.Path()), path, AllChoices());
        EXPECT_EQ(outcome, TRestoreOutcome::Stopped);
        EXPECT_EQ(imported, 0);
        EXPECT_EQ(FolderSnapshot(dir.Path()), before);
        if (!row.message.isEmpty())
            EXPECT_TRUE(port.Saw(row.message)) << port.log.join(QLatin1Char('\n')).toStdString();
    }
}

TEST_F(SettingsBackupTest, AsksWhenChosenDataAreMissingFromTheBackup)
{
    // The archive holds only the rules, while the restore asks for items 1 and 5.
    const QString archive = Export(Only({5}));
    auto file = MakeFile();
    port.dialogs.clear();
    port.answers = {{TDialogResult::Yes, false}, {TDialogResult::No, false}};
    // After Yes to overwrite, a second dialog lists the chosen data missing from the backup; No
    // there stops with nothing imported.
    EXPECT_EQ(RestoreSettings(port, Place(file.get(), dir.Path()), archive, Only({1, 5})), TRestoreOutcome::Stopped);
    ASSERT_EQ(port.dialogs.size(), 2u);
    EXPECT_TRUE(port.dialogs[1].Message.contains(u"nicht enhalten sind!<br><br>Freunde<br><br>"_s));
    EXPECT_EQ(imported, 0);

    // Going on restores the rules and names the friends as not restored; no restart question.
    port.dialogs.clear();
    port.answers = {{TDialogResult::Yes, false}, {TDialogResult::Yes, false}};
    EXPECT_EQ(RestoreSettings(port, Place(file.get(), dir.Path()), archive, Only({1, 5})), TRestoreOutcome::Partial);
    EXPECT_TRUE(port.Saw(u"Folgende ausgewählte Daten wurden nicht wieder hergestellt!<br><br>Freunde"_s));
    EXPECT_FALSE(port.Saw(u"neu gestartet"_s));
}

// After a restore the run writes neither accounts nor rules nor settings: the restored account file has
// another master key.
TEST_F(SettingsBackupTest, SavingRefusesAfterARestore)
{
    TPravonCore core(port);
    core.Dirs.DataDir = dir.Path() + QLatin1Char('/');
    core.Dirs.ProgramName = QStringLiteral("Pravon");
    core.FAccountFile = MakeFile();
    const TBackupPlace place = PlaceOf(core);
    EXPECT_EQ(place.RestoredAccountType, AccountFileFormat::Protected);
    // Calling markImported on the place sets both FSettingsImported and FAbort on the core.
    place.markImported();
    EXPECT_TRUE(core.FSettingsImported);
    EXPECT_TRUE(core.FAbort);

    const QStringList before = FolderSnapshot(dir.Path());
    port.log.clear();
    // SaveAccounts and SaveRules both refuse, each showing the import message once, hence the
    // count of 2, and the folder snapshot stays the same.
    core.FAccountFile->SaveAccounts(-1, TwoAccounts());
    core.FRules.push_back(TFilterRule{});
    EXPECT_FALSE(SaveRules(core));
    EXPECT_EQ(port.Matching(QStringLiteral("Sie haben Einstellungen importiert!")).size(), 2);
    EXPECT_EQ(FolderSnapshot(dir.Path()), before);

    core.FAccountFile = MakeFile(TAccountFileMode::PortablePassword);
    EXPECT_EQ(PlaceOf(core).RestoredAccountType, AccountFileFormat::PortablePassword);
    // A normal-mode file in a run flagged as unencrypted portable restores as PortablePlain, so
    // the flag decides over the file's mode.
    core.FAccountFile = MakeFile(TAccountFileMode::Normal);
    core.FPortableUnencrypted = true;
    EXPECT_EQ(PlaceOf(core).RestoredAccountType, AccountFileFormat::PortablePlain);
}

} // namespace
