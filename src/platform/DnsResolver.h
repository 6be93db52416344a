// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>
#include <functional>

// IPv4 host-name and MX lookups through c-ares with the system's resolver configuration (resolv.conf, hosts
// file) or chosen servers. A lookup waits in slices of at most 50 ms and lets the caller pump the event
// loop between them.
struct TDnsResolverOptions
{
    // "host:port[,host:port]" instead of the system's servers; PRAVON_DNS_SERVER sets it too.
    QString Servers;
    // 0 keeps the system resolver's own timeout and tries.
    int TimeoutMs = 0;
    int Tries = 0;
};

// One mail exchanger of an MX answer.
struct TMxRecord
{
    QString Host;
    int Preference = 0;
};

enum class TMxLookup
{
    Found,    // at least one exchanger
    NoAnswer, // the name does not exist, has no MX records, or only the null MX "." (takes no mail)
    Failed    // no reply in time, a refusal or another resolver error
};

class TDnsResolver
{
public:
    explicit TDnsResolver(TDnsResolverOptions options = {}, std::function<void()> pump = {});

    // The IPv4 addresses of name (host byte order). False, with a short error text, when the name does not
    // resolve or the lookup failed.
    bool ResolveIPv4(const QString& name, QList<quint32>* addresses, QString* error = nullptr) const;

    // The mail exchangers of domain, by ascending preference (equal preferences keep the answer's order).
    TMxLookup ResolveMX(const QString& domain, QList<TMxRecord>* exchangers, QString* error = nullptr) const;

    static QString AddressText(quint32 address);

private:
    TDnsResolverOptions FOptions;
    std::function<void()> FPump;
};
