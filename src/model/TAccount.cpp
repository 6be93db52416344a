// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/TAccount.h"

#include "model/UidlKey.h"

#include <QHash>
#include <QSet>

namespace {
// Removes only the last line that contains text as a case-insensitive substring, scanning from the
// end; when no line contains it, nothing is removed.
void DeleteLastLineContaining(QStringList& lines, const QString& text)
{
    if (text.isEmpty())
        return; // an empty text is contained in no line
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        if (lines.at(i).contains(text, Qt::CaseInsensitive)) {
            lines.removeAt(i);
            return;
        }
    }
}
} // namespace

// The timer is created stopped with a ten-minute interval. Its timeout calls OnAccountTimer with
// this account, but only when a handler is set. The connection's context object is Timer itself,
// so the connection ends together with the account's Timer.
TAccount::TAccount() : LastChecked(QDateTime::currentDateTime())
{
    Timer.setInterval(600000);
    Timer.stop();
    QObject::connect(&Timer, &QTimer::timeout, &Timer, [this] {
        if (OnAccountTimer)
            OnAccountTimer(*this);
    });
}

bool TAccount::StartTimer(int milliseconds)
{
    Timer.stop();
    Timer.setInterval(milliseconds);
    Timer.start();
    return Timer.isActive();
}

bool TAccount::StopTimer()
{
    Timer.stop();
    return !Timer.isActive();
}

void TAccount::RenumberMails(const QStringList& uidlListing)
{
    if (Mails.Count() == 0)
        return;
    // One look-up per message instead of a walk over all messages per listing line: a large mailbox would
    // take minutes. A later line with the same UIDL wins, as it did in a walk.
    QHash<TUidlKey, int> numbers;
    numbers.reserve(uidlListing.size());
    // Lines without a blank are skipped, and so are lines whose text before the first blank is no
    // integer; for example, "7 abc" maps that line's key to 7.
    for (const QString& line : uidlListing) {
        const qsizetype blank = line.indexOf(QLatin1Char(' '));
        if (blank < 0)
            continue;
        bool ok = false;
        const int number = QStringView(line).left(blank).trimmed().toInt(&ok);
        if (ok)
            numbers.insert(UidlKeyOf(line), number);
    }
    // Messages whose UID is not in the listing keep their previous MailNumber.
    for (int i = 0; i < Mails.Count(); ++i) {
        TMailInformation* mail = Mails.Items(i);
        const auto found = numbers.constFind({mail->UID});
        if (found != numbers.cend())
            mail->MailNumber = found.value();
    }
}

void TAccount::DropVanishedMails(const QStringList* uidlListing)
{
    // With nullptr the set stays empty, so every message counts as vanished.
    QSet<TUidlKey> listed;
    if (uidlListing) {
        listed.reserve(uidlListing->size());
        for (const QString& line : *uidlListing)
            listed.insert(UidlKeyOf(line));
    }
    // The UIDs are collected first because RemoveMail deletes from Mails, which would shift the
    // indices of a loop that removed while walking.
    QStringList vanished;
    for (int i = 0; i < Mails.Count(); ++i) {
        const QString& uid = Mails.Items(i)->UID;
        if (!listed.contains({uid}))
            vanished.append(uid);
    }
    for (const QString& uid : vanished)
        RemoveMail(uid);
}

bool TAccount::RemoveMail(const QString& uidl)
{
    for (int i = 0; i < Mails.Count(); ++i) {
        const TMailInformation* mail = Mails.Items(i);
        if (mail->UID != uidl)
            continue;
        // The matching UIDL line and Message-ID line are dropped along with the message, and
        // MailCount is kept equal to the list size.
        DeleteLastLineContaining(UIDLs, uidl);
        DeleteLastLineContaining(MsgIDs, mail->MsgID);
        Mails.Delete(i);
        MailCount = Mails.Count();
        return true;
    }
    // Also true when no message has this UID.
    return true;
}
