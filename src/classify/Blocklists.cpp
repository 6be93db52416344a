// SPDX-License-Identifier: GPL-3.0-or-later
#include "classify/Blocklists.h"

#include "core/UiPort.h"
#include "platform/DnsResolver.h"
#include "storage/IniFile.h"
#include "storage/SettingsFile.h"

#include <QRegularExpression>
#include <algorithm>

bool LoadBlocklistServers(const QString& path, TOptions& options, QString* error)
{
    TIniFile ini(path);
    // If loading fails, the options stay untouched and Load fills error.
    if (!ini.Load(error))
        return false;
    ReadBlocklistZones(ini, &options);
    return true;
}

bool AnyZoneTicked(const QVector<TBlocklistServer>& zones)
{
    return std::any_of(zones.cbegin(), zones.cend(),
                       [](const TBlocklistServer& zone) { return zone.Ticked; });
}

QStringList ExtractIPAddresses(const QString& headerText)
{
    static const QRegularExpression expression(
        QStringLiteral("([\\d]{1,3})(\\.|%2e)([\\d]{1,3})(\\.|%2e)([\\d]{1,3})(\\.|%2e)([\\d]{1,3})"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    QStringList addresses;
    auto it = expression.globalMatch(headerText);
    while (it.hasNext())
        addresses.append(it.next().captured(0));
    return addresses;
}

QString ReverseIPAddress(const QString& text)
{
    const QString trimmed = text.trimmed();
    // A "%2e"-separated match such as "10%2e0%2e0%2e1" has no '.' at all, so it is not reversed
    // and comes back as "10%2e0%2e0%2e1.".
    if (!trimmed.contains(QLatin1Char('.')))
        return trimmed + QLatin1Char('.');
    QStringList parts = trimmed.split(QLatin1Char('.'));
    std::reverse(parts.begin(), parts.end());
    return parts.join(QLatin1Char('.'));
}

TBlocklistAnswer QueryBlocklist(const QString& queryName, const TDnsResolver& resolver)
{
    TBlocklistAnswer answer;
    QList<quint32> addresses;
    // When the resolver fails, the answer is neither Listed nor Refused and only Error is set, so
    // CheckHeader moves on without a warning.
    if (!resolver.ResolveIPv4(queryName, &addresses, &answer.Error))
        return answer;
    answer.Address = TDnsResolver::AddressText(addresses.first());
    for (quint32 address : std::as_const(addresses)) {
        const bool loopback = (address >> 24) == 127;
        const bool refusal = (address >> 8) == 0x7FFFFF; // 127.255.255.0/24
        if (loopback && !refusal) {
            answer.Listed = true;
            answer.Address = TDnsResolver::AddressText(address);
            return answer;
        }
    }
    answer.Refused = true;
    return answer;
}

TBlocklistChecker::TBlocklistChecker(const TDnsResolver& resolver, std::function<void(const QString&)> warn)
    : FResolver(resolver), FWarn(std::move(warn))
{
}

QString TBlocklistChecker::CheckHeader(const QString& fullHeader, const QVector<TBlocklistServer>& zones)
{
    // Each lookup pumps events, and a zone removed meanwhile must not free the list walked here: a copy
    // keeps the zones as they were when the message was taken up.
    const QVector<TBlocklistServer> snapshot = zones;
    // Addresses are taken in header order and zones in list order, and the first listing ends the
    // check. A repeated address is queried again.
    for (const QString& address : ExtractIPAddresses(fullHeader)) {
        const QString reversed = ReverseIPAddress(address);
        for (const TBlocklistServer& zone : snapshot) {
            if (!zone.Ticked)
                continue;
            const TBlocklistAnswer answer =
                QueryBlocklist(reversed + QLatin1Char('.') + zone.Name, FResolver);
            if (answer.Listed)
                return zone.Name;
            // The name is case-folded, so "Zen.Example" and "zen.example" share one warning. The
            // set lives as long as the checker.
            if (answer.Refused && !FWarnedZones.contains(zone.Name.toCaseFolded())) {
                FWarnedZones.insert(zone.Name.toCaseFolded());
                if (FWarn) {
                    FWarn(QStringLiteral("Blacklist-Server %1 verweigert die Abfrage (Antwort %2)")
                              .arg(zone.Name, answer.Address));
                }
            }
        }
    }
    return {};
}

void UpdateBlocklistWarning(const QVector<TBlocklistServer>& zones, TUiPort& port)
{
    // An empty zone list also counts as nothing ticked, so the hint is shown.
    port.ShowSettingHint(TSettingHint::NoBlocklistZone, !AnyZoneTicked(zones));
}
