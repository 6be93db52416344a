// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/DnsResolver.h"

#include <ares.h>
#include <arpa/inet.h>
#include <netdb.h>
#include <sys/select.h>

#include <mutex>

namespace {
struct LookupResult
{
    bool done = false;
    int status = ARES_ENOTFOUND;
    QList<quint32> addresses;
};

void OnHost(void* arg, int status, int, hostent* host)
{
    auto* result = static_cast<LookupResult*>(arg);
    result->done = true;
    result->status = status;
    if (status != ARES_SUCCESS || !host || host->h_addrtype != AF_INET)
        return;
    for (char** entry = host->h_addr_list; entry && *entry; ++entry) {
        quint32 networkOrder = 0;
        memcpy(&networkOrder, *entry, sizeof networkOrder);
        result->addresses.append(ntohl(networkOrder));
    }
}

void InitLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] { ares_library_init(ARES_LIB_INIT_ALL); });
}
} // namespace

TDnsResolver::TDnsResolver(TDnsResolverOptions options, std::function<void()> pump)
    : FOptions(std::move(options)), FPump(std::move(pump))
{
    if (FOptions.Servers.isEmpty())
        FOptions.Servers = QString::fromLocal8Bit(qgetenv("PRAVON_DNS_SERVER"));
}

QString TDnsResolver::AddressText(quint32 address)
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg((address >> 24) & 0xFF)
        .arg((address >> 16) & 0xFF)
        .arg((address >> 8) & 0xFF)
        .arg(address & 0xFF);
}

bool TDnsResolver::ResolveIPv4(const QString& name, QList<quint32>* addresses, QString* error) const
{
    InitLibrary();
    ares_options options = {};
    // Query names are complete: appending search domains could only find wrong answers.
    options.flags = ARES_FLAG_NOSEARCH;
    int mask = ARES_OPT_FLAGS;
    if (FOptions.TimeoutMs > 0) {
        options.timeout = FOptions.TimeoutMs;
        mask |= ARES_OPT_TIMEOUTMS;
    }
    if (FOptions.Tries > 0) {
        options.tries = FOptions.Tries;
        mask |= ARES_OPT_TRIES;
    }
    ares_channel channel = nullptr;
    if (ares_init_options(&channel, &options, mask) != ARES_SUCCESS) {
        if (error)
            *error = QStringLiteral("DNS nicht verfügbar");
        return false;
    }
    if (!FOptions.Servers.isEmpty() &&
        ares_set_servers_ports_csv(channel, FOptions.Servers.toLatin1().constData()) != ARES_SUCCESS) {
        ares_destroy(channel);
        if (error)
            *error = QStringLiteral("Ungültiger DNS-Server: %1").arg(FOptions.Servers);
        return false;
    }

    LookupResult result;
    ares_gethostbyname(channel, name.toUtf8().constData(), AF_INET, OnHost, &result);
    while (!result.done) {
        fd_set readFds, writeFds;
        FD_ZERO(&readFds);
        FD_ZERO(&writeFds);
        const int nfds = ares_fds(channel, &readFds, &writeFds);
        if (nfds == 0)
            break;
        timeval slice = {0, 50000};
        timeval wait = {};
        ares_timeout(channel, &slice, &wait);
        select(nfds, &readFds, &writeFds, nullptr, &wait);
        ares_process(channel, &readFds, &writeFds);
        if (!result.done && FPump)
            FPump();
    }
    ares_destroy(channel);

    if (result.status != ARES_SUCCESS || result.addresses.isEmpty()) {
        if (error)
            *error = QString::fromLatin1(ares_strerror(result.status));
        return false;
    }
    if (addresses)
        *addresses = result.addresses;
    return true;
}
