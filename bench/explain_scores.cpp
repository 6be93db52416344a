// SPDX-License-Identifier: GPL-3.0-or-later
// Explains content scores: for each message file, both scorings, what the standard scoring would give
// with one of its rules changed, and the 15 tokens that decide it (learned counts, probabilities).
//   explain_scores [--fisher] [--old-preview] DATA_DIR FILE...
//   explain_scores --dump DATA_DIR FILE...
// The tokens are those that decide the standard scoring (most significant first), with --fisher those that
// decide the second one (farthest from 0.5 first). --old-preview builds the body preview as it was before
// the mend: from raw line h - 1 (h = unfolded header lines) to line 61, header text included.
// --dump prints, for offline trials of the scoring, the table's totals ("totals GOOD BAD") and for each
// message a line "= FILE" followed by one line "TOKEN<tab>OCCURRENCES<tab>GOOD<tab>BAD" per distinct token,
// as the real preview and tokenizer produce them.
// DATA_DIR holds the learned table "Pravon.afi" (for example the data folder of a bench_headless.sh run).
#include "classify/ContentFilter.h"
#include "core/TextCodec.h"
#include "mime/HeaderDecoder.h"
#include "model/TMailInformation.h"
#include "retrieval/MessageFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <algorithm>
#include <cstdio>

namespace {
struct TRow
{
    QString Token;
    int Occurrences = 0;
    int Good = 0;
    int Bad = 0;
    int Probability = 50;
    double Belief = 0.5;
};

// The standard scoring again, over rows in dictionary order: 40 most significant tokens, product of their
// probabilities; with clamp, a probability that repetition drove to 0 or 100 is held at 1 or 99.
int Combine(const std::vector<TRow>& rows, bool clamp)
{
    TImportance table[TZNTokenizer::kImportanceEntries];
    int insertions = 0;
    for (const TRow& row : rows) {
        const int p = clamp ? std::clamp(row.Probability, 1, 99) : row.Probability;
        const uint32_t importance = static_cast<uint32_t>(std::abs(p - 50));
        int smallest = 0;
        for (int k = 1; k < TZNTokenizer::kImportanceEntries; ++k)
            if (table[k].Importance < table[smallest].Importance)
                smallest = k;
        if (importance > table[smallest].Importance) {
            table[smallest] = {row.Token, importance, p};
            ++insertions;
        }
    }
    double product = 1.0, inverse = 1.0;
    for (int k = 0; k < std::min(insertions, TZNTokenizer::kImportanceEntries); ++k) {
        product *= table[k].Probability / 100.0;
        inverse *= 1.0 - table[k].Probability / 100.0;
    }
    return product + inverse == 0.0 ? 0 : TZNTokenizer::RoundHalfEven(100.0 * product / (product + inverse));
}

void Explain(TContentFilter& filter, const TMailInformation& mail, const QString& file, bool byBelief)
{
    TZNTokenizer& tokenizer = filter.Tokenizer();
    filter.SetScoring(TContentFilter::ScoringStandard);
    const int standard = filter.Judge(mail);
    filter.SetScoring(TContentFilter::ScoringFisher);
    const int fisher = filter.Judge(mail);
    filter.SetScoring(TContentFilter::ScoringStandard);

    // One rule changed at a time.
    tokenizer.SetGoodLeadFactor(1);
    const int noDoubling = filter.Judge(mail);
    tokenizer.SetGoodLeadFactor(2);
    tokenizer.SetNoGoodNoBadEntryFactor(50);
    const int unknownNeutral = filter.Judge(mail);
    tokenizer.SetNoGoodNoBadEntryFactor(30);
    tokenizer.SetNoBadEntryFactor(1);
    tokenizer.SetNoGoodEntryFactor(99);
    const int wideLimits = filter.Judge(mail);
    tokenizer.SetNoBadEntryFactor(10);
    tokenizer.SetNoGoodEntryFactor(90);

    const QString text = filter.BuildFilterText(mail);
    tokenizer.Tokenize(text);
    std::vector<TRow> rows;
    int unknown = 0;
    for (const QString& token : tokenizer.CurrentTokens()) {
        TRow row;
        row.Token = token;
        row.Occurrences = tokenizer.CurrentCount(token);
        if (const TTokenCounts* counts = tokenizer.LearnedCounts(token)) {
            row.Good = counts->Good;
            row.Bad = counts->Bad;
        } else {
            ++unknown;
        }
        row.Probability = tokenizer.TokenProbability(token, row.Occurrences);
        row.Belief = filter.Belief(row.Good, row.Bad);
        rows.push_back(row);
    }
    const int replica = Combine(rows, false);
    const int clamped = Combine(rows, true);
    int zero = 0, hundred = 0, repeatedUnknown = 0;
    for (const TRow& r : rows) {
        zero += r.Probability == 0;
        hundred += r.Probability == 100;
        repeatedUnknown += r.Good == 0 && r.Bad == 0 && r.Occurrences > 1;
    }
    std::stable_sort(rows.begin(), rows.end(), [byBelief](const TRow& a, const TRow& b) {
        if (byBelief)
            return std::abs(a.Belief - 0.5) > std::abs(b.Belief - 0.5);
        return std::abs(a.Probability - 50) > std::abs(b.Probability - 50);
    });
    std::printf("== %s\n   subject: %s\n", qPrintable(QFileInfo(file).fileName()), qPrintable(mail.Subject));
    std::printf("   standard %d (replica %d), fisher %d | standard with lead 1: %d, unknown 50: %d, factors 1/99: %d, "
                "repeated p held in 1..99: %d | %d distinct tokens, %d unknown (%d repeated), p=0: %d, p=100: %d, "
                "text %lld chars\n",
                standard, replica, fisher, noDoubling, unknownNeutral, wideLimits, clamped, int(rows.size()), unknown,
                repeatedUnknown, zero, hundred, static_cast<long long>(text.size()));
    for (size_t i = 0; i < rows.size() && i < 15; ++i) {
        const TRow& r = rows[i];
        std::printf("   %-26s n=%-3d good=%-6d bad=%-6d p=%-3d f=%.3f\n", qPrintable(r.Token), r.Occurrences,
                    r.Good, r.Bad, r.Probability, r.Belief);
    }
}
void Dump(TContentFilter& filter, const TMailInformation& mail, const QString& file)
{
    TZNTokenizer& tokenizer = filter.Tokenizer();
    tokenizer.Tokenize(filter.BuildFilterText(mail));
    std::printf("= %s\n", qPrintable(QFileInfo(file).fileName()));
    for (const QString& token : tokenizer.CurrentTokens()) {
        const TTokenCounts* counts = tokenizer.LearnedCounts(token);
        std::printf("%s\t%d\t%d\t%d\n", token.toUtf8().constData(), tokenizer.CurrentCount(token),
                    counts ? counts->Good : 0, counts ? counts->Bad : 0);
    }
}

void DumpTotals(const TZNTokenizer& tokenizer)
{
    long long good = 0, bad = 0;
    for (const QString& token : tokenizer.WordsLearned()) {
        const TTokenCounts* counts = tokenizer.LearnedCounts(token);
        good += counts->Good;
        bad += counts->Bad;
    }
    std::printf("totals %lld %lld\n", good, bad);
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    bool byBelief = false, oldPreview = false, dump = false;
    while (!args.isEmpty() && args.first().startsWith(QLatin1String("--"))) {
        byBelief = byBelief || args.first() == QLatin1String("--fisher");
        oldPreview = oldPreview || args.first() == QLatin1String("--old-preview");
        dump = dump || args.first() == QLatin1String("--dump");
        args.removeFirst();
    }
    if (args.size() < 2) {
        std::fprintf(stderr, "explain_scores [--fisher] [--old-preview] DATA_DIR FILE...\n"
                             "explain_scores --dump DATA_DIR FILE...\n");
        return 2;
    }
    TContentFilter filter;
    filter.LoadAtStart(args.first());
    if (dump)
        DumpTotals(filter.Tokenizer());
    MessageFiles::ReadMessages(
        args.mid(1),
        [&](TFileMessage&& message) {
            QStringList lines;
            for (const QByteArray& line : message.Lines)
                lines.append(TextCodec::DecodeFileLine(line));
            TMailInformation mail(lines, message.Uid, false);
            if (oldPreview) {
                mail.Body.clear();
                const qsizetype h = mail.FullHeader.count(QLatin1String("\r\n"));
                for (qsizetype i = h - 1; h > 0 && i < mail.RawMail.size(); ++i) {
                    mail.Body += QLatin1Char(' ') + DecodeHeaderValue(mail.RawMail.at(i));
                    if (i >= 61)
                        break;
                }
            }
            if (dump)
                Dump(filter, mail, message.File);
            else
                Explain(filter, mail, message.File, byBelief);
            return true;
        },
        [](const QString& error) { std::fprintf(stderr, "%s\n", qPrintable(error)); });
    return 0;
}
