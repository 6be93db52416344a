// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "mailview/BounceReport.h"
#include "platform/SmtpDelivery.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class TPravonCore;

// The message switch of the question before the first bounce.
constexpr int kBounceWarningSwitch = 41;

// The bounce of one message: a delivery-failure report sent straight to the sender's mail exchangers.
// Everything it needs from the message is copied at the start; the network calls pump events.
class TBouncer
{
public:
    explicit TBouncer(TPravonCore& core);

    // One attempt on the message at messagePosition (1-based) of the account at accountPosition (0-based);
    // uid, when given, must still be that message's UIDL. Returns false at once while the main form is
    // busy. True when an exchanger accepted the report.
    bool SendBounce(int accountPosition, int messagePosition, const QString& uid = {});
    // The exchangers of the address's domain into FMailExchangers, by preference.
    bool LookupMailExchangers(const QString& address);
    // Hands the prepared report to one exchanger.
    bool DeliverTo(const QString& host);

    QStringList FMailExchangers;
    // The waiting time of one MX or address lookup.
    int DnsTimeoutMs = 5000;
    TSmtpOptions Smtp;
    // The report of the last attempt.
    QByteArray Report() const { return FReport; }

private:
    TPravonCore& FCore;
    QByteArray FReport;
    QString FRecipient;
};

namespace Bounce {

// The message cannot be answered: its sender is no plain address, or it is a delivery report itself.
bool Refused(const TBounceSource& source);
// Before the first bounce: the warning that the sender is most likely forged. "Ja" clears the message
// switch, so it is not asked again until the hidden messages are reactivated. True to go on.
bool ConfirmBounce(TPravonCore& core);
// The status bar and log book texts after both attempts failed.
void ReportFailure(TPravonCore& core);

// The command "   Bounce..." on one message row: refuses a message that cannot be answered, asks before
// the first use, then at most two attempts; a failure leaves the texts of ReportFailure. True when the
// report was delivered.
bool BounceMessage(TPravonCore& core, int accountPosition, int messagePosition, const QString& uid,
                   TBouncer* bouncer = nullptr);

} // namespace Bounce
