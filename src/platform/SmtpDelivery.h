// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

// Hands one prepared message to one mail exchanger over SMTP (libcurl), without login and without TLS:
// EHLO with our host name, MAIL FROM:<> (the null reverse path, so that no report ever comes back), one
// RCPT TO, DATA with dot-stuffing, then QUIT. The exchanger's name is pinned to the address our own
// resolver found, so libcurl asks no other DNS. Waits in slices of at most 50 ms and calls pump between
// them; cancelled() true ends the transfer. Only the answer to the final "." is awaited inside libcurl
// without a return (up to ReplyTimeoutMs).
struct TSmtpOptions
{
    // PRAVON_SMTP_PORT overrides the port (tests).
    int Port = 25;
    // The connection up to the server's EHLO answer.
    int ConnectTimeoutMs = 5000;
    // The whole transfer.
    int TimeoutMs = 60000;
    // Each answer of the server (whole seconds).
    int ReplyTimeoutMs = 30000;
    // The name given in EHLO; empty: this machine's host name.
    QString HeloName;
};

struct TSmtpMessage
{
    QString Host;      // the exchanger's name (as the MX answer gave it)
    quint32 Address;   // its IPv4 address, host byte order
    QString Recipient; // a plain address: no blanks, brackets or line breaks
    QByteArray Data;   // the message with CR LF line ends, not dot-stuffed
    // Called once when the server has taken the envelope and the message itself starts to go out.
    std::function<void()> onSending = nullptr;
};

// True when the message was accepted (250 after DATA). error gets libcurl's reason otherwise.
bool DeliverSmtp(const TSmtpMessage& message, const TSmtpOptions& options, const std::function<void()>& pump,
                 const std::function<bool()>& cancelled, QString* error);

// A host name of letters, digits, "-", "_" and dots (what may go into a URL and a resolve entry unchanged).
bool IsPlainHostName(const QString& host);
// The port after PRAVON_SMTP_PORT, else port.
int SmtpPortFromEnvironment(int port);
