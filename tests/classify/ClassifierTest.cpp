// SPDX-License-Identifier: GPL-3.0-or-later
#include "classify/Classifier.h"

#include "DnsStub.h"
#include "PrintTo.h"
#include "RecordingUiPort.h"
#include "TempDir.h"
#include "classify/ContentFilter.h"
#include "core/PravonCore.h"

#include <gtest/gtest.h>

namespace {
QStringList Message(const QString& from, const QString& subject, const QStringList& extraHeaders = {},
                    const QStringList& body = {QStringLiteral("Hallo,"), QStringLiteral("bis bald.")})
{
    // Fixed headers, then the extra ones, then an empty line before the body; the Message-ID is
    // taken from qHash of the subject, so different subjects get different IDs.
    QStringList lines = {QStringLiteral("Received: from relay.example.net (relay [192.0.2.7])"),
                         QStringLiteral("From: ") + from,
                         QStringLiteral("To: ich@example.de"),
                         QStringLiteral("Subject: ") + subject,
                         QStringLiteral("Date: Tue, 15 Dec 2026 10:00:00 +0100"),
                         QStringLiteral("Message-ID: <%1@example.net>").arg(qHash(subject))};
    lines += extraHeaders;
    lines.append(QString());
    lines += body;
    return lines;
}

// A core with one account "Privat" and the classification stages, all options at their defaults.
struct Pipeline
{
    // Members are built in declaration order, so the port exists before the core, and the core and
    // filter before the classifier that takes them; the account comes last from the core.
    TRecordingUiPort port;
    TPravonCore core{port};
    TContentFilter content{&port};
    TClassifier classifier{core, content};
    TAccount& account = core.AddAccount();

    Pipeline() { account.AccountName = QStringLiteral("Privat"); }

    TMailInformation& Add(const QStringList& lines)
    {
        // The UID is "U" plus the count before adding, so mails get U0, U1 and so on; the mail is
        // returned through the index that Add reports.
        const int index = account.Mails.Add(
            TMailInformation(lines, QStringLiteral("U%1").arg(account.Mails.Count()), true));
        return *account.Mails.Items(index);
    }
    TMailInformation& Classify(const QStringList& lines, int stages = Stage::All, bool announce = true)
    {
        TMailInformation& mail = Add(lines);
        // Passes the index of the mail just added, so a call classifies only that mail.
        classifier.ClassifyMail(0, account.Mails.Count() - 1, stages, announce);
        return mail;
    }
    TFilterRule& AddRule(int area, int compare, const QString& text, int points)
    {
        TFilterRule rule;
        rule.Active = true;
        rule.Name = QStringLiteral("Regel %1").arg(core.FRules.size() + 1);
        rule.Area = static_cast<quint8>(area);
        rule.Compare = static_cast<quint8>(compare);
        rule.Text = text;
        rule.Points = points;
        // Only positive points mark a rule as spam.
        rule.Spam = points > 0;
        core.FRules.push_back(rule);
        return core.FRules.back();
    }
    bool Spoken(const QString& text) const
    {
        // Matches any speak event whose text contains the fragment.
        for (const TMailEvent& event : core.FMailEvents) {
            if (event.EventKind == TMailEvent::SpeakText && event.EventText.contains(text))
                return true;
        }
        return false;
    }
};
} // namespace

TEST(Classifier, FriendWinsOverFoeAndEndsClassification)
{
    Pipeline p;
    // A friend entry for the address beats a foe entry for its domain, and the mixed-case sender
    // still matches the lowercase entry.
    p.classifier.Lists.FFriends.Add(QStringLiteral("anna@example.org"));
    p.classifier.Lists.FFoes.Add(QStringLiteral("example.org"));
    const TMailInformation& mail =
        p.Classify(Message(QStringLiteral("Anna <Anna@Example.org>"), QStringLiteral("Treffen")));
    EXPECT_EQ(mail.RuleList, QStringList{QStringLiteral("Absender in Whitelist")});
    EXPECT_TRUE(mail.FriendListed);
    EXPECT_FALSE(mail.BlackListed);
    // Zero content points show that the content stage was skipped.
    EXPECT_EQ(mail.BayesPoints(), 0); // the content stage never ran
    EXPECT_TRUE(p.port.Saw(QStringLiteral("FRIEND WhiteList")));
    ASSERT_EQ(p.core.FMailEvents.size(), 1u);
    // The only announcement names the account, the sender's display name and the subject, with
    // pauses between them.
    EXPECT_EQ(
        p.core.FMailEvents.front().EventText,
        QStringLiteral(
            "Postfach <silence msec=\"500\"/> Privat<silence msec=\"500\"/> Nachricht von: "
            "<silence msec=\"500\"/> Anna<silence msec=\"500\"/> Betreff <silence msec=\"500\"/>Treffen"));
    // The friend's mail is learned as good even though it was never scored.
    EXPECT_GT(p.content.Tokenizer().NumWordsLearned(), 0); // learned as good
}

TEST(Classifier, NoneIsFoeMarksUnknownSendersAsSpam)
{
    Pipeline p;
    // With NoneIsFoe an unknown sender is blacklisted with 101 foe points and marked as spam,
    // without the "Absender in Blacklist" finding.
    p.core.Options.NoneIsFoe = true;
    const TMailInformation& mail =
        p.Classify(Message(QStringLiteral("x@unknown.example"), QStringLiteral("Hi")));
    EXPECT_TRUE(mail.BlackListed);
    EXPECT_FALSE(mail.RuleList.contains(QStringLiteral("Absender in Blacklist")));
    EXPECT_EQ(mail.FoeSpamPoints, 101);
    EXPECT_TRUE(mail.Spam);
    EXPECT_TRUE(mail.RuleList.isEmpty()); // no later stage ran
    // The spoken sender splits the address at the at-sign, with both a backslash pause marker and
    // silence tags.
    EXPECT_TRUE(p.Spoken(QStringLiteral(
        "Nachricht von: \\pau=500\\ x<silence msec=\"500\"/> äd <silence msec=\"500\"/> unknown.example")));

    // Without a sender address nobody is a foe.
    const TMailInformation& anonymous = p.Classify(Message(QString(), QStringLiteral("Leer")));
    EXPECT_FALSE(anonymous.BlackListed);
    EXPECT_TRUE(p.Spoken(QStringLiteral("Keine Angabe")));
}

TEST(Classifier, FoeToDeleteIsPendingOnceAndGoesOn)
{
    Pipeline p;
    p.core.Options.BlackListedSpam = false; // "löschen"
    p.classifier.Lists.FFoes.Add(QStringLiteral("spam.example"));
    TFilterRule& rule = p.AddRule(RuleArea::Subject, RuleCompare::Contains, QStringLiteral("Angebot"), 0);
    rule.DeleteFromServer = true;
    // An unclassified first mail puts the foe mail at index 1, which is queued for deletion as 2.
    p.Add(Message(QStringLiteral("a@ok.example"), QStringLiteral("erste")));
    const TMailInformation& mail =
        p.Classify(Message(QStringLiteral("b@spam.example"), QStringLiteral("Angebot")));
    // The foe entry and a deleting rule both hit, yet the mail is queued only once.
    EXPECT_EQ(p.core.FPendingDeletes, (TIntArray{2}));
    EXPECT_TRUE(mail.BlackListed);
    EXPECT_FALSE(mail.Spam);
    EXPECT_TRUE(mail.RuleList.contains(QStringLiteral("Absender in Blacklist")));
    // Deleting does not end classification: the content stage still adds its one finding.
    EXPECT_TRUE(mail.RuleList.filter(QStringLiteral("Intelligenter Filter")).size() == 1); // later stages ran
    EXPECT_TRUE(p.port.Saw(QStringLiteral("DELETE BlackList")));

    p.core.FPendingDeletes.clear();
    TMailInformation& guarded = p.Add(Message(QStringLiteral("c@spam.example"), QStringLiteral("Hallo")));
    guarded.IsProtected = true;
    // A protected foe mail is not queued, and the log says why.
    p.classifier.ClassifyMail(0, 2, Stage::FriendFoe, true);
    EXPECT_TRUE(p.core.FPendingDeletes.empty());
    EXPECT_TRUE(p.port.Saw(QStringLiteral("DELETE BlackList <-- Protected")));
}

TEST(Classifier, SignatureListingPointsOrSpam)
{
    struct Case
    {
        const char* name;
        bool points;
        bool dnsOn;
        int expectedPoints;
        bool spam;
        const char* event;
    };
    // The points option gives 50 extern points, below spam; the spam option gives 101 and marks
    // spam; the signature file hits even with the DNS lookups off.
    const Case cases[] = {
        {"points under the limit", true, true, 50, false, "Halvenstor Signature -->Spampoints"},
        {"marked as spam", false, true, 101, true, "Halvenstor Signature -->Spam"},
        {"signature works without external sources", false, false, 101, true, "Halvenstor Signature -->Spam"},
    };
    for (const Case& c : cases) {
        Pipeline p;
        p.core.Options.BlocklistServers.clear();
        p.core.Options.BlacklistPoints = c.points;
        p.core.Options.BlacklistSpam = !c.points;
        p.core.Options.BlacklistActivated = c.dnsOn;
        // The entry matches the body despite the different case.
        p.classifier.FSignatures.LoadFromLines({QStringLiteral("billige pillen=S")});
        const TMailInformation& mail =
            p.Classify(Message(QStringLiteral("a@b.example"), QStringLiteral("Angebot"), {},
                               {QStringLiteral("Hier BILLIGE Pillen kaufen")}));
        EXPECT_EQ(mail.ExternSpamPoints, c.expectedPoints) << c.name;
        EXPECT_EQ(mail.Spam, c.spam) << c.name;
        EXPECT_TRUE(mail.ExternBlackListed) << c.name;
        EXPECT_TRUE(mail.RuleList.contains(
            QStringLiteral("Extern als Spamquelle gelistet\r\ndurch: Halvenstor Signaturdatei")))
            << c.name;
        EXPECT_TRUE(p.port.Saw(QString::fromUtf8(c.event))) << c.name;
    }
}

TEST(Classifier, BlocklistZoneListsTheSender)
{
    Pipeline p;
    TDnsStub stub;
    stub.Answer(QStringLiteral("7.2.0.192.bl.test"), {QStringLiteral("127.0.0.2")});
    p.classifier.SetResolverOptions({stub.ServerText(), 2000, 1});
    p.core.Options.BlocklistServers.clear();
    p.core.Options.AddBlocklistServer(QStringLiteral("bl.test"), true);
    const TMailInformation& mail =
        p.Classify(Message(QStringLiteral("a@b.example"), QStringLiteral("Hallo")));
    EXPECT_TRUE(mail.Spam);
    EXPECT_TRUE(mail.RuleList.contains(QStringLiteral("Extern als Spamquelle gelistet\r\ndurch: bl.test")));
    EXPECT_TRUE(p.port.Saw(QStringLiteral("Blacklisted -->Spam")));
}

TEST(Classifier, RulePointsAddUpAndReachTheLimit)
{
    Pipeline p;
    // 60 + 40 = 100, exactly the limit, which counts as spam; the lowercase "gewinn" matches
    // "Gewinn".
    p.AddRule(RuleArea::Subject, RuleCompare::Contains, QStringLiteral("gewinn"), 60);
    p.AddRule(RuleArea::Body, RuleCompare::Contains, QStringLiteral("sofort"), 40);
    const TMailInformation& mail =
        p.Classify(Message(QStringLiteral("a@b.example"), QStringLiteral("Ihr Gewinn"), {},
                           {QStringLiteral("Jetzt sofort antworten")}));
    EXPECT_EQ(mail.RuleSpamPoints, 100);
    EXPECT_TRUE(mail.Spam); // exactly the limit is spam
    EXPECT_EQ(mail.RuleList.filter(QStringLiteral("enthält")).size(), 2);
    // Learned as bad: the score was at or below the limit.
    EXPECT_GT(p.content.Tokenizer().NumWordsLearned(), 0);
}

TEST(Classifier, SuspiciousAttachmentAndContent)
{
    Pipeline p;
    p.classifier.FSignatures.LoadFromLines({QStringLiteral("eval(unescape(=V")});
    TMailInformation& withAttachment =
        p.Add(Message(QStringLiteral("a@b.example"), QStringLiteral("Rechnung")));
    // The uppercase ".EXE" attachment is flagged, and only it is named in the finding.
    withAttachment.Attachments = {QStringLiteral("rechnung.pdf"), QStringLiteral("Setup.EXE")};
    p.classifier.ClassifyMail(0, 0, Stage::All, true);
    EXPECT_TRUE(withAttachment.IsVirus);
    EXPECT_TRUE(withAttachment.RuleList.contains(QStringLiteral("Mail enthält Dateianhang Setup.EXE")));

    // Even 150 rule points leave Spam false, because the virus finding ends classification before
    // the final decision; the mail also stays unread.
    p.AddRule(RuleArea::Subject, RuleCompare::Contains, QStringLiteral("Skript"), 150);
    const TMailInformation& script =
        p.Classify(Message(QStringLiteral("a@b.example"), QStringLiteral("Skript"), {},
                           {QStringLiteral("<script>eval(unescape('%41'))</script>")}));
    EXPECT_TRUE(script.IsVirus);
    EXPECT_TRUE(
        script.RuleList.contains(QStringLiteral("Mail enthält verdächtigen Inhalt eval(unescape(=V")));
    EXPECT_FALSE(script.Spam); // ended before the final decision
    EXPECT_FALSE(script.AlreadyRead);

    // With VirusActive off, neither an executable attachment nor the signature sets IsVirus.
    p.core.Options.VirusActive = false;
    TMailInformation& off = p.Add(Message(QStringLiteral("a@b.example"), QStringLiteral("Aus"), {},
                                          {QStringLiteral("eval(unescape(")}));
    off.Attachments = {QStringLiteral("x.exe")};
    p.classifier.ClassifyMail(0, 2, Stage::All, true);
    EXPECT_FALSE(off.IsVirus);
}

TEST(Classifier, RerunningOneStage)
{
    Pipeline p;
    // RulesForFriends lets the later stages run for a friend, so single stages can be rerun below.
    p.core.Options.RulesForFriends = true;
    p.classifier.Lists.FFriends.Add(QStringLiteral("b.example"));
    TMailInformation& mail = p.Classify(Message(QStringLiteral("a@b.example"), QStringLiteral("Hallo")));
    const int events = static_cast<int>(p.core.FMailEvents.size());
    // Rerunning only the friend stage appends a second whitelist finding instead of replacing it.
    p.classifier.ClassifyMail(0, 0, Stage::FriendFoe, true);
    EXPECT_EQ(mail.RuleList.count(QStringLiteral("Absender in Whitelist")), 2); // appended
    p.classifier.ClassifyMail(0, 0, Stage::Rules, true);
    EXPECT_TRUE(mail.RuleList.isEmpty()); // the rule stage clears the findings
    // The mail is made unread again to show that even then a single-stage run announces nothing.
    mail.AlreadyRead = false;
    p.classifier.ClassifyMail(0, 0, Stage::Rules, true);
    EXPECT_EQ(static_cast<int>(p.core.FMailEvents.size()), events); // no announcement for one stage
}

TEST(Classifier, ContentScoreAtTheLimitIsLogged)
{
    Pipeline p;
    TMailInformation& mail = p.Classify(Message(QStringLiteral("a@b.example"), QStringLiteral("Hallo")));
    const int score = mail.BayesPoints();
    EXPECT_FALSE(p.port.Saw(QStringLiteral("Spamwahrscheinlichkeit über Limit")));
    // Raising the limit to the score itself shows that equality counts; the rerun keeps the score
    // unchanged.
    p.core.Options.BayesLimit = score; // a score equal to the limit counts
    p.classifier.ClassifyMail(0, 0, Stage::Content, true);
    EXPECT_EQ(mail.BayesPoints(), score);
    EXPECT_TRUE(mail.RuleList.contains(
        QStringLiteral("Intelligenter Filter\r\nSpamwahrscheinlichkeit bei %1").arg(score)));
    EXPECT_TRUE(p.port.Saw(QStringLiteral("Spamwahrscheinlichkeit über Limit")));
}

TEST(Classifier, VerdictLabelOrder)
{
    struct Case
    {
        const char* name;
        std::function<void(TMailInformation&)> set;
        const char* text;
        int image;
        bool spam;
    };
    // Order seen in these cases: friend and protection beat the virus flag, the virus flag beats
    // importance, a foe beats points, and an extern listing changes the text but keeps the image;
    // 100 rule points and 90 content points sit exactly at the limits passed below.
    const Case cases[] = {
        {"nothing", [](TMailInformation&) {}, "OK???", 13, false},
        {"important", [](TMailInformation& m) { m.Important = true; }, "Wichtig", 4, false},
        {"points", [](TMailInformation& m) { m.RuleSpamPoints = 100; }, "Filter", 16, true},
        {"content", [](TMailInformation& m) { m.SetBayesPoints(90); }, "K.I. Filter", 16, true},
        {"foe over points",
         [](TMailInformation& m) {
             m.RuleSpamPoints = 200;
             m.BlackListed = true;
         },
         "Feind!!", 17, true},
        {"extern keeps image",
         [](TMailInformation& m) {
             m.ExternBlackListed = true;
             m.Important = true;
         },
         "Extern gelistet!!", 4, false},
        {"friend",
         [](TMailInformation& m) {
             m.FriendListed = true;
             m.IsVirus = true;
         },
         "Freund!!", 7, false},
        {"protected",
         [](TMailInformation& m) {
             m.IsProtected = true;
             m.IsVirus = true;
         },
         "OK???", 10, false},
        {"virus",
         [](TMailInformation& m) {
             m.IsVirus = true;
             m.Important = true;
         },
         "Virus???", 18, false},
    };
    for (const Case& c : cases) {
        TMailInformation mail;
        mail.New = false;
        c.set(mail);
        // VerdictLabel also sets mail.Spam, which each case checks.
        const TVerdictLabel label = VerdictLabel(mail, 100, 90, true);
        EXPECT_EQ(label.Text, QString::fromUtf8(c.text)) << c.name;
        EXPECT_EQ(label.Image, c.image) << c.name;
        EXPECT_EQ(mail.Spam, c.spam) << c.name;
    }
    TMailInformation fresh;
    fresh.New = true;
    // A new mail gets a bold "(Neu) " prefix in the HTML form.
    EXPECT_EQ(VerdictLabel(fresh, 100, 90, false).Html(), QStringLiteral("<b>(Neu) </b>OK???"));
    TMailInformation scored;
    scored.SetBayesPoints(95);
    // With the last argument false the content score is ignored, so 95 is still OK.
    EXPECT_EQ(VerdictLabel(scored, 100, 90, false).Text, QStringLiteral("OK???")); // content filter off
}

TEST(Classifier, ReapplyAndHowRated)
{
    Pipeline p;
    p.Add(Message(QStringLiteral("a@b.example"), QStringLiteral("eins")));
    p.Add(Message(QStringLiteral("c@d.example"), QStringLiteral("zwei")));
    int refreshed = 0;
    // Counts refreshes to show the whole pass refreshes the list once.
    p.port.Hooks.Classify.refreshMailList = [&refreshed] { ++refreshed; };
    p.classifier.ReapplyAllFilters();
    EXPECT_EQ(refreshed, 1);
    // Progress reaches 100/100 and is then reset to 0/0 as the last log entry.
    EXPECT_TRUE(p.port.Saw(QStringLiteral("progress:  100/100")));
    EXPECT_TRUE(p.core.FMailEvents.empty()); // no announcements
    EXPECT_EQ(p.port.log.last(), QStringLiteral("progress:  0/0"));

    // A null mail gives a notice; for a mail, the dialog shows its findings joined with CRLF.
    p.classifier.ShowHowRated(nullptr, 0);
    EXPECT_TRUE(p.port.Saw(QStringLiteral("<b>Keine Nachricht ausgewählt!</b>")));
    p.classifier.ShowHowRated(p.account.Mails.Items(0), 1);
    EXPECT_EQ(p.port.dialogs.back().Message, p.account.Mails.Items(0)->RuleList.join(QStringLiteral("\r\n")));
}
