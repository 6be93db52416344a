// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/TerminationSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Both ends of the socket pair: the signal handler writes to the first, the notifier reads the
// second; -1 means nothing is installed yet.
int gSignalPipe[2] = {-1, -1};

// Runs in signal context, so it only writes one byte holding the signal number; a failed write is
// ignored.
void OnSignal(int signal)
{
    const char byte = static_cast<char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(gSignalPipe[0], &byte, 1);
}

void RestoreDefaults()
{
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        std::signal(sig, SIG_DFL);
}

} // namespace

void OnTerminationSignals(std::function<void(int signal)> handler)
{
    // A second call does nothing, and neither does one whose socketpair fails.
    if (gSignalPipe[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, gSignalPipe) != 0)
        return;
    // The notifier is a child of the application object, so the application object must already
    // exist.
    auto* notifier = new QSocketNotifier(gSignalPipe[1], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [handler = std::move(handler)] {
        char byte = 0;
        [[maybe_unused]] const ssize_t got = ::read(gSignalPipe[1], &byte, 1);
        // Defaults are restored before the handler runs, so a signal arriving while the handler
        // works takes the default action.
        RestoreDefaults();
        handler(static_cast<unsigned char>(byte));
    });
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART lets system calls interrupted by these signals resume instead of failing with
    // EINTR.
    action.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        sigaction(sig, &action, nullptr);
}

void QuitOnTerminationSignals()
{
    OnTerminationSignals([](int) { QCoreApplication::quit(); });
}
