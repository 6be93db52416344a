// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "retrieval/Pop3ReplyReader.h"
#include "retrieval/Pop3Settings.h"
#include "retrieval/Transport.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>

class TUiPort;

// The program's one POP3 client: blocking, but the event loop runs while it waits (TTransport), so "STOP"
// can call Abort() and the waiting command fails at once. Every command succeeds only on "+OK". Errors are
// returned as text; no text, log line or trace ever holds the password.
class TPop3Client
{
public:
    explicit TPop3Client(TUiPort& port);
    // With another transport (tests).
    TPop3Client(TUiPort& port, std::unique_ptr<TTransport> transport);
    // Without a user interface (benchmarks, tools): no message pumping, status lines only to statusLog.
    TPop3Client();
    ~TPop3Client();
    TPop3Client(const TPop3Client&) = delete;
    TPop3Client& operator=(const TPop3Client&) = delete;

    TPop3ClientSettings Settings;
    // The account the settings were taken from (1-based); 0 = none (the account editor).
    int AccountNumber = 0;

    // Opens the connection: TLS first for implicit TLS, the greeting, CAPA, STLS for STARTTLS, the login.
    bool Connect(QString* error);
    bool Connected() const;
    // "QUIT" and close; errors are ignored.
    void Disconnect();
    // Closes the socket at once (the "STOP" button); a command that is waiting fails with a connection error.
    void Abort();
    // Wipes login and password from the settings.
    void ClearCredentials();

    bool Stat(int* count, qint64* size, QString* error);
    bool List(QStringList* lines, QString* error);
    // LIST with each line handed to each as it arrives and nothing kept: a large mailbox costs what the
    // caller keeps of it.
    bool List(const std::function<void(QByteArrayView line)>& each, QString* error);
    bool Uidl(QStringList* lines, QString* error);
    // A message for classification or display: lines beyond the header and body bounds of the limits are
    // dropped.
    bool Top(int number, int bodyLines, QStringList* lines, QString* error);
    bool Retrieve(int number, QStringList* lines, QString* error);
    // The message whole as octets with CR LF line ends (dot-stuffing removed), for local copies.
    bool RetrieveRaw(int number, QByteArray* content, QString* error);
    bool Delete(int number, QString* error);

    // Pipelining (RFC 2449): when the server lists PIPELINING, commands go out before the replies of the
    // earlier ones have been read, so a far server costs one round trip per window instead of per message.
    bool CanPipeline() const;
    // Commands sent ahead at most: enough to hide a far server's round trip, little for the server to hold.
    static constexpr int kPipelineWindow = 32;
    // TOP (bodyLines) or RETR (whole) of a message for classification, its reply read later by ReadCaptured.
    bool SendCapture(int number, bool whole, int bodyLines, QString* error);
    bool SendDelete(int number, QString* error);
    // Reads the reply of the oldest command sent ahead: the captured lines, or the answer to DELE. A
    // negative reply fails with the connection still open, as Top and Delete do.
    bool ReadCaptured(QStringList* lines, QString* error);
    bool ReadDeleted(QString* error);
    // Commands sent ahead whose replies have not been read.
    int Outstanding() const { return static_cast<int>(FOutstanding.size()); }
    // Reads and drops every outstanding reply; false when the connection broke on the way.
    bool DropOutstanding(QString* error);

    // The last status line of the server: its code ("+OK", "-ERR", empty before any) and its text.
    QString LastReplyCode() const { return FLastCode; }
    QString LastReplyText() const { return FLastText; }
    QString Greeting() const { return FGreeting; }
    void ClearLastReply()
    {
        FLastCode.clear();
        FLastText.clear();
    }
    // The APOP timestamp of the greeting ("<...>"), empty when there is none.
    QByteArray ApopTimestamp() const { return FTimestamp; }
    // The lines of the last CAPA reply.
    const QList<QByteArray>& Capabilities() const { return FCapabilities; }

    // Each status change ("text host:port code"); by default an entry of the log book.
    std::function<void(const QString& line)> statusLog;
    // The protocol as "C: ..." and "S: ..." lines, credentials masked; for diagnosis.
    std::function<void(const QString& line)> trace;

    // Replaces the password in a text by asterisks.
    QString Masked(const QString& text) const;

private:
    bool OpenConnection(QString* error);
    bool StartTls(QString* error);
    bool ReadCapabilities(QString* error);
    bool Login(QString* error);
    bool LoginUserPass(QString* error);
    bool LoginApop(QString* error);
    bool LoginSasl(QString* error);

    // Sends one line; traceText replaces it in the trace (credentials).
    bool SendLine(const QByteArray& line, QString* error, const QString& traceText = {});
    // Reads one status line and remembers it as the last reply.
    bool ReadStatusLine(QByteArray* line, QString* error);
    // Sends a command and requires "+OK".
    bool Command(const QByteArray& line, QString* error, const QString& traceText = {});
    enum class TReplyKind
    {
        Lines,
        Listing, // bounded by its line count
        Message  // a captured message: header bounded
    };
    // Where a multi-line reply goes: its lines as octets, or decoded into text, or as one byte array, or
    // line by line to each; the first one given is used.
    struct TReplyTarget
    {
        QList<QByteArray>* Lines = nullptr;
        QStringList* Text = nullptr;
        QByteArray* Whole = nullptr;
        const std::function<void(QByteArrayView)>* Each = nullptr;
    };
    bool MultiLineCommand(const QByteArray& line, TReplyKind kind, const TReplyTarget& target,
                          QString* error);
    // Reads the reply of the oldest command sent ahead into target.
    bool ReadAhead(bool multiLine, const TReplyTarget& target, QString* error);
    bool ReadMultiLine(TReplyKind kind, const TReplyTarget& target, QString* error);
    // Waits for more bytes until the deadline, never longer than the read timeout.
    bool ReadMore(std::chrono::steady_clock::time_point deadline, QString* error);
    // Fails a command: a broken connection is closed; returns false.
    bool Fail(const QString& text, QString* error, bool closeConnection);
    QString NegativeText(const QByteArray& line) const;
    void CloseConnection();
    void Status(const QString& text);
    void Trace(const QString& line);

    TUiPort* FPort = nullptr;
    std::unique_ptr<TTransport> FTransport;
    TPop3ReplyReader FReader;
    QString FLastCode;
    QString FLastText;
    QString FGreeting;
    QByteArray FTimestamp;
    QList<QByteArray> FCapabilities;
    bool FOpen = false;
    // One entry per command sent ahead, oldest first: true for a multi-line reply.
    std::deque<bool> FOutstanding;
    QString FSendFailure; // a command sent ahead could not be written
    bool SendAhead(const QByteArray& line, bool multiLine, QString* error);
};
