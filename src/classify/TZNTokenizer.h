// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "classify/HashTrie.h"
#include "classify/LearnedIndex.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Called for every token of sufficient length; may veto it by clearing addToTokens.
using TTokenFound = std::function<void(QStringView token, bool& addToTokens)>;
using TNotifyEvent = std::function<void()>;

// One entry of the scorer's table of the most significant tokens.
struct TImportance
{
    QStringView Token;       // as the message's token table holds it, valid while that table is
    uint32_t Importance = 0; // 0..50
    int Probability = 50;    // 0..100
};

// The learning word filter: splits a text into tokens, keeps learned good/bad counts per token and combines
// the 40 most significant tokens of a text into a spam probability 0..100.
class TZNTokenizer
{
public:
    static constexpr int kImportanceEntries = 40;
    static constexpr uint32_t kMaxTokenSizeCap = 100;

    TZNTokenizer();
    TZNTokenizer(const TZNTokenizer&) = delete;
    TZNTokenizer& operator=(const TZNTokenizer&) = delete;

    // Events. OnTokenized exists for compatibility and is never fired.
    TTokenFound OnTokenFound;
    TNotifyEvent OnTokenized;

    // Published properties. A setter that refuses a value keeps the previous one.
    const QString& Delimiters() const { return FDelimiters; }
    void SetDelimiters(const QString& value);
    bool AllowNumericOnlyTokens() const { return FAllowNumericOnlyTokens; }
    void SetAllowNumericOnlyTokens(bool value) { FAllowNumericOnlyTokens = value; }
    uint32_t MinTokenSize() const { return FMinTokenSize; }
    void SetMinTokenSize(uint32_t value) { FMinTokenSize = value; }
    uint32_t MaxTokenSize() const { return FMaxTokenSize; }
    void SetMaxTokenSize(uint32_t value); // capped at 100
    uint32_t NoGoodEntryFactor() const { return FNoGoodEntryFactor; }
    bool SetNoGoodEntryFactor(uint32_t value); // 51..99
    uint32_t NoBadEntryFactor() const { return FNoBadEntryFactor; }
    bool SetNoBadEntryFactor(uint32_t value); // 1..49
    uint32_t NoGoodNoBadEntryFactor() const { return FNoGoodNoBadEntryFactor; }
    bool SetNoGoodNoBadEntryFactor(uint32_t value); // 2..98
    uint32_t GoodLeadFactor() const { return FGoodLeadFactor; }
    bool SetGoodLeadFactor(uint32_t value); // any but 0

    // All learned tokens in dictionary order.
    QStringList WordsLearned() const;
    int NumWordsLearned() const { return FNumWordsLearned; }

    // Rebuilds the current message's table; returns the number of token candidates, the short ones included.
    int Tokenize(const QString& text);
    // Drops HTML tags and decodes the six entities the filter knows.
    static QString NormalizeText(const QString& text);
    // Returns the number of tokens new to the learned table.
    int Learn(const QString& text, bool good);
    // Takes a learned text back: counts never go below 0, a token with both counts at 0 is dropped.
    // Returns the number of tokens removed from the learned table.
    int Unlearn(const QString& text, bool good);
    int SpamProbability(const QString& text);
    void ResetLearned();

    // Writes the table (replacing the file); false when it could not be written completely. With an
    // index path, the index of what was written replaces the one there (see LoadFromFile).
    bool SaveToFile(const QString& path, const QString& indexPath = {}) const;
    // False when the file does not exist or cannot be opened (the table is then empty). A malformed file
    // loads every complete valid triple and skips the rest. With an index path, an index there that
    // belongs to exactly this file's bytes is mapped instead of reading the lines: lookups use it, and the
    // first change or walk of the table builds the table from it. Otherwise the file is read and, with
    // writeIndex, its index written there.
    bool LoadFromFile(const QString& path, const QString& indexPath = {}, bool writeIndex = false);
    // The same from bytes already in memory.
    void LoadFromBytes(const QByteArray& content);
    QByteArray SaveToBytes() const;
    // True while lookups are answered from a mapped index (no change or walk of the table since loading).
    bool AnswersFromIndex() const { return FIndex != nullptr; }

    // Counts of a learned token, nullptr when unknown.
    const TTokenCounts* LearnedCounts(QStringView token) const;
    // Occurrences of a token in the last tokenized text (0 when absent).
    int CurrentCount(QStringView token) const;
    // Tokens of the last tokenized text in dictionary order.
    QStringList CurrentTokens() const;
    // The same tokens, each with its occurrences and its learned counts (nullptr when unknown), looked
    // up together. Valid until the next tokenizing or learning.
    struct TCurrentToken
    {
        QStringView Token;
        int Occurrences;
        const TTokenCounts* Learned;
    };
    std::vector<TCurrentToken> CurrentWithLearned() const;
    // The occurrences of all tokens of the last tokenized text.
    int64_t CurrentOccurrences() const;
    // The sums of the learned good and bad counts over all tokens.
    void LearnedTotals(int64_t* good, int64_t* bad) const;

    // Rounding to the nearest integer, ties to the even one.
    static int RoundHalfEven(double value);
    // The probability of one token seen n times: the learned ratio, the replacement factors, the repetition.
    int TokenProbability(QStringView token, int occurrences) const;

private:
    // The current table's entries in dictionary order and their learned entries (nullptr when unknown).
    void LookUpCurrent(std::vector<const TLinkedItem<int>*>* current,
                       std::vector<TLinkedItem<TTokenCounts>*>* learned) const;
    bool IsDelimiter(char32_t ch) const // inline: asked for every character of every text
    {
        return ch < 128 ? FAsciiDelimiter[ch] : FOtherDelimiters.find(ch) != std::u32string::npos;
    }
    int ProbabilityFor(const TTokenCounts* counts, int occurrences) const;
    void AddToken(QStringView token);
    void RebuildDelimiterTable();

    QString FDelimiters = QStringLiteral(" ,;:.-*=\"'^<>()[]{}/&+-:");
    bool FAllowNumericOnlyTokens = false;
    uint32_t FMinTokenSize = 3;
    uint32_t FMaxTokenSize = 25;
    uint32_t FNoGoodEntryFactor = 90;
    uint32_t FNoBadEntryFactor = 10;
    uint32_t FNoGoodNoBadEntryFactor = 40;
    uint32_t FGoodLeadFactor = 1;

    // Builds the table from the mapped index, if one is in use; before any change or walk of FLearned.
    void Materialize() const;

    // While FIndex is set, FLearned is still empty: the index answers lookups until Materialize.
    mutable TStringHashTrie<TTokenCounts> FLearned;
    mutable std::unique_ptr<TLearnedIndex> FIndex;
    TStringHashTrie<int> FCurrent;
    int FNumWordsLearned = 0;
    bool FBusy = false; // a nested call from inside the token event is refused

    bool FAsciiDelimiter[128] = {};
    std::u32string FOtherDelimiters;
};
