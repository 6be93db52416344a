// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>

#include "storage/Options.h"

class TDnsResolver;
class TUiPort;

// Reads a zone list file such as the shipped "BaseServ.bls" into the options' zone list.
bool LoadBlocklistServers(const QString& path, TOptions& options, QString* error = nullptr);
bool AnyZoneTicked(const QVector<TBlocklistServer>& zones);

// Every dotted IPv4 address (also with "%2e" as separator) in the text, in order, with repetitions.
QStringList ExtractIPAddresses(const QString& headerText);
// "a.b.c.d" gives "d.c.b.a"; a text without "." gets one appended.
QString ReverseIPAddress(const QString& text);

struct TBlocklistAnswer
{
    bool Listed = false;
    // The zone answered, but not with a listing: a refusal code (127.255.255.x) or an address outside
    // 127.0.0.0/8, as some resolvers give for every unknown name.
    bool Refused = false;
    QString Address; // the first address answered, for diagnostics
    QString Error;
};

// Listed only for an answer inside 127.0.0.0/8 outside 127.255.255.0/24: any other answer is a refusal
// or a resolver that answers everything, and counting it would mark every message as spam.
TBlocklistAnswer QueryBlocklist(const QString& queryName, const TDnsResolver& resolver);

// Asks the ticked zones about the addresses of one message's header. Zones that refuse are reported once
// per run through warn.
class TBlocklistChecker
{
public:
    TBlocklistChecker(const TDnsResolver& resolver, std::function<void(const QString&)> warn);

    // The zone that listed the header, or an empty text.
    QString CheckHeader(const QString& fullHeader, const QVector<TBlocklistServer>& zones);

private:
    const TDnsResolver& FResolver;
    std::function<void(const QString&)> FWarn;
    QSet<QString> FWarnedZones;
};

// "(ACHTUNG: keine Auswahl)" exactly when no zone is ticked.
void UpdateBlocklistWarning(const QVector<TBlocklistServer>& zones, TUiPort& port);
