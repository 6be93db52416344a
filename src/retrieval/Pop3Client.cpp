// SPDX-License-Identifier: GPL-3.0-or-later
#include "retrieval/Pop3Client.h"

#include "core/TextCodec.h"
#include "core/UiPort.h"
#include "crypto/BurnString.h"
#include "crypto/LazyOpenssl.h"
#include "retrieval/TransportSocket.h"

#include <QCryptographicHash>
#include <algorithm>

namespace {

using TClock = std::chrono::steady_clock;

// Stands for the password in status lines and trace, and as the trace text of PASS, the APOP
// digest and every SASL response.
const QString kMask = QStringLiteral("****");

} // namespace

TPop3Client::TPop3Client(TUiPort& port) : TPop3Client(port, std::make_unique<TSocketTransport>()) {}

// Without a UI port there is no pump and no encrypted indicator; Status then writes only to
// statusLog, when one is set.
TPop3Client::TPop3Client() : FTransport(std::make_unique<TSocketTransport>())
{
    FTransport->tlsStatus = [this](const QString& text, bool) { Status(text); };
}

TPop3Client::TPop3Client(TUiPort& port, std::unique_ptr<TTransport> transport)
    : FPort(&port), FTransport(std::move(transport))
{
    // Lets the window go on handling its events while the transport waits on the network.
    FTransport->pump = [this] { FPort->PumpMessages(); };
    // The indicator is switched on only when the handshake has finished, not for intermediate TLS
    // status texts.
    FTransport->tlsStatus = [this](const QString& text, bool handshakeDone) {
        Status(text);
        if (handshakeDone)
            FPort->ShowEncryptedIndicator(true);
    };
}

// Closes without QUIT, so DELE commands of a session still open here are not committed; the
// credentials are burned afterwards.
TPop3Client::~TPop3Client()
{
    FTransport->Close();
    ClearCredentials();
}

void TPop3Client::ClearCredentials()
{
    BurnString(Settings.Login);
    BurnString(Settings.Password);
}

QString TPop3Client::Masked(const QString& text) const
{
    // An empty password leaves the text as it is; otherwise every occurrence of the password
    // becomes "****".
    if (Settings.Password.isEmpty() || !text.contains(Settings.Password))
        return text;
    QString copy = text;
    return copy.replace(Settings.Password, kMask);
}

void TPop3Client::Status(const QString& text)
{
    // Text, host:port and the last reply code, e.g. "Verbunden host:110 +OK"; before any reply the
    // code is empty and trimmed() drops the trailing space.
    const QString line = QStringLiteral("%1 %2:%3 %4")
                             .arg(Masked(text), Settings.Host)
                             .arg(Settings.Port)
                             .arg(FLastCode)
                             .trimmed();
    // The statusLog hook takes precedence over the log book; with neither, the line is dropped.
    if (statusLog)
        statusLog(line);
    else if (FPort)
        FPort->AddLogBookEntry(line, 0);
}

void TPop3Client::Trace(const QString& line)
{
    if (trace)
        trace(Masked(line));
}

bool TPop3Client::Connected() const
{
    return FOpen && FTransport->IsOpen();
}

void TPop3Client::CloseConnection()
{
    // Either flag counts, so a transport opened but never marked (a failed implicit TLS handshake)
    // still reports the disconnect.
    const bool wasOpen = FOpen || FTransport->IsOpen();
    FTransport->Close();
    // Buffered reply bytes, pipelined commands still awaiting replies and a remembered send
    // failure belong to this connection only; clearing them lets the next Connect start from
    // nothing.
    FReader.Reset();
    FOutstanding.clear();
    FSendFailure.clear();
    FOpen = false;
    if (wasOpen) {
        if (FPort)
            FPort->ShowEncryptedIndicator(false);
        Status(QStringLiteral("Verbindung getrennt"));
    }
}

void TPop3Client::Abort()
{
    CloseConnection();
}

void TPop3Client::Disconnect()
{
    // QUIT is sent only on a live connection; Command first reads and discards the replies of
    // pipelined commands.
    if (Connected()) {
        Status(QStringLiteral("Trenne Verbindung"));
        QString ignored;
        // The server carries out deletions only after QUIT; its answer does not matter to us.
        Command("QUIT", &ignored);
    }
    CloseConnection();
}

// Always returns false so callers can write "return Fail(...)"; closeConnection is true where the
// reply stream can no longer be trusted, false for a plain negative reply.
bool TPop3Client::Fail(const QString& text, QString* error, bool closeConnection)
{
    if (closeConnection)
        CloseConnection();
    if (error)
        *error = Masked(text);
    return false;
}

QString TPop3Client::NegativeText(const QByteArray& line) const
{
    // Takes the text after the status word, or the whole line when that text is empty, masked
    // before it reaches a message.
    const QByteArray text = TPop3ReplyReader::ReplyText(line);
    return Masked(TextCodec::DecodeFileLine(text.isEmpty() ? line : text));
}

bool TPop3Client::SendLine(const QByteArray& line, QString* error, const QString& traceText)
{
    // A closed transport counts as a failure and runs CloseConnection, so the UI sees the
    // disconnect.
    if (!FTransport->IsOpen())
        return Fail(TransportText::Closed(), error, true);
    // traceText replaces the sent line in the trace; the login methods pass it to keep secrets
    // out.
    Trace(QStringLiteral("C: ") + (traceText.isEmpty() ? TextCodec::DecodeFileLine(line) : traceText));
    QString failure;
    // The write adds CR LF itself; a failed write leaves the session out of step and closes it.
    if (!FTransport->Write(line + "\r\n", Settings.ReadTimeoutMs, &failure))
        return Fail(failure, error, true);
    return true;
}

bool TPop3Client::ReadMore(TClock::time_point deadline, QString* error)
{
    const auto now = TClock::now();
    // Each wait is capped at ReadTimeoutMs; e.g. with 45 s left and a 30 s timeout the read waits
    // 30 s, and the caller's loop calls again with the 15 s that remain. A deadline already
    // reached fails with a timeout.
    const qint64 left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
    QString failure;
    if (left <= 0)
        return Fail(TransportText::Timeout(), error, true);
    const int wait = static_cast<int>(std::min<qint64>(left, Settings.ReadTimeoutMs));
    // The transport appends to the reader's own buffer, which the reader then parses.
    if (!FTransport->Read(FReader.Buffer(), wait, &failure))
        return Fail(failure, error, true);
    return true;
}

bool TPop3Client::ReadStatusLine(QByteArray* line, QString* error)
{
    // The timeout bounds the whole line: a server sending an octet now and then does not extend it.
    const auto deadline = TClock::now() + std::chrono::milliseconds(Settings.ReadTimeoutMs);
    QString failure;
    for (;;) {
        switch (FReader.ReadLine(line, &failure)) {
        case TPop3ReplyReader::TResult::Done:
            Trace(QStringLiteral("S: ") + TextCodec::DecodeFileLine(*line));
            // The code is "+OK", "-ERR" or else the first word, e.g. "+ abc" gives "+"; a line
            // without a space becomes the code whole, because left(-1) returns the entire line.
            if (TPop3ReplyReader::IsPositive(*line))
                FLastCode = QStringLiteral("+OK");
            else if (line->startsWith("-ERR"))
                FLastCode = QStringLiteral("-ERR");
            else
                FLastCode = TextCodec::DecodeFileLine(line->left(line->indexOf(' ')));
            // Kept for positive replies too: Stat parses its numbers from this text.
            FLastText = NegativeText(*line);
            return true;
        case TPop3ReplyReader::TResult::Failed:
            return Fail(failure, error, true);
        case TPop3ReplyReader::TResult::NeedMore:
            if (!ReadMore(deadline, error))
                return false;
            break;
        }
    }
}

bool TPop3Client::Command(const QByteArray& line, QString* error, const QString& traceText)
{
    // Replies to commands sent ahead come first.
    if (!FOutstanding.empty() && !DropOutstanding(error))
        return false;
    QByteArray reply;
    if (!SendLine(line, error, traceText) || !ReadStatusLine(&reply, error))
        return false;
    // A negative reply fails without closing: the status line was read whole and the connection
    // stays usable.
    if (!TPop3ReplyReader::IsPositive(reply))
        return Fail(NegativeText(reply), error, false);
    return true;
}

bool TPop3Client::ReadMultiLine(TReplyKind kind, const TReplyTarget& target, QString* error)
{
    QString failure;
    // Exactly one target is used, in this order: raw lines, decoded text lines, the whole content,
    // or a callback per line; text is asked for only when no raw lines are wanted.
    const bool text = target.Lines == nullptr && target.Text != nullptr;
    if (target.Lines || text)
        kind == TReplyKind::Message ? FReader.BeginMessage(text)
                                    : FReader.BeginMultiLine(kind == TReplyKind::Listing, text);
    else if (target.Whole)
        FReader.BeginWhole();
    else
        FReader.BeginEachLine(*target.Each);
    // The whole reply gets the read timeout plus time in proportion to what has arrived, so a large reply
    // at a fair rate goes through and a dripping server ends.
    const auto start = TClock::now();
    const qint64 rate = std::max(1, Settings.Limits.MinOctetsPerSecond);
    qint64 received = 0;
    for (;;) {
        switch (FReader.ReadMultiLine(&failure)) {
        case TPop3ReplyReader::TResult::Done:
            if (target.Lines)
                *target.Lines = FReader.TakeLines();
            else if (text)
                *target.Text = FReader.TakeTextLines();
            else if (target.Whole)
                *target.Whole = FReader.TakeContent();
            return true;
        case TPop3ReplyReader::TResult::Failed:
            // The rest of the reply is still on its way; the connection cannot be used any more.
            return Fail(failure, error, true);
        case TPop3ReplyReader::TResult::NeedMore: {
            // E.g. ReadTimeoutMs 30000, MinOctetsPerSecond 1000 and 2,000,000 octets received give
            // start + 30 s + 2000 s; the rate is at least 1, so the division cannot be by zero.
            const auto deadline = start + std::chrono::milliseconds(Settings.ReadTimeoutMs) +
                                  std::chrono::milliseconds(received * 1000 / rate);
            const qsizetype before = FReader.Buffer()->size();
            if (!ReadMore(deadline, error))
                return false;
            // Only growth of the buffer counts; the max keeps a buffer the reader has emptied from
            // subtracting.
            received += std::max<qsizetype>(0, FReader.Buffer()->size() - before);
            break;
        }
        }
    }
}

bool TPop3Client::MultiLineCommand(const QByteArray& line, TReplyKind kind, const TReplyTarget& target,
                                   QString* error)
{
    // The targets are cleared before the connection check, so every failure leaves them empty.
    if (target.Lines)
        target.Lines->clear();
    if (target.Text)
        target.Text->clear();
    if (target.Whole)
        target.Whole->clear();
    if (!Connected())
        return Fail(QStringLiteral("Keine Verbindung zum Server."), error, false);
    // The lines are read only after Command has seen "+OK"; a negative reply has none.
    return Command(line, error) && ReadMultiLine(kind, target, error);
}

bool TPop3Client::OpenConnection(QString* error)
{
    Status(QStringLiteral("Verbinde"));
    QString failure;
    if (!FTransport->Connect(Settings.Host, Settings.Port, Settings.ConnectTimeoutMs, &failure))
        return Fail(failure, error, true);
    // Set only after the transport connected; Connected needs both this flag and an open
    // transport.
    FOpen = true;
    Status(QStringLiteral("Verbunden"));
    return true;
}

bool TPop3Client::StartTls(QString* error)
{
    TTlsOptions options;
    options.CaFile = Settings.CaFile;
    options.HandshakeTimeoutMs = Settings.ConnectTimeoutMs;
    QString failure;
    FReader.Reset(); // nothing sent before the handshake may be taken as protected
    if (!FTransport->StartTls(Settings.Host, options, &failure)) {
        // Logs the failure before Fail closes the connection and resets the status.
        Status(QStringLiteral("SSL-Aushandlung fehlgeschlagen"));
        return Fail(failure, error, true);
    }
    return true;
}

bool TPop3Client::ReadCapabilities(QString* error)
{
    // Cleared first, so a server refusing CAPA leaves no capabilities and STLS, PIPELINING and
    // SASL count as not offered.
    FCapabilities.clear();
    QByteArray reply;
    // Sent with SendLine rather than Command, because a negative reply here must not end the
    // session.
    if (!SendLine("CAPA", error) || !ReadStatusLine(&reply, error))
        return false;
    // Servers without CAPA answer "-ERR"; that is no reason to stop.
    if (!TPop3ReplyReader::IsPositive(reply))
        return true;
    return ReadMultiLine(TReplyKind::Listing, {.Lines = &FCapabilities}, error);
}

bool TPop3Client::Connect(QString* error)
{
    // A new Connect drops any earlier connection, and the state below is reset before the reader
    // sees new bytes.
    if (FOpen || FTransport->IsOpen())
        CloseConnection();
    FLastCode.clear();
    FLastText.clear();
    FGreeting.clear();
    FTimestamp.clear();
    FCapabilities.clear();
    FReader.Reset();
    FReader.SetLimits(Settings.Limits);

    if (!OpenConnection(error))
        return false;
    // With implicit TLS the handshake comes before the greeting, so even the greeting arrives
    // protected.
    if (Settings.TlsMode == TSslType::ImplicitTls && !StartTls(error))
        return false;

    QByteArray greeting;
    if (!ReadStatusLine(&greeting, error))
        return false;
    FGreeting = TextCodec::DecodeFileLine(greeting);
    if (!TPop3ReplyReader::IsPositive(greeting))
        return Fail(NegativeText(greeting), error, true);
    // The APOP timestamp runs from the first '<' to the next '>' inclusive, e.g. "+OK ready
    // <1.2@host>" gives "<1.2@host>"; without a '>' after it the timestamp stays empty.
    const qsizetype open = greeting.indexOf('<');
    const qsizetype close = open < 0 ? -1 : greeting.indexOf('>', open);
    if (close > open)
        FTimestamp = greeting.mid(open, close - open + 1);

    if (!ReadCapabilities(error))
        return false;
    if (Settings.TlsMode == TSslType::StartTls) {
        // STLS must be advertised; a server that lacks it fails the session rather than continuing
        // unprotected.
        if (!FCapabilities.contains("STLS"))
            return Fail(QStringLiteral("Start SSL negotiation command failed."), error, true);
        QByteArray reply;
        if (!SendLine("STLS", error) || !ReadStatusLine(&reply, error))
            return false;
        if (!TPop3ReplyReader::IsPositive(reply))
            return Fail(QStringLiteral("SSL is not available on this server."), error, true);
        // Capabilities learnt before TLS may have been forged; ask again.
        if (!StartTls(error) || !ReadCapabilities(error))
            return false;
    }
    if (!Login(error)) {
        // Only a live connection gets QUIT; a login that already lost its connection has nothing
        // to end.
        if (Connected()) {
            // The refusal stays the last reply (the account editor shows it), not the answer to QUIT.
            const QString reason = error ? *error : QString();
            const QString code = FLastCode, text = FLastText;
            Disconnect();
            FLastCode = code;
            FLastText = text;
            if (error)
                *error = reason;
        }
        return false;
    }
    Status(QStringLiteral("Angemeldet"));
    return true;
}

bool TPop3Client::Login(QString* error)
{
    // UserPass and any value not listed fall through to USER/PASS.
    switch (Settings.AuthType) {
    case TAuthType::Apop:
        return LoginApop(error);
    case TAuthType::Sasl:
        return LoginSasl(error);
    case TAuthType::UserPass:
        break;
    }
    return LoginUserPass(error);
}

bool TPop3Client::LoginUserPass(QString* error)
{
    if (!Command("USER " + Settings.Login.toUtf8(), error))
        return false;
    // The command bytes hold the password, so they are burned after sending; the trace shows only
    // "PASS ****".
    QByteArray line = "PASS " + Settings.Password.toUtf8();
    const bool ok = Command(line, error, QStringLiteral("PASS ") + kMask);
    BurnString(line);
    return ok;
}

bool TPop3Client::LoginApop(QString* error)
{
    // Fails without closing; Connect then sends QUIT and keeps this text as the error.
    if (FTimestamp.isEmpty())
        return Fail(QStringLiteral("Server do not support APOP (no timestamp)"), error, false);
    QByteArray secret = FTimestamp + Settings.Password.toUtf8();
    // The digest is the hex MD5 of timestamp plus password; the joined secret is burned straight
    // away.
    const QByteArray digest = QCryptographicHash::hash(secret, QCryptographicHash::Md5).toHex();
    BurnString(secret);
    const QByteArray login = Settings.Login.toUtf8();
    return Command("APOP " + login + ' ' + digest, error,
                   QStringLiteral("APOP ") + Settings.Login + QLatin1Char(' ') + kMask);
}

bool TPop3Client::LoginSasl(QString* error)
{
    QList<QByteArray> offered;
    // The mechanism names follow the word "SASL"; when several such lines exist, the last one
    // wins.
    for (const QByteArray& capability : std::as_const(FCapabilities)) {
        const QList<QByteArray> words = capability.simplified().split(' ');
        if (words.size() > 1 && words.first().compare("SASL", Qt::CaseInsensitive) == 0)
            offered = words.mid(1);
    }
    const QByteArray name = Pop3Sasl::Choose(offered, Settings.SaslMechanisms);
    QByteArray login = Settings.Login.toUtf8();
    QByteArray password = Settings.Password.toUtf8();
    auto mechanism = name.isEmpty() ? nullptr : Pop3Sasl::Create(name, login, password);
    // The password copy is burned once the mechanism has been made from it.
    BurnString(password);
    if (!mechanism)
        return Fail(QStringLiteral("Doesn't support AUTH or the specified SASL handlers!!"), error, false);

    if (!SendLine("AUTH " + name, error))
        return false;
    // Each round is a "+ challenge" that wants a response; a bounded number of rounds guards against a
    // server that never ends the exchange.
    for (int round = 0; round < 16; ++round) {
        QByteArray reply;
        if (!ReadStatusLine(&reply, error))
            return false;
        if (TPop3ReplyReader::IsPositive(reply))
            return true;
        // Any reply that is neither positive nor a "+" continuation fails with the server's text,
        // leaving the connection open.
        if (!reply.startsWith('+') || reply.startsWith("+OK"))
            return Fail(NegativeText(reply), error, false);
        // The challenge must be strict Base64; when it is not, or the mechanism cannot answer, "*"
        // is sent and the server's next reply ends the exchange.
        const auto decoded =
            QByteArray::fromBase64Encoding(reply.mid(1).trimmed(), QByteArray::AbortOnBase64DecodingErrors);
        QByteArray response;
        QByteArray line = "*"; // cancels the exchange
        if (decoded && mechanism->Respond(*decoded, &response))
            line = response.toBase64();
        BurnString(response);
        const bool sent = SendLine(line, error, kMask);
        BurnString(line);
        if (!sent)
            return false;
    }
    // After 16 rounds the exchange is out of step, so the connection is closed.
    return Fail(QStringLiteral("Die Anmeldung wurde vom Server nicht abgeschlossen."), error, true);
}

bool TPop3Client::Stat(int* count, qint64* size, QString* error)
{
    if (!Connected())
        return Fail(QStringLiteral("Keine Verbindung zum Server."), error, false);
    if (!Command("STAT", error))
        return false;
    // E.g. reply text "3 4500" gives count 3 and 4500 octets; a missing, non-numeric or negative
    // word fails, the connection kept.
    const QStringList words = FLastText.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    bool countOk = false, sizeOk = false;
    const int n = words.value(0).toInt(&countOk);
    const qint64 octets = words.value(1).toLongLong(&sizeOk);
    if (!countOk || !sizeOk || n < 0 || octets < 0)
        return Fail(QStringLiteral("Ungültige Antwort des Servers auf STAT: %1").arg(FLastText), error,
                    false);
    *count = n;
    *size = octets;
    return true;
}

// Both forms send LIST: one collects decoded lines, the other hands each raw line to a callback
// without keeping it.
bool TPop3Client::List(QStringList* lines, QString* error)
{
    return MultiLineCommand("LIST", TReplyKind::Listing, {.Text = lines}, error);
}

bool TPop3Client::List(const std::function<void(QByteArrayView line)>& each, QString* error)
{
    return MultiLineCommand("LIST", TReplyKind::Listing, {.Each = &each}, error);
}

bool TPop3Client::Uidl(QStringList* lines, QString* error)
{
    return MultiLineCommand("UIDL", TReplyKind::Listing, {.Text = lines}, error);
}

bool TPop3Client::Top(int number, int bodyLines, QStringList* lines, QString* error)
{
    return MultiLineCommand("TOP " + QByteArray::number(number) + ' ' + QByteArray::number(bodyLines),
                            TReplyKind::Message, {.Text = lines}, error);
}

bool TPop3Client::Retrieve(int number, QStringList* lines, QString* error)
{
    return MultiLineCommand("RETR " + QByteArray::number(number), TReplyKind::Message, {.Text = lines},
                            error);
}

// The reply comes back as one block of content instead of a list of lines.
bool TPop3Client::RetrieveRaw(int number, QByteArray* content, QString* error)
{
    return MultiLineCommand("RETR " + QByteArray::number(number), TReplyKind::Lines, {.Whole = content},
                            error);
}

bool TPop3Client::Delete(int number, QString* error)
{
    if (!Connected())
        return Fail(QStringLiteral("Keine Verbindung zum Server."), error, false);
    // DELE only marks the message; the server removes it when QUIT ends the session (Disconnect).
    return Command("DELE " + QByteArray::number(number), error);
}

bool TPop3Client::CanPipeline() const
{
    // Needs the user's setting, an open connection and a server advertising PIPELINING in its
    // capabilities.
    return Settings.Pipelining && Connected() && FCapabilities.contains("PIPELINING");
}

bool TPop3Client::SendAhead(const QByteArray& line, bool multiLine, QString* error)
{
    if (!Connected())
        return Fail(QStringLiteral("Keine Verbindung zum Server."), error, false);
    // After one failed write every further SendAhead fails with the same text until
    // CloseConnection clears it.
    if (!FSendFailure.isEmpty())
        return Fail(FSendFailure, error, false);
    Trace(QStringLiteral("C: ") + TextCodec::DecodeFileLine(line));
    // A server that closed the connection may have answered the commands before: the connection stays
    // open for reading those replies, and the first read that finds it closed ends it.
    if (!FTransport->Write(line + "\r\n", Settings.ReadTimeoutMs, &FSendFailure))
        return Fail(FSendFailure, error, false);
    // One entry per command, in the order sent, telling whether its reply has lines; replies must
    // be read in that same order.
    FOutstanding.push_back(multiLine);
    return true;
}

bool TPop3Client::SendCapture(int number, bool whole, int bodyLines, QString* error)
{
    // Whole gives RETR; otherwise TOP with the given number of body lines.
    return SendAhead(whole ? "RETR " + QByteArray::number(number)
                           : "TOP " + QByteArray::number(number) + ' ' + QByteArray::number(bodyLines),
                     true, error);
}

bool TPop3Client::SendDelete(int number, QString* error)
{
    return SendAhead("DELE " + QByteArray::number(number), false, error);
}

bool TPop3Client::ReadAhead(bool multiLine, const TReplyTarget& target, QString* error)
{
    // A read of the wrong kind would take another command's reply, so the stream is out of step
    // and the connection is closed.
    if (FOutstanding.empty() || FOutstanding.front() != multiLine)
        return Fail(QStringLiteral("Keine Antwort des Servers erwartet."), error, true);
    // The command counts as outstanding until its reply is read whole: STOP waits for it (PressStop).
    QByteArray reply;
    if (!ReadStatusLine(&reply, error))
        return false;
    if (!TPop3ReplyReader::IsPositive(reply)) {
        // A negative reply carries no lines, so its command is finished here.
        FOutstanding.pop_front();
        return Fail(NegativeText(reply), error, false);
    }
    if (multiLine && !ReadMultiLine(TReplyKind::Message, target, error))
        return false;
    // Popped only after the lines have been read whole; a failure there has already closed the
    // connection, which clears the queue.
    FOutstanding.pop_front();
    return true;
}

bool TPop3Client::ReadCaptured(QStringList* lines, QString* error)
{
    lines->clear();
    return ReadAhead(true, {.Text = lines}, error);
}

bool TPop3Client::ReadDeleted(QString* error)
{
    return ReadAhead(false, {}, error);
}

bool TPop3Client::DropOutstanding(QString* error)
{
    // The discarding callback reads every line without storing it; a negative reply leaves the
    // connection open and the loop goes on, so only a lost connection stops it.
    const std::function<void(QByteArrayView)> drop = [](QByteArrayView) {};
    while (!FOutstanding.empty()) {
        if (!ReadAhead(FOutstanding.front(), {.Each = &drop}, error) && !Connected())
            return false; // a negative reply has no lines and the next one follows
    }
    return true;
}
