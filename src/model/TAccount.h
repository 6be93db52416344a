// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "model/TMailList.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>

class TAccount;
using TOnAccountTimer = std::function<void(TAccount&)>;

enum class TAuthType : quint8 { UserPass = 0, Apop = 1, Sasl = 2 };
enum class TSslType : quint8 { None = 0, ImplicitTls = 1, StartTls = 2 };

// A line of a LIST response ("number size"); 0 for what cannot be read.
struct TListedSize
{
    int Number = 0;
    qint64 Size = 0;
};

// One configured POP3 mailbox with the messages captured from it.
class TAccount
{
public:
    TAccount();
    TAccount(const TAccount&) = delete;
    TAccount& operator=(const TAccount&) = delete;

    void SetOnTimer(TOnAccountTimer handler) { OnAccountTimer = std::move(handler); }
    // Disables the timer, sets the interval, enables it; true when it now runs.
    bool StartTimer(int milliseconds);
    // True when the timer is now stopped.
    bool StopTimer();

    // Listing lines are "number uidl": sets MailNumber of every message whose UID is listed.
    void RenumberMails(const QStringList& uidlListing);
    // Removes every message whose UID is not in the listing; nullptr removes every message.
    void DropVanishedMails(const QStringList* uidlListing);
    // Removes the first message with exactly this UID and its bookkeeping lines. Not finding it is no error.
    bool RemoveMail(const QString& uidl);

    int Interval = 0;
    bool Enabled = false;
    int IgnoreCount = 0;
    int Size = 0;
    int MailCount = 0;
    QString Sound;
    QString Status;
    QString Color;
    QString Pop3Server;
    QString Pop3Port;
    QStringList UIDLs;
    QString MailProgram;
    QString Login;
    QString Password;
    QString AccountName;
    TAuthType AuthType = TAuthType::Sasl;
    TSslType SSLType = TSslType::None;
    TMailList Mails;
    // The last LIST response in server order, as numbers: a string per line would cost many times as
    // much in a large mailbox.
    QList<TListedSize> MessageNumbersWithSize;
    QTimer Timer;
    QStringList MsgIDs;
    TIntArray MailsToDelete;
    TOnAccountTimer OnAccountTimer;
    int Tag = 0;
    QDateTime LastChecked;
    int UnviewedMails = 0;
};
