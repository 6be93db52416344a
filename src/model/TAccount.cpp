// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/TAccount.h"

#include <QSet>

namespace {
// The UIDL of a listing line "number uidl": the text after the first blank.
QString ListedUidl(const QString& line)
{
    const qsizetype blank = line.indexOf(QLatin1Char(' '));
    return blank < 0 ? QString() : line.mid(blank + 1);
}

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
    for (const QString& line : uidlListing) {
        const qsizetype blank = line.indexOf(QLatin1Char(' '));
        if (blank < 0)
            continue;
        bool ok = false;
        const int number = line.left(blank).trimmed().toInt(&ok);
        if (!ok)
            continue;
        const QString uidl = line.mid(blank + 1);
        for (int i = 0; i < Mails.Count(); ++i) {
            TMailInformation* mail = Mails.Items(i);
            if (mail->UID.compare(uidl, Qt::CaseInsensitive) == 0)
                mail->MailNumber = number;
        }
    }
}

void TAccount::DropVanishedMails(const QStringList* uidlListing)
{
    QSet<QString> listed;
    if (uidlListing) {
        for (const QString& line : *uidlListing)
            listed.insert(ListedUidl(line).toCaseFolded());
    }
    QStringList vanished;
    for (int i = 0; i < Mails.Count(); ++i) {
        const QString& uid = Mails.Items(i)->UID;
        if (!listed.contains(uid.toCaseFolded()))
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
        DeleteLastLineContaining(UIDLs, uidl);
        DeleteLastLineContaining(MsgIDs, mail->MsgID);
        Mails.Delete(i);
        MailCount = Mails.Count();
        return true;
    }
    return true;
}
