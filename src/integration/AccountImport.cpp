// SPDX-License-Identifier: GPL-3.0-or-later
#include "integration/AccountImport.h"

#include "integration/PatternScan.h"
#include "integration/ProviderList.h"
#include "storage/IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>

namespace {

// Looked up in each candidate root and read from the chosen one.
const QString kProfilesIni = QStringLiteral("profiles.ini");

QByteArray ReadBounded(const QString& fileName, qint64 limit, QString* error)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("Die Datei %1 kann nicht gelesen werden.").arg(fileName);
        return {};
    }
    // The size is checked before reading, and read(limit) also caps the bytes if the file grew
    // after the check.
    if (file.size() > limit) {
        *error = QStringLiteral("Die Datei %1 ist zu groß.").arg(fileName);
        return {};
    }
    // Callers judge success by an empty error, not by empty content, so an empty file gives empty
    // bytes and a cleared error.
    error->clear();
    return file.read(limit);
}

QString Resolved(const QString& root, const QString& path, bool relative)
{
    // Thunderbird writes "/" on every system; a relative path hangs below the root.
    if (relative && !QDir::isAbsolutePath(path))
        return QDir::cleanPath(root + QLatin1Char('/') + path);
    return QDir::cleanPath(path);
}

// A hexadecimal text of an .oeaccount file as a decimal one; empty when it is none.
QString HexToDecimal(const QString& text)
{
    bool ok = false;
    // Base 16, so "0000006e" becomes "110". Text that is not hexadecimal, empty text and values
    // beyond the uint range give an empty string.
    const uint value = text.trimmed().toUInt(&ok, 16);
    return ok ? QString::number(value) : QString();
}

} // namespace

namespace AccountImport {

QStringList ThunderbirdRoots(const QString& home)
{
    const QString base = QDir::cleanPath(home);
    // Three fixed locations below the home folder; ThunderbirdRoot checks them in this order.
    return {base + QStringLiteral("/.thunderbird"),
            base + QStringLiteral("/snap/thunderbird/common/.thunderbird"),
            base + QStringLiteral("/.var/app/org.mozilla.Thunderbird/.thunderbird")};
}

QString ThunderbirdRoot(const QString& home)
{
    for (const QString& root : ThunderbirdRoots(home)) {
        // The first root that holds a profiles.ini file wins; if none does, the result is empty.
        if (QFileInfo(root + QLatin1Char('/') + kProfilesIni).isFile())
            return root;
    }
    return {};
}

bool ThunderbirdInstalled(const QString& home)
{
    return !ThunderbirdRoot(home).isEmpty();
}

QString ProfileFolder(const QString& root)
{
    QString error;
    const QByteArray content =
        ReadBounded(root + QLatin1Char('/') + kProfilesIni, kMaxProfilesIniSize, &error);
    // An unreadable or oversized profiles.ini gives no profile.
    if (!error.isEmpty())
        return {};
    TIniFile ini;
    ini.LoadFromBytes(content);
    const QStringList sections = ini.ReadSections();
    const auto relativeOf = [&ini](const QString& section) {
        // A missing IsRelative counts as relative.
        return ini.ReadInteger(section, QStringLiteral("IsRelative"), 1) != 0;
    };
    // The profile the installed Thunderbird starts with; "Profile0" is often an old one left unused.
    for (const QString& section : sections) {
        // First choice: the first Install section, in file order, with a non-empty Default.
        if (!section.startsWith(QLatin1String("Install"), Qt::CaseInsensitive))
            continue;
        const QString path = ini.ReadString(section, QStringLiteral("Default"));
        if (path.isEmpty())
            continue;
        // The path's own form gives the first guess. Any Profile section with the same Path
        // overrides it with its IsRelative, and the last such section wins.
        bool relative = !QDir::isAbsolutePath(path);
        for (const QString& profile : sections) {
            if (profile.startsWith(QLatin1String("Profile"), Qt::CaseInsensitive) &&
                ini.ReadString(profile, QStringLiteral("Path")) == path)
                relative = relativeOf(profile);
        }
        return Resolved(root, path, relative);
    }
    // Second choice: the first Profile section marked Default=1 that has a Path.
    for (const QString& section : sections) {
        if (section.startsWith(QLatin1String("Profile"), Qt::CaseInsensitive) &&
            ini.ReadInteger(section, QStringLiteral("Default"), 0) == 1) {
            const QString path = ini.ReadString(section, QStringLiteral("Path"));
            if (!path.isEmpty())
                return Resolved(root, path, relativeOf(section));
        }
    }
    // Last choice: Profile0's Path; empty when it has none.
    const QString path = ini.ReadString(QStringLiteral("Profile0"), QStringLiteral("Path"));
    return path.isEmpty() ? QString() : Resolved(root, path, relativeOf(QStringLiteral("Profile0")));
}

QString ThunderbirdProfile(const QString& home)
{
    const QString root = ThunderbirdRoot(home);
    return root.isEmpty() ? QString() : ProfileFolder(root);
}

QHash<QString, QString> ParsePrefs(const QByteArray& content, bool* complete)
{
    QList<PatternScan::TMatch> matches;
    // The pattern captures the name after "mail" up to its closing quote, and the value lazily up
    // to the first ");". FindAll's result is passed on as complete.
    const bool whole =
        PatternScan::FindAll(content, R"re(pref\("mail([^"]*)" *,\s*(.*?)\);)re", false, &matches);
    if (complete)
        *complete = whole;
    QHash<QString, QString> prefs;
    for (const PatternScan::TMatch& match : matches) {
        // The name runs up to the closing quote, the value up to the first ");" without its quotes.
        const QString name = QStringLiteral("mail") + QString::fromUtf8(match.Groups.value(0));
        QString value = QString::fromUtf8(match.Groups.value(1));
        value.remove(QLatin1Char('"'));
        // Quotes are removed anywhere in the value, so "\"pop.example.org\"" becomes
        // pop.example.org. Only the first occurrence of a name is kept.
        if (!prefs.contains(name))
            prefs.insert(name, value);
    }
    return prefs;
}

bool ReadPrefs(const QString& fileName, QHash<QString, QString>* prefs, QString* error)
{
    QString failure;
    const QByteArray content = ReadBounded(fileName, kMaxPrefsSize, &failure);
    if (!failure.isEmpty()) {
        if (error)
            *error = failure;
        return false;
    }
    bool complete = true;
    *prefs = ParsePrefs(content, &complete);
    // Even when reading stops early, prefs holds what was found, but the result is false.
    if (!complete && error)
        *error = QStringLiteral("Die Datei %1 konnte nicht vollständig gelesen werden.").arg(fileName);
    return complete;
}

std::vector<TOutlookAccountInfo> ThunderbirdAccounts(const QHash<QString, QString>& prefs,
                                                     const TProviderList* providers)
{
    const auto pref = [&prefs](const char* pattern, const QString& id) {
        // For example, "mail.account.%1.server" with id "account1" reads the key
        // "mail.account.account1.server". Missing keys give an empty string.
        return prefs.value(QString::fromLatin1(pattern).arg(id));
    };
    std::vector<TOutlookAccountInfo> infos;
    const QStringList accounts =
        prefs.value(QStringLiteral("mail.accountmanager.accounts")).split(QLatin1Char(','));
    for (const QString& entry : accounts) {
        const QString account = entry.trimmed();
        if (account.isEmpty())
            continue;
        const QString server = pref("mail.account.%1.server", account);
        // Several identities: the first one is the account's own.
        const QString identity =
            pref("mail.account.%1.identities", account).section(QLatin1Char(','), 0, 0).trimmed();
        // An account without any identity is skipped before its server type is looked at.
        if (identity.isEmpty())
            continue;
        QString smtp = pref("mail.identity.%1.smtpServer", identity);
        // When the identity names no SMTP server, the global default server is used.
        if (smtp.trimmed().isEmpty())
            smtp = prefs.value(QStringLiteral("mail.smtp.defaultserver"));
        // Only POP3 servers are taken, case-insensitively. A missing server key gives an empty
        // type, so the account is skipped.
        if (pref("mail.server.%1.type", server).compare(QLatin1String("pop3"), Qt::CaseInsensitive) != 0)
            continue;

        TOutlookAccountInfo info;
        // The real host name is preferred over the host name, and the real user name over the user
        // name, in the same way.
        info.Pop3Server = pref("mail.server.%1.realhostname", server);
        if (info.Pop3Server.isEmpty())
            info.Pop3Server = pref("mail.server.%1.hostname", server);
        info.AccountName = pref("mail.server.%1.name", server);
        info.UserName = pref("mail.server.%1.realuserName", server);
        if (info.UserName.isEmpty())
            info.UserName = pref("mail.server.%1.userName", server);
        info.SmtpServer = pref("mail.smtpserver.%1.hostname", smtp);
        bool numeric = false;
        const int smtpPort = pref("mail.smtpserver.%1.port", smtp).toInt(&numeric);
        // A missing or non-numeric SMTP port gives 25.
        info.SmtpPort = numeric ? smtpPort : 25;
        const QString port = pref("mail.server.%1.port", server).trimmed();
        const QString socketType = pref("mail.server.%1.socketType", server).trimmed();

        TProviderInfo provider;
        // The socket type decides the connection. "3" means SSL, with port 995 when none is
        // stored. "2" and "1" mean STARTTLS, with 110. Otherwise a provider known for the host
        // gives its settings. Failing that, the stored port or 110 is used, with SSL only for
        // "995". For example, a missing port and no provider give "110" without SSL.
        if (socketType == QLatin1String("3")) {
            // Thunderbird leaves the port out when it is the default of the connection type.
            info.UseSsl = true;
            info.Pop3Port = port.isEmpty() ? QStringLiteral("995") : port;
        } else if (socketType == QLatin1String("2") || socketType == QLatin1String("1")) {
            // 1 is the old "STARTTLS when offered": the password still went out encrypted where it could.
            info.UseStartTls = true;
            info.Pop3Port = port.isEmpty() ? QStringLiteral("110") : port;
        } else if (providers && providers->FindProvider(info.Pop3Server, &provider)) {
            // The provider's port and auth index replace the stored port outright.
            info.UseSsl = provider.UseSsl;
            info.AuthType = provider.AuthIndex;
            info.Pop3Port = provider.Pop3Port;
        } else {
            info.Pop3Port = port.isEmpty() ? QStringLiteral("110") : port;
            // AuthType is set only in the provider and plain branches; the SSL and STARTTLS
            // branches keep the info's default.
            info.AuthType = 0;
            info.UseSsl = info.Pop3Port == QLatin1String("995");
        }
        infos.push_back(info);
    }
    return infos;
}

TOeAccountResult ParseOeAccount(const QByteArray& content, TOutlookAccountInfo* info, QString* error)
{
    QXmlStreamReader xml(content);
    QHash<QString, QString> values;
    int depth = 0;
    QString current;
    QString text;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::DTD:
            // An account file has no document type; entities are never expanded.
            xml.raiseError(QStringLiteral("Dokumenttyp-Deklarationen werden nicht gelesen"));
            break;
        case QXmlStreamReader::StartElement:
            ++depth;
            // Only children of the root element, at depth 2, become values; the element's name is
            // the key.
            if (depth == 2) {
                current = xml.name().toString();
                text.clear();
            }
            break;
        case QXmlStreamReader::Characters:
            // Text at deeper levels is skipped. Appending stops once the text has reached 4096
            // characters, so the last chunk may carry it somewhat past that.
            if (depth == 2 && text.size() < 4096)
                text += xml.text();
            break;
        case QXmlStreamReader::EndElement:
            // The first occurrence of an element name wins; later duplicates are ignored.
            if (depth == 2 && !values.contains(current))
                values.insert(current, text.trimmed());
            --depth;
            break;
        default:
            break;
        }
    }
    if (xml.hasError()) {
        *error = QStringLiteral("%1 (Zeile %2, Spalte %3)")
                     .arg(xml.errorString())
                     .arg(xml.lineNumber())
                     .arg(xml.columnNumber());
        return TOeAccountResult::Failed;
    }
    // With no POP3_Server element the file is not taken as a POP3 account, and info is left
    // untouched.
    if (!values.contains(QStringLiteral("POP3_Server")))
        return TOeAccountResult::NotPop3;
    TOutlookAccountInfo result;
    result.Pop3Server = values.value(QStringLiteral("POP3_Server"));
    result.AccountName = values.value(QStringLiteral("Account_Name"));
    result.UserName = values.value(QStringLiteral("POP3_User_Name"));
    result.SmtpServer = values.value(QStringLiteral("SMTP_Server"));
    const QString pop3Port = HexToDecimal(values.value(QStringLiteral("POP3_Port")));
    // A missing or non-hexadecimal POP3_Port gives "110".
    result.Pop3Port = pop3Port.isEmpty() ? QStringLiteral("110") : pop3Port;
    const QString smtpPort = HexToDecimal(values.value(QStringLiteral("SMTP_Port")));
    // SMTP_Port is read the same way; a missing or invalid one gives 25.
    result.SmtpPort = smtpPort.isEmpty() ? 25 : smtpPort.toInt();
    result.UseSsl =
        HexToDecimal(values.value(QStringLiteral("POP3_Secure_Connection"))) == QLatin1String("1");
    *info = result;
    return TOeAccountResult::Account;
}

TOeAccountResult ReadOeAccount(const QString& fileName, TOutlookAccountInfo* info, QString* error)
{
    const QByteArray content = ReadBounded(fileName, kMaxOeAccountSize, error);
    // ReadBounded clears error on success, so a non-empty error means the read failed.
    if (!error->isEmpty())
        return TOeAccountResult::Failed;
    const TOeAccountResult result = ParseOeAccount(content, info, error);
    if (result == TOeAccountResult::Failed)
        *error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(fileName), *error);
    return result;
}

namespace {

void CollectOeAccounts(const QString& folder, int depth, QStringList* files)
{
    QDir dir(folder);
    const QFileInfoList entries =
        dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks | QDir::Hidden,
                          QDir::Name | QDir::DirsLast);
    for (const QFileInfo& entry : entries) {
        // Collection stops once the cap is reached, also deep inside the recursion; OeAccountFiles
        // checks the cap again between paths.
        if (files->size() >= kMaxOeAccountFiles)
            return;
        if (entry.isDir()) {
            // The given folder is depth 0, and subfolders are entered only while depth is below
            // kMaxFolderDepth.
            if (depth < kMaxFolderDepth)
                CollectOeAccounts(entry.filePath(), depth + 1, files);
        } else if (entry.suffix().compare(QLatin1String("oeaccount"), Qt::CaseInsensitive) == 0) {
            files->append(entry.filePath());
        }
    }
}

} // namespace

QStringList OeAccountFiles(const QStringList& paths)
{
    QStringList files;
    for (const QString& path : paths) {
        if (files.size() >= kMaxOeAccountFiles)
            break;
        const QFileInfo info(path);
        // Folders are searched for .oeaccount files, while a named file is taken whatever its
        // suffix. Paths that are neither are ignored.
        if (info.isDir())
            CollectOeAccounts(info.filePath(), 0, &files);
        else if (info.isFile())
            files.append(info.filePath());
    }
    return files;
}

bool AccountExists(const std::vector<std::unique_ptr<TAccount>>& accounts, const QString& userName,
                   const QString& host)
{
    for (const auto& account : accounts) {
        // Login and server are compared without regard to case; no other field is checked.
        if (account->Login.compare(userName, Qt::CaseInsensitive) == 0 &&
            account->Pop3Server.compare(host, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace AccountImport
