// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "classify/FilterRule.h"
#include "storage/SafeReplaceFile.h"

#include <QIODevice>
#include <QString>
#include <functional>
#include <memory>

class TPravonCore;
class TUiPort;

// The rules file: one section "Regeln<n>" per rule (n = 1..count), keys in a fixed order, and
// "Options" / "AnzRegeln" with the count.
namespace RulesFile {

constexpr qint64 kMaxFileSize = 16 * 1024 * 1024;
constexpr int kMaxRules = 10000; // "AnzRegeln" above this is cut to it

QString FileName();     // "Pravon.rul" in the data folder
QString BaseFileName(); // "BaseRules.rul" in the program folder

// Replaces rules with the file's content. Missing keys take their defaults, a missing section gives an
// inactive rule "KeinName", texts longer than their widths are cut. A missing file gives no rules.
// False with error when the file cannot be read or is too large (rules is then empty).
bool LoadRulesFile(const QString& path, TFilterRules* rules, QString* error = nullptr);
QByteArray ToBytes(const TFilterRules& rules);

} // namespace RulesFile

// How a save reaches the disk; replaceable so tests can simulate a full disk.
struct TRulesSaveIo
{
    std::function<std::unique_ptr<QIODevice>(const QString& path)> openForWrite; // default: QFile
    TSafeReplaceOptions Replace;
};

// Writes the rules. An existing file is replaced through the temporary file ".tul" and the backup
// backupFile, so a failed write keeps the previous rules; the user then reads "Die Regeln konnten nicht
// nach %s gesichert werden!". True when the file now holds the rules.
bool SaveRules(TUiPort& port, const TFilterRules& rules, const QString& rulesFile, const QString& backupFile,
               const TRulesSaveIo& io = {});

// The core's rule list and its file in the data folder (backup: the program name with ".dmy").
bool LoadRules(TPravonCore& core);
bool SaveRules(TPravonCore& core, const TRulesSaveIo& io = {});
// First start: the shipped base rules become the user's rules file.
bool InstallBaseRules(TPravonCore& core);
