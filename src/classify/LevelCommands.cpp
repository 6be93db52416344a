// SPDX-License-Identifier: GPL-3.0-or-later
#include "classify/LevelCommands.h"

#include "classify/Blocklists.h"
#include "classify/Classifier.h"
#include "classify/ProtectionLevel.h"
#include "core/PravonCore.h"
#include "core/UiPort.h"

#include <QRegularExpression>

// Copies the four option switches into a TStageSwitches, lets ProtectionLevel::Apply rewrite them
// and copies them back field by field (UseRules to Rules, AIFilter to ContentFilter, FriendFoe to
// FriendFoe, BlacklistActivated to External). At level 5, or any level outside 1 to 4, Apply
// leaves the copy untouched, so the options keep their values.
void ApplyLevelToSwitches(TOptions& options)
{
    TStageSwitches switches{options.UseRules, options.AIFilter, options.FriendFoe,
                            options.BlacklistActivated};
    ProtectionLevel::Apply(options.FilterLevel, switches);
    options.UseRules = switches.Rules;
    options.AIFilter = switches.ContentFilter;
    options.FriendFoe = switches.FriendFoe;
    options.BlacklistActivated = switches.External;
}

void ApplyProtectionLevel(TPravonCore& core)
{
    ApplyLevelToSwitches(core.Options);
    // Runs only after the switches are set, so the warnings follow the new level; a stage that the
    // level turned off gets no refresh.
    if (core.Options.FriendFoe)
        core.Classifier().Lists.UpdateListWarning();
    if (core.Options.BlacklistActivated)
        UpdateBlocklistWarning(core.Options.BlocklistServers, core.Port());
}

QString NormalizeBlocklistZone(const QString& text)
{
    // Example: " ..dnsbl.example.org. " is trimmed, then loses its leading and trailing dots and
    // becomes "dnsbl.example.org" before the pattern test.
    QString zone = text.trimmed();
    while (zone.startsWith(QLatin1Char('.')))
        zone.remove(0, 1);
    while (zone.endsWith(QLatin1Char('.')))
        zone.chop(1);
    // Labels of a DNS name only: a zone is joined to the query name as it stands.
    static const QRegularExpression name(QStringLiteral("^[A-Za-z0-9_-]{1,63}(\\.[A-Za-z0-9_-]{1,63})+$"));
    // The pattern needs at least two labels, so "localhost" gives an empty string, as does any
    // zone longer than 200 characters.
    return zone.size() <= 200 && name.match(zone).hasMatch() ? zone : QString();
}

bool AddBlocklistZoneCommand(TPravonCore& core)
{
    QString text;
    // A cancelled prompt or blank input returns false without an error message.
    if (!core.Port().PromptText(QStringLiteral("Blacklist Server eintragen"), QStringLiteral("Domaine"),
                                &text) ||
        text.trimmed().isEmpty())
        return false;
    const QString zone = NormalizeBlocklistZone(text);
    if (zone.isEmpty()) {
        core.Port().ShowError(QStringLiteral("Kein korrekter Domainname"));
        return false;
    }
    // When AddBlocklistServer refuses the zone, false is returned and the warning is not
    // refreshed.
    if (!core.Options.AddBlocklistServer(zone, true))
        return false;
    UpdateBlocklistWarning(core.Options.BlocklistServers, core.Port());
    return true;
}

void RemoveBlocklistZoneCommand(TPravonCore& core, int row)
{
    auto& zones = core.Options.BlocklistServers;
    // A row outside the list returns before anything changes, so the warning is not refreshed
    // either.
    if (row < 0 || row >= zones.size())
        return;
    zones.removeAt(row);
    UpdateBlocklistWarning(zones, core.Port());
}
