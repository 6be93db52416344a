// SPDX-License-Identifier: GPL-3.0-or-later
// "backup export" and "backup restore" of the real program: an encrypted archive of everything, the
// accounts back after the account file was lost, and a wrong password that changes nothing.
#include "HeadlessFixture.h"

#include <QDir>
#include <QJsonObject>

namespace {

// Runs the program four times against one data folder, so each step sees the files the step before
// left behind.
TEST_F(HeadlessTest, BackupExportAndRestoreBringTheAccountsBack)
{
    // The account password goes in on standard input, never on the command line, in the same form
    // the backup commands use below.
    const THeadlessRun add =
        Run({QStringLiteral("accounts"), QStringLiteral("add"), QStringLiteral("Privat"), QStringLiteral("--server"),
             QStringLiteral("pop.example.org"), QStringLiteral("--login"), QStringLiteral("anna"),
             QStringLiteral("--password-stdin")},
            "Pop-Geheimnis-42\n");
    ASSERT_EQ(add.exitCode, 0) << add.err.toStdString();
    const QString folder = dir.File(QStringLiteral("sicherung"));
    QDir().mkpath(folder);

    // Exports into the folder that was just created, encrypted with a second password read from
    // standard input.
    const THeadlessRun exported =
        Run({QStringLiteral("backup"), QStringLiteral("export"), folder, QStringLiteral("--encrypt"),
             QStringLiteral("--password-stdin")},
            "Sicherung-1\n");
    ASSERT_EQ(exported.exitCode, 0) << exported.err.toStdString();
    // Standard output carries only the path of the written archive; trimming drops the line break
    // so the path can be passed straight to the restore runs.
    const QString archive = QString::fromUtf8(exported.out).trimmed();
    EXPECT_TRUE(archive.startsWith(folder + QStringLiteral("/Pravon"))) << archive.toStdString();
    EXPECT_TRUE(archive.endsWith(QStringLiteral(".pvbck")));
    // The backup password must not show up in what the program prints.
    EXPECT_FALSE(exported.out.contains("Sicherung-1"));

    // Deleting the account file stands for its loss; the restore that follows must bring it back
    // from the archive alone.
    ASSERT_TRUE(QFile::remove(Data(QStringLiteral("Pravon.acc"))));
    const THeadlessRun wrong = Run({QStringLiteral("backup"), QStringLiteral("restore"), archive,
                                    QStringLiteral("--yes"), QStringLiteral("--password-stdin")},
                                   "falsch\n");
    // The wrong password fails with exit code 1 and the German error text, and the account file is
    // still missing afterwards.
    EXPECT_EQ(wrong.exitCode, 1);
    EXPECT_TRUE(wrong.err.contains("Das angegebene Passwort ist nicht korrekt!")) << wrong.err.toStdString();
    EXPECT_FALSE(QFile::exists(Data(QStringLiteral("Pravon.acc"))));

    // This restore uses "--items 6" and the right password; "--yes" keeps it from stopping for a
    // confirmation.
    const THeadlessRun restored =
        Run({QStringLiteral("backup"), QStringLiteral("restore"), archive, QStringLiteral("--items"),
             QStringLiteral("6"), QStringLiteral("--yes"), QStringLiteral("--password-stdin")},
            "Sicherung-1\n");
    ASSERT_EQ(restored.exitCode, 0) << restored.err.toStdString();
    const THeadlessRun list = Run({QStringLiteral("accounts"), QStringLiteral("list"), QStringLiteral("--json")});
    ASSERT_EQ(list.exitCode, 0) << list.err.toStdString();
    // Exactly the one account added at the start, with its login intact.
    ASSERT_EQ(list.Json().size(), 1);
    EXPECT_EQ(list.Json().at(0).toObject().value(QStringLiteral("login")).toString(), QStringLiteral("anna"));
}

} // namespace
