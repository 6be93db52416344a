// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

// What the bounce takes from a message: copied at the start, so nothing refers into the mail list while
// the network calls pump events.
struct TBounceSource
{
    QString FromAddress; // the sender's address (From), which receives the report
    QString MailTo;      // the decoded To value as captured
    QString FullHeader;  // the captured header lines, CR LF ended
};

namespace BounceReport {

// The sender address as it is used: "<" and ">" removed, blanks trimmed.
QString SenderAddress(const TBounceSource& source);
// A plain address the report can go to: one "@", a local part without blanks, brackets, quotes or control
// characters, and a host name after it.
bool IsBounceAddress(const QString& address);
// The domain of the first address of the To value ("" when it has none): the report claims to come from
// the mail system of the address that "does not exist".
QString RecipientDomain(const QString& mailTo);
// The part after the last "@" of an address.
QString DomainOf(const QString& address);
// The message is itself a delivery report (Return-Path: <> or Content-Type multipart/report): answering
// it could start a loop between two mail systems.
bool IsDeliveryReport(const QString& fullHeader);

// The report as it goes over SMTP, CR LF line ends: From "Mail Delivery System" <Mailer-Daemon@D>,
// Sender, To the sender, the fixed Subject, X-Mailer "Pravon", Date, Message-ID, and the body of failed
// address and header text; quoted-printable when a line is longer than 998 octets or not ASCII.
// hostName stands in for D when To has no address, and names the Message-ID.
QByteArray Build(const TBounceSource& source, const QDateTime& now, const QString& hostName);

} // namespace BounceReport
