// SPDX-License-Identifier: GPL-3.0-or-later
#include "classify/RuleActions.h"

#include "PrintTo.h"
#include "RecordingUiPort.h"
#include "TempDir.h"
#include "classify/FilterLog.h"
#include "core/PravonCore.h"
#include "model/TMailInformation.h"

#include <gtest/gtest.h>

namespace {

// The mail is new, with account index 1 and mail index 4. The expected href "2,5" and the pending
// delete 5 show that both are given one higher.
struct TRuleFixture
{
    TRecordingUiPort port;
    TPravonCore core{port};
    TMailInformation mail;
    TRuleRun run;

    TRuleFixture()
    {
        mail.New = true;
        mail.From = QStringLiteral("Max Muster <max@example.com>");
        mail.Subject = QStringLiteral("Gewinn");
        mail.FullHeader = QStringLiteral("From: Max Muster <max@example.com>\r\nCc: chef@example.com\r\n");
        run.AccountIndex = 1;
        run.MailIndex = 4;
        run.AccountName = QStringLiteral("Privat");
    }

    // Area and compare are cast to quint8 as TFilterRule stores them, so codes must lie in 0 to
    // 255. The tests set the returned rule's fields before they add the next rule.
    TFilterRule& AddRule(const QString& name, int area, int compare, const QString& text)
    {
        TFilterRule rule;
        rule.Name = name;
        rule.Active = true;
        rule.Area = static_cast<quint8>(area);
        rule.Compare = static_cast<quint8>(compare);
        rule.Text = text;
        core.FRules.push_back(rule);
        return core.FRules.back();
    }

    // The protocol lines without their date and time.
    QStringList Events() const
    {
        // Only port lines that begin with "logbook: 14 " count as events.
        QStringList events;
        for (const QString& line : port.Matching(QStringLiteral("logbook: 14 "))) {
            QString rest = line.mid(QStringLiteral("logbook: 14 ").size());
            // "dd.MM.yyyy HH:mm:ss " or, at midnight, "dd.MM.yyyy "
            rest = rest.mid(11);
            // The size check makes sure that index 8 exists and that text follows the time.
            if (rest.size() > 9 && rest.at(2) == QLatin1Char(':') && rest.at(8) == QLatin1Char(' '))
                rest = rest.mid(9);
            events.append(rest);
        }
        return events;
    }
};

} // namespace

TEST(RuleActions, ActionsRunInOrderWithTheirEvents)
{
    TRuleFixture f;
    TTempDir dir;
    // Area 2 is the subject and compare 0 is contains. The subject "Gewinn" matches "gewinn"
    // regardless of case.
    TFilterRule& rule = f.AddRule(QStringLiteral("Alles"), 2, 0, QStringLiteral("gewinn"));
    rule.Sound = dir.Write(QStringLiteral("ding.wav"), "RIFF");
    rule.DeleteFromServer = true;
    rule.Important = true;
    rule.Spam = true;
    rule.Points = 30;
    ApplyRules(f.core, f.mail, f.run);

    // Each matched rule adds its area name, comparison name and pattern, joined by CRLF.
    EXPECT_EQ(f.mail.RuleList, QStringList{QStringLiteral("Betreff\r\nenthält\r\ngewinn")});
    EXPECT_EQ(f.mail.RuleSpamPoints, 30);
    EXPECT_TRUE(f.mail.Important);
    ASSERT_EQ(f.core.FMailEvents.size(), 1u);
    EXPECT_EQ(f.core.FMailEvents.front().EventKind, TMailEvent::PlaySound);
    EXPECT_EQ(f.core.FMailEvents.front().EventText, rule.Sound);
    // Mail index 4 is queued as 5 for deletion.
    EXPECT_EQ(f.core.FPendingDeletes, (TIntArray{5}));
    EXPECT_EQ(f.core.FImportantMailsHtml,
              QStringLiteral("<a href=\"2,5\">max@example.com</a><br>Gewinn<br>"));
    // The events come in a fixed order: sound, delete, important, spam. Each gives rule name,
    // address, subject and account name.
    EXPECT_EQ(f.Events(), (QStringList{QStringLiteral("Signal Alles max@example.com Gewinn Privat"),
                                       QStringLiteral("LÖSCHEN Alles max@example.com Gewinn Privat"),
                                       QStringLiteral("WICHTIG Alles max@example.com Gewinn Privat"),
                                       QStringLiteral("SPAM Alles max@example.com Gewinn Privat")}));
}

// Protect wins over DeleteFromServer. Both events carry the whole From line, while the events in
// the first test carry only the address.
TEST(RuleActions, ProtectedMessagesAreNeverDeleted)
{
    TRuleFixture f;
    TFilterRule& rule = f.AddRule(QStringLiteral("Schutz"), 0, 0, QStringLiteral("max@"));
    rule.Protect = true;
    rule.DeleteFromServer = true;
    ApplyRules(f.core, f.mail, f.run);
    EXPECT_TRUE(f.mail.IsProtected);
    EXPECT_TRUE(f.core.FPendingDeletes.empty());
    const QString from = f.mail.From;
    EXPECT_EQ(f.Events(),
              (QStringList{
                  QStringLiteral("Protect Rule <-- Protect ") + from + QStringLiteral(" Gewinn Privat"),
                  QStringLiteral("DELETE Rule <-- Protected ") + from + QStringLiteral(" Gewinn Privat")}));
}

TEST(RuleActions, TwoDeletingRulesEnterTheMessageOnce)
{
    TRuleFixture f;
    f.AddRule(QStringLiteral("Eins"), 2, 0, QStringLiteral("gew")).DeleteFromServer = true;
    // Area 6 with identical compare matches the sender address in other letter case. Both rules
    // match, but the message is queued once and only one event is logged.
    f.AddRule(QStringLiteral("Zwei"), 6, 1, QStringLiteral("MAX@example.com")).DeleteFromServer = true;
    ApplyRules(f.core, f.mail, f.run);
    EXPECT_EQ(f.core.FPendingDeletes, (TIntArray{5}));
    EXPECT_EQ(f.mail.RuleList.size(), 2);
    EXPECT_EQ(f.Events().size(), 1);
}

// The points add up as 50 - 20 = 30. The inactive rule's 100 points are neither counted nor
// listed.
TEST(RuleActions, PointsAddUpAndMayBeNegative)
{
    TRuleFixture f;
    TFilterRule& plus = f.AddRule(QStringLiteral("Plus"), 2, 0, QStringLiteral("gewinn"));
    plus.Spam = true;
    plus.Points = 50;
    TFilterRule& minus = f.AddRule(QStringLiteral("Minus"), 4, 0, QStringLiteral("chef@example.com"));
    minus.Spam = true;
    minus.Points = -20;
    TFilterRule& inactive = f.AddRule(QStringLiteral("Aus"), 2, 0, QStringLiteral("gewinn"));
    inactive.Spam = true;
    inactive.Points = 100;
    inactive.Active = false;
    ApplyRules(f.core, f.mail, f.run);
    EXPECT_EQ(f.mail.RuleSpamPoints, 30);
    EXPECT_EQ(f.mail.RuleList, (QStringList{QStringLiteral("Betreff\r\nenthält\r\ngewinn"),
                                            QStringLiteral("Kopie\r\nenthält\r\nchef@example.com")}));
}

TEST(RuleActions, EmptySubjectMatchesIsEmptyWhateverThePattern)
{
    TRuleFixture f;
    f.mail.Subject.clear();
    // Compare 2, is empty, ignores its pattern "egal", so the cleared subject matches.
    f.AddRule(QStringLiteral("Leer"), 2, 2, QStringLiteral("egal")).Spam = true;
    ApplyRules(f.core, f.mail, f.run);
    EXPECT_EQ(f.mail.RuleList.size(), 1);
}

TEST(RuleActions, SoundsNeedANewMessageAndUnmutedSounds)
{
    TTempDir dir;
    const QString wav = dir.Write(QStringLiteral("ding.wav"), "RIFF");
    // Expected results: whether a sound event is queued, whether an event is logged, and the muted
    // flag afterwards. An old message sets the flag and logs nothing. A muted run stays muted.
    struct TCase
    {
        const char* name;
        bool isNew, muted, noSounds, exists;
        bool queued, logged, mutedAfter;
    } cases[] = {
        {"new message", true, false, false, true, true, true, false},
        {"muted: logged, not queued", true, true, false, true, false, true, true},
        {"no sounds: logged, not queued", true, false, true, true, false, true, false},
        {"missing file: logged, not queued", true, false, false, false, false, true, false},
        {"old message mutes", false, false, false, true, false, false, true},
    };
    // A fresh fixture for every case, so a mute set by one case does not reach the next.
    for (const TCase& c : cases) {
        TRuleFixture f;
        f.mail.New = c.isNew;
        f.core.FRuleSoundsMuted = c.muted;
        f.core.Options.NoSounds = c.noSounds;
        f.AddRule(QStringLiteral("Ton"), 2, 0, QStringLiteral("gewinn")).Sound =
            c.exists ? wav : dir.File(QStringLiteral("missing.wav"));
        ApplyRules(f.core, f.mail, f.run);
        EXPECT_EQ(f.core.FMailEvents.size(), c.queued ? 1u : 0u) << c.name;
        EXPECT_EQ(f.Events().size(), c.logged ? 1 : 0) << c.name;
        EXPECT_EQ(f.core.FRuleSoundsMuted, c.mutedAfter) << c.name;
    }
}

// For an old message the program is not run and the message is not marked important. No event is
// logged at all.
TEST(RuleActions, ProgramAndImportantOnlyForNewMessages)
{
    TRuleFixture f;
    f.mail.New = false;
    TFilterRule& rule = f.AddRule(QStringLiteral("Alt"), 2, 0, QStringLiteral("gewinn"));
    rule.Program = QStringLiteral("/nonexistent/program %sub%");
    rule.SaveSubject = true;
    rule.Important = true;
    ApplyRules(f.core, f.mail, f.run);
    EXPECT_FALSE(f.mail.Important);
    EXPECT_TRUE(f.core.FImportantMailsHtml.isEmpty());
    EXPECT_TRUE(f.Events().isEmpty());
}

// The subject goes into the important list with <, > and & escaped, so it shows as text.
TEST(RuleActions, ImportantEntryKeepsMessageTextAsText)
{
    TRuleFixture f;
    f.mail.Subject = QStringLiteral("<img src=x> & mehr");
    f.AddRule(QStringLiteral("Wichtig"), 0, 0, QStringLiteral("max")).Important = true;
    ApplyRules(f.core, f.mail, f.run);
    EXPECT_EQ(f.core.FImportantMailsHtml,
              QStringLiteral("<a href=\"2,5\">max@example.com</a><br>&lt;img src=x&gt; &amp; mehr<br>"));
}

TEST(RuleActions, EventsReachTheLogFileWhenLoggingIsOn)
{
    TRuleFixture f;
    TTempDir dir;
    // The log file is named from DataDir and ProgramName plus ".log".
    f.core.Dirs.DataDir = dir.Path() + QLatin1Char('/');
    f.core.Dirs.ProgramName = QStringLiteral("Pravon");
    f.AddRule(QStringLiteral("Punkte"), 2, 0, QStringLiteral("gewinn")).Spam = true;
    ApplyRules(f.core, f.mail, f.run);
    // With Options.Log off, the run writes no log file.
    EXPECT_FALSE(dir.Exists(QStringLiteral("Pravon.log")));
    f.core.Options.Log = true;
    ApplyRules(f.core, f.mail, f.run);
    // Splitting on '\n' gives the header, the one event and the empty rest after the final line
    // break.
    const QList<QByteArray> lines = dir.Read(QStringLiteral("Pravon.log")).split('\n');
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[1].endsWith(" SPAM Punkte max@example.com Gewinn Privat")) << lines[1].constData();
}

TEST(FilterLog, LineAndLogFile)
{
    TRecordingUiPort port;
    TTempDir dir;
    const QString logFile = dir.File(QStringLiteral("Pravon.log"));
    const QDateTime when(QDate(2024, 3, 5), QTime(14, 7, 9));
    // The arguments come as action, rule, account, subject, sender. The line puts the sender
    // before the subject and the account last, after the date and time in dd.MM.yyyy HH:mm:ss.
    EXPECT_EQ(FilterEventLine(when, QStringLiteral("SPAM"), QStringLiteral("Regel"), QStringLiteral("Konto"),
                              QStringLiteral("Betreff"), QStringLiteral("a@b.de")),
              QStringLiteral("05.03.2024 14:07:09 SPAM Regel a@b.de Betreff Konto"));
    ASSERT_TRUE(LogFilterEvent(port, logFile, QStringLiteral("SPAM"), QStringLiteral("Regel"),
                               QStringLiteral("Konto"), QStringLiteral("Betreff"), QStringLiteral("a@b.de")));
    const QList<QByteArray> lines = dir.Read(QStringLiteral("Pravon.log")).split('\n');
    ASSERT_EQ(lines.size(), 3);
    // A new log file starts with a tab-separated header line.
    EXPECT_EQ(lines[0], "Datum\tAktion\tRegel\tVon\tBetreff\tKonto");
    EXPECT_TRUE(lines[1].endsWith(" SPAM Regel a@b.de Betreff Konto")) << lines[1].constData();
    // LogFilterEvent also sends the event to the port once, besides the file.
    EXPECT_EQ(port.Matching(QStringLiteral("logbook: 14 ")).size(), 1);
}
