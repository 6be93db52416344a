// SPDX-License-Identifier: GPL-3.0-or-later
#include "classify/ContentFilter.h"

#include "core/AsciiRuns.h"
#include "core/UiPort.h"
#include "model/TMailInformation.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <cmath>

namespace {
// Keeps the interface alive during long texts without paying for it on every token.
constexpr qint64 kPumpIntervalMs = 20;
constexpr int kTokensPerClockCheck = 32;

constexpr const char* kDigitsThenLetters = R"((([a-z])*)([0-9]+)([a-z]+)(?!\@))";
constexpr const char* kMixedCase = "(?-i)(([a-z]+[A-Z\xC3\x96\xC3\x84\xC3\x9C]+[a-z]+)|"
                                   "([A-Z]+[a-z\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F]+[A-Z]+))(?!\\@)";
constexpr const char* kAddressPart = R"(([_a-z0-9-]+(\.[_a-z0-9-]+)*)@([_a-z0-9-]+(\.[_a-z0-9-]+)*))";
constexpr const char* kAddressOrUrl =
    R"((\b([_a-z0-9-]+(\.[_a-z0-9-]+)*)@([_a-z0-9-]+(\.[_a-z0-9-]+)*)\.([a-z]{2,3})\b|(FTP|HTTP)://([_a-z\d\-]+(\.[_a-z\d\-]+)+)(([_a-z\d\-\\\./]+[_a-z\d\-\\/])+)*))";

// Every address holds an "@" and every URL a "://"; what a match holds before that mark is letters,
// digits, "_", "-" and "." (a character beyond ASCII is counted in too: some match a letter without
// case). So the expression is tried, anchored, only at the starts inside such a run before each mark:
// the same leftmost matches as a search from every position, without scanning the whole text per match.
constexpr size_t kMaxTriedRun = 256; // longer runs: one ordinary search from the run's start

bool InAddressRun(unsigned char c)
{
    return c >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           c == '_' || c == '-' || c == '.';
}

size_t NextAddressOrUrlMark(const std::string& bytes, size_t from)
{
    for (size_t i = from; i < bytes.size(); ++i) {
        if (bytes[i] == '@')
            return i;
        if (bytes[i] == ':' && i + 2 < bytes.size() && bytes[i + 1] == '/' && bytes[i + 2] == '/')
            return i;
    }
    return std::string::npos;
}

// UTF-8 for the regular expressions; an unpaired surrogate becomes U+FFFD so the bytes are always valid.
void ToUtf8(QStringView text, std::string& out)
{
    out.clear();
    out.reserve(static_cast<size_t>(text.size()));
    const qsizetype size = text.size();
    const char16_t* units = text.utf16();
    char block[256];
    for (qsizetype i = 0; i < size; ++i) {
        // The filter text of a message is converted whole: its ASCII runs a block at a time.
        for (;;) {
            const qsizetype chunk = std::min<qsizetype>(size - i, sizeof block);
            const qsizetype copied = AsciiRuns::CopyLeading(units + i, chunk, block);
            out.append(block, static_cast<std::size_t>(copied));
            i += copied;
            if (copied < chunk || i >= size)
                break;
        }
        if (i >= size)
            break;
        char32_t ch = text[i].unicode();
        if (ch < 0x80) {
            out.push_back(static_cast<char>(ch));
            continue;
        }
        if (QChar::isHighSurrogate(ch) && i + 1 < size && text[i + 1].isLowSurrogate()) {
            ch = QChar::surrogateToUcs4(static_cast<char16_t>(ch), text[i + 1].unicode());
            ++i;
        } else if (QChar::isSurrogate(ch)) {
            ch = 0xFFFD;
        }
        if (ch < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (ch >> 6)));
        } else if (ch < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (ch >> 12)));
            out.push_back(static_cast<char>(0x80 | ((ch >> 6) & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (ch >> 18)));
            out.push_back(static_cast<char>(0x80 | ((ch >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((ch >> 6) & 0x3F)));
        }
        out.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
    }
}

// The second scoring. Robinson's degree of belief f(w) = (s*x + n*p(w)) / (s + n) pulls a token seen n times
// towards x: with s = 1 a token seen once in one class only gets 0.775 or 0.275, not certainty, and an
// unknown token gets x and says nothing. x a little above 0.5 makes a rarely seen token slightly weaker
// evidence for wanted mail and slightly stronger for unwanted. Tokens within 0.1 of 0.5 are mere noise and
// stay out of the combination, where they would only dilute the few telling ones. The table counts
// occurrences and the classes differ in size: counts divided by the class totals themselves make every token
// that both classes use (MIME and HTML words) look unwanted, raw counts make it look wanted; the totals
// raised to 0.7 lie between. x and the exponent were chosen on the learned half of a test corpus alone (two
// folds of it): no false alarm with a margin below the default limit, then the fewest misses.
constexpr double kBeliefStrength = 1.0;   // s
constexpr double kUnknownBelief = 0.55;   // x
constexpr double kMinimumDeviation = 0.1; // |f(w) - 0.5| below this is ignored
constexpr double kClassSizeExponent = 0.7;

// The probability that a chi-square variable with 2 * halfDegrees degrees of freedom reaches chi2 or more.
// For even degrees it is the finite sum e^-m * sum(m^i / i!, i < halfDegrees) with m = chi2 / 2; the terms
// are summed in logarithms so that a long message does not underflow e^-m to 0.
double ChiSquareTail(double chi2, int halfDegrees)
{
    const double m = chi2 / 2.0;
    if (m <= 0.0)
        return 1.0;
    const double logM = std::log(m);
    // The largest term is at i = floor(m) (or the last one); every term is scaled by it.
    const int peak = m >= halfDegrees - 1 ? halfDegrees - 1 : static_cast<int>(m);
    const double logPeak = -m + peak * logM - std::lgamma(peak + 1.0);
    double sum = 0.0;
    double logTerm = -m;
    for (int i = 0; i < halfDegrees; ++i) {
        if (i > 0)
            logTerm += logM - std::log(static_cast<double>(i));
        sum += std::exp(logTerm - logPeak);
    }
    const double result = std::exp(logPeak + std::log(sum));
    return result > 1.0 ? 1.0 : result;
}

int Clamp(int value, int low, int high)
{
    return std::min(std::max(value, low), high);
}
} // namespace

TContentFilter::TContentFilter(TUiPort* port)
    : FPort(port), FDigitsThenLetters(kDigitsThenLetters), FMixedCase(kMixedCase), FAddressPart(kAddressPart),
      FAddressOrUrl(kAddressOrUrl), FAddressOrUrlAt(kAddressOrUrl, true)
{
    // The program's values, which differ from the component's defaults.
    FTokenizer.SetMinTokenSize(5);
    FTokenizer.SetMaxTokenSize(25);
    FTokenizer.SetNoGoodEntryFactor(90);
    FTokenizer.SetNoBadEntryFactor(10);
    FTokenizer.SetNoGoodNoBadEntryFactor(30);
    FTokenizer.SetGoodLeadFactor(2);
    FTokenizer.OnTokenFound = [this](QStringView token, bool& addToTokens) {
        BayesTokenFound(token, addToTokens);
    };
    FPumpClock.start();
}

void TContentFilter::KeepResponsive()
{
    if (!FPort || ++FTokensSincePump < kTokensPerClockCheck)
        return;
    FTokensSincePump = 0;
    if (FPumpClock.elapsed() < kPumpIntervalMs)
        return;
    FPort->PumpMessages();
    FPumpClock.restart();
}

void TContentFilter::BayesTokenFound(QStringView token, bool& addToTokens)
{
    KeepResponsive();
    // Plain ASCII tokens without a digit and without a lower-case letter directly followed by an upper-case
    // one cannot match either rejecting pattern; most words end here without a regular expression.
    bool ascii = true, digit = false, lowerUpper = false;
    for (qsizetype i = 0; i < token.size() && ascii; ++i) {
        const char16_t u = token[i].unicode();
        ascii = u < 0x80;
        digit = digit || (u >= '0' && u <= '9');
        lowerUpper = lowerUpper || (u >= 'a' && u <= 'z' && i + 1 < token.size() && token[i + 1] >= u'A' &&
                                    token[i + 1] <= u'Z');
    }
    if (ascii && !digit && !lowerUpper) {
        addToTokens = true;
        return;
    }
    ToUtf8(token, FTokenBytes);
    const char* bytes = FTokenBytes.data();
    const size_t size = FTokenBytes.size();
    if (!FDigitsThenLetters.Search(bytes, size, 0) && !FMixedCase.Search(bytes, size, 0)) {
        addToTokens = true;
        return;
    }
    addToTokens = FAddressPart.Search(bytes, size, 0);
}

QStringList TContentFilter::ExtractAddressesAndUrls(const QString& text) const
{
    QStringList found;
    std::string bytes;
    ToUtf8(text, bytes);
    size_t offset = 0;
    size_t begin = 0;
    size_t end = 0;
    while (offset < bytes.size()) {
        const size_t mark = NextAddressOrUrlMark(bytes, offset);
        if (mark == std::string::npos)
            break;
        size_t runStart = mark;
        while (runStart > offset && InAddressRun(static_cast<unsigned char>(bytes[runStart - 1])))
            --runStart;
        bool matched = false;
        if (mark - runStart > kMaxTriedRun) {
            matched = FAddressOrUrl.Search(bytes.data(), bytes.size(), runStart, &begin, &end);
            if (!matched)
                break;
        } else {
            for (size_t start = runStart; start < mark && !matched; ++start) {
                if ((static_cast<unsigned char>(bytes[start]) & 0xC0) != 0x80)
                    matched = FAddressOrUrlAt.Search(bytes.data(), bytes.size(), start, &begin, &end);
            }
        }
        if (!matched) {
            offset = mark + 1;
            continue;
        }
        found.append(QString::fromUtf8(bytes.data() + begin, static_cast<qsizetype>(end - begin)));
        offset = end;
    }
    return found;
}

QString TContentFilter::BuildFilterText(const TMailInformation& mail) const
{
    QString text = TZNTokenizer::NormalizeText(mail.Subject + QLatin1Char(' ') + mail.Body);
    text += QLatin1Char(' ');
    text += ExtractAddressesAndUrls(mail.Body).join(QLatin1Char(','));
    return text;
}

int TContentFilter::LearnMail(const TMailInformation& mail, bool good)
{
    const bool nested = FInside;
    FInside = true;
    const int added = FTokenizer.Learn(BuildFilterText(mail), good);
    FInside = nested;
    if (!FTotalsKnown)
        return added;
    if (nested) {
        // The tokenizer refuses a call from inside another; what it did is unknown, so count again later.
        FTotalsKnown = false;
        return added;
    }
    // The current table holds exactly what was just added.
    (good ? FGoodTotal : FBadTotal) += FTokenizer.CurrentOccurrences();
    return added;
}

int TContentFilter::UnlearnMail(const TMailInformation& mail, bool good)
{
    FTotalsKnown = false; // counts stop at 0, so the change is counted again from the table
    return FTokenizer.Unlearn(BuildFilterText(mail), good);
}

int TContentFilter::Judge(const TMailInformation& mail)
{
    if (FScoring == ScoringFisher)
        return FisherProbability(BuildFilterText(mail));
    const bool nested = FInside;
    FInside = true;
    const int score = FTokenizer.SpamProbability(BuildFilterText(mail));
    FInside = nested;
    return score;
}

void TContentFilter::CountTotals()
{
    FTokenizer.LearnedTotals(&FGoodTotal, &FBadTotal);
    FTotalsKnown = true;
}

double TContentFilter::Belief(int32_t good, int32_t bad)
{
    if (!FTotalsKnown)
        CountTotals();
    const double n = double(good) + double(bad);
    if (n <= 0.0)
        return kUnknownBelief;
    // p(w) compares the token's counts, each weighed against the size of its class (see above).
    if (FWeighedGoodTotal != FGoodTotal || FWeighedBadTotal != FBadTotal) {
        FWeighedGoodTotal = FGoodTotal;
        FWeighedBadTotal = FBadTotal;
        FGoodWeight = FGoodTotal > 0 ? std::pow(double(FGoodTotal), -kClassSizeExponent) : 0.0;
        FBadWeight = FBadTotal > 0 ? std::pow(double(FBadTotal), -kClassSizeExponent) : 0.0;
    }
    const double badPart = bad * FBadWeight;
    const double goodPart = good * FGoodWeight;
    if (badPart + goodPart <= 0.0)
        return kUnknownBelief;
    const double p = badPart / (badPart + goodPart);
    return (kBeliefStrength * kUnknownBelief + n * p) / (kBeliefStrength + n);
}

int TContentFilter::FisherProbability(const QString& text)
{
    if (FInside)
        return 50; // the tokenizer is busy with the outer call
    if (!FTotalsKnown)
        CountTotals();
    FInside = true;
    const int candidates = FTokenizer.Tokenize(text);
    FInside = false;
    if (candidates == 0)
        return 50;
    // Each token counts once, however often the message repeats it.
    double logBelief = 0.0;
    double logDoubt = 0.0;
    int used = 0;
    for (const TZNTokenizer::TCurrentToken& token : FTokenizer.CurrentWithLearned()) {
        const TTokenCounts* counts = token.Learned;
        const double f = counts ? Belief(counts->Good, counts->Bad) : kUnknownBelief;
        if (std::fabs(f - 0.5) < kMinimumDeviation)
            continue;
        logBelief += std::log(f);
        logDoubt += std::log(1.0 - f);
        ++used;
    }
    if (used == 0)
        return 50;
    // S near 1: the tokens are too spam-like to be chance; H near 1: too ham-like. Both near 0 or both near
    // 1 (a mixed message) leave the score at 50.
    const double spamminess = 1.0 - ChiSquareTail(-2.0 * logDoubt, used);
    const double hamminess = 1.0 - ChiSquareTail(-2.0 * logBelief, used);
    return TZNTokenizer::RoundHalfEven(100.0 * (1.0 + spamminess - hamminess) / 2.0);
}

void TContentFilter::ApplyBrainSettings(int goodLeading, int noBad, int noGood, int noGoodNoBad)
{
    FTokenizer.SetGoodLeadFactor(static_cast<uint32_t>(Clamp(goodLeading, 2, 100)));
    FTokenizer.SetNoBadEntryFactor(static_cast<uint32_t>(Clamp(noBad, 1, 100)));
    FTokenizer.SetNoGoodEntryFactor(static_cast<uint32_t>(Clamp(noGood, 0, 100)));
    FTokenizer.SetNoGoodNoBadEntryFactor(static_cast<uint32_t>(Clamp(noGoodNoBad, 1, 100)));
}

QString TContentFilter::IndexFile(const QString& dataDir)
{
    return QDir(dataDir).filePath(QLatin1String(kIndexFileName));
}

bool TContentFilter::LoadAtStart(const QString& dataDir, bool readOnly)
{
    const QString path = QDir(dataDir).filePath(QLatin1String(kTableFileName));
    FWordsAtLoad = 0;
    if (!QFile::exists(path)) {
        FTokenizer.ResetLearned();
        FTotalsKnown = false;
        return false;
    }
    const bool loaded = FTokenizer.LoadFromFile(path, IndexFile(dataDir), !readOnly);
    FTotalsKnown = false;
    FWordsAtLoad = FTokenizer.NumWordsLearned();
    return loaded;
}

QString TContentFilter::KnowledgeText() const
{
    return QStringLiteral("Die K.I. kennt %1 Begriffe").arg(FTokenizer.NumWordsLearned());
}

void TContentFilter::ResetLearned(const QString& dataDir)
{
    const QString path = QDir(dataDir).filePath(QLatin1String(kTableFileName));
    if (QFile::exists(path))
        QFile::remove(path);
    QFile::remove(IndexFile(dataDir));
    FTokenizer.ResetLearned();
    FTotalsKnown = false;
    FWordsAtLoad = 0;
}

bool TContentFilter::AskAndReset(TUiPort& port, const QString& dataDir)
{
    TDialogRequest request;
    request.Title = QStringLiteral("Halvenstor Pravon");
    request.Message =
        QStringLiteral("WARNUNG: Der intelligente Inhaltsfilter wird komplett \r\n"
                       "zurückgesetzt. Alles was der Filter bisher gelernt hat, \r\n"
                       "geht verloren. \r\n\r\n"
                       "Sind Sie sicher, dass Sie den Intelligenten Inhaltsfilter zurücksetzen wollen?");
    request.Buttons = DialogButton::Yes | DialogButton::No;
    request.Icon = TDialogIcon::Warning;
    request.DefaultResult = TDialogResult::No; // Enter never forgets what was learned
    if (port.ShowDialog(request).Result != TDialogResult::Yes)
        return false;
    ResetLearned(dataDir);
    return true;
}
