// SPDX-License-Identifier: GPL-3.0-or-later
// Rule stage speed: the shipped base rules plus generated rules against generated messages, and the
// pathological wildcard pattern against a 100 KB header.
//   cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DPRAVON_BUILD_BENCH=ON
//   cmake --build build/release --target bench_rules && build/release/bench/bench_rules
#include "classify/RuleActions.h"
#include "classify/RulesFile.h"
#include "classify/WildcardExpression.h"
#include "core/PravonCore.h"
#include "core/QuietUiPort.h"
#include "model/TMailInformation.h"

#include <QFileInfo>
#include <benchmark/benchmark.h>
#include <random>

namespace {

// German and English words, some typical of spam. "Grüße" is non-ASCII and is decoded with
// fromUtf8 in Words.
const char* const kWords[] = {"Gewinn",  "Rechnung", "casino",  "bonus",    "Angebot", "Termin",   "meeting",
                              "invoice", "Grüße",    "Konto",   "gesperrt", "viagra",  "Schufa",   "Kredit",
                              "weight",  "loss",     "Projekt", "Bericht",  "Million", "Euro",     "urgent",
                              "Hallo",   "Freitag",  "lottery", "winner",   "Paket",   "Lieferung"};

// Draws count words uniformly with replacement. After every 12th word a CRLF is added instead of a
// space, so 13 words give one line break after the 12th, and the text always ends with a
// separator.
QString Words(std::mt19937& random, int count)
{
    QString text;
    std::uniform_int_distribution<std::size_t> pick(0, std::size(kWords) - 1);
    for (int i = 0; i < count; ++i) {
        text += QString::fromUtf8(kWords[pick(random)]);
        text += (i % 12 == 11) ? QStringLiteral("\r\n") : QStringLiteral(" ");
    }
    return text;
}

// The fixed seed gives the same messages on every run. Each header has 25 Received lines plus a
// Subject line. Every fifth message, from index 0, carries one attachment name, and the From
// domains cycle through 7 values.
std::vector<TMailInformation> Messages(int count)
{
    std::mt19937 random(4711);
    std::vector<TMailInformation> mails;
    for (int i = 0; i < count; ++i) {
        TMailInformation mail;
        mail.New = true;
        mail.From = QStringLiteral("Absender %1 <user%1@example%2.com>").arg(i).arg(i % 7);
        mail.Subject = Words(random, 6);
        mail.MailTo = QStringLiteral("ich@example.org");
        mail.Body = Words(random, 600);
        for (int h = 0; h < 25; ++h)
            mail.FullHeader += QStringLiteral("Received: from host%1.example.net (10.0.%2.%3) by mx; %4\r\n")
                                   .arg(h)
                                   .arg(i % 250)
                                   .arg(h)
                                   .arg(Words(random, 4));
        mail.FullHeader += QStringLiteral("Subject: ") + mail.Subject + QStringLiteral("\r\n");
        if (i % 5 == 0)
            mail.Attachments = QStringList{QStringLiteral("rechnung%1.pdf").arg(i)};
        mails.push_back(mail);
    }
    return mails;
}

// Area cycles through 0 to 8 and Compare through 0 to 5, so rule 10 gets Area 1 and Compare 4.
// Compare 4 gets a wildcard text with OR and NEAR, Compare 5 a regular-expression-like text, and
// the other values a plain word with a digit. Every rule is active and worth one spam point.
TFilterRules GeneratedRules(int count)
{
    std::mt19937 random(815);
    TFilterRules rules;
    for (int i = 0; i < count; ++i) {
        TFilterRule rule;
        rule.Name = QStringLiteral("Regel%1").arg(i);
        rule.Active = true;
        rule.Area = static_cast<quint8>(i % 9);
        rule.Compare = static_cast<quint8>(i % 6);
        const QString word = Words(random, 1).trimmed() + QString::number(i % 10);
        switch (rule.Compare) {
        case 4:
            // The two extra word draws here shift the random sequence for all later rules.
            rule.Text = word.left(4) + QStringLiteral("* OR (") + Words(random, 1).trimmed() +
                        QStringLiteral(" NEAR ") + Words(random, 1).trimmed() + QStringLiteral(")");
            break;
        case 5:
            rule.Text = QStringLiteral("\\b") + word.left(5) + QStringLiteral("\\w*\\s+\\d+");
            break;
        default:
            rule.Text = word;
            break;
        }
        rule.Spam = true;
        rule.Points = 1;
        rules.push_back(rule);
    }
    return rules;
}

void BM_RuleStage(benchmark::State& state)
{
    TQuietUiPort port;
    port.mailPageInFront = true;
    TPravonCore core(port);
    // The shipped rules beside this source's folder.
    const QString base =
        QFileInfo(QString::fromUtf8(__FILE__)).absolutePath() + QStringLiteral("/../data/BaseRules.rul");
    RulesFile::LoadRulesFile(base, &core.FRules);
    // Every shipped rule is activated, so inactive ones are measured too.
    for (TFilterRule& rule : core.FRules)
        rule.Active = true;
    // The argument is 0 or 1000 generated rules added on top of the base rules.
    const TFilterRules generated = GeneratedRules(static_cast<int>(state.range(0)));
    core.FRules.insert(core.FRules.end(), generated.begin(), generated.end());
    std::vector<TMailInformation> mails = Messages(100);
    TRuleRun run;
    std::size_t next = 0;
    for (auto _ : state) {
        // The 100 messages are reused in rotation. Rule points, the rule list and pending deletes
        // are reset each time, so results from earlier passes neither add up nor grow.
        TMailInformation& mail = mails[next++ % mails.size()];
        mail.RuleSpamPoints = 0;
        mail.RuleList.clear();
        core.FPendingDeletes.clear();
        ApplyRules(core, mail, run);
        benchmark::DoNotOptimize(mail.RuleSpamPoints);
    }
    // Each iteration classifies exactly one message.
    state.SetItemsProcessed(state.iterations()); // messages per second
    state.counters["rules"] = static_cast<double>(core.FRules.size());
}
BENCHMARK(BM_RuleStage)->Arg(0)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_PathologicalPattern(benchmark::State& state)
{
    // The pattern is 1000 "*?" pairs followed by "z". The header is 102,400 'a' characters with no
    // 'z', so the match must fail after exploring the whole pattern.
    QString pattern;
    for (int i = 0; i < 1000; ++i)
        pattern += QStringLiteral("*?");
    pattern += QStringLiteral("z");
    const QString header = QString(100 * 1024, QLatin1Char('a'));
    TWildcardExpression expression;
    expression.Parse(pattern);
    for (auto _ : state)
        benchmark::DoNotOptimize(expression.Matches(header, 80));
}
BENCHMARK(BM_PathologicalPattern)->Unit(benchmark::kMillisecond);

} // namespace
