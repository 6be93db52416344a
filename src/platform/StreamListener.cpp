// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/StreamListener.h"

#include "platform/StreamSocket.h"

#include <QFile>
#include <QSocketNotifier>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Length of the kernel's queue of connections not yet accepted, passed to every listen call here.
constexpr int kBacklog = 50;

// Turns an errno value into Qt's readable system text, so both listen methods report failures the
// same way.
QString SystemError(int error)
{
    return qt_error_string(error);
}

} // namespace

TStreamListener::TStreamListener(QObject* parent) : QObject(parent) {}

TStreamListener::~TStreamListener()
{
    Close();
}

bool TStreamListener::ListenLoopback(quint16 port, QString* error)
{
    // Closing first lets a listener be opened again: the old descriptor, its notifier and any
    // local socket file are released before a new one is made.
    Close();
    // Non-blocking, so the accept loop in OnAcceptable ends with EAGAIN instead of waiting;
    // close-on-exec keeps the descriptor out of started programs.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        *error = SystemError(errno);
        return false;
    }
    // A fixed port is free again at once after a restart, as with Qt's own server.
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Reading the address back after bind gives the port the kernel chose, so a request for port 0
    // still leaves the real port in FPort.
    socklen_t size = sizeof address;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, kBacklog) != 0 || ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        *error = SystemError(errno);
        ::close(fd);
        return false;
    }
    FPort = ntohs(address.sin_port);
    Watch(fd);
    return true;
}

bool TStreamListener::ListenLocal(const QString& path, QString* error)
{
    Close();
    const QByteArray target = QFile::encodeName(path);
    QByteArray folder = target + "-XXXXXX";
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The temporary socket path is folder plus "/s" and needs a terminating zero, which the zeroed
    // address supplies; folder is target plus 7 bytes, so target itself, renamed to later, also
    // fits.
    if (target.isEmpty() || folder.size() + 2 >= static_cast<qsizetype>(sizeof address.sun_path)) {
        *error = SystemError(ENAMETOOLONG);
        return false;
    }
    // mkdtemp replaces the six X characters in place, so folder then names the private folder that
    // was made.
    if (!::mkdtemp(folder.data())) { // mode 0700
        *error = SystemError(errno);
        return false;
    }
    const QByteArray made = folder + "/s";
    std::memcpy(address.sun_path, made.constData(), static_cast<size_t>(made.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    // The chain stops at the first failing call, and errno then holds that call's error; chmod
    // runs before listen, so no connection is accepted while wider rights are possible, and rename
    // replaces any file already at target.
    const bool ready = fd >= 0 &&
                       ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                       ::chmod(made.constData(), 0600) == 0 && ::listen(fd, kBacklog) == 0 &&
                       ::rename(made.constData(), target.constData()) == 0;
    // Saved before unlink and rmdir, which may change errno.
    const int failure = errno;
    // On failure the half-made socket file is removed; in both cases the temporary folder is
    // removed afterwards, and after a successful rename it is already empty.
    if (!ready) {
        if (fd >= 0)
            ::close(fd);
        ::unlink(made.constData());
    }
    ::rmdir(folder.constData());
    if (!ready) {
        *error = SystemError(failure);
        return false;
    }
    // Remembered only after success, so Close unlinks the path only when this listener put a
    // socket there.
    FLocalPath = path;
    FPort = 0;
    Watch(fd);
    return true;
}

void TStreamListener::Watch(int fd)
{
    FFd = fd;
    // The notifier is a child of the listener and fires when a connection is waiting.
    FNotifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(FNotifier, &QSocketNotifier::activated, this, &TStreamListener::OnAcceptable);
}

void TStreamListener::Close()
{
    if (FNotifier) {
        // Close may run inside the notifier's own signal.
        FNotifier->setEnabled(false);
        // deleteLater rather than delete, because the notifier may still be running its own
        // activated signal.
        FNotifier->deleteLater();
        FNotifier = nullptr;
    }
    if (FFd >= 0) {
        ::close(FFd);
        FFd = -1;
    }
    if (!FLocalPath.isEmpty()) {
        ::unlink(QFile::encodeName(FLocalPath).constData());
        FLocalPath.clear();
    }
    FPort = 0;
}

void TStreamListener::OnAcceptable()
{
    // Drains every waiting connection in one activation; FFd is tested on each turn because a
    // receiver of NewConnection may call Close.
    while (FFd >= 0) {
        const int fd = ::accept4(FFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            // An interrupted call or a connection the peer dropped before it was accepted does not
            // end the loop; the next one is tried.
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return; // nothing more waiting, or out of descriptors until the next turn
        }
        // The accepted descriptor is already non-blocking and close-on-exec, as TStreamSocket
        // requires.
        emit NewConnection(new TStreamSocket(fd, this));
    }
}
