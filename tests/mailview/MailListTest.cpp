// SPDX-License-Identifier: GPL-3.0-or-later
// The mail list without widgets: rows from the model, bar colours, sorting, marks, fast select, summary and
// the playback of queued events.
#include "RecordingUiPort.h"
#include "core/PravonCore.h"
#include "integration/MailEvents.h"
#include "mailview/MailList.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Fixture pairing a recording UI port with a core. `port` is declared before `core`, so it is
// already constructed when the core takes it: members are initialised in declaration order.
struct TMailListFixture
{
    TRecordingUiPort port;
    TPravonCore core{port};

    // Adds an account to the core and sets its name and enabled flag. Accounts are enabled unless
    // the caller passes false.
    TAccount& Account(const QString& name, bool enabled = true)
    {
        TAccount& account = core.AddAccount();
        account.AccountName = name;
        account.Enabled = enabled;
        return account;
    }
    // Stores a minimal message in the account and returns a reference to the stored item. Later
    // changes made through that reference, such as spam points or the friend flag, are what
    // `MailList::Build` reads.
    TMailInformation& Add(TAccount& account, const QString& subject, const QString& from = QStringLiteral("a@b.de"))
    {
        const QStringList lines = {QStringLiteral("From: ") + from, QStringLiteral("To: <ich@example.net>"),
                                   QStringLiteral("Subject: ") + subject,
                                   QStringLiteral("Date: Tue, 15 Dec 2026 10:00:00 +0100"), QString(),
                                   QStringLiteral("Text")};
        // The UID is the account name plus the current mail count, so the third message of
        // "Privat" gets "Privat2". UIDs are unique within an account, and across accounts with
        // different names.
        const QString uid = account.AccountName + QString::number(account.Mails.Count());
        const int index = account.Mails.Add(TMailInformation(lines, uid, true));
        return *account.Mails.Items(index);
    }
};

// Visibility mask for `FastSelect` with every column shown. The `{}` initialiser starts every
// entry at false, so the `fill` is needed.
std::array<bool, MailColumn::Count> AllShown()
{
    std::array<bool, MailColumn::Count> shown{};
    shown.fill(true);
    return shown;
}

} // namespace

TEST(MailListBars, ColourStepsAsTheOriginalDrawing)
{
    // Per the table, red rises and green falls with the percentage: 1 gives (2,126,0) and 50 gives
    // (127,64,0). 150 gives the same colour as 100, so values above 100 are capped.
    const struct
    {
        int percent;
        TRgb color;
    } cases[] = {{0, {0, 128, 0}}, {1, {2, 126, 0}}, {50, {127, 64, 0}}, {100, {254, 0, 0}}, {150, {254, 0, 0}}};
    for (const auto& c : cases)
        EXPECT_EQ(MailList::BarColor(c.percent), c.color) << c.percent;
}

TEST(MailListBars, SpamBarPercent)
{
    // The bar is points over limit in percent, capped at 100. 300 of 100 gives 100, and 1 of 3
    // gives 33.
    EXPECT_EQ(MailList::SpamBarPercent(50, 100), 50);
    EXPECT_EQ(MailList::SpamBarPercent(100, 100), 100);
    EXPECT_EQ(MailList::SpamBarPercent(300, 100), 100);
    EXPECT_EQ(MailList::SpamBarPercent(1, 3), 33);
    // A limit of 0 makes every message reach it: a full bar, and no division by zero.
    EXPECT_EQ(MailList::SpamBarPercent(0, 0), 100);
    EXPECT_EQ(MailList::SpamBarPercent(7, 0), 100);
    // `ColorAttribute` writes the colour as lowercase hex inside an HTML attribute.
    EXPECT_EQ(MailList::ColorAttribute(TRgb{255, 0, 0}), QStringLiteral("color=\"#ff0000\""));
    // A colour name that is not recognised falls back to black, while the named "clRed" maps to
    // pure red.
    EXPECT_EQ(MailList::AccountColor(QStringLiteral("kein Farbwert")), (TRgb{0, 0, 0}));
    EXPECT_EQ(MailList::AccountColor(QStringLiteral("clRed")), (TRgb{255, 0, 0}));
}

// One enabled account with three messages, a disabled account with one, and an enabled account
// with none. Together they check which accounts contribute rows and how each verdict shows up in a
// row.
TEST(MailListBuild, RowsFollowAccountsAndVerdicts)
{
    TMailListFixture f;
    TAccount& first = f.Account(QStringLiteral("Privat"));
    TAccount& inactive = f.Account(QStringLiteral("Alt"), false);
    TAccount& empty = f.Account(QStringLiteral("Leer"));
    (void)empty;
    f.Add(first, QStringLiteral("Hallo"));
    TMailInformation& spam = f.Add(first, QStringLiteral("Gewinn"));
    spam.RuleSpamPoints = 100;
    TMailInformation& friendly = f.Add(first, QStringLiteral("Freundlich"));
    friendly.FriendListed = true;
    friendly.IsVirus = true;
    f.Add(inactive, QStringLiteral("Nie gezeigt"));
    f.core.Options.SortSettings = MailColumn::MessageId; // clamped to the last sortable column
    // Sorting by subject gives "Freundlich" < "Gewinn" < "Hallo", which fixes the row indices
    // checked below.
    f.core.Options.SortSettings = MailColumn::Subject;

    const TMailListRows rows = MailList::Build(f.core);
    ASSERT_EQ(rows.size(), 3u); // the inactive account adds none, the empty one none
    EXPECT_EQ(rows[0].Subject, QStringLiteral("Freundlich"));
    EXPECT_EQ(rows[0].Category, QStringLiteral("Freund!!"));
    EXPECT_TRUE(rows[0].HasBackground);
    EXPECT_EQ(rows[0].Background, (TRgb{0xAB, 0xFA, 0xCD})); // the friend colour wins over the virus one
    EXPECT_EQ(rows[1].Subject, QStringLiteral("Gewinn"));
    EXPECT_EQ(rows[1].Category, QStringLiteral("Filter"));
    EXPECT_EQ(rows[1].Image, MailImage::Spam);
    EXPECT_TRUE(spam.Spam); // the category sets Spam on the message
    EXPECT_EQ(rows[1].SubjectColor, (TRgb{255, 0, 0}));
    EXPECT_EQ(rows[1].SpamBarPercent, 100);
    // `AccountPosition` 0 is the first account added.
    EXPECT_EQ(rows[1].AccountPosition, 0);
    // "Gewinn" was the second message added, so `MailNumber` counts from 1.
    EXPECT_EQ(rows[1].MailNumber, 2);
    // The plain "Hallo" message keeps a black subject.
    EXPECT_EQ(rows[2].SubjectColor, (TRgb{0, 0, 0}));
    EXPECT_EQ(rows[2].From, QStringLiteral("a@b.de"));
    EXPECT_EQ(rows[2].To, QStringLiteral("ich@example.net")); // "<" and ">" removed
    // Four messages exist, but the one in the disabled account is not counted.
    EXPECT_EQ(MailList::CountMessages(f.core), 3);
    // Only "Gewinn" counts as a spam row. The friend-listed message with a virus does not.
    EXPECT_EQ(MailList::CountSpamRows(rows), 1);
}

// `FSeenIndex` maps a UID to a seen value. Here 1 clears the New flag, 0 keeps it, and a UID
// absent from the index keeps it too.
TEST(MailListBuild, NewMarkerFromTheSeenIndex)
{
    TMailListFixture f;
    TAccount& account = f.Account(QStringLiteral("Privat"));
    TMailInformation& seen = f.Add(account, QStringLiteral("Gesehen"));
    TMailInformation& unseen = f.Add(account, QStringLiteral("Neu"));
    TMailInformation& unknown = f.Add(account, QStringLiteral("Unbekannt"));
    seen.New = unseen.New = unknown.New = true;
    f.core.FSeenIndex.insert(seen.UID, 1);
    f.core.FSeenIndex.insert(unseen.UID, 0);
    f.core.Options.SortSettings = MailColumn::Subject;

    const TMailListRows rows = MailList::Build(f.core);
    EXPECT_FALSE(rows[0].New); // "Gesehen"
    EXPECT_TRUE(rows[1].New);  // "Neu"
    EXPECT_TRUE(rows[2].New);  // not in the index: keeps its flag
    // `UnviewedMails` is recomputed by `Build`: the two messages still marked New.
    EXPECT_EQ(account.UnviewedMails, 2);
    // A new message's category cell gets the "(Neu) " prefix in front of its category text.
    EXPECT_EQ(MailList::CellText(rows[1], MailColumn::Category), QStringLiteral("(Neu) OK???"));
}

TEST(MailListBuild, ClickedTickSurvivesARebuildAndMarkCommandsDoNot)
{
    TMailListFixture f;
    TAccount& account = f.Account(QStringLiteral("Privat"));
    f.Add(account, QStringLiteral("eins"));
    f.Add(account, QStringLiteral("zwei"));
    f.core.Options.SortSettings = MailColumn::Subject;

    TMailListRows rows = MailList::Build(f.core);
    // `RememberMark` stores the tick in the core under the row's UID, so it outlives the rows
    // vector.
    MailList::RememberMark(f.core, rows[0].Uid, true); // a click on the check box of "eins"
    // `MarkAll` changes only this vector of rows, not the core.
    MailList::MarkAll(rows, true);                     // "A"
    EXPECT_EQ(MailList::CountMarked(rows), 2);

    // Rebuilding reads the marks from the core: only the remembered tick comes back.
    rows = MailList::Build(f.core);
    EXPECT_TRUE(rows[0].Checked);
    EXPECT_FALSE(rows[1].Checked);
}

TEST(MailListSort, ColumnsSortInTheirOwnStyle)
{
    // Three rows with values chosen so that text order and numeric or date order differ. The third
    // row's `Received` is left default, which is an invalid `QDateTime`.
    TMailListRows rows(3);
    rows[0].Subject = QStringLiteral("<b>b</b>");
    rows[0].SizeValue = 100;
    rows[0].Received = QDateTime(QDate(2026, 12, 1), QTime(10, 0));
    rows[0].Image = 16;
    rows[1].Subject = QStringLiteral("a");
    rows[1].SizeValue = 9;
    rows[1].Received = QDateTime(QDate(2026, 11, 30), QTime(23, 0));
    rows[1].Image = 4;
    rows[2].Subject = QStringLiteral("c");
    rows[2].SizeValue = 20;
    rows[2].Image = 13; // no readable date: first
    // Copies the rows, sorts the copy and returns the subjects joined together. The tagged subject
    // "<b>b</b>" ends in ">" and is reported as "b", so each row maps to one letter.
    const auto order = [&rows](int column, bool ascending) {
        TMailListRows sorted = rows;
        MailList::Sort(sorted, column, ascending);
        QString result;
        for (const TMailListRow& row : sorted)
            result += row.Subject.right(1) == QStringLiteral(">") ? QStringLiteral("b") : row.Subject;
        return result;
    };
    EXPECT_EQ(order(MailColumn::Size, true), QStringLiteral("acb"));       // 9 < 20 < 100, not as text
    EXPECT_EQ(order(MailColumn::Received, true), QStringLiteral("cab"));   // by date
    EXPECT_EQ(order(MailColumn::Subject, true), QStringLiteral("abc"));    // tags dropped
    // Image indices 16, 13 and 4 in descending order give b, c, a.
    EXPECT_EQ(order(MailColumn::Category, false), QStringLiteral("bca"));  // image index, descending
}

TEST(MailListMarks, SpamRowsLikeAndFastSelect)
{
    TMailListRows rows(4);
    const int images[] = {16, 17, 18, 13};
    const char* subjects[] = {"Gewinn", "GEWINN", "Rechnung", "Treffen"};
    for (size_t i = 0; i < rows.size(); ++i) {
        rows[i].Image = images[i];
        rows[i].Subject = QString::fromLatin1(subjects[i]);
        rows[i].From = QStringLiteral("x%1@example.net").arg(i);
    }
    TMailListRows spam = rows;
    MailList::MarkSpam(spam, false);
    EXPECT_EQ(MailList::CountMarked(spam), 2); // 16 and 18; foes only when treated as spam
    // Calling again with true adds the row with image 17, giving three marks.
    MailList::MarkSpam(spam, true);
    EXPECT_EQ(MailList::CountMarked(spam), 3);

    TMailListRows like = rows;
    // Ticks every row whose subject equals row 0's: "Gewinn" and "GEWINN", but not "Rechnung".
    MailList::MarkRowsLike(like, 0, MailColumn::Subject, true); // without regard to case
    EXPECT_TRUE(like[0].Checked && like[1].Checked && !like[2].Checked);
    // The earlier ticks stay, so a call with no current row clears nothing.
    MailList::MarkRowsLike(like, -1, MailColumn::Subject, false); // no current row: nothing
    EXPECT_TRUE(like[0].Checked);

    TMailListRows fast = rows;
    // Row 3 is ticked beforehand, to show that the exclusive search clears ticks on rows that do
    // not match.
    fast[3].Checked = true;
    MailList::FastSelect(fast, QStringLiteral("   "), true, false, AllShown()); // blanks: nothing
    EXPECT_EQ(MailList::CountMarked(fast), 1);
    // The blanks around the text are dropped and case is ignored, so rows 0 and 1 match. The
    // unmatched, previously ticked row 3 is cleared.
    MailList::FastSelect(fast, QStringLiteral(" gewinn "), true, false, AllShown()); // "+": exclusive
    EXPECT_TRUE(fast[0].Checked && fast[1].Checked && !fast[2].Checked && !fast[3].Checked);
    // With these flags matching rows are unticked. Only row 1's sender contains "x1@", so row 0
    // stays ticked.
    MailList::FastSelect(fast, QStringLiteral("x1@"), false, true, AllShown()); // "--"
    EXPECT_TRUE(fast[0].Checked && !fast[1].Checked);
    // A hidden column is no visible text; the tick column's "ja"/"nein" never matches.
    auto noFrom = AllShown();
    noFrom[MailColumn::From] = false;
    // With the From column hidden, "example.net" is found in no visible cell, and the count stays
    // at the single tick on row 0.
    MailList::FastSelect(fast, QStringLiteral("example.net"), true, true, noFrom);
    EXPECT_EQ(MailList::CountMarked(fast), 1);
    MailList::FastSelect(fast, QStringLiteral("nein"), true, true, AllShown());
    EXPECT_EQ(MailList::CountMarked(fast), 1);

    // Inverting the single tick among four rows leaves three ticks.
    MailList::InvertMarks(fast);
    EXPECT_EQ(MailList::CountMarked(fast), 3);
    // `ToMailRows` keeps one entry per row, carries the tick and passes each row's image on as
    // `StatusImage`.
    const TMailRows mailRows = MailList::ToMailRows(fast);
    EXPECT_EQ(mailRows.size(), 4u);
    EXPECT_FALSE(mailRows[0].Checked);
    EXPECT_EQ(mailRows[1].StatusImage, 17);
}

TEST(MailListSummary, TextsPopupAndBadge)
{
    TMailListFixture f;
    // The name contains "<&>" so that escaping can be checked: the status text shows it raw, while
    // the popup body escapes it.
    TAccount& privat = f.Account(QStringLiteral("Privat <&>"));
    privat.MailCount = 3;
    privat.UnviewedMails = 2;
    // 2048 bytes appear as "ca. 3 KB" in the status text below.
    privat.Size = 2048;
    TAccount& empty = f.Account(QStringLiteral("Leer"));
    (void)empty;

    // True limits the summary to accounts with mail. False also lists "Leer", with its size of 0
    // KB.
    const MailList::TAccountSummary withMail = MailList::AccountSummary(f.core, true);
    EXPECT_EQ(withMail.NewMessages, 2);
    EXPECT_EQ(withMail.StatusText, QStringLiteral("Konto: Privat <&>     3 Nachr. (2 Neu) ca. 3 KB "));
    EXPECT_TRUE(withMail.PopupBody.startsWith(QStringLiteral("<b>Konto:</b> Privat &lt;&amp;&gt;<hr><br>")));
    EXPECT_TRUE(withMail.PopupBody.contains(QStringLiteral("<b>Nachrichten neu:</b><IND x=\"150\">2<br>")));
    const MailList::TAccountSummary all = MailList::AccountSummary(f.core, false);
    EXPECT_TRUE(all.StatusText.contains(QStringLiteral("Konto: Leer")));
    EXPECT_TRUE(all.StatusText.contains(QStringLiteral(" 0 KB")));

    // `ShowInfo` on and `ShowInfoAlways` off: the popup is wanted only when there are new messages
    // and the call is not silent.
    f.core.Options.ShowInfo = true;
    f.core.Options.ShowInfoAlways = false;
    EXPECT_TRUE(MailList::SummaryPopupWanted(f.core, withMail, false, false));
    EXPECT_FALSE(MailList::SummaryPopupWanted(f.core, withMail, true, false)); // silent
    MailList::TAccountSummary none = withMail;
    none.NewMessages = 0;
    EXPECT_FALSE(MailList::SummaryPopupWanted(f.core, none, false, false)); // "nur bei neuen Nachrichten"
    f.core.Options.ShowInfoAlways = true;
    // `ShowInfoAlways` shows the popup even with no new messages.
    EXPECT_TRUE(MailList::SummaryPopupWanted(f.core, none, false, false));
    f.core.Options.ShowInfo = false;
    EXPECT_FALSE(MailList::SummaryPopupWanted(f.core, withMail, false, false));
    // Forcing overrides both the switched-off option and the silent flag.
    EXPECT_TRUE(MailList::SummaryPopupWanted(f.core, withMail, true, true)); // forced
}

TEST(MailEvents, PlaybackWaitsForEachOutputAndStopDropsTheRest)
{
    // An empty file is enough for the sound event: the port only logs the file name. The "missing"
    // event points to a file that is never created, and the expected log holds a single sound
    // line.
    QTemporaryDir dir;
    const QString sound = dir.filePath(QStringLiteral("neu.wav"));
    QFile file(sound);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // A `TMailEvent` is built for each kind (sound, popup, announcement) and reused to fill the
    // queues of the cases below.
    TMailEvent play;
    play.EventKind = TMailEvent::PlaySound;
    play.EventText = sound;
    TMailEvent missing = play;
    missing.EventText = dir.filePath(QStringLiteral("fehlt.wav"));
    TMailEvent popup;
    popup.EventKind = TMailEvent::ShowPopup;
    popup.PopupTitle = QStringLiteral("Wichtig");
    popup.PopupBody = QStringLiteral("<b>Chef</b>");
    TMailEvent speak;
    speak.EventKind = TMailEvent::SpeakText;
    speak.EventText = QStringLiteral("Postfach Privat");

    // A sound and an announcement each last three pumps of the loop; the next event must wait for the end.
    struct TPlayingPort : TRecordingUiPort
    {
        // Log of everything the playback did, in order, compared against each case's `Played`.
        QStringList played;
        int sounding = 0;
        int speaking = 0;
        int stopAtPump = -1; // "STOP" pressed at this pump
        TPravonCore* core = nullptr;
        void PlaySoundFile(const QString& path) override
        {
            played << QStringLiteral("sound ") + QFileInfo(path).fileName();
            // The sound counts as playing for the next three pumps.
            sounding = 3;
        }
        bool IsPlaying() const override { return sounding > 0; }
        void StopSound() override { sounding = 0; }
        void Speak(const QString& text) override
        {
            played << QStringLiteral("speak ") + text;
            speaking = 3;
        }
        bool IsSpeaking() const override { return speaking > 0; }
        void StopSpeaking() override { speaking = 0; }
        void ShowPopup(const QString& title, const QString&, TPopupPreset) override
        {
            played << QStringLiteral("popup ") + title;
        }
        // Each pump counts down the running sound and speech and logs when either ends. It then
        // counts down `stopAtPump` as a press of the stop button would arrive.
        void PumpMessages() override
        {
            if (sounding > 0 && --sounding == 0)
                played << QStringLiteral("sound ended");
            if (speaking > 0 && --speaking == 0)
                played << QStringLiteral("speech ended");
            // The post-decrement tests the old value. A start of 4 fires on the fifth pump, and -1
            // never fires because it only moves further below 0. The stop is only pressed while
            // events are still playing.
            if (stopAtPump-- == 0 && core->FPlayingEvents) {
                played << QStringLiteral("STOP");
                StopMailEvents(*core);
            }
        }
    };
    // Each case gives a queue, the SpeakSubject option, the busy flag, the pump at which STOP is
    // pressed, and the expected log.
    const struct
    {
        const char* Name;
        std::vector<TMailEvent> Queue;
        bool SpeakSubject;
        bool Busy;
        int StopAtPump;
        std::vector<const char*> Played;
    } cases[] = {
        {"in order, each waited for",
         {play, missing, popup, speak},
         true,
         false,
         -1,
         {"sound neu.wav", "sound ended", "popup Wichtig", "speak Postfach Privat", "speech ended"}},
        {"announcements only while switched on", {speak, play, speak}, false, false, -1, {"sound neu.wav", "sound ended"}},
        // The second event is the announcement: STOP cuts it and nothing after it plays.
        {"STOP in the second of four", {play, speak, popup, play}, true, false, 4,
         {"sound neu.wav", "sound ended", "speak Postfach Privat", "STOP"}},
        {"busy: nothing plays, the queue waits", {play, speak}, true, true, -1, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // A fresh port and core per case, so no queue or playback state carries over. `port.core`
        // is set after the core exists, because the core is built from the port.
        TPlayingPort port;
        TPravonCore core(port);
        port.core = &core;
        port.stopAtPump = c.StopAtPump;
        core.Options.SpeakSubject = c.SpeakSubject;
        core.FBusy = c.Busy;
        for (const TMailEvent& event : c.Queue)
            core.EnqueueEvent(event);
        bool stopShown = false;
        // Records the last visibility set for the stop button. It must end hidden once processing
        // returns.
        core.Port().Hooks.Check.showStopButton = [&stopShown](bool visible) { stopShown = visible; };
        ProcessMailEvents(core);
        QStringList expected;
        for (const char* line : c.Played)
            expected << QString::fromUtf8(line);
        EXPECT_EQ(port.played, expected);
        // No sound or speech may still be running after processing, whether the queue ran out or
        // STOP cut it.
        EXPECT_FALSE(port.IsPlaying());
        EXPECT_FALSE(port.IsSpeaking());
        EXPECT_FALSE(stopShown);
        // A busy core leaves the whole queue in place. Otherwise every event is consumed or
        // dropped.
        EXPECT_EQ(core.FMailEvents.size(), c.Busy ? c.Queue.size() : 0u);
        // Processing leaves the busy flag as it found it.
        EXPECT_EQ(core.FBusy, c.Busy);
    }
}

TEST(MailList, MiniLogLinesAndTheirLimit)
{
    // Blue 0x00FF0000 as the files keep it (0x00BBGGRR) becomes #0000ff.
    EXPECT_EQ(MailList::MiniLogLine(QStringLiteral("12:03:04 "), QStringLiteral("Privat"),
                                    QStringLiteral("Angebot &lt;heute&gt;"), QStringLiteral("1,5"), 0x00FF0000),
              QStringLiteral("<B>12:03:04 </B> <FONT color=\"#0000ff\">Privat Angebot &lt;heute&gt;</FONT> "
                             "<A href=\"1,5\"><b><FONT color=\"#008000\">-></Font></b></a><br>"));
    // With no link target the line has no arrow anchor, and 0x000000FF in the same byte order
    // becomes red.
    EXPECT_EQ(MailList::MiniLogLine(QStringLiteral("12:03:04 "), QStringLiteral("Fehler"), QStringLiteral("offline"),
                                    QString(), 0x000000FF),
              QStringLiteral("<B>12:03:04 </B> <FONT color=\"#ff0000\">Fehler offline</FONT><br>"));

    QStringList lines;
    // Each push puts the line at the front, so after 31 pushes the list runs "31" down to "1".
    for (int i = 1; i <= 31; ++i)
        MailList::PushMiniLogLine(lines, QString::number(i));
    ASSERT_EQ(lines.size(), 31);
    // The next push leaves 30 lines: "neu" in front, and "1" and "2" gone from the end.
    MailList::PushMiniLogLine(lines, QStringLiteral("neu"));
    EXPECT_EQ(lines.size(), 30); // the two oldest went first
    EXPECT_EQ(lines.first(), QStringLiteral("neu"));
    EXPECT_EQ(lines.last(), QStringLiteral("3"));
}
