// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "classify/Blocklists.h"
#include "classify/FriendFoeLists.h"
#include "classify/RuleMatcher.h"
#include "classify/Signatures.h"
#include "platform/DnsResolver.h"

#include <QString>
#include <functional>
#include <optional>

class TContentFilter;
class TMailInformation;
class TPravonCore;

// The stages a classification call runs; 15 runs them all.
namespace Stage {
constexpr int Rules = 1;
constexpr int Content = 2;
constexpr int External = 4;
constexpr int FriendFoe = 8;
constexpr int All = 15;
} // namespace Stage

// What the mail list shows for a message: the category text and the status image.
struct TVerdictLabel
{
    QString Text;
    int Image = 13;
    bool NewPrefix = false; // shown as a bold "(Neu) " in front of the text

    QString Html() const { return NewPrefix ? QStringLiteral("<b>(Neu) </b>") + Text : Text; }
};

// The classification pipeline: friend/foe list, external sources, content filter, rules, suspicious
// attachments and content, automatic learning, verdict. Side effects reach the program only through the
// core's queues (events, pending deletions, important mails) and the UI port.
class TClassifier
{
public:
    TClassifier(TPravonCore& core, TContentFilter& contentFilter);

    TFriendFoeLists Lists;
    TSignatureList FSignatures;

    void ClassifyMail(int accountIndex, int mailIndex, int stages, bool announce);
    // Every message of every account in order, with announcements, then the mail list is refreshed.
    // Asked for while a check, deletion or classification runs (the window pumps events during them), it
    // is only noted and runs from RunDeferred once that work has ended.
    void ClassifyAll(int stages);
    // "Filter neu anwenden": all stages, no announcements, with progress; deferred as ClassifyAll.
    void ReapplyAllFilters();
    // Runs the re-classifications noted while other work ran, once no such work runs any more. Every
    // operation that sets a guard flag calls it after clearing its flags.
    void RunDeferred();
    // "Wie bewertet?": the findings of the focused message when exactly one row is selected.
    void ShowHowRated(const TMailInformation* focused, int selectedRows);

    // The DNS resolver of the blocklists (tests point it at a stub server).
    void SetResolverOptions(const TDnsResolverOptions& options);

private:
    // True while work runs that a re-classification must not interleave with.
    bool MustDefer() const;
    void ClassifyAllNow(int stages);
    void ReapplyAllFiltersNow();
    void Log(const TMailInformation& mail, const QString& accountName, const QString& kind,
             const QString& detail);
    void Announce(TMailInformation& mail, const QString& accountName, int stages, bool announce,
                  bool foeVariant);
    void LearnAsSpamIfDue(TMailInformation& mail, const QString& accountName, bool externalSpam);
    // The first signature of the kind the mail's raw text holds; the text is folded once per mail.
    const TSignatureList::Entry* FindSignature(const QString& raw, std::optional<TFoldedText>& folded,
                                               QChar kind) const;

    TPravonCore& FCore;
    TContentFilter& FContent;
    TDnsResolver FResolver;
    TBlocklistChecker FBlocklists;
};

// The category of a message in the mail list; rules 2 and 3 also set Spam.
TVerdictLabel VerdictLabel(TMailInformation& mail, int spamPointLimit, int bayesLimit, bool contentFilterOn);

// The text of a queued speech announcement.
QString AnnouncementText(const QString& accountName, const TMailInformation& mail, bool foeVariant);
