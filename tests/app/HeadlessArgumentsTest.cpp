// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/headless/HeadlessArguments.h"

#include "PrintTo.h"

#include <gtest/gtest.h>

namespace {
// Split on single spaces with empty parts dropped, so an empty line gives an empty list and no
// argument can contain a space.
QStringList Args(const char* line)
{
    return QString::fromUtf8(line).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}
} // namespace

// Which command lines start the window and which the headless mode.
TEST(HeadlessArguments, WindowOrCommand)
{
    struct Case
    {
        const char* line;
        bool headless;
    };
    // An empty line and options alone start the window; any word that is not an option value makes
    // the run headless. "--data-dir" and "-platform" take the next word as their value, so "check"
    // after "--data-dir" is not the command.
    const Case cases[] = {
        {"", false},
        {"--demo", false},
        {"check", true},
        {"--data-dir check classify", true}, // "check" is the folder, "classify" the command
        {"--data-dir /tmp/x accounts list", true},
        {"--verbose learn --spam a.eml", true},
        {"--data-dir=/tmp/x check", true},
        {"fenster", true}, // no command: refused as one, never started as the window
        {"-platform offscreen --demo", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HeadlessArguments::IsHeadless(Args(c.line)), c.headless) << c.line;
}

TEST(HeadlessArguments, OptionsAnywhereAndFilesAfterTheEndMark)
{
    THeadlessArguments a;
    QString error;
    // Options are taken before and after the command; after "--" every word is a path, even one
    // that starts with "-", so the trailing "--dry-run" leaves DryRun false.
    ASSERT_TRUE(HeadlessArguments::Parse(
        Args("--data-dir=/d classify --json -- -merkwürdig.eml b.eml --dry-run"), &a, &error))
        << error.toStdString();
    EXPECT_EQ(a.Command, THeadlessCommand::Classify);
    EXPECT_EQ(a.DataDir, QStringLiteral("/d"));
    EXPECT_TRUE(a.Json);
    EXPECT_FALSE(a.DryRun);
    EXPECT_EQ(a.Paths, (QStringList{QStringLiteral("-merkwürdig.eml"), QStringLiteral("b.eml"),
                                    QStringLiteral("--dry-run")}));

    // Options after the account name work too, and an interval of 0 is accepted.
    ASSERT_TRUE(HeadlessArguments::Parse(Args("accounts add Privat --server pop.example.org --login anna "
                                              "--ssl starttls --auth apop --interval 0 -y"),
                                         &a, &error));
    EXPECT_EQ(a.Command, THeadlessCommand::AccountsAdd);
    EXPECT_EQ(a.Account, QStringLiteral("Privat"));
    EXPECT_EQ(a.Ssl, QStringLiteral("starttls"));
    EXPECT_EQ(a.Interval, 0);
    EXPECT_TRUE(a.AssumeYes);

    // A password never comes from the command line.
    EXPECT_FALSE(HeadlessArguments::Parse(Args("accounts add Privat --server s --login l --password geheim"),
                                          &a, &error));
    // "--demo" belongs to the window and is refused together with a command.
    EXPECT_FALSE(HeadlessArguments::Parse(Args("check --demo --data-dir /d"), &a, &error));
}

TEST(HeadlessArguments, BackupItemsAndTheYesOfARestore)
{
    THeadlessArguments a;
    QString error;
    // "5,0,5" gives {5, 0}: a repeated item is dropped and the first order kept.
    ASSERT_TRUE(HeadlessArguments::Parse(Args("backup export /tmp/sich --items 5,0,5 --encrypt"), &a, &error))
        << error.toStdString();
    EXPECT_EQ(a.Command, THeadlessCommand::BackupExport);
    EXPECT_EQ(a.Paths, QStringList{QStringLiteral("/tmp/sich")});
    EXPECT_EQ(a.BackupItems, (QList<int>{5, 0}));
    EXPECT_TRUE(a.Encrypt);
    // "all" leaves the item list empty, and a restore is accepted once "--yes" is given.
    ASSERT_TRUE(HeadlessArguments::Parse(Args("backup restore a.pvbck --items=all --yes"), &a, &error));
    EXPECT_EQ(a.Command, THeadlessCommand::BackupRestore);
    EXPECT_TRUE(a.BackupItems.isEmpty());

    const char* refused[] = {
        "backup restore a.pvbck",                 // overwrites data: needs --yes
        "backup export /tmp --items 7",           // no such item
        "backup export /tmp --items 1,,2",        //
        "backup restore a.pvbck --encrypt --yes", // export only
        "backup export",                          // no folder
        "backup",                                 // no sub-command
    };
    for (const char* line : refused)
        EXPECT_FALSE(HeadlessArguments::Parse(Args(line), &a, &error)) << line;
}
