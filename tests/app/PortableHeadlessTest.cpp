// SPDX-License-Identifier: GPL-3.0-or-later
#include "HeadlessFixture.h"
#include "storage/PortableCopy.h"

#include <QDir>

namespace {
// An empty subclass gives this test its own fixture name; the temporary folder `dir`, `Program()`
// and `Environment()` used below come from HeadlessTest.
class PortableHeadlessTest : public HeadlessTest
{
};
} // namespace

// The real program copied by the portable copy starts from its new place and keeps its data beside it.
TEST_F(PortableHeadlessTest, CopyRunsHeadlessOnItsOwnDataFolder)
{
    PortableCopy::TJob job;
    job.ProgramFile = Program();
    job.Dirs.ProgramDir = QStringLiteral(PRAVON_BINARY_DIR "/bin/");
    job.Dirs.SoundDir = job.Dirs.ProgramDir + QStringLiteral("Sound/");
    // The data folder names a subfolder "none/" that the test never creates.
    job.Dirs.DataDir = dir.File(QStringLiteral("none/"));
    job.Dirs.ProgramName = QStringLiteral("Pravon");
    job.TargetFolder = dir.File(QStringLiteral("stick"));
    QDir().mkpath(job.TargetFolder);
    const PortableCopy::TResult copy = PortableCopy::CreatePortableCopy(job);
    ASSERT_EQ(copy.Code, PortableCopy::kOk) << copy.Error.toStdString();

    QDir().mkpath(dir.File(QStringLiteral("appdata")));
    QProcess process;
    process.setProcessEnvironment(Environment());
    // The copy is started from its own root with the "accounts list" command, and up to four
    // minutes are allowed for it to finish.
    process.start(copy.Root + QStringLiteral("Pravon"), {QStringLiteral("accounts"), QStringLiteral("list")});
    ASSERT_TRUE(process.waitForFinished(240000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    EXPECT_TRUE(QFile::exists(copy.Root + QStringLiteral("HVPravon3/Pravon.ini")));
    // The "appdata" folder was created empty just before the run; it still being empty shows the
    // copied program wrote nothing there.
    EXPECT_TRUE(QDir(dir.File(QStringLiteral("appdata"))).isEmpty());
}
