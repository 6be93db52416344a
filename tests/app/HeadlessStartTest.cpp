// SPDX-License-Identifier: GPL-3.0-or-later
// A headless command loads neither the window's libraries nor those of sound, speech and downloads; the
// window comes from its module beside the program.
#include "app/HeadlessFixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>

namespace {

class HeadlessStartTest : public HeadlessTest
{
protected:
    // Writes a minimal mail with the subject "Hallo" into the temporary folder on each call and
    // returns its path; the file is closed when mail goes out of scope.
    QString Mail()
    {
        QFile mail(dir.File(QStringLiteral("one.eml")));
        EXPECT_TRUE(mail.open(QIODevice::WriteOnly));
        mail.write("From: a@example.org\r\nSubject: Hallo\r\n\r\nGuten Tag\r\n");
        return mail.fileName();
    }
};

} // namespace

TEST_F(HeadlessStartTest, AClassifyLoadsNoWindowSoundSpeechOrDownloadLibrary)
{
    QProcessEnvironment env = Environment();
    const QString trace = dir.File(QStringLiteral("ld"));
    // LD_DEBUG=files makes the dynamic loader log each library it opens into the file named by
    // LD_DEBUG_OUTPUT.
    env.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("files"));
    env.insert(QStringLiteral("LD_DEBUG_OUTPUT"), trace);
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(Program(), {QStringLiteral("classify"), QStringLiteral("--dry-run"), QStringLiteral("--data-dir"),
                              DataDir(), Mail()});
    ASSERT_TRUE(process.waitForFinished(240000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();

    // LD_DEBUG_OUTPUT gets the process id appended.
    const QStringList traces = QDir(dir.Path()).entryList({QStringLiteral("ld.*")}, QDir::Files);
    // One trace file, since only one process ran.
    ASSERT_EQ(traces.size(), 1);
    QFile file(dir.File(traces.first()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray loaded = file.readAll();
    // Without Qt Core in the trace, the log would not show the loading at all, and the absence
    // checks below would pass for nothing.
    ASSERT_TRUE(loaded.contains("libQt6Core")); // the trace is the real one
    // Neither the window module nor Qt's GUI libraries, nor those for downloads, speech and sound,
    // may appear among the loaded files.
    for (const char* library : {"libpravon-window", "libQt6Widgets", "libQt6Gui", "libcurl", "libespeak-ng",
                                "libasound", "libsndfile"})
        EXPECT_FALSE(loaded.contains(library)) << library;
}

TEST_F(HeadlessStartTest, AProgramWithoutItsWindowModuleSaysSoAndTheCommandsStillWork)
{
    // A copy of the program alone, with its data beside it but not the module.
    const QString folder = dir.File(QStringLiteral("alone"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString program = folder + QStringLiteral("/Pravon");
    ASSERT_TRUE(QFile::copy(Program(), program));
    // The three data files from the build's bin folder go beside the copy, but libpravon-window.so
    // does not.
    for (const char* name : {"BaseRules.rul", "BaseServ.bls", "Pravon.keys"})
        QFile::copy(QStringLiteral(PRAVON_BINARY_DIR "/bin/") + QLatin1String(name),
                    folder + QLatin1Char('/') + QLatin1String(name));

    QProcess window;
    window.setProcessEnvironment(Environment());
    // No arguments means the window, which must end with 1 and name the missing module.
    window.start(program, {});
    ASSERT_TRUE(window.waitForFinished(240000));
    EXPECT_EQ(window.exitCode(), 1);
    const QString said = QString::fromUtf8(window.readAllStandardError());
    EXPECT_TRUE(said.contains(QStringLiteral("kann sein Programmfenster nicht laden"))) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("libpravon-window.so"))) << said.toStdString();

    QProcess classify;
    classify.setProcessEnvironment(Environment());
    // The commands still work from the copy: classify ends with 0 and prints the subject of
    // Mail().
    classify.start(program, {QStringLiteral("classify"), QStringLiteral("--json"), QStringLiteral("--dry-run"),
                             QStringLiteral("--data-dir"), DataDir(), Mail()});
    ASSERT_TRUE(classify.waitForFinished(240000));
    EXPECT_EQ(classify.exitCode(), 0) << classify.readAllStandardError().toStdString();
    EXPECT_TRUE(classify.readAllStandardOutput().contains("Hallo"));
}
