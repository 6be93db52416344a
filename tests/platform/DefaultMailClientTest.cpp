// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop's default mail client: the mailto handler named by xdg-mime, its desktop file in the XDG
// data folders, Exec without field codes, and the icon of a command's program.
#include "platform/DefaultMailClient.h"

#include "FakePrograms.h"
#include "TempDir.h"

#include <gtest/gtest.h>

namespace {

// XDG_DATA_HOME and XDG_DATA_DIRS pointed at two temporary folders for one test.
class TXdgData
{
public:
    // Both variables are saved before they are overridden, so the destructor can put them back.
    TXdgData() : FOldHome(qgetenv("XDG_DATA_HOME")), FOldDirs(qgetenv("XDG_DATA_DIRS"))
    {
        // Members are built in declaration order, so home and system already exist when their
        // paths are exported here.
        qputenv("XDG_DATA_HOME", home.Path().toUtf8());
        qputenv("XDG_DATA_DIRS", system.Path().toUtf8());
    }
    // The destructor body runs before the two TTempDir members are destroyed, so the variables are
    // restored while the folders still exist.
    ~TXdgData()
    {
        qputenv("XDG_DATA_HOME", FOldHome);
        qputenv("XDG_DATA_DIRS", FOldDirs);
    }
    TTempDir home;
    TTempDir system;

private:
    QByteArray FOldHome;
    QByteArray FOldDirs;
};

} // namespace

TEST(DefaultMailClient, MailtoHandlerGivesItsExecWithoutFieldCodes)
{
    TXdgData xdg;
    TFakePrograms fakes({QStringLiteral("xdg-mime")});
    // Nothing registered: no command.
    EXPECT_EQ(GetDefaultMailClient(), QString());

    fakes.SetOutput(QStringLiteral("xdg-mime"), "org.example.Post.desktop\n");
    xdg.system.Write(QStringLiteral("applications/org.example.Post.desktop"),
                     "[Desktop Entry]\nName=Post\nExec=/usr/bin/post --system %u\nIcon=post-system\n");
    // The id printed by xdg-mime, trailing newline included, is looked up under applications/ in
    // the data folders, and the trailing %u is dropped together with its blank.
    EXPECT_EQ(GetDefaultMailClient(), QStringLiteral("/usr/bin/post --system"));
    ASSERT_FALSE(fakes.Calls().empty());
    // The last recorded call shows how the handler is asked for: query default
    // x-scheme-handler/mailto.
    EXPECT_EQ(fakes.Calls().back().Arguments, (QStringList{QStringLiteral("query"), QStringLiteral("default"),
                                                           QStringLiteral("x-scheme-handler/mailto")}));

    // The user's own file wins over the system's; only the [Desktop Entry] group counts.
    xdg.home.Write(QStringLiteral("applications/org.example.Post.desktop"),
                   "[Desktop Entry]\nExec=post -compose %U --title 100%% %i\nIcon=post\n"
                   "[Desktop Action New]\nExec=post --new\n");
    // %U and %i vanish, %% turns into a single %, and the Exec of the [Desktop Action New] group
    // is ignored.
    EXPECT_EQ(GetDefaultMailClient(), QStringLiteral("post -compose --title 100%"));
    // The program's file name from the command is matched against the desktop file's Exec; the
    // user's file shadows the system one with the same id, so the icon is post, not post-system.
    EXPECT_EQ(ProgramIconName(QStringLiteral("/usr/bin/post -x"), true), QStringLiteral("post"));
}

TEST(DefaultMailClient, DesktopFileIdsMapSubfoldersAndRejectPaths)
{
    TXdgData xdg;
    const QString file = xdg.system.Write(QStringLiteral("applications/kde4/kmail.desktop"),
                                          "[Desktop Entry]\nExec=kmail %u\nIcon=kmail\n");
    // A dash in the id stands for a subfolder: kde4-kmail.desktop resolves to
    // applications/kde4/kmail.desktop.
    EXPECT_EQ(FindDesktopFile(QStringLiteral("kde4-kmail.desktop")), file);
    // An id holding a path is refused instead of being followed outside applications/.
    EXPECT_EQ(FindDesktopFile(QStringLiteral("../applications/kde4/kmail.desktop")), QString());
    // A name without the .desktop ending finds nothing.
    EXPECT_EQ(FindDesktopFile(QStringLiteral("kmail")), QString());
    EXPECT_EQ(FindDesktopFile(QString()), QString());
}

TEST(DefaultMailClient, IconFallsBackToMailClient)
{
    TXdgData xdg;
    TFakePrograms fakes({QStringLiteral("xdg-mime")});
    xdg.system.Write(QStringLiteral("applications/evo.desktop"),
                     "[Desktop Entry]\nExec=evolution %U\nIcon=evo\n");
    // Only the file name evolution of /usr/bin/evolution is needed to match Exec=evolution %U.
    EXPECT_EQ(ProgramIconName(QStringLiteral("/usr/bin/evolution"), false), QStringLiteral("evo"));
    // No desktop file runs mailer, so the generic mail-client icon comes back; an empty command
    // gets the same.
    EXPECT_EQ(ProgramIconName(QStringLiteral("/opt/unbekannt/bin/mailer --x"), true),
              QStringLiteral("mail-client"));
    EXPECT_EQ(ProgramIconName(QString(), true), QStringLiteral("mail-client"));
}

TEST(DefaultMailClient, FieldCodes)
{
    // Known codes are removed along with their blank, and %% becomes a literal % that is not read
    // again as a code; an unknown %z and a lone trailing % are kept as they are.
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"prog %u", "prog"},     {"prog %F --x", "prog --x"}, {"prog 100%%", "prog 100%"},
        {"prog %%u", "prog %u"}, {"prog %z", "prog %z"},      {"prog %", "prog %"},
    };
    for (const auto& [exec, expected] : cases)
        EXPECT_EQ(StripFieldCodes(QString::fromUtf8(exec)), QString::fromUtf8(expected)) << exec;
}
