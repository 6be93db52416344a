// SPDX-License-Identifier: GPL-3.0-or-later
#include "retrieval/TransportLookup.h"

#include "retrieval/Transport.h"

#include <arpa/inet.h>
#include <memory>
#include <mutex>
#include <netdb.h>
#include <sys/socket.h>
#include <thread>

namespace {

// Shared by the waiting caller and the resolver thread; whoever finishes last frees it.
struct TLookupState
{
    // The mutex guards the three fields below. The resolver writes them once, and the caller reads
    // them only after it sees Done.
    std::mutex Mutex;
    bool Done = false;
    int Code = 0;
    std::vector<THostAddress> Addresses;
};

// Runs getaddrinfo, copies each result into a THostAddress and frees the list, then publishes the
// code and the addresses under the lock. The function holds its own reference to the state, so a
// detached run may finish after the caller has given up.
void Resolve(const std::shared_ptr<TLookupState>& state, const std::string& host, const std::string& service,
             int flags)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = flags;
    addrinfo* result = nullptr;
    const int code = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &result);
    std::vector<THostAddress> addresses;
    for (addrinfo* it = result; it; it = it->ai_next) {
        THostAddress address;
        address.Family = it->ai_family;
        // The sockaddr is copied as ai_addrlen octets, so IPv4 and IPv6 addresses each keep their
        // own size.
        const char* bytes = reinterpret_cast<const char*>(it->ai_addr);
        address.Bytes.assign(bytes, bytes + it->ai_addrlen);
        addresses.push_back(std::move(address));
    }
    if (result)
        ::freeaddrinfo(result);
    const std::lock_guard lock(state->Mutex);
    state->Code = code;
    state->Addresses = std::move(addresses);
    state->Done = true;
}

} // namespace

// The buffer is sized for an IPv6 address, the larger of the two, so either parse fits into it.
bool IsAddressLiteral(const QString& host)
{
    const QByteArray text = host.toLatin1();
    unsigned char buffer[sizeof(in6_addr)];
    return ::inet_pton(AF_INET, text.constData(), buffer) == 1 ||
           ::inet_pton(AF_INET6, text.constData(), buffer) == 1;
}

bool LookupHost(const QString& host, quint16 port, std::chrono::steady_clock::time_point deadline,
                const std::function<bool()>& pump, std::vector<THostAddress>* addresses, QString* error)
{
    if (host.trimmed().isEmpty()) {
        *error = QStringLiteral("Kein Server angegeben.");
        return false;
    }
    // The port goes in as a decimal service string, so 995 becomes "995". AI_NUMERICSERV makes the
    // resolver take it as a number.
    const std::string name = host.trimmed().toStdString();
    const std::string service = std::to_string(port);
    auto state = std::make_shared<TLookupState>();
    if (IsAddressLiteral(host.trimmed())) {
        // A literal is parsed right here with AI_NUMERICHOST, so it needs neither a DNS query nor
        // a thread.
        Resolve(state, name, service, AI_NUMERICHOST | AI_NUMERICSERV);
    } else {
        // The thread is detached. On a timeout or a cancel the caller returns while the thread may
        // still run, and the shared state stays alive until the thread is done.
        std::thread(Resolve, state, name, service, AI_NUMERICSERV).detach();
        for (;;) {
            {
                const std::lock_guard lock(state->Mutex);
                if (state->Done)
                    break;
            }
            // Done is checked before the deadline, so a lookup that finishes at the deadline still
            // succeeds.
            if (std::chrono::steady_clock::now() >= deadline) {
                *error = TransportText::Timeout();
                return false;
            }
            // Each check is followed by a 5 ms sleep and then a pump. A pump that returns false,
            // for example after Close(), cancels the lookup.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            if (pump && !pump()) {
                *error = TransportText::Aborted();
                return false;
            }
        }
    }
    const std::lock_guard lock(state->Mutex);
    // A success code that comes with no addresses is also reported as not found.
    if (state->Code != 0 || state->Addresses.empty()) {
        *error = QStringLiteral("Der Server %1 wurde nicht gefunden (%2).")
                     .arg(host.trimmed(), QString::fromLocal8Bit(::gai_strerror(state->Code)));
        return false;
    }
    *addresses = state->Addresses;
    return true;
}
