// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/DnsResolver.h"

#include "platform/LazyCares.h"

#include <arpa/inet.h>
#include <arpa/nameser.h>
#include <netdb.h>
#include <sys/select.h>

#include <QUrl>
#include <algorithm>
#include <mutex>

namespace {
// The state of one host lookup, filled by OnHost. done ends the wait loop.
struct LookupResult
{
    bool done = false;
    // The status starts as not found, so a wait that ends without a callback reports ENOTFOUND.
    int status = ARES_ENOTFOUND;
    QList<quint32> addresses;
};

void OnHost(void* arg, int status, int, hostent* host)
{
    auto* result = static_cast<LookupResult*>(arg);
    result->done = true;
    result->status = status;
    // Only IPv4 answers are kept. Any other result leaves addresses empty, and ResolveIPv4 treats
    // that as a failure even with a success status.
    if (status != ARES_SUCCESS || !host || host->h_addrtype != AF_INET)
        return;
    for (char** entry = host->h_addr_list; entry && *entry; ++entry) {
        quint32 networkOrder = 0;
        // Each address entry holds four bytes in network order. They are copied bytewise rather
        // than read through a cast pointer, which keeps the read independent of alignment.
        memcpy(&networkOrder, *entry, sizeof networkOrder);
        result->addresses.append(ntohl(networkOrder));
    }
}

void InitLibrary()
{
    static std::once_flag once;
    // std::call_once makes the library initialise only once per process, even when lookups start
    // on several threads.
    std::call_once(once, [] { ares_library_init(ARES_LIB_INIT_ALL); });
}
} // namespace

TDnsResolver::TDnsResolver(TDnsResolverOptions options, std::function<void()> pump)
    : FOptions(std::move(options)), FPump(std::move(pump))
{
    // The environment variable is read once, here, and only when no servers were passed in.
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

namespace {
// A channel for one lookup with the resolver's options; null (and error set) when it cannot be made.
ares_channel OpenChannel(const TDnsResolverOptions& resolver, QString* error)
{
    InitLibrary();
    // Zeroed options: only the fields whose bits are set in mask reach c-ares.
    ares_options options = {};
    // Query names are complete: appending search domains could only find wrong answers.
    options.flags = ARES_FLAG_NOSEARCH;
    int mask = ARES_OPT_FLAGS;
    // ARES_OPT_TIMEOUTMS takes the timeout in milliseconds.
    if (resolver.TimeoutMs > 0) {
        options.timeout = resolver.TimeoutMs;
        mask |= ARES_OPT_TIMEOUTMS;
    }
    if (resolver.Tries > 0) {
        options.tries = resolver.Tries;
        mask |= ARES_OPT_TRIES;
    }
    ares_channel channel = nullptr;
    if (ares_init_options(&channel, &options, mask) != ARES_SUCCESS) {
        if (error)
            *error = QStringLiteral("DNS nicht verfügbar");
        return nullptr;
    }
    // The list goes to c-ares as Latin-1 CSV. A malformed list destroys the channel and fails the
    // lookup instead of falling back to the system servers.
    if (!resolver.Servers.isEmpty() &&
        ares_set_servers_ports_csv(channel, resolver.Servers.toLatin1().constData()) != ARES_SUCCESS) {
        ares_destroy(channel);
        if (error)
            *error = QStringLiteral("Ungültiger DNS-Server: %1").arg(resolver.Servers);
        return nullptr;
    }
    return channel;
}

// Waits in slices of 50 ms until done is set or the channel has nothing left to wait for.
void WaitForAnswer(ares_channel channel, const bool& done, const std::function<void()>& pump)
{
    while (!done) {
        fd_set readFds, writeFds;
        FD_ZERO(&readFds);
        FD_ZERO(&writeFds);
        // ares_fds returns the highest socket number plus one. 0 means no query is pending any
        // more, for example after the lookup ended without setting done.
        const int nfds = ares_fds(channel, &readFds, &writeFds);
        if (nfds == 0)
            break;
        timeval slice = {0, 50000};
        timeval wait = {};
        // Either the slice or, when a query's timeout comes sooner, wait: the one ares_timeout returns.
        select(nfds, &readFds, &writeFds, nullptr, ares_timeout(channel, &slice, &wait));
        ares_process(channel, &readFds, &writeFds);
        // The caller's pump runs between slices only while the answer is still outstanding, which
        // keeps its event loop responsive during long lookups.
        if (!done && pump)
            pump();
    }
}

struct MxResult
{
    bool done = false;
    int status = ARES_ENOTFOUND;
    QList<TMxRecord> exchangers;
};

void OnMx(void* arg, int status, int, unsigned char* answer, int length)
{
    auto* result = static_cast<MxResult*>(arg);
    result->done = true;
    // The status is overwritten below by the parse result, so an undecodable answer surfaces as a
    // parse error and ResolveMX reports Failed.
    result->status = status;
    if (status != ARES_SUCCESS)
        return;
    ares_mx_reply* replies = nullptr;
    result->status = ares_parse_mx_reply(answer, length, &replies);
    for (const ares_mx_reply* reply = replies; reply; reply = reply->next) {
        QString host = QString::fromLatin1(reply->host ? reply->host : "");
        // The trailing dot of a fully qualified name is dropped, so "mx.example.org." is stored as
        // "mx.example.org".
        if (host.endsWith(QLatin1Char('.')))
            host.chop(1);
        // The null MX (RFC 7505) names the root: the domain takes no mail at all.
        if (host.isEmpty())
            continue;
        result->exchangers.append({host, reply->priority});
    }
    if (replies)
        ares_free_data(replies);
}
} // namespace

bool TDnsResolver::ResolveIPv4(const QString& name, QList<quint32>* addresses, QString* error) const
{
    ares_channel channel = OpenChannel(FOptions, error);
    if (!channel)
        return false;
    LookupResult result;
    // When c-ares can answer at once, for example from the hosts file, the callback can run before
    // this returns, and the wait loop then does nothing.
    ares_gethostbyname(channel, name.toUtf8().constData(), AF_INET, OnHost, &result);
    WaitForAnswer(channel, result.done, FPump);
    // result is still in scope here, so callbacks that destroying the channel runs for unfinished
    // queries still write into live memory.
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

TMxLookup TDnsResolver::ResolveMX(const QString& domain, QList<TMxRecord>* exchangers, QString* error) const
{
    // The list is cleared first, so every early return leaves it empty.
    if (exchangers)
        exchangers->clear();
    ares_channel channel = OpenChannel(FOptions, error);
    if (!channel)
        return TMxLookup::Failed;
    MxResult result;
    // Names go to the wire in ACE form; an empty name would ask for the root's MX.
    const QByteArray name = QUrl::toAce(domain);
    if (name.isEmpty()) {
        ares_destroy(channel);
        if (error)
            *error = QString::fromLatin1(ares_strerror(ARES_EBADNAME));
        return TMxLookup::NoAnswer;
    }
    ares_query(channel, name.constData(), ns_c_in, ns_t_mx, OnMx, &result);
    WaitForAnswer(channel, result.done, FPump);
    ares_destroy(channel);

    // The error text is set on every outcome, including success.
    if (error)
        *error = QString::fromLatin1(ares_strerror(result.status));
    // A missing name or a name without MX records passes on to the emptiness check and becomes
    // NoAnswer. Every other status is Failed.
    switch (result.status) {
    case ARES_SUCCESS:
    case ARES_ENODATA:
    case ARES_ENOTFOUND:
        break;
    default:
        return TMxLookup::Failed;
    }
    if (result.exchangers.isEmpty())
        return TMxLookup::NoAnswer;
    // stable_sort keeps the answer's order among exchangers of equal preference.
    std::stable_sort(result.exchangers.begin(), result.exchangers.end(),
                     [](const TMxRecord& a, const TMxRecord& b) { return a.Preference < b.Preference; });
    if (exchangers)
        *exchangers = result.exchangers;
    return TMxLookup::Found;
}
