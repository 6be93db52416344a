// SPDX-License-Identifier: GPL-3.0-or-later
#include "classify/TZNTokenizer.h"

#include <cfloat>
#include <cmath>
#include <limits>

namespace {
// Resets the busy flag however the token event leaves.
class TBusyScope
{
public:
    // Sets the flag on construction and clears it in the destructor, so it is reset even when
    // OnTokenFound throws.
    explicit TBusyScope(bool& flag) : FFlag(flag) { FFlag = true; }
    ~TBusyScope() { FFlag = false; }
    TBusyScope(const TBusyScope&) = delete;
    TBusyScope& operator=(const TBusyScope&) = delete;

private:
    bool& FFlag;
};

// Accepts an optional sign followed by at least one ASCII digit, within the int32 range:
// "-2147483648" passes, "2147483648" and "+" do not. Leading zeros are allowed.
bool IsInt32(QStringView token)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < token.size() && (token[i] == u'+' || token[i] == u'-')) {
        negative = token[i] == u'-';
        ++i;
    }
    if (i == token.size())
        return false;
    int64_t value = 0;
    for (; i < token.size(); ++i) {
        const char16_t u = token[i].unicode();
        if (u < '0' || u > '9')
            return false;
        value = value * 10 + (u - '0');
        // Stopping once the value passes max+1 keeps a long digit run from overflowing int64;
        // max+1 itself is still allowed for the negative minimum.
        if (value > int64_t(std::numeric_limits<int32_t>::max()) + 1)
            return false;
    }
    return negative || value <= std::numeric_limits<int32_t>::max();
}

int32_t AddSaturated(int32_t a, int b)
{
    // b is an occurrence count here and not negative, so only the upper bound is checked.
    const int64_t sum = int64_t(a) + b;
    return sum > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max() : int32_t(sum);
}
} // namespace

TZNTokenizer::TZNTokenizer()
{
    RebuildDelimiterTable();
}

void TZNTokenizer::SetDelimiters(const QString& value)
{
    FDelimiters = value;
    RebuildDelimiterTable();
}

void TZNTokenizer::SetMaxTokenSize(uint32_t value)
{
    // Values above 100 are stored as 100 rather than refused.
    FMaxTokenSize = value > kMaxTokenSizeCap ? kMaxTokenSizeCap : value;
}

bool TZNTokenizer::SetNoGoodEntryFactor(uint32_t value)
{
    // A refused value leaves the old factor; 51..99 keeps the replacement for a token seen only as
    // bad above 50.
    if (value < 51 || value > 99)
        return false;
    FNoGoodEntryFactor = value;
    return true;
}

bool TZNTokenizer::SetNoBadEntryFactor(uint32_t value)
{
    // 1..49 keeps the replacement for a token seen only as good below 50.
    if (value < 1 || value > 49)
        return false;
    FNoBadEntryFactor = value;
    return true;
}

bool TZNTokenizer::SetNoGoodNoBadEntryFactor(uint32_t value)
{
    if (value < 2 || value > 98)
        return false;
    FNoGoodNoBadEntryFactor = value;
    return true;
}

bool TZNTokenizer::SetGoodLeadFactor(uint32_t value)
{
    // With 0, any token with a bad count would compute 100 regardless of its good count.
    if (value == 0)
        return false;
    FGoodLeadFactor = value;
    return true;
}

void TZNTokenizer::RebuildDelimiterTable()
{
    // Both tables are rebuilt from scratch; toUcs4 joins surrogate pairs, so a non-ASCII delimiter
    // is stored as one code point.
    std::fill(std::begin(FAsciiDelimiter), std::end(FAsciiDelimiter), false);
    FOtherDelimiters.clear();
    // The fixed separators follow the configurable ones.
    const QString all = FDelimiters + QStringLiteral("'\"\b\t\r\n");
    for (const char32_t ch : all.toUcs4()) {
        if (ch < 128)
            FAsciiDelimiter[ch] = true;
        else
            FOtherDelimiters.push_back(ch);
    }
}

QStringList TZNTokenizer::WordsLearned() const
{
    // In index mode FLearned is still empty, so it must be built before walking it.
    Materialize();
    QStringList words;
    words.reserve(FLearned.Count());
    FLearned.ForEach([&](const auto& item) { words.append(item.Key.toString()); });
    return words;
}

int TZNTokenizer::CurrentCount(QStringView token) const
{
    const int* count = FCurrent.Find(token);
    return count ? *count : 0;
}

QStringList TZNTokenizer::CurrentTokens() const
{
    QStringList tokens;
    FCurrent.ForEach([&](const auto& item) { tokens.append(item.Key.toString()); });
    return tokens;
}

void TZNTokenizer::AddToken(QStringView token)
{
    bool added = false;
    auto* item = FCurrent.FindOrAdd(token, &added);
    item->Value = added ? 1 : item->Value + 1;
}

int TZNTokenizer::Tokenize(const QString& text)
{
    // A call from inside OnTokenFound returns 0 and leaves the table being filled untouched.
    if (FBusy)
        return 0;
    TBusyScope busy(FBusy);
    FCurrent.Clear();

    const char16_t* units = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype size = text.size();
    int found = 0;
    qsizetype i = 0;
    // Whether the character at i separates tokens; *width gets its UTF-16 length. ASCII is one table look-up.
    const auto delimiterAt = [&](qsizetype at, qsizetype* width) {
        const char16_t u = units[at];
        *width = 1;
        if (u < 128)
            return FAsciiDelimiter[u];
        char32_t ch = u;
        // An unpaired surrogate is taken as one unit and tested by its own value.
        if (QChar::isHighSurrogate(u) && at + 1 < size && QChar::isLowSurrogate(units[at + 1])) {
            *width = 2;
            ch = QChar::surrogateToUcs4(u, units[at + 1]);
        }
        return IsDelimiter(ch);
    };
    while (i < size) {
        // Skip separators.
        qsizetype width = 1;
        if (delimiterAt(i, &width)) {
            i += width;
            continue;
        }
        // A token: the maximal run of other characters. Lengths count characters, not UTF-16 units, and a
        // cut never splits a character.
        const qsizetype start = i;
        // length counts characters; cutEnd marks where the FMaxTokenSize-th character ends. With
        // the default 25, a 30-character run is kept as its first 25 characters.
        uint32_t length = 0;
        qsizetype cutEnd = -1;
        while (i < size && !delimiterAt(i, &width)) {
            i += width;
            ++length;
            if (length == FMaxTokenSize)
                cutEnd = i;
        }
        // Short runs are counted too, so the result can exceed the number of tokens stored.
        ++found;
        if (length < FMinTokenSize)
            continue;
        const QStringView whole(units + start, i - start);
        // The numeric test uses the whole run, before any cut: "123" is dropped unless numeric
        // tokens are allowed, while "99999999999" is outside int32 and kept.
        bool addToTokens = FAllowNumericOnlyTokens || !IsInt32(whole);
        QStringView token = whole;
        if (length > FMaxTokenSize)
            token = QStringView(units + start, (FMaxTokenSize == 0 ? start : cutEnd) - start);
        // The handler sees vetoed runs too, with addToTokens already false, and may also clear it.
        if (OnTokenFound)
            OnTokenFound(token, addToTokens);
        if (addToTokens)
            AddToken(token);
    }
    return found;
}

// Removes every span from "<" to the next ">"; a ">" with no "<" before it stays.
QString TZNTokenizer::NormalizeText(const QString& text)
{
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    const qsizetype size = text.size();
    while (i < size) {
        const qsizetype open = text.indexOf(u'<', i);
        if (open < 0) {
            out.append(QStringView(text).mid(i));
            break;
        }
        out.append(QStringView(text).mid(i, open - i));
        const qsizetype close = text.indexOf(u'>', open + 1);
        if (close < 0)
            break; // an unclosed tag swallows the rest
        i = close + 1;
    }
    if (!out.contains(u'&'))
        return out;
    // The entities are replaced in this order: &nbsp; and &quot; vanish without a space, and &amp;
    // comes last, so "&amp;auml;" becomes "&auml;" and is not decoded further.
    out.replace(QStringLiteral("&nbsp;"), QString(), Qt::CaseInsensitive);
    out.replace(QStringLiteral("&quot;"), QString(), Qt::CaseInsensitive);
    out.replace(QStringLiteral("&auml;"), QStringLiteral("\u00E4"), Qt::CaseInsensitive);
    out.replace(QStringLiteral("&ouml;"), QStringLiteral("\u00F6"), Qt::CaseInsensitive);
    out.replace(QStringLiteral("&uuml;"), QStringLiteral("\u00FC"), Qt::CaseInsensitive);
    out.replace(QStringLiteral("&amp;"), QStringLiteral("&"), Qt::CaseInsensitive);
    return out;
}

void TZNTokenizer::LookUpCurrent(std::vector<const TLinkedItem<int>*>* current,
                                 std::vector<TLinkedItem<TTokenCounts>*>* learned) const
{
    // Pointers are taken in dictionary order, and learned[i] answers current[i]; the stored hashes
    // let FindMany look up all keys in one call without rehashing.
    current->clear();
    current->reserve(static_cast<std::size_t>(FCurrent.Count()));
    FCurrent.ForEach([&](const auto& item) { current->push_back(&item); });
    std::vector<QStringView> keys;
    std::vector<uint32_t> hashes;
    keys.reserve(current->size());
    hashes.reserve(current->size());
    for (const TLinkedItem<int>* item : *current) {
        keys.push_back(item->Key);
        hashes.push_back(item->Hash);
    }
    learned->assign(current->size(), nullptr);
    FLearned.FindMany(keys.data(), hashes.data(), current->size(), learned->data());
}

std::vector<TZNTokenizer::TCurrentToken> TZNTokenizer::CurrentWithLearned() const
{
    // In index mode each token is looked up in the mapped index, and Learned points into it.
    if (FIndex) {
        std::vector<TCurrentToken> tokens;
        tokens.reserve(static_cast<std::size_t>(FCurrent.Count()));
        FCurrent.ForEach([&](const auto& item) {
            tokens.push_back({item.Key, item.Value, FIndex->Find(item.Key, item.Hash)});
        });
        return tokens;
    }
    std::vector<const TLinkedItem<int>*> current;
    std::vector<TLinkedItem<TTokenCounts>*> learned;
    LookUpCurrent(&current, &learned);
    std::vector<TCurrentToken> tokens;
    tokens.reserve(current.size());
    for (std::size_t i = 0; i < current.size(); ++i)
        tokens.push_back({current[i]->Key, current[i]->Value, learned[i] ? &learned[i]->Value : nullptr});
    return tokens;
}

int64_t TZNTokenizer::CurrentOccurrences() const
{
    int64_t sum = 0;
    FCurrent.ForEach([&](const auto& item) { sum += item.Value; });
    return sum;
}

void TZNTokenizer::LearnedTotals(int64_t* good, int64_t* bad) const
{
    // Index mode reads the totals from the index rather than summing.
    if (FIndex) {
        *good = FIndex->GoodTotal();
        *bad = FIndex->BadTotal();
        return;
    }
    *good = *bad = 0;
    FLearned.ForEach([&](const auto& item) {
        *good += item.Value.Good;
        *bad += item.Value.Bad;
    });
}

int TZNTokenizer::Learn(const QString& text, bool good)
{
    if (FBusy)
        return 0;
    // Materialize first: learning changes FLearned, which is empty while the index answers.
    Materialize();
    Tokenize(text);
    int added = 0;
    std::vector<const TLinkedItem<int>*> current;
    std::vector<TLinkedItem<TTokenCounts>*> found;
    LookUpCurrent(&current, &found);
    for (std::size_t i = 0; i < current.size(); ++i) {
        const TLinkedItem<int>& item = *current[i];
        TLinkedItem<TTokenCounts>* learned = found[i];
        bool isNew = false;
        if (learned == nullptr) // the current keys differ from each other, so none was added meanwhile
            learned = FLearned.THashTrie<TTokenCounts>::FindOrAdd(item.Key, item.Hash, &isNew);
        if (good)
            learned->Value.Good = AddSaturated(learned->Value.Good, item.Value);
        else
            learned->Value.Bad = AddSaturated(learned->Value.Bad, item.Value);
        // isNew is set only by FindOrAdd, so only tokens unknown before this call are counted.
        if (isNew) {
            ++FNumWordsLearned;
            ++added;
        }
    }
    return added;
}

int TZNTokenizer::Unlearn(const QString& text, bool good)
{
    if (FBusy)
        return 0;
    Materialize();
    Tokenize(text);
    int removed = 0;
    // Example: with Good 3 and the token twice in the text, unlearning as good leaves 1; a second
    // time clamps to 0 and, with Bad 0, removes the entry. Tokens never learned are skipped.
    FCurrent.ForEach([&](const auto& item) {
        auto* learned = FLearned.FindItem(item.Key, item.Hash);
        if (!learned)
            return;
        int32_t& count = good ? learned->Value.Good : learned->Value.Bad;
        count = count > item.Value ? count - item.Value : 0;
        if (learned->Value.Good == 0 && learned->Value.Bad == 0) {
            FLearned.THashTrie<TTokenCounts>::Remove(item.Key, item.Hash);
            --FNumWordsLearned;
            ++removed;
        }
    });
    return removed;
}

void TZNTokenizer::ResetLearned()
{
    // The index is dropped without materializing, as the table is emptied anyway.
    FIndex.reset();
    FLearned.Clear();
    FNumWordsLearned = 0;
}

int TZNTokenizer::RoundHalfEven(double value)
{
    // Ties go to the even neighbour: 2.5 gives 2, 3.5 gives 4, -0.5 gives 0.
    const double floor = std::floor(value);
    const double diff = value - floor;
    double result = floor;
    if (diff > 0.5 || (diff == 0.5 && std::fmod(floor, 2.0) != 0.0))
        result = floor + 1.0;
    return static_cast<int>(result);
}

int TZNTokenizer::TokenProbability(QStringView token, int occurrences) const
{
    return ProbabilityFor(LearnedCounts(token), occurrences);
}

const TTokenCounts* TZNTokenizer::LearnedCounts(QStringView token) const
{
    if (FIndex)
        return FIndex->Find(token, HashTrieKeyHash(token));
    return FLearned.Find(token);
}

int TZNTokenizer::ProbabilityFor(const TTokenCounts* counts, int occurrences) const
{
    // Unknown tokens take the no-good-no-bad factor (default 40).
    int p = static_cast<int>(FNoGoodNoBadEntryFactor);
    // A token with no occurrence at all (only possible from a hand-made file) would divide 0 by 0; it
    // counts as unknown.
    if (counts && (counts->Good > 0 || counts->Bad > 0))
        p = RoundHalfEven(100.0 * counts->Bad / (double(FGoodLeadFactor) * counts->Good + counts->Bad));
    if (p == 0)
        p = static_cast<int>(FNoBadEntryFactor);
    else if (p == 100)
        p = static_cast<int>(FNoGoodEntryFactor);
    // After the replacements p lies in 1..99, so q is strictly between 0 and 1 and both logarithms
    // below are finite. Example: p 90 seen twice gives 0.81 / (0.81 + 0.01), rounded to 99.
    if (occurrences > 1) {
        const double q = p / 100.0;
        const double qn = std::pow(q, occurrences);
        const double rn = std::pow(1.0 - q, occurrences);
        if (qn + rn >= DBL_MIN) {
            p = RoundHalfEven(100.0 * qn / (qn + rn));
        } else {
            // Both powers underflow for long repetitions; the same ratio in logarithms stays finite.
            const double logRatio = occurrences * (std::log(1.0 - q) - std::log(q));
            // Above 700 the exponential would overflow a double; the probability is then 0.
            p = logRatio > 700.0 ? 0 : RoundHalfEven(100.0 / (1.0 + std::exp(logRatio)));
        }
    }
    return p;
}

int TZNTokenizer::SpamProbability(const QString& text)
{
    // A nested call answers the neutral 50 without tokenizing.
    if (FBusy)
        return 50;
    // Empty slots hold importance 0 and probability 50.
    TImportance table[kImportanceEntries];
    int insertions = 0;
    Tokenize(text);
    for (const TCurrentToken& token : CurrentWithLearned()) {
        const int p = ProbabilityFor(token.Learned, token.Occurrences);
        // Importance is the distance from 50: both 95 and 5 score 45.
        const uint32_t importance = static_cast<uint32_t>(p > 50 ? p - 50 : 50 - p);
        // The new token replaces the least important slot, the lowest index on ties, and only when
        // strictly more important: a 50 never enters, and a full table keeps the earlier of equal
        // tokens.
        int smallest = 0;
        for (int k = 1; k < kImportanceEntries; ++k) {
            if (table[k].Importance < table[smallest].Importance)
                smallest = k;
        }
        if (importance > table[smallest].Importance) {
            table[smallest].Token = token.Token;
            table[smallest].Importance = importance;
            table[smallest].Probability = p;
            ++insertions;
        }
    }
    // Empty slots are always taken first in index order, so the first m slots are exactly the
    // filled ones. Example: two tokens of 90 give 0.81 / (0.81 + 0.01), so 99; no tokens give 50.
    const int m = insertions < kImportanceEntries ? insertions : kImportanceEntries;
    double product = 1.0;
    double inverse = 1.0;
    for (int k = 0; k < m; ++k) {
        product *= table[k].Probability / 100.0;
        inverse *= 1.0 - table[k].Probability / 100.0;
    }
    // Both products at 0 would divide 0 by 0; the result is then 0.
    if (product + inverse == 0.0)
        return 0;
    return RoundHalfEven(100.0 * product / (product + inverse));
}
