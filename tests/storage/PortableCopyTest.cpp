// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/PortableCopy.h"

#include "FileFaults.h"
#include "TempDir.h"

#include <QDirIterator>
#include <gtest/gtest.h>

namespace {

using namespace PortableCopy;

// Lists every entry below the folder, hidden ones included, relative to it and sorted. Because
// folder has no trailing slash, each entry starts with "/".
QStringList Listing(const QString& folder)
{
    QStringList entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        entries.append(it.next().mid(folder.size()));
    entries.sort();
    return entries;
}

QStringList Names(std::initializer_list<const char*> names)
{
    QStringList list;
    for (const char* name : names)
        list.append(QString::fromUtf8(name));
    return list;
}

// A running installation: program folder with shipped files, data folder with the user's files.
class PortableCopyTest : public ::testing::Test
{
protected:
    PortableCopyTest()
    {
        dir.Write(QStringLiteral("prog/Pravon"), QByteArray(200 * 1024, 'P')); // several blocks
        dir.Write(QStringLiteral("prog/Pravon.keys"), "[Keys]\n");
        dir.Write(QStringLiteral("prog/Pravon.pdn"), "[Anbieter]\n");
        dir.Write(QStringLiteral("prog/BaseRules.rul"), "[Options]\n");
        dir.Write(QStringLiteral("prog/help/index.html"), "<html></html>");
        dir.Write(QStringLiteral("prog/Sound/nmG.wav"), "RIFF");
        dir.Write(QStringLiteral("data/Pravon.ini"), "[Options]\n");
        dir.Write(QStringLiteral("data/Pravon.rul"), "[Options]\nAnzRegeln=0\n");
        dir.Write(QStringLiteral("data/Pravon.wlf"), "anna@example.org\n");
        dir.Write(QStringLiteral("data/Pravon.afi"), "table");
        dir.Write(QStringLiteral("data/Pravon.acc"), "[Base]\n");
        QDir().mkpath(Target());

        job.ProgramFile = dir.File(QStringLiteral("prog/Pravon"));
        job.Dirs.ProgramDir = dir.File(QStringLiteral("prog/"));
        job.Dirs.DataDir = dir.File(QStringLiteral("data/"));
        job.Dirs.SoundDir = dir.File(QStringLiteral("prog/Sound/"));
        job.Dirs.ProgramName = QStringLiteral("Pravon");
        job.TargetFolder = Target();
        // Writes a marker instead of converting, and records which type was requested. It succeeds
        // only if the file opened and something was written.
        job.convertAccounts = [this](const QString& target, int type) {
            convertedType = type;
            QFile file(target);
            return file.open(QIODevice::WriteOnly) && file.write("[Base]\nSecurity=converted\n") > 0;
        };
    }

    QString Target() const { return dir.File(QStringLiteral("stick")); }
    // The folder the copy creates inside the target, given with a trailing slash.
    QString Root() const { return Target() + QStringLiteral("/Halvenstor Pravon 3/"); }

    TTempDir dir;
    TJob job;
    int convertedType = -1;
};

} // namespace

TEST_F(PortableCopyTest, TrailerMarksTheKindOfCopy)
{
    struct Case
    {
        TKind kind;
        QByteArray tail;
    };
    for (const Case& c : {Case{TKind::Encrypted, QByteArray::fromHex("AD198900")},
                          Case{TKind::Plain, QByteArray::fromHex("964E7E00")}}) {
        // The copy is removed first so each case starts from an empty target file.
        const QString copy = dir.File(QStringLiteral("copy"));
        QFile::remove(copy);
        ASSERT_TRUE(CopyFileWithProgress(job.ProgramFile, copy, {}, nullptr, c.kind));
        const QByteArray content = dir.Read(QStringLiteral("copy"));
        // The copy is the program plus a four-byte trailer, whose bytes differ by kind.
        EXPECT_EQ(content.size(), 200 * 1024 + 4);
        EXPECT_EQ(content.right(4), c.tail);
        EXPECT_EQ(DetectPortableMode(copy), c.kind);
    }
    // The program without a trailer, a file shorter than four bytes and a missing file all read as
    // None.
    EXPECT_EQ(DetectPortableMode(job.ProgramFile), TKind::None);
    EXPECT_EQ(DetectPortableMode(dir.Write(QStringLiteral("short"), QByteArray::fromHex("AD19"))), TKind::None);
    EXPECT_EQ(DetectPortableMode(dir.File(QStringLiteral("missing"))), TKind::None);
}

TEST_F(PortableCopyTest, CopyHoldsTheProgramItsFilesAndTheConvertedAccounts)
{
    for (const bool withPassword : {true, false}) {
        // The target is reset so each pass starts from an empty folder.
        QDir(Target()).removeRecursively();
        QDir().mkpath(Target());
        job.WithPassword = withPassword;
        const TResult result = CreatePortableCopy(job);
        ASSERT_EQ(result.Code, kOk) << result.Error.toStdString();
        EXPECT_EQ(result.Root, Root());
        // The converter receives type 2 with a password and 1 without.
        EXPECT_EQ(convertedType, withPassword ? 2 : 1);
        // The data folder's files land in HVPravon3. The program folder keeps its layout,
        // subfolders included.
        EXPECT_EQ(Listing(Target()),
                  Names({"/Halvenstor Pravon 3", "/Halvenstor Pravon 3/BaseRules.rul",
                               "/Halvenstor Pravon 3/HVPravon3", "/Halvenstor Pravon 3/HVPravon3/Pravon.acc",
                               "/Halvenstor Pravon 3/HVPravon3/Pravon.afi", "/Halvenstor Pravon 3/HVPravon3/Pravon.ini",
                               "/Halvenstor Pravon 3/HVPravon3/Pravon.rul", "/Halvenstor Pravon 3/HVPravon3/Pravon.wlf",
                               "/Halvenstor Pravon 3/Pravon", "/Halvenstor Pravon 3/Pravon.keys",
                               "/Halvenstor Pravon 3/Pravon.pdn", "/Halvenstor Pravon 3/Sound",
                               "/Halvenstor Pravon 3/Sound/nmG.wav", "/Halvenstor Pravon 3/help",
                               "/Halvenstor Pravon 3/help/index.html"}));
        EXPECT_EQ(DetectPortableMode(Root() + QStringLiteral("Pravon")), withPassword ? TKind::Encrypted : TKind::Plain);
        // The program gets 0755 and the data folder 0700.
        EXPECT_EQ(PermissionBits(QFile::encodeName(Root() + QStringLiteral("Pravon")).constData()), 0755u);
        EXPECT_EQ(PermissionBits(QFile::encodeName(Root() + QStringLiteral("HVPravon3")).constData()), 0700u);
        EXPECT_EQ(dir.Read(QStringLiteral("stick/Halvenstor Pravon 3/HVPravon3/Pravon.wlf")), "anna@example.org\n");
    }
}

TEST_F(PortableCopyTest, CancelOrFailedWriteLeavesTheTargetAsItWas)
{
    dir.Write(QStringLiteral("stick/eigene Datei.txt"), "bleibt");
    const QStringList before = Listing(Target());

    int finished = 0;
    // Counts calls with done equal to total, that is, finished files. Returning true lets the copy
    // go on.
    job.progress = [&finished](qint64 total, qint64 done) {
        finished += done == total;
        return true;
    };
    job.cancelled = [&finished] { return finished >= 3; };
    TResult result = CreatePortableCopy(job);
    EXPECT_EQ(result.Code, kCancelled);
    EXPECT_TRUE(result.Error.isEmpty());
    // The copy stopped after the third finished file. Listing shows its partial files removed and
    // the user's file kept.
    EXPECT_EQ(finished, 3);
    EXPECT_EQ(Listing(Target()), before);

    // The program file no longer fits: the copy ends with an error and takes its files with it.
    job.progress = {};
    job.cancelled = {};
    {
        // The limit lasts only for this block. 100 KiB is below the 200 KiB program file, so
        // writing it fails.
        const TFileSizeLimit limit(100 * 1024);
        result = CreatePortableCopy(job);
    }
    EXPECT_EQ(result.Code, kFailed);
    EXPECT_FALSE(result.Error.isEmpty());
    EXPECT_EQ(Listing(Target()), before);
}

TEST_F(PortableCopyTest, AnExistingCopyIsReplacedWholeOrNotAtAll)
{
    dir.Write(QStringLiteral("stick/Halvenstor Pravon 3/HVPravon3/Pravon.ini"), "alt");
    dir.Write(QStringLiteral("stick/Halvenstor Pravon 3/alte Datei"), "alt");
    const QStringList before = Listing(Target());

    // Declining to replace the existing copy gives kCancelled and leaves it untouched.
    job.replaceExisting = [](const QString&) { return false; };
    EXPECT_EQ(CreatePortableCopy(job).Code, kCancelled);
    EXPECT_EQ(Listing(Target()), before);

    job.replaceExisting = [](const QString&) { return true; };
    {
        const TFileSizeLimit limit(100 * 1024);
        EXPECT_EQ(CreatePortableCopy(job).Code, kFailed);
    }
    EXPECT_EQ(Listing(Target()), before);
    // A replacement that fails keeps the old copy, down to its old ini content.
    EXPECT_EQ(dir.Read(QStringLiteral("stick/Halvenstor Pravon 3/HVPravon3/Pravon.ini")), "alt");

    ASSERT_EQ(CreatePortableCopy(job).Code, kOk);
    // After success the old extra file is gone: the copy is replaced whole, not merged.
    EXPECT_FALSE(dir.Exists(QStringLiteral("stick/Halvenstor Pravon 3/alte Datei")));
    EXPECT_EQ(dir.Read(QStringLiteral("stick/Halvenstor Pravon 3/HVPravon3/Pravon.ini")), "[Options]\n");
    // No entry whose name starts with a dot is left anywhere below the target.
    EXPECT_EQ(Listing(Target()).filter(QStringLiteral("/.")), QStringList());
}

TEST_F(PortableCopyTest, ProgramFolderAndTargetProbes)
{
    EXPECT_TRUE(CanWriteProgramFolder(Target()));
    // The probe leaves nothing behind in the folder it tests.
    EXPECT_EQ(Listing(Target()), QStringList());
    EXPECT_FALSE(CanWriteProgramFolder(QStringLiteral("/proc"))); // no file can be made there, also as root
    EXPECT_FALSE(CanWriteProgramFolder(dir.File(QStringLiteral("missing"))));

    EXPECT_EQ(ProbeTarget(Target()), TTargetProbe::Executable);
    EXPECT_EQ(ProbeTarget(QStringLiteral("/proc")), TTargetProbe::NotWritable);
    // ProbeTarget also leaves the target empty.
    EXPECT_EQ(Listing(Target()), QStringList());
}
