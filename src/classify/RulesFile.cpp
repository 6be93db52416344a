// SPDX-License-Identifier: GPL-3.0-or-later
#include "classify/RulesFile.h"

#include "core/PravonCore.h"
#include "core/UiPort.h"
#include "storage/IniFile.h"
#include "storage/SettingsBackup.h"

#include <QFile>
#include <QFileInfo>

namespace {

const QString kOptions = QStringLiteral("Options");
const QString kCount = QStringLiteral("AnzRegeln");

QString SectionName(int number)
{
    // SectionName(3) gives "Regeln3"; sections are numbered from 1.
    return QStringLiteral("Regeln") + QString::number(number);
}

QString Cut(const QString& text, int width)
{
    // Cuts a text longer than its stored width, for example a 300-character name with width 100
    // keeps its first 100 characters.
    return text.size() > width ? text.left(width) : text;
}

TFilterRule ReadRule(const TIniFile& ini, const QString& section)
{
    TFilterRule rule;
    rule.Name = Cut(ini.ReadString(section, QStringLiteral("Name"), QStringLiteral("KeinName")),
                    TFilterRule::kMaxName);
    rule.Active = ini.ReadBool(section, QStringLiteral("Aktiv"), false);
    // Stored as bytes; an out-of-range value tests like the header (area) or never matches (comparison).
    rule.Area = static_cast<quint8>(ini.ReadInteger(section, QStringLiteral("Area"), 0));
    rule.Compare = static_cast<quint8>(ini.ReadInteger(section, QStringLiteral("Compare"), 0));
    rule.Text = Cut(ini.ReadString(section, QStringLiteral("Text")), TFilterRule::kMaxText);
    rule.Spam = ini.ReadBool(section, QStringLiteral("Spam"), false);
    rule.Protect = ini.ReadBool(section, QStringLiteral("Protect"), false);
    // The points are read without clamping to any range.
    rule.Points = ini.ReadInteger(section, QStringLiteral("SpamPoints"), 0);
    rule.Sound = Cut(ini.ReadString(section, QStringLiteral("Sound")), TFilterRule::kMaxPath);
    rule.DeleteFromServer = ini.ReadBool(section, QStringLiteral("DeleteFromServer"), false);
    rule.Program = Cut(ini.ReadString(section, QStringLiteral("EXE")), TFilterRule::kMaxPath);
    rule.SaveSubject = ini.ReadBool(section, QStringLiteral("Save Subject"), false);
    rule.SaveBody = ini.ReadBool(section, QStringLiteral("Save Body"), false);
    rule.Macro = Cut(ini.ReadString(section, QStringLiteral("Macro")), TFilterRule::kMaxPath);
    rule.Important = ini.ReadBool(section, QStringLiteral("Important"), false);
    rule.UpdateDerivedFlags();
    return rule;
}

// Keys and order mirror ReadRule, so a saved file reads back field by field; texts are written
// uncut.
void WriteRule(TIniFile& ini, const QString& section, const TFilterRule& rule)
{
    ini.WriteString(section, QStringLiteral("Name"), rule.Name);
    ini.WriteBool(section, QStringLiteral("Aktiv"), rule.Active);
    ini.WriteInteger(section, QStringLiteral("Area"), rule.Area);
    ini.WriteInteger(section, QStringLiteral("Compare"), rule.Compare);
    ini.WriteString(section, QStringLiteral("Text"), rule.Text);
    ini.WriteBool(section, QStringLiteral("Spam"), rule.Spam);
    ini.WriteBool(section, QStringLiteral("Protect"), rule.Protect);
    ini.WriteInteger(section, QStringLiteral("SpamPoints"), rule.Points);
    ini.WriteString(section, QStringLiteral("Sound"), rule.Sound);
    ini.WriteBool(section, QStringLiteral("DeleteFromServer"), rule.DeleteFromServer);
    ini.WriteString(section, QStringLiteral("EXE"), rule.Program);
    ini.WriteBool(section, QStringLiteral("Save Subject"), rule.SaveSubject);
    ini.WriteBool(section, QStringLiteral("Save Body"), rule.SaveBody);
    ini.WriteString(section, QStringLiteral("Macro"), rule.Macro);
    ini.WriteBool(section, QStringLiteral("Important"), rule.Important);
}

// Writes all bytes and flushes; false on any short write or device error.
bool WriteAll(const TRulesSaveIo& io, const QString& path, const QByteArray& bytes)
{
    std::unique_ptr<QIODevice> device;
    if (io.openForWrite) {
        // The injected opener may return a null or closed device, and both are treated as a failed
        // write.
        device = io.openForWrite(path);
    } else {
        auto file = std::make_unique<QFile>(path);
        if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        device = std::move(file);
    }
    if (!device || !device->isOpen())
        return false;
    bool ok = device->write(bytes) == bytes.size();
    // Only file devices are flushed, so an error reported while flushing also fails the write,
    // even after a complete write call.
    if (auto* file = qobject_cast<QFileDevice*>(device.get()))
        ok = file->flush() && ok;
    device->close();
    return ok;
}

} // namespace

namespace RulesFile {

QString FileName()
{
    return QStringLiteral("Pravon.rul");
}
QString BaseFileName()
{
    return QStringLiteral("BaseRules.rul");
}

bool LoadRulesFile(const QString& path, TFilterRules* rules, QString* error)
{
    rules->clear();
    const QFileInfo info(path);
    // The size is checked before parsing, so an oversized file is refused without being read; the
    // list has already been cleared.
    if (info.exists() && info.size() > kMaxFileSize) {
        if (error)
            *error = QStringLiteral("Die Regeldatei %1 ist zu groß.").arg(path);
        return false;
    }
    TIniFile ini(path);
    if (!ini.Load(error))
        return false;
    // A negative count gives no rules and 20000 is cut to 10000; each section from 1 to the count
    // is then read, missing or not.
    const int count = std::clamp(ini.ReadInteger(kOptions, kCount, 0), 0, kMaxRules);
    rules->reserve(static_cast<std::size_t>(count));
    for (int n = 1; n <= count; ++n)
        rules->push_back(ReadRule(ini, SectionName(n)));
    return true;
}

QByteArray ToBytes(const TFilterRules& rules)
{
    TIniFile ini;
    for (std::size_t i = 0; i < rules.size(); ++i)
        WriteRule(ini, SectionName(static_cast<int>(i + 1)), rules[i]);
    // The count is written after the rules, so an empty list still writes "AnzRegeln" as 0.
    ini.WriteInteger(kOptions, kCount, static_cast<int>(rules.size()));
    return ini.ToBytes();
}

} // namespace RulesFile

bool SaveRules(TUiPort& port, const TFilterRules& rules, const QString& rulesFile, const QString& backupFile,
               const TRulesSaveIo& io)
{
    const QString message = QStringLiteral("Die Regeln konnten nicht nach %1 gesichert werden!");
    const QByteArray bytes = RulesFile::ToBytes(rules);

    if (!QFile::exists(rulesFile)) {
        // With no file yet there is nothing to keep, so the bytes go straight to the target.
        if (WriteAll(io, rulesFile, bytes))
            return true;
        // A partly written new file is removed so the next load does not read a cut list.
        QFile::remove(rulesFile);
        port.ShowError(message.arg(rulesFile));
        return false;
    }

    // The temporary lies beside the rules file with the same base name, for example
    // "/data/Pravon.rul" gives "/data/Pravon.tul".
    const QString temporary = QFileInfo(rulesFile).path() + QLatin1Char('/') +
                              QFileInfo(rulesFile).completeBaseName() + QStringLiteral(".tul");
    // A leftover temporary from an earlier attempt is removed before writing.
    QFile::remove(temporary);
    // A short write is caught here: only a complete temporary file may replace the rules.
    const bool written = WriteAll(io, temporary, bytes) && QFileInfo(temporary).size() == bytes.size();
    // The temporary may replace the rules only when it is complete and not empty while rules
    // exist; this condition is handed to SafeReplaceFile.
    const bool condition = written && !(QFileInfo(temporary).size() == 0 && !rules.empty());
    if (!SafeReplaceFile(rulesFile, temporary, backupFile, condition, io.Replace)) {
        // The message names the temporary path, the file whose write or replace failed.
        port.ShowError(message.arg(temporary));
        return false;
    }
    return true;
}

bool LoadRules(TPravonCore& core)
{
    QString error;
    return RulesFile::LoadRulesFile(core.Dirs.DataFile(RulesFile::FileName()), &core.FRules, &error);
}

bool SaveRules(TPravonCore& core, const TRulesSaveIo& io)
{
    // The restored rules stay as they came from the backup until the program restarts.
    if (core.FSettingsImported) {
        core.Port().ShowWarning(SettingsBackup::ImportedWarningText());
        return false;
    }
    // The backup is the program-named data file with ".dmy".
    return SaveRules(core.Port(), core.FRules, core.Dirs.DataFile(RulesFile::FileName()),
                     core.Dirs.ProgramNamedDataFile(QStringLiteral(".dmy")), io);
}

bool InstallBaseRules(TPravonCore& core)
{
    QString error;
    // LoadRulesFile clears the core's list first, so an unreadable base file leaves the user with
    // no rules in memory.
    if (!RulesFile::LoadRulesFile(core.Dirs.ProgramFile(RulesFile::BaseFileName()), &core.FRules, &error))
        return false;
    // Saving makes the loaded base rules the user's rules file in the data folder.
    return SaveRules(core);
}
