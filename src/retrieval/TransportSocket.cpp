// SPDX-License-Identifier: GPL-3.0-or-later
#include "retrieval/TransportSocket.h"

#include "crypto/LazyOpenssl.h"
#include "retrieval/TransportLookup.h"
#include "retrieval/TransportTls.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace TransportText {
// Connect compares error texts with this one to tell an abort from other failures, so it must stay
// distinct from every other message.
QString Aborted()
{
    return QStringLiteral("Die Verbindung wurde abgebrochen.");
}
QString Closed()
{
    return QStringLiteral("Die Verbindung wurde vom Server geschlossen.");
}
QString Timeout()
{
    return QStringLiteral("Zeitüberschreitung: der Server antwortet nicht.");
}
} // namespace TransportText

namespace {

// This is the longest single poll wait, so the pump runs at least this often while a call is
// waiting.
constexpr int kSliceMs = 50;

// The usual failures in the program's language; the rest as the system words them.
QString SystemError(int code)
{
    // ETIMEDOUT shares its text with the poll deadline, so the user sees the same message for both
    // kinds of timeout.
    switch (code) {
    case ECONNREFUSED:
        return QStringLiteral("Der Server hat die Verbindung abgelehnt.");
    case ECONNRESET:
    case EPIPE:
        return QStringLiteral("Die Verbindung wurde vom Server getrennt.");
    case ETIMEDOUT:
        return TransportText::Timeout();
    case EHOSTUNREACH:
    case ENETUNREACH:
    case ENETDOWN:
        return QStringLiteral("Der Server ist nicht erreichbar.");
    default:
        return QString::fromLocal8Bit(std::strerror(code));
    }
}

} // namespace

// Frees the TLS objects and closes the socket through Close().
TSocketTransport::~TSocketTransport()
{
    Close();
}

// The SSL object is freed before its context, and then the socket is closed. Each handle is reset,
// so repeated calls only raise the serial.
void TSocketTransport::Close()
{
    if (FSsl) {
        SSL_free(FSsl);
        FSsl = nullptr;
    }
    if (FCtx) {
        SSL_CTX_free(FCtx);
        FCtx = nullptr;
    }
    if (FFd >= 0) {
        ::close(FFd);
        FFd = -1;
    }
    // The serial rises on every call, even when nothing was open, so a lookup that is running
    // notices that Close() happened.
    ++FCloseSerial;
}

// Polls in slices of at most kSliceMs and pumps after each empty slice. With 120 ms left, for
// example, it waits 50, 50 and 20 ms, then does one 0 ms poll before it reports a timeout.
bool TSocketTransport::WaitReady(short events, TClock::time_point deadline, QString* error)
{
    // The descriptor is captured, so that a Close() inside pump, or a Close() followed by a new
    // connect, is seen as an abort.
    const int fd = FFd;
    for (;;) {
        if (FFd < 0 || FFd != fd) {
            *error = TransportText::Aborted();
            return false;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - TClock::now()).count();
        pollfd p{fd, events, 0};
        const int slice = static_cast<int>(std::clamp<long long>(left, 0, kSliceMs));
        // A positive result also covers POLLERR and POLLHUP, so the caller learns the actual error
        // from its next socket call.
        const int n = ::poll(&p, 1, slice);
        if (n > 0)
            return true;
        // EINTR counts as an empty slice, and the loop goes on.
        if (n < 0 && errno != EINTR) {
            *error = SystemError(errno);
            return false;
        }
        if (pump)
            pump();
        // The descriptor is checked again after pump, since the STOP button may have closed the
        // transport inside it.
        if (FFd < 0 || FFd != fd) {
            *error = TransportText::Aborted();
            return false;
        }
        // A timeout is reported only after a final poll with zero wait, so a socket that becomes
        // ready at the deadline still succeeds.
        if (left <= 0) {
            *error = TransportText::Timeout();
            return false;
        }
    }
}

// Non-blocking connect. An immediate success returns at once, EINPROGRESS waits for writability,
// and SO_ERROR then tells success from failure. Each failure path closes the socket before
// returning.
bool TSocketTransport::ConnectAddress(const void* address, unsigned length, int family,
                                      TClock::time_point deadline, QString* error)
{
    FFd = ::socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (FFd < 0) {
        *error = SystemError(errno);
        return false;
    }
    if (::connect(FFd, static_cast<const sockaddr*>(address), length) == 0)
        return true;
    if (errno != EINPROGRESS) {
        *error = SystemError(errno);
        Close();
        return false;
    }
    if (!WaitReady(POLLOUT, deadline, error)) {
        Close();
        return false;
    }
    int code = 0;
    socklen_t codeLength = sizeof code;
    ::getsockopt(FFd, SOL_SOCKET, SO_ERROR, &code, &codeLength);
    if (code != 0) {
        *error = SystemError(code);
        Close();
        return false;
    }
    return true;
}

bool TSocketTransport::Connect(const QString& host, quint16 port, int timeoutMs, QString* error)
{
    // Any earlier connection is dropped first, which also raises the close serial.
    Close();
    // One deadline covers the lookup and every address attempt together.
    const auto deadline = TClock::now() + std::chrono::milliseconds(timeoutMs);
    std::vector<THostAddress> addresses;
    // The lookup's pump reports false once Close() has run after this point, and that cancels the
    // lookup.
    const unsigned serial = FCloseSerial;
    const auto pumpUnlessClosed = [this, serial] {
        if (pump)
            pump();
        return FCloseSerial == serial;
    };
    if (!LookupHost(host, port, deadline, pumpUnlessClosed, &addresses, error))
        return false;
    QString lastError;
    // Addresses are tried in resolver order, and only the error of the last attempt is kept for
    // the caller.
    for (const THostAddress& address : addresses) {
        if (ConnectAddress(address.Bytes.data(), static_cast<unsigned>(address.Bytes.size()), address.Family,
                           deadline, &lastError)) {
            const int one = 1;
            ::setsockopt(FFd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            return true;
        }
        // An abort or a passed deadline stops the client from trying further addresses.
        if (lastError == TransportText::Aborted() || TClock::now() >= deadline)
            break;
    }
    *error = lastError.isEmpty() ? TransportText::Timeout() : lastError;
    return false;
}

// The method is static because OpenSSL calls it. The transport is found through the app data that
// StartTls sets, and an SSL object without that data is ignored.
void TSocketTransport::InfoCallback(const SSL* ssl, int where, int ret)
{
    auto* self = static_cast<TSocketTransport*>(SSL_get_app_data(ssl));
    if (!self)
        return;
    // Only the first matching kind of event is reported, checked in this order.
    if (where & SSL_CB_HANDSHAKE_START)
        self->ReportTls(QStringLiteral("SSL-Aushandlung beginnt"), false);
    else if (where & SSL_CB_HANDSHAKE_DONE)
        self->ReportTls(QStringLiteral("SSL negotiation finished successfully"), true);
    else if (where & SSL_CB_ALERT)
        self->ReportTls(QStringLiteral("SSL-Alarm: %1 %2")
                            .arg(QString::fromUtf8(SSL_alert_type_string_long(ret)),
                                 QString::fromUtf8(SSL_alert_desc_string_long(ret))),
                        false);
}

void TSocketTransport::ReportTls(const QString& text, bool done)
{
    if (tlsStatus)
        tlsStatus(text, done);
}

bool TSocketTransport::StartTls(const QString& host, const TTlsOptions& options, QString* error)
{
    if (FFd < 0) {
        *error = TransportText::Closed();
        return false;
    }
    FCtx = TransportTls::NewClientContext(options.CaFile, error);
    if (!FCtx)
        return false;
    // The callback is set on the context, so every SSL object made from it reports through
    // InfoCallback.
    SSL_CTX_set_info_callback(FCtx, &TSocketTransport::InfoCallback);
    FSsl = SSL_new(FCtx);
    if (!FSsl) {
        *error = TransportTls::LastError(QStringLiteral("TLS ist nicht verfügbar."));
        return false;
    }
    // The app data must be set before the handshake so that InfoCallback can find this transport.
    SSL_set_app_data(FSsl, this);
    // The socket is non-blocking, so SSL_connect, SSL_read_ex and SSL_write_ex may return
    // want-read or want-write instead of waiting.
    SSL_set_fd(FSsl, FFd);
    const QByteArray name = host.toUtf8();
    // An address literal is checked as an address; a name is also sent for virtual hosting (SNI).
    SSL_set1_host(FSsl, name.constData());
    if (!IsAddressLiteral(host))
        SSL_set_tlsext_host_name(FSsl, name.constData());

    // The handshake has its own deadline, separate from the connect timeout.
    const auto deadline = TClock::now() + std::chrono::milliseconds(options.HandshakeTimeoutMs);
    for (;;) {
        // The error queue is cleared before each call, so that SSL_get_error and LastError see
        // only the errors of this attempt.
        ERR_clear_error();
        const int rc = SSL_connect(FSsl);
        if (rc == 1)
            break;
        const int reason = SSL_get_error(FSsl, rc);
        // Want-read or want-write only means the socket must first become ready in that direction;
        // the loop waits for it and calls SSL_connect again.
        if (reason == SSL_ERROR_WANT_READ || reason == SSL_ERROR_WANT_WRITE) {
            if (!WaitReady(reason == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT, deadline, error))
                return false;
            continue;
        }
        // A certificate verification failure is reported in preference to the generic OpenSSL
        // error text.
        const QString verify = TransportTls::VerifyFailure(FSsl);
        *error = !verify.isEmpty()
                     ? verify
                     : TransportTls::LastError(QStringLiteral("Die SSL-Aushandlung ist fehlgeschlagen."));
        Close();
        return false;
    }
    // SSL_VERIFY_PEER already fails the handshake; this guards against a context without it.
    const QString verify = TransportTls::VerifyFailure(FSsl);
    if (!verify.isEmpty()) {
        *error = verify;
        Close();
        return false;
    }
    // Reports the protocol and the cipher, for example "TLSv1.3 TLS_AES_256_GCM_SHA384". The line
    // goes out with handshakeDone false, so it does not count as a finished handshake.
    ReportTls(QStringLiteral("%1 %2").arg(QString::fromUtf8(SSL_get_version(FSsl)),
                                          QString::fromUtf8(SSL_get_cipher_name(FSsl))),
              false);
    return true;
}

// Loops until every byte has been sent, using SSL_write_ex over TLS and send otherwise. One
// deadline covers the whole buffer, not each chunk.
bool TSocketTransport::Write(const QByteArray& data, int timeoutMs, QString* error)
{
    const auto deadline = TClock::now() + std::chrono::milliseconds(timeoutMs);
    qsizetype sent = 0;
    while (sent < data.size()) {
        // The descriptor is checked on each pass, because WaitReady pumps and Close() may run
        // inside the pump.
        if (FFd < 0) {
            *error = TransportText::Aborted();
            return false;
        }
        const size_t chunk = static_cast<size_t>(data.size() - sent);
        if (FSsl) {
            ERR_clear_error();
            size_t written = 0;
            if (SSL_write_ex(FSsl, data.constData() + sent, chunk, &written) == 1) {
                sent += static_cast<qsizetype>(written);
                continue;
            }
            const int reason = SSL_get_error(FSsl, 0);
            // Over TLS a write may first need to read, so the direction of the wait follows the
            // reason OpenSSL gives.
            if (reason == SSL_ERROR_WANT_READ || reason == SSL_ERROR_WANT_WRITE) {
                if (!WaitReady(reason == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT, deadline, error))
                    return false;
                continue;
            }
            *error = TransportTls::LastError(TransportText::Closed());
            return false;
        }
        // MSG_NOSIGNAL makes a peer that has gone away yield EPIPE instead of raising SIGPIPE.
        const ssize_t n = ::send(FFd, data.constData() + sent, chunk, MSG_NOSIGNAL);
        if (n > 0) {
            sent += n;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
            if (!WaitReady(POLLOUT, deadline, error))
                return false;
        } else {
            *error = n < 0 ? SystemError(errno) : TransportText::Closed();
            return false;
        }
    }
    return true;
}

// Appends at most one chunk of up to 16384 octets and returns, so callers read again for more. The
// deadline limits only the wait for that chunk.
bool TSocketTransport::Read(QByteArray* buffer, int timeoutMs, QString* error)
{
    const auto deadline = TClock::now() + std::chrono::milliseconds(timeoutMs);
    char chunk[16384];
    for (;;) {
        if (FFd < 0) {
            *error = TransportText::Aborted();
            return false;
        }
        if (FSsl) {
            ERR_clear_error();
            size_t got = 0;
            // SSL_read_ex is tried before any poll, because OpenSSL may already hold decrypted
            // data while the socket itself is idle.
            if (SSL_read_ex(FSsl, chunk, sizeof chunk, &got) == 1) {
                buffer->append(chunk, static_cast<qsizetype>(got));
                return true;
            }
            // A TLS close_notify, which gives ZERO_RETURN, reads as a closed connection. Other
            // failures add the OpenSSL detail to the closed text.
            const int reason = SSL_get_error(FSsl, 0);
            if (reason == SSL_ERROR_WANT_READ || reason == SSL_ERROR_WANT_WRITE) {
                if (!WaitReady(reason == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT, deadline, error))
                    return false;
                continue;
            }
            *error = reason == SSL_ERROR_ZERO_RETURN ? TransportText::Closed()
                                                     : TransportTls::LastError(TransportText::Closed());
            return false;
        }
        // A zero return is the peer's orderly shutdown and is reported as Closed.
        const ssize_t n = ::recv(FFd, chunk, sizeof chunk, 0);
        if (n > 0) {
            buffer->append(chunk, n);
            return true;
        }
        // On EAGAIN or EINTR the loop waits until the socket is readable, then tries recv again.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
            if (!WaitReady(POLLIN, deadline, error))
                return false;
            continue;
        }
        *error = n < 0 ? SystemError(errno) : TransportText::Closed();
        return false;
    }
}
