// SPDX-License-Identifier: GPL-3.0-or-later
#include "PrintTo.h"
#include "TempDir.h"
#include "classify/RuleActions.h"
#include "model/TMailInformation.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// A program that writes each argument on its own line into the file named by its first argument.
QString WriteArgumentRecorder(const TTempDir& dir)
{
    // The script writes to "$out.part" first and only then renames it, so WaitForFile sees the
    // output file once it is complete. The space in "record args" checks that a quoted program
    // path containing a space still starts.
    const QString path =
        dir.Write(QStringLiteral("bin/record args"), "#!/bin/sh\nout=\"$1\"\nshift\n"
                                                     "printf '%s\\n' \"$@\" > \"$out.part\"\n"
                                                     "mv \"$out.part\" \"$out\"\n");
    // Owner-only read, write and execute. Without the execute bit the rule program could not be
    // started at all.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// The started program runs on its own; wait generously for its output.
QByteArray WaitForFile(const QString& path)
{
    // Polls every 20 ms for up to 30 seconds. On timeout, or if the file cannot be opened, it
    // returns an empty array, which then fails the size assertion instead of hanging the test.
    QDeadlineTimer deadline(30000);
    while (!QFile::exists(path) && !deadline.hasExpired())
        QThread::msleep(20);
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Returns an empty array when the file cannot be opened, so a missing file compares unequal to any
// non-empty expected content.
QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(RuleProgram, MessageTextReachesOnlyTheFiles)
{
    TTempDir dir;
    const QString recorder = WriteArgumentRecorder(dir);
    const QString out = dir.File(QStringLiteral("args.txt"));
    const QString marker = dir.File(QStringLiteral("x"));

    TMailInformation mail;
    mail.New = true;
    // Both subject and body carry shell command substitutions that would create the marker file if
    // any of this text reached a shell. The subject also holds a literal "%body%" and non-ASCII
    // letters.
    mail.Subject = QStringLiteral("$(touch %1); rm -rf ~ \"`;` %body% Grüße").arg(marker);
    mail.Body = QStringLiteral("Erste Zeile\r\n$(touch %1)\r\n").arg(marker);
    TFilterRule rule;
    // "%SUB%" is in upper case and "%body%" in lower case, and both are replaced.
    // "--subject=%SUB%" shows that a placeholder inside a longer argument is replaced in place.
    rule.Program = QStringLiteral("\"%1\" \"%2\" --subject=%SUB% %body% fest").arg(recorder, out);
    rule.SaveSubject = true;
    rule.SaveBody = true;

    TRuleProgramFiles files;
    ASSERT_TRUE(RunRuleProgram(rule, mail, QString(), &files));
    // printf ends each argument with a newline, so the three arguments split into four parts, the
    // last one empty.
    const QList<QByteArray> arguments = WaitForFile(out).split('\n');
    ASSERT_EQ(arguments.size(), 4) << arguments.join('|').constData();
    EXPECT_EQ(arguments[0], "--subject=" + files.SubjectFile.toUtf8());
    EXPECT_EQ(arguments[1], files.BodyFile.toUtf8());
    EXPECT_EQ(arguments[2], "fest");

    // The temporary files are named so that the subject file starts with "Sub" and the body file
    // with "Bod".
    EXPECT_TRUE(QFileInfo(files.SubjectFile).fileName().startsWith(QStringLiteral("Sub")));
    EXPECT_TRUE(QFileInfo(files.BodyFile).fileName().startsWith(QStringLiteral("Bod")));
    // The files hold the exact UTF-8 text. The "%body%" inside the subject is written as it
    // stands, not expanded.
    EXPECT_EQ(ReadFile(files.SubjectFile), mail.Subject.toUtf8());
    EXPECT_EQ(ReadFile(files.BodyFile), mail.Body.toUtf8());
    // Neither group nor others may read the saved message text.
    EXPECT_EQ(QFile::permissions(files.SubjectFile) & (QFile::ReadOther | QFile::ReadGroup),
              QFile::Permissions());
    // The marker must not exist: no part of the message text was run as a command.
    EXPECT_FALSE(QFile::exists(marker));
    // The files outlive the call so the started program can read them, so the test deletes them
    // itself.
    QFile::remove(files.SubjectFile);
    QFile::remove(files.BodyFile);
}

TEST(RuleProgram, EmptySubjectStillGivesAFile)
{
    TTempDir dir;
    const QString recorder = WriteArgumentRecorder(dir);
    const QString out = dir.File(QStringLiteral("args.txt"));
    TMailInformation mail;
    TFilterRule rule;
    rule.Program = QStringLiteral("\"%1\" \"%2\" %sub% %body%").arg(recorder, out);
    rule.SaveSubject = true;
    TRuleProgramFiles files;
    ASSERT_TRUE(RunRuleProgram(rule, mail, QString(), &files));
    const QList<QByteArray> arguments = WaitForFile(out).split('\n');
    // Two arguments plus the empty part after the final newline.
    ASSERT_EQ(arguments.size(), 3);
    EXPECT_EQ(arguments[0], files.SubjectFile.toUtf8());
    // Without "Save Body" the placeholder stays as it is.
    EXPECT_EQ(arguments[1], "%body%");
    // An empty subject still yields an existing, empty file rather than leaving the placeholder
    // unreplaced.
    EXPECT_EQ(ReadFile(files.SubjectFile), QByteArray());
    // With SaveBody off no body file is made, so BodyFile stays empty.
    EXPECT_TRUE(files.BodyFile.isEmpty());
    QFile::remove(files.SubjectFile);
}

TEST(RuleProgram, MissingProgramIsNotStarted)
{
    TMailInformation mail;
    TFilterRule rule;
    // An absolute path that does not exist and a bare name that is found nowhere both make
    // RunRuleProgram return false.
    rule.Program = QStringLiteral("/nonexistent/folder/program.exe /x");
    EXPECT_FALSE(RunRuleProgram(rule, mail, QString()));
    rule.Program = QStringLiteral("no-such-program-anywhere-4711 a b");
    EXPECT_FALSE(RunRuleProgram(rule, mail, QString()));
}
