// SPDX-License-Identifier: GPL-3.0-or-later
// The version check and the note about a new main version against a local HTTPS server.
#include "integration/UpdateCheck.h"

#include "HttpsTestServer.h"
#include "PrintTo.h"
#include "RecordingUiPort.h"
#include "core/PravonCore.h"

#include <gtest/gtest.h>

namespace {

// The UpdateActions callbacks only record into lists, so tests can count what would have been
// shown or opened.
struct TUpdateFixture
{
    THttpsTestServer server;
    TRecordingUiPort port;
    TPravonCore core{port};
    QString error;
    QStringList banners, opened, shown;
    bool neverAgain = true;
    TUpdateActions actions;

    TUpdateFixture()
    {
        EXPECT_TRUE(server.Start(&error)) << error.toStdString();
        core.Options.UpdateBaseUrl = QStringLiteral("https://localhost:%1").arg(server.Port());
        actions.CaFile = server.CaFile();
        actions.showBanner = [this](const QString& url) { banners << url; };
        actions.openUrl = [this](const QString& url) { opened << url; };
        actions.showMainVersion = [this](const QString& html, const QString&) {
            shown << html;
            return neverAgain;
        };
    }
    // Writes control.inf with the given Version and Url. Each call replaces the file before, so
    // one fixture can serve several checks in a row.
    void Control(const char* version, const char* url)
    {
        server.Put(QStringLiteral("files/pravon3/control.inf"),
                   QByteArray("[Update]\r\nVersion=") + version + "\r\nUrl=" + url + "\r\n");
    }
};

} // namespace

TEST(UpdateCheck, VersionsCompareNumberByNumber)
{
    // Parts compare as numbers, so 3.10 is newer than 3.9. Extra zero parts make no difference, so
    // 3.0 equals 3.0.0.
    EXPECT_GT(UpdateCheck::CompareVersions(QStringLiteral("3.10"), QStringLiteral("3.9")), 0);
    EXPECT_EQ(UpdateCheck::CompareVersions(QStringLiteral("3.0"), QStringLiteral("3.0.0")), 0);
    EXPECT_LT(UpdateCheck::CompareVersions(QStringLiteral("2.9.9"), QStringLiteral("3.0.0")), 0);
    // An https address counts as a web link; a file URL and a javascript URL do not.
    EXPECT_TRUE(UpdateCheck::IsWebLink(QStringLiteral("https://example.org/neu")));
    EXPECT_FALSE(UpdateCheck::IsWebLink(QStringLiteral("file:///etc/passwd")));
    EXPECT_FALSE(UpdateCheck::IsWebLink(QStringLiteral("javascript:alert(1)")));
}

TEST(UpdateCheck, NewerEqualAndOlderVersions)
{
    TUpdateFixture f;
    f.Control("3.1.0", "https://example.org/pravon");
    // The queued Yes answers the prompt about the new version, which leads to the url being
    // opened. The banner receives the url as well.
    f.port.answers.push_back({TDialogResult::Yes, false});
    EXPECT_TRUE(CheckForUpdate(f.core, false, f.actions));
    EXPECT_EQ(f.banners, QStringList{QStringLiteral("https://example.org/pravon")});
    EXPECT_EQ(f.opened, QStringList{QStringLiteral("https://example.org/pravon")});
    EXPECT_TRUE(f.port.Saw(QStringLiteral("Eine neue Version von Pravon ist verfügbar")));
    // Both flags are clear after a finished check, so the next call is not refused as busy.
    EXPECT_FALSE(f.core.FChecking || f.core.FBusy);

    // A link to anything but a web page is neither shown nor opened.
    f.Control("3.2", "file:///etc/passwd");
    f.port.answers.push_back({TDialogResult::Yes, false});
    EXPECT_TRUE(CheckForUpdate(f.core, false, f.actions));
    // opened still holds only the url from the first check.
    EXPECT_EQ(f.opened.size(), 1);

    // For an equal or older version with the second argument true, exactly one dialog reports the
    // current state. dialogs is cleared each round so that only this round's dialog is counted.
    for (const char* version : {"3.0.0", "2.5"}) {
        f.Control(version, "https://example.org/pravon");
        f.port.dialogs.clear();
        EXPECT_FALSE(CheckForUpdate(f.core, true, f.actions)) << version;
        EXPECT_TRUE(f.port.Saw(QStringLiteral("Pravon ist ist auf dem aktuellen Stand")));
        ASSERT_EQ(f.port.dialogs.size(), 1u) << version;
        EXPECT_EQ(f.port.dialogs[0].Message, QStringLiteral("<b>Ihre Version ist auf dem neusten Stand!</b>"));
    }
    // Silent: no message.
    f.port.dialogs.clear();
    // Same version again, but with false as the second argument: no dialog is shown.
    EXPECT_FALSE(CheckForUpdate(f.core, false, f.actions));
    EXPECT_TRUE(f.port.dialogs.empty());

    // Nothing while a check runs.
    f.core.FChecking = true;
    f.port.dialogs.clear();
    // With FChecking set, the call returns false and shows nothing. The flag is reset afterwards,
    // leaving the fixture as it was found.
    EXPECT_FALSE(CheckForUpdate(f.core, true, f.actions));
    EXPECT_TRUE(f.port.dialogs.empty());
    f.core.FChecking = false;
}

TEST(UpdateCheck, MainVersionEveryFourteenDays)
{
    TUpdateFixture f;
    const QDateTime now(QDate(2026, 12, 15), QTime(12, 0));
    // A fixed clock makes the 14-day arithmetic exact.
    f.core.Clock = [now] { return now; };
    f.server.Put(QStringLiteral("files/pravon3/PravonNew.ini"),
                 QStringLiteral("[new]\r\nnewurl=https://localhost:%1/neu.html\r\n").arg(f.server.Port()).toUtf8());
    f.server.Put(QStringLiteral("neu.html"), "<h1>Pravon 4</h1>");

    // 14 days less one hour, that is 1,209,600 − 3,600 seconds, is not yet due; exactly 14 days
    // is.
    EXPECT_FALSE(UpdateCheck::MainVersionDue(now.addSecs(-(14 * 86400 - 3600)), now)); // 13 days 23 hours
    EXPECT_TRUE(UpdateCheck::MainVersionDue(now.addDays(-14), now));

    f.core.Options.LastCheck = now.addSecs(-(14 * 86400 - 3600));
    CheckMainVersion(f.core, f.actions);
    EXPECT_TRUE(f.shown.isEmpty());

    f.core.Options.LastCheck = now.addDays(-14);
    f.neverAgain = true;
    // The page at newurl is fetched and its HTML handed to showMainVersion. Because neverAgain is
    // true, ShowMain ends up set, and LastCheck moves to now.
    CheckMainVersion(f.core, f.actions);
    ASSERT_EQ(f.shown.size(), 1);
    EXPECT_TRUE(f.shown[0].contains(QStringLiteral("Pravon 4")));
    EXPECT_TRUE(f.core.Options.ShowMain);
    EXPECT_EQ(f.core.Options.LastCheck, now);

    // "ShowMain" keeps it away; an empty address only moves the date on.
    f.core.Options.LastCheck = now.addDays(-30);
    // A LastCheck 30 days back would be due, but the ShowMain set above means nothing more is
    // shown.
    CheckMainVersion(f.core, f.actions);
    EXPECT_EQ(f.shown.size(), 1);
    f.core.Options.ShowMain = false;
    f.server.Put(QStringLiteral("files/pravon3/PravonNew.ini"), "[new]\r\nnewurl=\r\n");
    // With ShowMain cleared and an empty newurl, nothing is shown, yet LastCheck still moves from
    // 30 days back to now.
    CheckMainVersion(f.core, f.actions);
    EXPECT_EQ(f.shown.size(), 1);
    EXPECT_EQ(f.core.Options.LastCheck, now);
}
