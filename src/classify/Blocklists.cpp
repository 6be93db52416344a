#include "classify/Blocklists.h"

#include "app/UiPort.h"
#include "platform/DnsResolver.h"
#include "storage/IniFile.h"

#include <QRegularExpression>
#include <algorithm>

bool TBlocklistServers::Add(const QString& zone, bool ticked)
{
    if (zone.isEmpty())
        return false;
    const bool present = std::any_of(FZones.cbegin(), FZones.cend(), [&zone](const TBlocklistZone& z) {
        return z.Zone.compare(zone, Qt::CaseInsensitive) == 0;
    });
    if (present)
        return false;
    FZones.append({zone, ticked});
    return true;
}

void TBlocklistServers::Remove(int index)
{
    if (index >= 0 && index < Count())
        FZones.removeAt(index);
}

void TBlocklistServers::SetTicked(int index, bool ticked)
{
    if (index >= 0 && index < Count())
        FZones[index].Ticked = ticked;
}

bool TBlocklistServers::AnyTicked() const
{
    return std::any_of(FZones.cbegin(), FZones.cend(), [](const TBlocklistZone& z) { return z.Ticked; });
}

void TBlocklistServers::LoadFromIni(const TIniFile& ini)
{
    const int count = ini.ReadInteger(QStringLiteral("Blacklisted"), QStringLiteral("Num"), 0);
    for (int n = 1; n <= count; ++n) {
        const QString key = QString::number(n);
        if (!ini.ValueExists(QStringLiteral("Blacklistet"), key))
            continue;
        const QString value = ini.ReadString(QStringLiteral("Blacklistet"), key);
        const qsizetype comma = value.indexOf(QLatin1Char(','));
        if (comma < 0)
            continue;
        bool ok = false;
        const int flag = value.mid(comma + 1).trimmed().toInt(&ok);
        Add(value.left(comma), ok && flag == 1);
    }
}

void TBlocklistServers::SaveToIni(TIniFile& ini) const
{
    ini.WriteInteger(QStringLiteral("Blacklisted"), QStringLiteral("Num"), Count());
    ini.EraseSection(QStringLiteral("Blacklistet"));
    for (int i = 0; i < Count(); ++i) {
        ini.WriteString(QStringLiteral("Blacklistet"), QString::number(i + 1),
                        FZones.at(i).Zone + (FZones.at(i).Ticked ? QStringLiteral(",1") : QStringLiteral(",0")));
    }
}

bool TBlocklistServers::LoadBlocklistServers(const QString& path, QString* error)
{
    TIniFile ini(path);
    if (!ini.Load(error))
        return false;
    LoadFromIni(ini);
    return true;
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
    if (!resolver.ResolveIPv4(queryName, &addresses, &answer.error))
        return answer;
    answer.address = TDnsResolver::AddressText(addresses.first());
    for (quint32 address : std::as_const(addresses)) {
        const bool loopback = (address >> 24) == 127;
        const bool refusal = (address >> 8) == 0x7FFFFF; // 127.255.255.0/24
        if (loopback && !refusal) {
            answer.listed = true;
            answer.address = TDnsResolver::AddressText(address);
            return answer;
        }
    }
    answer.refused = true;
    return answer;
}

TBlocklistChecker::TBlocklistChecker(const TDnsResolver& resolver, std::function<void(const QString&)> warn)
    : FResolver(resolver), FWarn(std::move(warn))
{
}

QString TBlocklistChecker::CheckHeader(const QString& fullHeader, const TBlocklistServers& servers)
{
    for (const QString& address : ExtractIPAddresses(fullHeader)) {
        const QString reversed = ReverseIPAddress(address);
        for (const TBlocklistZone& zone : servers.Zones()) {
            if (!zone.Ticked)
                continue;
            const TBlocklistAnswer answer = QueryBlocklist(reversed + QLatin1Char('.') + zone.Zone, FResolver);
            if (answer.listed)
                return zone.Zone;
            if (answer.refused && !FWarnedZones.contains(zone.Zone.toCaseFolded())) {
                FWarnedZones.insert(zone.Zone.toCaseFolded());
                if (FWarn) {
                    FWarn(QStringLiteral("Blacklist-Server %1 verweigert die Abfrage (Antwort %2)")
                              .arg(zone.Zone, answer.address));
                }
            }
        }
    }
    return {};
}

void UpdateBlocklistWarning(const TBlocklistServers& servers, TUiPort& port)
{
    port.ShowSettingHint(TSettingHint::NoBlocklistZone, !servers.AnyTicked());
}
