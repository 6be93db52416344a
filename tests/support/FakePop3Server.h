// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QMap>
#include <QMutex>
#include <QStringList>
#include <QThread>
#include <atomic>

// How the scripted server behaves; set before Start().
struct TFakePop3Script
{
    QByteArray Greeting = "+OK Fake POP3 ready <1896.697170952@pravon.test>";
    bool NoGreeting = false; // accepts the connection and never speaks
    QByteArray Capabilities = "USER\r\nTOP\r\nUIDL\r\nSASL PLAIN LOGIN\r\n";
    // Full replies (CR LF included) that replace the normal answer to a command word ("RETR", "STLS"...).
    QMap<QByteArray, QByteArray> Replies;
    // For this command word, only the first DropAfterBytes octets of the reply are sent, then the
    // connection is closed.
    QByteArray DropCommand;
    int DropAfterBytes = 0;
    // From which use of DropCommand on it is cut, counted over all connections (1 = the first); earlier
    // ones are answered normally.
    int DropOccurrence = 1;
    // This command word is never answered.
    QByteArray SilentCommand;
    // This command word is answered with one line that never ends.
    QByteArray EndlessCommand;
    // The reply to this command word stops halfway for StallMs, then goes on (the first use only).
    QByteArray StallCommand;
    int StallMs = 0;
    // Every reply is written one octet at a time.
    bool ByteByByte = false;
    // Replies are held until no command has come for this long, then sent together: the number held at
    // that moment is what the client had on its way unanswered (MaxHeld).
    int HoldMs = 0;
    // TOP and RETR of these message numbers are refused with "-ERR".
    QList<int> RefusedMessages;
    // The messages of the mailbox (CR LF lines, not dot-stuffed yet).
    QList<QByteArray> Messages = {
        "Subject: eins\r\n\r\n.hidden dot\r\nbody\r\n",
        "Subject: zwei\r\n\r\n..\r\n.\r\nend\r\n",
    };
};

// A scripted POP3 server on 127.0.0.1 (port 0) in a thread of its own, for what a real server will not do
// on request: refusals at any command, dropped connections, silence, endless lines, replies in pieces.
class TFakePop3Server : public QThread
{
public:
    explicit TFakePop3Server(const TFakePop3Script& script) : FScript(script) {}
    ~TFakePop3Server() override;

    // Listens and returns the port; 0 on failure.
    quint16 Start();
    // Every command line received so far, in order.
    QStringList Received() const;
    int Connections() const { return FConnections; }
    // With HoldMs: the most replies held at once.
    int MaxHeld() const { return FMaxHeld; }

protected:
    void run() override;

private:
    friend class TFakePop3Session;
    void Record(const QByteArray& line);

    TFakePop3Script FScript;
    mutable QMutex FMutex;
    QStringList FReceived;
    std::atomic<int> FConnections{0};
    std::atomic<int> FMaxHeld{0};
    std::atomic<int> FDropCount{0};
    std::atomic<bool> FStalled{false};
    std::atomic<quint16> FPort{0};
    std::atomic<bool> FReady{false};
};
