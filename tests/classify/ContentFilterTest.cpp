// SPDX-License-Identifier: GPL-3.0-or-later
#include "classify/ContentFilter.h"

#include "PrintTo.h"
#include "RecordingUiPort.h"
#include "TempDir.h"
#include "app/ExitSaving.h"
#include "classify/ContentFilterWiring.h"
#include "core/PravonCore.h"
#include "model/TMailInformation.h"

#include <QDir>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <tuple>
#include <gtest/gtest.h>

namespace {
TMailInformation Mail(const QString& subject, const QString& body)
{
    TMailInformation mail;
    mail.Subject = subject;
    mail.Body = body;
    return mail;
}
} // namespace

TEST(ContentFilter, ProgramSettings)
{
    TContentFilter filter;
    const TZNTokenizer& t = filter.Tokenizer();
    EXPECT_EQ(t.MinTokenSize(), 5u);
    EXPECT_EQ(t.MaxTokenSize(), 25u);
    EXPECT_EQ(t.NoGoodEntryFactor(), 90u);
    EXPECT_EQ(t.NoBadEntryFactor(), 10u);
    EXPECT_EQ(t.NoGoodNoBadEntryFactor(), 30u);
    EXPECT_EQ(t.GoodLeadFactor(), 2u);
    EXPECT_FALSE(t.AllowNumericOnlyTokens());
}

TEST(ContentFilter, TokenFilter)
{
    const struct
    {
        QString token;
        bool accepted;
    } rows[] = {
        {QStringLiteral("hello"), true},
        {QStringLiteral("12345"), true},     // numbers are accepted despite the component's own rule
        {QStringLiteral("abc12def"), false}, // digits directly followed by letters
        {QStringLiteral("12abc"), false},
        {QStringLiteral("abc12"), true},        // digits at the end are fine
        {QStringLiteral("helloWorldx"), false}, // lower-upper-lower
        {QStringLiteral("HELLOworldX"), false}, // upper-lower-upper
        {QStringLiteral("Hello"), true},
        {QStringLiteral("HELLO"), true},
        {QStringLiteral("gro\u00DFeR"), true},            // only the listed letters count
        {QStringLiteral("b\u00FCro\u00D6ffnung"), false}, // lower, "Ö", lower
        {QStringLiteral("ABC\u00E4\u00F6X"), false},      // upper, "äö", upper
        {QStringLiteral("abc12def@host"), true},          // rejected at first, but holds an address-like part
        {QStringLiteral("x9yAbc@b"), true},
        {QStringLiteral("ab1cd@"), false}, // "@" without a following part
        {QStringLiteral("a1b@"), true},    // the letters run into "@", which the pattern excludes
    };
    TContentFilter filter;
    for (const auto& row : rows) {
        bool add = !row.accepted;
        filter.BayesTokenFound(row.token, add);
        EXPECT_EQ(add, row.accepted) << row.token.toStdString();
    }
}

TEST(ContentFilter, ExtractAddressesAndUrls)
{
    const struct
    {
        QString text;
        QStringList found;
    } rows[] = {
        {QStringLiteral(
             "Schreib an info@example.de oder besuche http://www.example.com/path/index.html heute"),
         {QStringLiteral("info@example.de"), QStringLiteral("http://www.example.com/path/index.html")}},
        {QStringLiteral("FTP://files.example.org/pub and Max.Muster@Mail.Example.COM."),
         {QStringLiteral("FTP://files.example.org/pub"), QStringLiteral("Max.Muster@Mail.Example.COM")}},
        {QStringLiteral("a@b.toolong x@y.de"), {QStringLiteral("x@y.de")}},
        {QStringLiteral("https://secure.example.com"), {}},
        {QStringLiteral("M\u00FCller m\u00FCller@example.de"), {QStringLiteral("ller@example.de")}},
        {QStringLiteral("nothing here"), {}},
    };
    TContentFilter filter;
    for (const auto& row : rows)
        EXPECT_EQ(filter.ExtractAddressesAndUrls(row.text), row.found) << row.text.toStdString();
}

// The search is tried only before each "@" and "://"; it must find what a search from every position
// finds (here Qt's engine with the same pattern and options).
TEST(ContentFilter, AddressesAndUrlsAsAFullSearchFindsThem)
{
    const QString texts[] = {
        QStringLiteral("a@b@c.de x@@y.de @z.de q@ r@s.t"),
        QStringLiteral("http://http://x.de/a ftp:/x.de ftp://y.de/ HTTP://z.de/a/b.c/"),
        QStringLiteral("x@y.dehttp://a.bc/d mail:x@y.de, url:http://a.b.c/d/e"),
        QStringLiteral("\u212Aarl@example.de \u017Fepp@example.de Gr\u00FC\u00DFe.an@x.de"),
        QStringLiteral("name.-_x@host-1.example.co.uk. und wieder: ende@x.de"),
        QString(300, u'a') + QStringLiteral("@example.de ") + QString(300, u'b') + QStringLiteral(" c@d.ef"),
        QString(300, u'a') + QStringLiteral("!@x ") + QString(50, u'.') + QStringLiteral("a@y.de"),
        QStringLiteral("mehr als drei: a@b.info, a@b.de\r\nhttp://x.de/\u00E4 \U0001F600@x.de"),
    };
    const QRegularExpression reference(
        QStringLiteral(R"((\b([_a-z0-9-]+(\.[_a-z0-9-]+)*)@([_a-z0-9-]+(\.[_a-z0-9-]+)*)\.([a-z]{2,3})\b|)"
                       R"((FTP|HTTP)://([_a-z\d\-]+(\.[_a-z\d\-]+)+)(([_a-z\d\-\\\./]+[_a-z\d\-\\/])+)*))"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    ASSERT_TRUE(reference.isValid());
    TContentFilter filter;
    for (const QString& text : texts) {
        QStringList expected;
        for (auto it = reference.globalMatch(text); it.hasNext();)
            expected.append(it.next().captured(0));
        EXPECT_FALSE(expected.isEmpty()) << text.toStdString();
        EXPECT_EQ(filter.ExtractAddressesAndUrls(text), expected) << text.toStdString();
    }
}

TEST(ContentFilter, HostileUrlDoesNotStallTheSearch)
{
    // Nested repetitions in the URL pattern; a bounded search keeps this fast.
    TContentFilter filter;
    const QString body = QStringLiteral("http://a.bc/") + QString(20000, u'a') + QStringLiteral("! x@y.de");
    QElapsedTimer clock;
    clock.start();
    const QStringList found = filter.ExtractAddressesAndUrls(body);
    EXPECT_LT(clock.elapsed(), 20000);
    EXPECT_TRUE(found.contains(QStringLiteral("x@y.de")));
}

TEST(ContentFilter, BuildFilterText)
{
    TContentFilter filter;
    EXPECT_EQ(filter.BuildFilterText(
                  Mail(QStringLiteral("Hallo"), QStringLiteral("<b>Text</b> an a@b.de, http://x.de/y"))),
              QStringLiteral("Hallo Text an a@b.de, http://x.de/y a@b.de,http://x.de/y"));
    EXPECT_EQ(filter.BuildFilterText(Mail(QStringLiteral("Betreff"), QStringLiteral("nur &AMP; Text"))),
              QStringLiteral("Betreff nur & Text "));
}

TEST(ContentFilter, LearnMailThenJudge)
{
    TContentFilter filter;
    const TMailInformation spam =
        Mail(QStringLiteral("Billige Pillen"), QStringLiteral("Kaufen Sie Pillen jetzt"));
    const TMailInformation ham =
        Mail(QStringLiteral("Besprechung morgen"), QStringLiteral("Treffen um zehn im Buero"));
    EXPECT_LT(filter.Judge(spam), 50); // unknown tokens lean to wanted mail (30)
    EXPECT_GT(filter.LearnMail(spam, false), 0);
    EXPECT_GT(filter.LearnMail(ham, true), 0);
    EXPECT_GE(filter.Judge(spam), 90);
    EXPECT_LE(filter.Judge(ham), 10);
    const int words = filter.Tokenizer().NumWordsLearned();
    filter.UnlearnMail(spam, false);
    EXPECT_LT(filter.Tokenizer().NumWordsLearned(), words);
    EXPECT_EQ(filter.Tokenizer().LearnedCounts(u"Pillen"), nullptr);
}

TEST(ContentFilter, BrainSettingsGoThroughControlRangeAndSetter)
{
    TContentFilter filter;
    filter.ApplyBrainSettings(5, 20, 80, 40);
    const TZNTokenizer& t = filter.Tokenizer();
    EXPECT_EQ(t.GoodLeadFactor(), 5u);
    EXPECT_EQ(t.NoBadEntryFactor(), 20u);
    EXPECT_EQ(t.NoGoodEntryFactor(), 80u);
    EXPECT_EQ(t.NoGoodNoBadEntryFactor(), 40u);
    // Held to the controls' ranges first (GoodLeading 2..100), then refused by the setters.
    filter.ApplyBrainSettings(0, 50, 50, 100);
    EXPECT_EQ(t.GoodLeadFactor(), 2u);
    EXPECT_EQ(t.NoBadEntryFactor(), 20u);
    EXPECT_EQ(t.NoGoodEntryFactor(), 80u);
    EXPECT_EQ(t.NoGoodNoBadEntryFactor(), 40u);
}

TEST(ContentFilter, PumpsNotPerTokenAndIgnoresNestedWork)
{
    TRecordingUiPort port;
    TContentFilter filter(&port);
    int nested = -1;
    port.onPump = [&] { nested = filter.LearnMail(Mail(QStringLiteral("nested words"), QString()), true); };
    QString text;
    for (int i = 0; i < 20000; ++i)
        text += QStringLiteral("token%1 ").arg(i % 500);
    filter.Tokenizer().Learn(text, false);
    EXPECT_LE(port.pumpCount, 20000 / 32);
    if (port.pumpCount > 0) { // a slow machine pumped: the nested learning must have been refused
        EXPECT_EQ(nested, 0);
    }
    EXPECT_EQ(filter.Tokenizer().NumWordsLearned(), 500);
}

namespace {
// A learned table as the file holds it: token, good count, bad count.
QByteArray Table(std::initializer_list<std::tuple<const char*, int, int>> rows)
{
    QByteArray bytes;
    for (const auto& [token, good, bad] : rows)
        bytes += QByteArray(token) + "\r\n" + QByteArray::number(good) + "\r\n" + QByteArray::number(bad) + "\r\n";
    return bytes;
}
} // namespace

// The rows' values were computed outside the program with Python 3 (math only), for the table in use:
//   q(x, k) = exp(-x/2) * sum((x/2)**i / factorial(i) for i in range(k))   # chi-square tail, 2k degrees
//   p = (b / B**0.7) / (b / B**0.7 + g / G**0.7); f = (0.55 + n*p) / (1 + n), n = g + b; G, B the table's
//   totals; f = 0.55 for a token not in the table
//   fs = [f for each distinct token of the text if abs(f - 0.5) >= 0.1]
//   S = 1 - q(-2*sum(log(1-f)), len(fs)); H = 1 - q(-2*sum(log(f)), len(fs)); 100 * (1 + S - H) / 2
// No row lies within 0.1 of a rounding tie.
TEST(ContentFilter, FisherScoringOnAHandMadeTable)
{
    TTempDir dir;
    // Both classes hold 34 occurrences, so p is the plain share of bad counts.
    dir.Write(QStringLiteral("Pravon.afi"),
              Table({{"casino", 0, 7}, {"meeting", 7, 0}, {"wetter", 3, 3}, {"leicht", 2, 3},
                                 {"rabatt", 0, 3}, {"kollege", 2, 0}, {"gewinn", 1, 18}, {"abend", 19, 0}}));
    TContentFilter filter;
    filter.SetScoring(TContentFilter::ScoringFisher);
    ASSERT_TRUE(filter.LoadAtStart(dir.Path()));
    const struct
    {
        const char* text;
        int score;
    } rows[] = {
        {"", 50},                        // no tokens
        {"kurz wort", 50},               // only tokens below five characters
        {"unbekannt wetter leicht", 50}, // unknown 0.55, tied 0.507, 0.592: all within 0.1 of 0.5
        {"casino", 94},                  // 94.375: one strong spam token, f = 7.55 / 8
        {"meeting", 7},                  // 6.875: one strong ham token
        {"casino casino casino", 94},    // a repeated token counts once
        {"casino meeting", 52},          // 51.774: opposite counts, x above 0.5 tips it slightly
        {"rabatt kollege", 57},          // 57.347: 0.8875 against 0.183
        {"rabatt", 89},                  // 88.75: seen 3 times, (0.55 + 3) / 4
        {"kollege", 18},                 // 18.333
        {"casino rabatt wetter", 97},    // 97.383: the tied token is left out
        {"casino kollege", 64},          // 64.456
        {"gewinn meeting kollege", 37},  // 36.648
        {"casino rabatt gewinn", 99},    // 99.012
    };
    for (const auto& row : rows) {
        EXPECT_EQ(filter.FisherProbability(QString::fromLatin1(row.text)), row.score) << row.text;
        EXPECT_EQ(filter.Judge(Mail(QString::fromLatin1(row.text), QString())), row.score) << row.text;
    }

    // Six times as much wanted as unwanted mail learned (18 against 3 occurrences). "wetter" (3 good, 1 bad)
    // would be 64 with the plain shares and 31 with the raw counts; the class sizes raised to 0.7 give
    // p = 0.539, f = 0.541, inside the deviation cut.
    dir.Write(QStringLiteral("Pravon.afi"),
              Table({{"casino", 0, 2}, {"meeting", 6, 0}, {"wetter", 3, 1}, {"abend", 9, 0}}));
    ASSERT_TRUE(filter.LoadAtStart(dir.Path()));
    EXPECT_EQ(filter.FisherProbability(QStringLiteral("wetter")), 50);
    EXPECT_EQ(filter.FisherProbability(QStringLiteral("casino")), 85);         // 85.000: only bad counts
    EXPECT_EQ(filter.FisherProbability(QStringLiteral("meeting casino")), 42); // 41.790
    // Learning keeps the totals up to date: twelve unwanted occurrences of another token (15 against 18)
    // and "wetter" now leans to wanted mail: 32.975.
    for (int i = 0; i < 12; ++i)
        filter.LearnMail(Mail(QStringLiteral("anderes"), QString()), false);
    EXPECT_EQ(filter.FisherProbability(QStringLiteral("wetter")), 33);
}

namespace {
// A core as the start-up leaves it: data folder set, filter wired and loaded, start-up complete.
struct TCoreRun
{
    explicit TCoreRun(const TTempDir& dir) : core(port)
    {
        core.Dirs.DataDir = dir.Path() + QLatin1Char('/');
        core.Dirs.ProgramName = QStringLiteral("Pravon");
        WireContentFilter(core);
        label = LoadContentFilterAtStart(core);
        core.FStartupComplete = true;
    }
    TRecordingUiPort port;
    TPravonCore core;
    QString label;
};
} // namespace

TEST(ContentFilterStore, StartAndExitFollowTheGrowthRule)
{
    TTempDir dir;
    const QString afi = QStringLiteral("Pravon.afi");
    {
        // No file: nothing loaded, the table is written at exit.
        TCoreRun run(dir);
        EXPECT_EQ(run.label, QStringLiteral("Die K.I. kennt 0 Begriffe"));
        run.core.ContentFilter.LearnMail(Mail(QStringLiteral("erste Nachricht"), QString()), true);
        SaveOnExit(run.core);
        EXPECT_EQ(dir.Read(afi), run.core.ContentFilter.Tokenizer().SaveToBytes());
    }
    {
        // Counts of known tokens changed but no new token: the file stays as it is.
        TCoreRun run(dir);
        EXPECT_EQ(run.label, QStringLiteral("Die K.I. kennt 2 Begriffe"));
        EXPECT_EQ(run.core.ContentFilter.WordsAtLoad(), 2);
        const QByteArray before = dir.Read(afi);
        run.core.ContentFilter.LearnMail(Mail(QStringLiteral("erste Nachricht"), QString()), false);
        SaveOnExit(run.core);
        EXPECT_EQ(dir.Read(afi), before);
    }
    {
        // Grown: written through the temporary file and the swap, nothing left behind.
        TCoreRun run(dir);
        run.core.ContentFilter.LearnMail(Mail(QStringLiteral("zweite Nachricht"), QString()), false);
        SaveOnExit(run.core);
        EXPECT_EQ(dir.Read(afi), run.core.ContentFilter.Tokenizer().SaveToBytes());
        // The empty friend and foe lists of the core are written too; no temporary or backup file is left.
        EXPECT_EQ(QDir(dir.Path()).entryList(QDir::Files),
                  QStringList({afi, QStringLiteral("Pravon.blf"), QStringLiteral("Pravon.wlf")}));
    }
    {
        // After a reset the file is gone and the remembered count is 0: the exit writes what is learned next.
        TCoreRun run(dir);
        EXPECT_EQ(run.label, QStringLiteral("Die K.I. kennt 3 Begriffe"));
        run.port.answers.push_back({TDialogResult::Yes, false});
        ASSERT_TRUE(AskAndResetContentFilter(run.core));
        EXPECT_FALSE(dir.Exists(afi));
        EXPECT_EQ(run.core.ExitHooks.FilterWordsAtLoad, 0);
        run.core.ContentFilter.LearnMail(Mail(QStringLiteral("neu"), QStringLiteral("danach")), true);
        SaveOnExit(run.core);
    }
    TCoreRun last(dir);
    EXPECT_EQ(last.label, QStringLiteral("Die K.I. kennt 1 Begriffe"));
}

TEST(ContentFilterStore, LoadedSettingsReachTheFilter)
{
    TTempDir dir;
    TCoreRun run(dir);
    TOptions options;
    options.GoodLeading = 7;
    options.NoBad = 60; // beyond the setter's 1..49: refused, the old value stays
    options.NoGood = 95;
    options.NoGoodNoBad = 35;
    ASSERT_TRUE(run.core.SettingsHooks.applyContentFilter);
    run.core.SettingsHooks.applyContentFilter(options);
    const TZNTokenizer& t = run.core.ContentFilter.Tokenizer();
    EXPECT_EQ(t.GoodLeadFactor(), 7u);
    EXPECT_EQ(t.NoBadEntryFactor(), 10u);
    EXPECT_EQ(t.NoGoodEntryFactor(), 95u);
    EXPECT_EQ(t.NoGoodNoBadEntryFactor(), 35u);
}

TEST(ContentFilterStore, ResetAsksAndDeletesTheTable)
{
    TTempDir dir;
    TContentFilter filter;
    filter.LearnMail(Mail(QStringLiteral("etwas gelernt"), QString()), true);
    filter.Tokenizer().SaveToFile(dir.File(QStringLiteral("Pravon.afi")));
    TRecordingUiPort port;
    port.answers.push_back({TDialogResult::No, false});
    EXPECT_FALSE(filter.AskAndReset(port, dir.Path()));
    EXPECT_EQ(filter.Tokenizer().NumWordsLearned(), 2);
    EXPECT_TRUE(dir.Exists(QStringLiteral("Pravon.afi")));
    ASSERT_EQ(port.dialogs.size(), 1u);
    EXPECT_EQ(port.dialogs[0].Title, QStringLiteral("Halvenstor Pravon"));
    EXPECT_EQ(port.dialogs[0].Icon, TDialogIcon::Warning);
    EXPECT_TRUE(port.dialogs[0].Message.startsWith(
        QStringLiteral("WARNUNG: Der intelligente Inhaltsfilter wird komplett \r\n")));
    port.answers.push_back({TDialogResult::Yes, false});
    EXPECT_TRUE(filter.AskAndReset(port, dir.Path()));
    EXPECT_EQ(filter.Tokenizer().NumWordsLearned(), 0);
    EXPECT_EQ(filter.WordsAtLoad(), 0);
    EXPECT_FALSE(dir.Exists(QStringLiteral("Pravon.afi")));
    EXPECT_EQ(filter.KnowledgeText(), QStringLiteral("Die K.I. kennt 0 Begriffe"));
}

TEST(ContentFilterStore, LearningFromTheMailListRescoresAndReports)
{
    TTempDir dir;
    TCoreRun run(dir);
    run.core.Options.AIFilter = true;
    TAccount& account = run.core.AddAccount();
    account.Enabled = true;
    account.Mails.Add(Mail(QStringLiteral("Gewinnspiel Casino Bonus"), QStringLiteral("Jetzt Bonus sichern")));
    QStringList knowledge;
    int refreshed = 0;
    run.core.Port().Hooks.Classify.showKnowledge = [&knowledge](const QString& text) { knowledge << text; };
    run.core.Port().Hooks.Classify.refreshMailList = [&refreshed] { ++refreshed; };

    // Nothing focused: the error, and the scores are still renewed.
    LearnFromMailList(run.core, nullptr, false, false);
    EXPECT_TRUE(run.port.Saw(QStringLiteral("Keine Nachricht ausgewählt!")));
    EXPECT_EQ(refreshed, 1);
    EXPECT_EQ(run.core.ContentFilter.Tokenizer().NumWordsLearned(), 0);

    // A focused row that is not selected learns nothing.
    LearnFromMailList(run.core, account.Mails.Items(0), false, false);
    EXPECT_EQ(run.core.ContentFilter.Tokenizer().NumWordsLearned(), 0);

    LearnFromMailList(run.core, account.Mails.Items(0), true, false);
    const int words = run.core.ContentFilter.Tokenizer().NumWordsLearned();
    EXPECT_GT(words, 0);
    EXPECT_EQ(knowledge.last(), QStringLiteral("Die K.I. kennt %1 Begriffe").arg(words));
    EXPECT_TRUE(run.port.Saw(QStringLiteral("kennt jetzt <b>%1</b> Begriffe").arg(words)));
    EXPECT_EQ(refreshed, 3);
}
