// SPDX-License-Identifier: GPL-3.0-or-later
#include "classify/Classifier.h"

#include "classify/ContentFilter.h"
#include "classify/FilterLog.h"
#include "classify/FilterRule.h"
#include "classify/RuleActions.h"
#include "classify/RuleMatcher.h"
#include "core/LogBook.h"
#include "core/PravonCore.h"
#include "core/UiPort.h"
#include "model/TMailInformation.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {
// This is a 500 ms speech-markup pause placed between the spoken parts of an announcement.
const QString kPause = QStringLiteral("<silence msec=\"500\"/>");
} // namespace

// A change to the friend/foe lists reruns only that stage for all mail. Lookups pump UI events
// while they wait, and blocklist refusals go to the log file as warnings.
TClassifier::TClassifier(TPravonCore& core, TContentFilter& contentFilter)
    : Lists(core.Port(), [this] { ClassifyAll(Stage::FriendFoe); }), FCore(core), FContent(contentFilter),
      FResolver({}, [&core] { core.Port().PumpMessages(); }),
      FBlocklists(FResolver, [&core](const QString& warning) {
          LogBook::WriteLog(core.Port(), core.LogFile(), warning, LogBook::kImageWarning, LogBook::Warning);
      })
{
}

void TClassifier::SetResolverOptions(const TDnsResolverOptions& options)
{
    // The resolver is replaced by assignment into the same member, so the reference that
    // FBlocklists took in the constructor stays valid.
    FResolver = TDnsResolver(options, [this] { FCore.Port().PumpMessages(); });
}

void TClassifier::Log(const TMailInformation& mail, const QString& accountName, const QString& kind,
                      const QString& detail)
{
    LogFilterEvent(FCore, kind, detail, accountName, mail.Subject, mail.From);
}

QString AnnouncementText(const QString& accountName, const TMailInformation& mail, bool foeVariant)
{
    // The sender falls back from name to address to "Keine Angabe". Each '@' is spoken as " äd "
    // between pauses. The foe variant uses the "\pau=500\" markup instead of the silence tag
    // before the sender.
    QString sender = mail.FromName();
    if (sender.isEmpty())
        sender = mail.FromAddress();
    if (sender.isEmpty())
        sender = QStringLiteral("Keine Angabe");
    sender.replace(QLatin1Char('@'), kPause + QStringLiteral(" äd ") + kPause + QLatin1Char(' '));
    return QStringLiteral("Postfach ") + kPause + QLatin1Char(' ') + accountName + kPause +
           QStringLiteral(" Nachricht von: ") +
           (foeVariant ? QStringLiteral("\\pau=500\\ ") : kPause + QLatin1Char(' ')) + sender + kPause +
           QStringLiteral(" Betreff ") + kPause + mail.Subject;
}

void TClassifier::Announce(TMailInformation& mail, const QString& accountName, int stages, bool announce,
                           bool foeVariant)
{
    // Only a full classification with announce set speaks. Setting AlreadyRead first means each
    // mail is announced at most once.
    if (stages != Stage::All || !announce || mail.AlreadyRead)
        return;
    mail.AlreadyRead = true;
    TMailEvent event;
    event.EventKind = TMailEvent::SpeakText;
    event.EventText = AnnouncementText(accountName, mail, foeVariant);
    FCore.EnqueueEvent(event);
}

const TSignatureList::Entry* TClassifier::FindSignature(const QString& raw, std::optional<TFoldedText>& folded,
                                                       QChar kind) const
{
    TRuleMatchOptions options;
    if (FCore.Dirs.IsPortable)
        options.PortableProgramDir = FCore.Dirs.ProgramDir;
    // The folded text is built on the first containment test and kept in the caller's optional.
    // This lets the 'S' and 'V' lookups of one ClassifyMail share a single fold.
    const auto contains = [&](const QString&, const QString& pattern) {
        if (!folded)
            folded.emplace(raw);
        return MatchContainsRule(*folded, pattern, options);
    };
    return FSignatures.FindIn(raw, kind, contains);
}

void TClassifier::LearnAsSpamIfDue(TMailInformation& mail, const QString& accountName, bool externalSpam)
{
    const TOptions& options = FCore.Options;
    // The mail qualifies as spam from the blocklist, or from points at or above the limit, whose
    // content score is still at or below BayesLimit. Example: limit 80 with score 80 learns, while
    // a score of 81 does not, since the content filter already caught it.
    const bool qualifies = (externalSpam || mail.SpamPoints() >= options.SpamPointLimit) &&
                           mail.BayesPoints() <= options.BayesLimit;
    if (!qualifies || !options.Autolearn)
        return;
    FContent.LearnMail(mail, false);
    // The mail is rescored after learning, so the displayed score reflects what was just learned.
    const int score = FContent.Judge(mail);
    if (const auto& show = FCore.Port().Hooks.Classify.showKnowledge)
        show(FContent.KnowledgeText());
    mail.SetBayesPoints(score);
    if (score >= options.BayesLimit)
        Log(mail, accountName, QStringLiteral("Intelligenter Filter"),
            QStringLiteral("Spamwahrscheinlichkeit über Limit"));
}

void TClassifier::ClassifyMail(int accountIndex, int mailIndex, int stages, bool announce)
{
    // Accounts are numbered from 1 and mails indexed from 0. The pending-delete list uses the
    // 1-based number.
    TAccount* account = FCore.AccountByNumber(accountIndex + 1);
    TMailInformation* found = account ? account->Mails.Items(mailIndex) : nullptr;
    if (!found)
        return;
    TMailInformation& mail = *found;
    const TOptions& options = FCore.Options;
    const QString accountName = account->AccountName;
    const int limit = options.SpamPointLimit;
    const int number = mailIndex + 1;

    // Events are pumped before any work; handlers run here may queue further classification, which
    // RunDeferred picks up later.
    FCore.Port().PumpMessages();

    // Each stage clears only its own results, so a partial run such as FriendFoe alone keeps the
    // rule, blocklist and content results of earlier runs.
    if (stages & Stage::Rules) {
        mail.RuleSpamPoints = 0;
        mail.RuleList.clear();
        mail.Important = false;
    }
    if (stages & Stage::External) {
        mail.ExternSpamPoints = 0;
        mail.ExternBlackListed = false;
    }
    if (stages & Stage::FriendFoe) {
        mail.BlackListed = false;
        mail.FriendListed = false;
        mail.FoeSpamPoints = 0;
    }
    if (stages & Stage::Content)
        mail.SetBayesPoints(0);

    if ((stages & Stage::FriendFoe) && options.FriendFoe) {
        const QString address = mail.FromAddress();
        bool foe = Lists.IsFoe(address);
        const bool isFriend = Lists.IsFriend(address);
        if (foe && isFriend)
            foe = false; // a friend entry wins
        if (foe)
            mail.RuleList.append(QStringLiteral("Absender in Blacklist"));
        else if (isFriend)
            mail.RuleList.append(QStringLiteral("Absender in Whitelist"));

        // With NoneIsFoe every sender not on the friend list is handled as a foe. A mail with an
        // empty sender address is never marked.
        const bool treatedAsFoe = foe || (options.NoneIsFoe && !isFriend);
        if (treatedAsFoe && !address.isEmpty()) {
            mail.BlackListed = true;
            // With BlackListedSpam, limit + 1 points make the mail spam outright, and every later
            // stage is skipped.
            if (options.BlackListedSpam) {
                mail.Spam = true;
                mail.FoeSpamPoints = limit + 1;
                Announce(mail, accountName, stages, announce, true);
                return;
            }
            const auto& pending = FCore.FPendingDeletes;
            // Otherwise the mail is queued for deletion once. A protected mail is only logged.
            if (std::find(pending.begin(), pending.end(), number) == pending.end()) {
                if (mail.IsProtected) {
                    Log(mail, accountName, QStringLiteral("DELETE"),
                        QStringLiteral("BlackList <-- Protected"));
                } else {
                    FCore.AddPendingDelete(number);
                    Log(mail, accountName, QStringLiteral("DELETE"), QStringLiteral("BlackList"));
                }
            }
        }
        if (isFriend) {
            mail.IsVirus = false;
            mail.FriendListed = true;
            mail.FoeSpamPoints = 0;
            // Unless rules also apply to friends, a friend's mail is learned as wanted mail and
            // classification stops before the blocklist, content and rule stages.
            if (!options.RulesForFriends) {
                Log(mail, accountName, QStringLiteral("FRIEND"), QStringLiteral("WhiteList"));
                if (options.Autolearn) {
                    FContent.LearnMail(mail, true);
                    if (const auto& show = FCore.Port().Hooks.Classify.showKnowledge)
                        show(FContent.KnowledgeText());
                }
                Announce(mail, accountName, stages, announce, false);
                return;
            }
        }
    }

    QString raw;
    std::optional<TFoldedText> folded;
    bool externalSpam = false;
    if (stages & Stage::External) {
        QString listedBy;
        if (options.BlacklistActivated)
            listedBy = FBlocklists.CheckHeader(mail.FullHeader, options.BlocklistServers);
        // Line breaks are removed so that a signature can match across lines. The raw text is
        // built only when the External stage runs.
        raw = mail.RawMail.join(QString());
        raw.remove(QLatin1Char('\r'));
        raw.remove(QLatin1Char('\n'));
        bool bySignature = false;
        // The signature file is consulted only when no DNS zone listed the header.
        if (listedBy.isEmpty() && options.BlacklistSignatur) {
            if (FindSignature(raw, folded, QLatin1Char('S'))) {
                bySignature = true;
                listedBy = QStringLiteral("Halvenstor Signaturdatei");
            }
        }
        mail.ExternBlackListed = false;
        if (!listedBy.isEmpty()) {
            const QString source =
                bySignature ? QStringLiteral("Halvenstor Signature") : QStringLiteral("Blacklisted");
            // With BlacklistPoints, a listing adds NoPoints toward the limit. Otherwise it forces
            // spam and marks externalSpam for autolearning.
            if (options.BlacklistPoints) {
                mail.ExternSpamPoints = options.NoPoints;
                Log(mail, accountName, QStringLiteral("Extern Listed"),
                    source + QStringLiteral(" -->Spampoints"));
            } else {
                mail.ExternSpamPoints = limit + 1;
                mail.Spam = true;
                externalSpam = true;
                Log(mail, accountName, QStringLiteral("Extern Listed"), source + QStringLiteral(" -->Spam"));
            }
            mail.ExternBlackListed = true;
            mail.RuleList.append(QStringLiteral("Extern als Spamquelle gelistet\r\ndurch: ") + listedBy);
        }
    }

    const bool contentOn = (stages & Stage::Content) && options.AIFilter;
    if (contentOn) {
        const int score = FContent.Judge(mail);
        mail.SetBayesPoints(score);
        mail.RuleList.append(QStringLiteral("Intelligenter Filter\r\nSpamwahrscheinlichkeit bei ") +
                             QString::number(score));
        if (score >= options.BayesLimit)
            Log(mail, accountName, QStringLiteral("Intelligenter Filter"),
                QStringLiteral("Spamwahrscheinlichkeit über Limit"));
    }

    // Rules run after the content score is set, so rule points join the total that
    // LearnAsSpamIfDue and the spam check read.
    if ((stages & Stage::Rules) && options.UseRules) {
        TRuleRun run;
        run.AccountIndex = accountIndex;
        run.MailIndex = mailIndex;
        run.AccountName = accountName;
        ApplyRules(FCore, mail, run);
    }

    if (options.VirusActive) {
        bool attachmentHit = false;
        // The first attachment that matches any pattern ends both loops, so only one attachment
        // line is added.
        for (const QString& pattern : AttachmentPatterns::Split(options.VirusSignatur)) {
            for (const QString& name : std::as_const(mail.Attachments)) {
                if (MatchPattern(name, RuleCompare::Expression, pattern,
                                 NearWindowForArea(RuleArea::Attachment))) {
                    mail.IsVirus = true;
                    mail.RuleList.append(QStringLiteral("Mail enthält Dateianhang ") + name);
                    attachmentHit = true;
                    break;
                }
            }
            if (attachmentHit)
                break;
        }
        if (!attachmentHit) {
            // A virus signature is searched only when no attachment matched. A hit returns at
            // once, skipping learning, the spam flag and the announcement.
            if (const TSignatureList::Entry* entry = FindSignature(raw, folded, QLatin1Char('V'))) {
                mail.IsVirus = true;
                mail.RuleList.append(QStringLiteral("Mail enthält verdächtigen Inhalt ") + entry->line);
                return;
            }
        }
    }

    if (contentOn)
        LearnAsSpamIfDue(mail, accountName, externalSpam);

    // Spam is only ever set here, never cleared. A stage that set it earlier keeps it even if
    // points later drop below the limit.
    if (mail.SpamPoints() >= limit)
        mail.Spam = true;
    Announce(mail, accountName, stages, announce, false);
}

bool TClassifier::MustDefer() const
{
    // A nested run would enter numbers of other accounts into the running check's pending deletions and
    // re-enter the content filter.
    return FCore.FBusy || FCore.FChecking || FCore.FDeleting || FCore.FClassifying;
}

void TClassifier::ClassifyAll(int stages)
{
    // Requested stages are OR-ed, so a FriendFoe request followed by a Content request while a run
    // is busy becomes one pass over both.
    FCore.FDeferredStages |= stages;
    RunDeferred();
}

void TClassifier::ReapplyAllFilters()
{
    FCore.FDeferredReapply = true;
    RunDeferred();
}

void TClassifier::RunDeferred()
{
    // Requests made while one run pumps events are picked up by the next round.
    while (!MustDefer() && (FCore.FDeferredReapply || FCore.FDeferredStages != 0)) {
        // A reapply takes precedence: it runs every stage, so pending stage requests are dropped.
        if (FCore.FDeferredReapply) {
            FCore.FDeferredReapply = false;
            FCore.FDeferredStages = 0; // all stages run anyway
            ReapplyAllFiltersNow();
        } else {
            const int stages = std::exchange(FCore.FDeferredStages, 0);
            ClassifyAllNow(stages);
        }
    }
}

void TClassifier::ClassifyAllNow(int stages)
{
    // Busy as well: a check started by a timer during a pumped wait returns at once.
    FCore.FClassifying = FCore.FBusy = true;
    for (int a = 0; a < FCore.AccountCount(); ++a) {
        const TAccount* account = FCore.AccountByNumber(a + 1);
        for (int m = 0; m < account->Mails.Count(); ++m)
            ClassifyMail(a, m, stages, true);
    }
    FCore.FClassifying = FCore.FBusy = false;
    if (const auto& refresh = FCore.Port().Hooks.Classify.refreshMailList)
        refresh();
}

void TClassifier::ReapplyAllFiltersNow()
{
    FCore.FClassifying = FCore.FBusy = true;
    TUiPort& port = FCore.Port();
    int total = 0;
    for (int a = 1; a <= FCore.AccountCount(); ++a)
        total += FCore.AccountByNumber(a)->Mails.Count();
    port.SetBusyCursor(true);
    port.ShowProgress(QString(), 0, 100);
    int done = 0;
    for (int a = 0; a < FCore.AccountCount(); ++a) {
        const TAccount* account = FCore.AccountByNumber(a + 1);
        for (int m = 0; m < account->Mails.Count(); ++m) {
            ClassifyMail(a, m, Stage::All, false);
            ++done;
            // Example: after 3 of 8 mails, 3 * 100.0 / 8 = 37.5, which rounds to 38.
            port.ShowProgress(QString(), static_cast<int>(std::lround(done * 100.0 / total)), 100);
            port.PumpMessages();
        }
    }
    FCore.FClassifying = FCore.FBusy = false;
    port.SetBusyCursor(false);
    port.ShowProgress(QString(), 0, 0);
    if (const auto& refresh = FCore.Port().Hooks.Classify.refreshMailList)
        refresh();
}

void TClassifier::ShowHowRated(const TMailInformation* focused, int selectedRows)
{
    if (!focused) {
        FCore.Port().ShowError(QStringLiteral("<b>Keine Nachricht ausgewählt!</b>"));
        return;
    }
    // With several rows selected, nothing is shown and no error is given.
    if (selectedRows != 1)
        return;
    TDialogRequest request;
    request.Title = QStringLiteral("Halvenstor Pravon");
    request.Message = focused->RuleList.join(QStringLiteral("\r\n"));
    request.Buttons = DialogButton::OK;
    request.Icon = TDialogIcon::None;
    FCore.Port().ShowDialog(request);
}

TVerdictLabel VerdictLabel(TMailInformation& mail, int spamPointLimit, int bayesLimit, bool contentFilterOn)
{
    // Later checks overwrite earlier ones. For example, a friend-listed mail over the point limit
    // shows "Freund!!" with image 7, yet Spam is still set.
    TVerdictLabel label;
    if (mail.Important) {
        label.Text = QStringLiteral("Wichtig");
        label.Image = 4;
    }
    if (mail.SpamPoints() >= spamPointLimit) {
        label.Text = QStringLiteral("Filter");
        label.Image = 16;
        // Building the label also marks the mail as spam as a side effect.
        mail.Spam = true;
    }
    if (contentFilterOn && mail.BayesPoints() >= bayesLimit) {
        label.Text = QStringLiteral("K.I. Filter");
        label.Image = 16;
        mail.Spam = true;
    }
    if (mail.BlackListed) {
        label.Text = QStringLiteral("Feind!!");
        label.Image = 17;
    }
    // An external listing changes only the text and keeps whatever image was chosen before.
    if (mail.ExternBlackListed)
        label.Text = QStringLiteral("Extern gelistet!!");
    if (mail.FriendListed) {
        label.Text = QStringLiteral("Freund!!");
        label.Image = 7;
    }
    if (label.Text.isEmpty())
        label.Text = QStringLiteral("OK???");
    if (mail.IsProtected)
        label.Image = 10;
    // A virus overrides the label unless the mail is protected or friend-listed.
    if (!mail.IsProtected && !mail.FriendListed && mail.IsVirus) {
        label.Text = QStringLiteral("Virus???");
        label.Image = 18;
    }
    label.NewPrefix = mail.New;
    return label;
}
