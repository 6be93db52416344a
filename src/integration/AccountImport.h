// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "model/TAccount.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class TProviderList;

// One account as another mail program knows it.
struct TOutlookAccountInfo
{
    QString AccountName;
    QString Pop3Server;
    QString Pop3Port = QStringLiteral("110");
    QString UserName;
    QString SmtpServer;
    int SmtpPort = 25;
    bool UseSsl = false;
    // Thunderbird's STARTTLS: its password never goes out in clear, so the account keeps it.
    bool UseStartTls = false;
    int AuthType = 0;
};

namespace AccountImport {

constexpr qint64 kMaxProfilesIniSize = 1024 * 1024;
constexpr qint64 kMaxPrefsSize = 16 * 1024 * 1024;
constexpr qint64 kMaxOeAccountSize = 1024 * 1024;
constexpr int kMaxOeAccountFiles = 1000;
constexpr int kMaxFolderDepth = 8;

// --- Thunderbird ---

// The folders where Thunderbird keeps "profiles.ini" below the home folder: the package's, the snap's and
// the flatpak's, in this order.
QStringList ThunderbirdRoots(const QString& home);
// The first root that holds "profiles.ini"; empty when none does.
QString ThunderbirdRoot(const QString& home);
bool ThunderbirdInstalled(const QString& home);
// The profile folder of the root's "profiles.ini": the "Default" of an "[Install...]" section, else the
// "[Profile*]" section with "Default=1", else "[Profile0]". Empty when none names a path.
QString ProfileFolder(const QString& root);
// The profile folder below the first root with "profiles.ini"; empty when there is none.
QString ThunderbirdProfile(const QString& home);

// Every "pref(\"mail...\", value);" of a preferences file as name and value (quotes removed), first
// occurrence of a name wins. False (with the reason) when the file is missing, too large or the pattern
// ran into its limit.
bool ReadPrefs(const QString& fileName, QHash<QString, QString>* prefs, QString* error);
QHash<QString, QString> ParsePrefs(const QByteArray& content, bool* complete = nullptr);

// The POP3 accounts of a preferences file in the order of "mail.accountmanager.accounts": accounts
// without identity and of other types are left out. providers (may be null) decides SSL and port for a
// host it lists; a "socketType" of 3 (SSL/TLS), 2 or 1 (STARTTLS) always wins.
std::vector<TOutlookAccountInfo> ThunderbirdAccounts(const QHash<QString, QString>& prefs,
                                                     const TProviderList* providers);

// --- Windows Mail / Windows Live Mail ---

enum class TOeAccountResult
{
    Account,
    NotPop3, // no "POP3_Server": skipped
    Failed   // not readable as XML; error says why
};
// Reads one ".oeaccount" file: the root element's child elements as texts, ports in hexadecimal.
TOeAccountResult ReadOeAccount(const QString& fileName, TOutlookAccountInfo* info, QString* error);
TOeAccountResult ParseOeAccount(const QByteArray& content, TOutlookAccountInfo* info, QString* error);
// The ".oeaccount" files among the picked paths: files as given, folders searched with their subfolders
// (at most kMaxFolderDepth deep and kMaxOeAccountFiles files in all), each folder's files sorted by name.
QStringList OeAccountFiles(const QStringList& paths);

// --- Common ---

// Some account has this login and this POP3 server, both compared ignoring case.
bool AccountExists(const std::vector<std::unique_ptr<TAccount>>& accounts, const QString& userName,
                   const QString& host);

} // namespace AccountImport
