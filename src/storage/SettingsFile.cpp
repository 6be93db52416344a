// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/SettingsFile.h"

#include "core/DateText.h"
#include "platform/PortablePath.h"
#include "storage/IniFile.h"
#include "storage/OptionsTable.h"

#include <QFileInfo>
#include <QStandardPaths>
#include <algorithm>
#include <map>

namespace {
// The zones themselves sit under the keys of "Blacklistet"; "Blacklisted" holds only their count
// "Num".
const QString kZoneSection = QStringLiteral("Blacklistet");
const QString kListedSection = QStringLiteral("Blacklisted");
const QString kNumKey = QStringLiteral("Num");

// A value with no range, or inside Min..Max, is kept; otherwise the range's Outside value wins
// when set, else it is clamped (range 1..60, value 90, no Outside gives 60).
int Repaired(int value, const std::optional<TOptionRange>& range)
{
    if (!range || (value >= range->Min && value <= range->Max))
        return value;
    if (range->Outside)
        return *range->Outside;
    return std::clamp(value, range->Min, range->Max);
}

// Visitor applied through std::visit to the field pointer that each table entry yields, so each
// overload reads one value type.
struct TReadEntry
{
    const TIniFile& ini;
    const TOptionEntry& entry;
    const TSettingsEnvironment& env;

    // Only the int overload checks this: a missing key then leaves the current value, which is
    // still passed through Repaired.
    bool Keep() const { return entry.MissingKeepsCurrent && !ini.ValueExists(entry.Section, entry.Key); }

    void operator()(bool* value) const
    {
        *value = ini.ReadBool(entry.Section, entry.Key, std::get<bool>(entry.DefaultValue));
    }
    void operator()(int* value) const
    {
        if (!Keep())
            *value = ini.ReadInteger(entry.Section, entry.Key, std::get<int>(entry.DefaultValue));
        *value = Repaired(*value, entry.Range);
    }
    void operator()(QString* value) const
    {
        *value = ini.ReadString(entry.Section, entry.Key, std::get<QString>(entry.DefaultValue));
    }
    // A missing or unparsable date becomes env.Now, not the table's default.
    void operator()(QDateTime* value) const
    {
        const QDateTime stored = DateText::ParseDateTime(ini.ReadString(entry.Section, entry.Key));
        *value = stored.isValid() ? stored : env.Now;
    }
};

// Line breaks would start new lines of the INI text.
QString OneLine(QString text)
{
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

struct TWriteEntry
{
    TIniFile& ini;
    const TOptionEntry& entry;
    const QDateTime& now;

    void operator()(bool* value) const { ini.WriteBool(entry.Section, entry.Key, *value); }
    void operator()(int* value) const { ini.WriteInteger(entry.Section, entry.Key, *value); }
    void operator()(QString* value) const { ini.WriteString(entry.Section, entry.Key, OneLine(*value)); }
    // An invalid date is written as now, so the file never holds an empty date.
    void operator()(QDateTime* value) const
    {
        ini.WriteString(entry.Section, entry.Key, DateText::FormatDateTime(value->isValid() ? *value : now));
    }
};

// Keys 1..Num of "Blacklistet": "zone,flag"; a value without a comma is skipped, the flag is the trimmed rest
// as a number (1 = ticked), a zone already listed is not added again.
void ReadBlocklistServers(const TIniFile& ini, TOptions* options)
{
    options->BlocklistServers.clear();
    // Without a "Num" key the count is 0, so every zone key is rejected and the list stays empty.
    const int num = ini.ReadInteger(kListedSection, kNumKey, 0);
    // Only keys that exist can be read, so walk those instead of counting up to a number from the file.
    std::map<int, QString> entries;
    for (const QString& key : ini.ReadSection(kZoneSection)) {
        bool ok = false;
        const int n = key.toInt(&ok);
        // Comparing the number's text with the key rejects forms that toInt accepts, such as "01";
        // the map then hands the zones over in numeric order.
        if (ok && n >= 1 && n <= num && QString::number(n) == key)
            entries.emplace(n, ini.ReadString(kZoneSection, key));
    }
    for (const auto& [n, value] : entries) {
        const qsizetype comma = value.indexOf(QLatin1Char(','));
        if (comma < 0)
            continue;
        const QString name = value.left(comma).trimmed();
        if (name.isEmpty())
            continue;
        bool ok = false;
        // " 1" counts as ticked; "yes", "2" or nothing after the comma gives an unticked zone.
        const int flag = value.mid(comma + 1).trimmed().toInt(&ok);
        options->AddBlocklistServer(name, ok && flag == 1);
    }
}

void WriteBlocklistServers(TIniFile& ini, const TOptions& options)
{
    const int count = static_cast<int>(options.BlocklistServers.size());
    // Num is written first; keys 1..count are rewritten in list order, so deleted zones leave no
    // gaps.
    ini.WriteInteger(kListedSection, kNumKey, count);
    for (int i = 0; i < count; ++i) {
        const TBlocklistServer& server = options.BlocklistServers.at(i);
        ini.WriteString(kZoneSection, QString::number(i + 1),
                        OneLine(server.Name) + (server.Ticked ? QLatin1String(",1") : QLatin1String(",0")));
    }
    // Zones beyond the count were removed from the list; nothing reads them any more.
    for (const QString& key : ini.ReadSection(kZoneSection)) {
        bool ok = false;
        const int n = key.toInt(&ok);
        // With count 2, keys "1", "2" and "3" present, only "3" is deleted.
        if (ok && n > count && QString::number(n) == key)
            ini.DeleteKey(kZoneSection, key);
    }
}

// A quoted command gives the text inside the quotes, or everything after the opening quote when it
// is never closed; otherwise the first space-separated word.
QString FirstWord(const QString& command)
{
    const QString trimmed = command.trimmed();
    if (trimmed.startsWith(QLatin1Char('"'))) {
        const qsizetype close = trimmed.indexOf(QLatin1Char('"'), 1);
        return close < 0 ? trimmed.mid(1) : trimmed.mid(1, close - 1);
    }
    return trimmed.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
}

// A name containing '/' must be an existing file; a bare name must be found on the search path.
bool IsProgram(const QString& path)
{
    if (path.isEmpty())
        return false;
    if (path.contains(QLatin1Char('/')))
        return QFileInfo(path).isFile();
    return !QStandardPaths::findExecutable(path).isEmpty();
}

// Only a portable run rewrites a path, and only one that is not empty and no longer exists, onto
// ProgramDir.
QString RepairedPath(const QString& path, const TSettingsEnvironment& env)
{
    if (!env.IsPortable || path.isEmpty() || QFileInfo::exists(path))
        return path;
    return AdjustPortablePath(path, env.ProgramDir);
}
} // namespace

bool IsStartableProgram(const QString& command)
{
    if (command.trimmed().isEmpty())
        return false;
    // The whole text is tried as a file first, so an unquoted path with spaces still counts.
    return QFileInfo(command).isFile() || IsProgram(FirstWord(command));
}

void ReadOptions(const TIniFile& ini, const TSettingsEnvironment& env, TOptions* options)
{
    for (const TOptionEntry& entry : OptionsTable())
        std::visit(TReadEntry{ini, entry, env}, entry.field(*options));
    ReadBlocklistServers(ini, options);

    options->Program = RepairedPath(options->Program, env);
    // The hook is called only when the stored client cannot be started and the environment
    // provides it.
    if (!IsStartableProgram(options->Program) && env.DefaultMailClient) {
        // A client configured by hand is kept when the system names none, so the user can still see it.
        const QString fallback = env.DefaultMailClient();
        if (!fallback.isEmpty())
            options->Program = fallback;
    }

    options->Sound = RepairedPath(options->Sound, env);
    if (!QFileInfo(options->Sound).isFile()) {
        // The default name is appended directly to SoundDir; a missing default leaves the sound
        // empty.
        const QString defaultSound = env.SoundDir + QStringLiteral("nmG.wav");
        options->Sound =
            !env.SoundDir.isEmpty() && QFileInfo(defaultSound).isFile() ? defaultSound : QString();
    }
}

void WriteOptions(TIniFile& ini, const TOptions& options, const QDateTime& now)
{
    // The table hands out pointers into a mutable object; writing only reads through them.
    TOptions& source = const_cast<TOptions&>(options);
    for (const TOptionEntry& entry : OptionsTable()) {
        // Entries with Written false are left untouched in the INI text.
        if (entry.Written)
            std::visit(TWriteEntry{ini, entry, now}, entry.field(source));
    }
    WriteBlocklistServers(ini, options);
}

void ReadBlocklistZones(const TIniFile& ini, TOptions* options)
{
    // Same reader as the settings, so a zone file only needs the "Blacklisted" and "Blacklistet"
    // sections.
    ReadBlocklistServers(ini, options);
}
