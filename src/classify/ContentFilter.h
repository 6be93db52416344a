// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "classify/BayesRegex.h"
#include "classify/TZNTokenizer.h"

#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <string>

class TMailInformation;
class TUiPort;

// The program's side of the content filter: the tokenizer with the program's settings and token filter,
// the text that is judged, learning single messages and the learned-table file in the data directory.
class TContentFilter
{
public:
    static constexpr const char* kTableFileName = "Pravon.afi";
    // The learned table's index beside it: a start that only looks tokens up maps it instead of reading
    // the table (TZNTokenizer::LoadFromFile).
    static constexpr const char* kIndexFileName = "Pravon.afi.idx";
    static QString IndexFile(const QString& dataDir);

    // port may be null (headless tools); with a port the interface is kept responsive while tokenizing.
    explicit TContentFilter(TUiPort* port = nullptr);
    TContentFilter(const TContentFilter&) = delete;
    TContentFilter& operator=(const TContentFilter&) = delete;

    // The port used to keep the interface responsive while tokenizing (may be null).
    void SetPort(TUiPort* port) { FPort = port; }
    TZNTokenizer& Tokenizer() { return FTokenizer; }
    const TZNTokenizer& Tokenizer() const { return FTokenizer; }

    // The token filter: digits directly followed by letters, or alternating letter case, reject a token
    // unless it holds an address-like part.
    void BayesTokenFound(QStringView token, bool& addToTokens);
    // Subject and body without markup, then the body's addresses and URLs.
    QString BuildFilterText(const TMailInformation& mail) const;
    // Every address and FTP/HTTP URL in text, in order, without overlaps.
    QStringList ExtractAddressesAndUrls(const QString& text) const;
    // Learn(BuildFilterText(mail), good); the number of tokens new to the table.
    int LearnMail(const TMailInformation& mail, bool good);
    // Takes a message learned by mistake back (the undo of a training click).
    int UnlearnMail(const TMailInformation& mail, bool good);
    // The content score 0..100 of a message, by the chosen scoring.
    int Judge(const TMailInformation& mail);

    // "Brain" / "Scoring": how the learned table becomes a score. Both read the same table, so switching
    // needs no retraining.
    enum TScoring { ScoringStandard = 0, ScoringFisher = 1 };
    int Scoring() const { return FScoring; }
    void SetScoring(int scoring) { FScoring = scoring == ScoringFisher ? ScoringFisher : ScoringStandard; }
    // Robinson's degree of belief per token, combined by Fisher's chi-square method; 0..100, 50 when no
    // token says anything.
    int FisherProbability(const QString& text);
    // The degree of belief f(w) of the second scoring for a token with these learned counts.
    double Belief(int32_t good, int32_t bad);

    // Pushes the "Brain" values as their controls would: each is first held to the control's range, then
    // offered to the setter, which may refuse it.
    void ApplyBrainSettings(int goodLeading, int noBad, int noGood, int noGoodNoBad);

    // Loads "Pravon.afi" from dataDir when it exists and remembers how many tokens it held; the exit
    // writes the table back only when it has grown since. Unless readOnly, an index that does not match
    // the table is written anew.
    bool LoadAtStart(const QString& dataDir, bool readOnly = false);
    int WordsAtLoad() const { return FWordsAtLoad; }
    // "Die K.I. kennt N Begriffe"
    QString KnowledgeText() const;
    // Deletes the table file and its index and forgets everything learned.
    void ResetLearned(const QString& dataDir);
    // Asks the reset question; on "Ja" resets. True when reset.
    bool AskAndReset(TUiPort& port, const QString& dataDir);

private:
    void KeepResponsive();
    void CountTotals();

    TZNTokenizer FTokenizer;
    TUiPort* FPort = nullptr;
    TBayesRegex FDigitsThenLetters;
    TBayesRegex FMixedCase;
    TBayesRegex FAddressPart;
    TBayesRegex FAddressOrUrl;
    TBayesRegex FAddressOrUrlAt; // the same, anchored
    std::string FTokenBytes;
    QElapsedTimer FPumpClock;
    int FTokensSincePump = 0;
    int FWordsAtLoad = 0;
    int FScoring = ScoringStandard;
    // Occurrences learned per class, for the per-class frequencies of the second scoring; counted from the
    // table when needed and kept up to date by learning.
    bool FTotalsKnown = false;
    bool FInside = false; // a tokenizer call of ours runs (the token event pumps events)
    int64_t FGoodTotal = 0;
    int64_t FBadTotal = 0;
    // The class weights of the second scoring, for the totals they were computed from.
    int64_t FWeighedGoodTotal = -1;
    int64_t FWeighedBadTotal = -1;
    double FGoodWeight = 0.0;
    double FBadWeight = 0.0;
};
