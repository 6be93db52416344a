// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/DefaultMailClient.h"

#include "platform/CommandLine.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace {

// ReadDesktopEntry rejects larger desktop files before reading them.
constexpr qint64 kMaxDesktopFileBytes = 256 * 1024;
// The time xdg-mime may take before it is killed and no handler is reported.
constexpr int kQueryTimeoutMs = 5000;

// The string escapes of a desktop file value.
QString Unescape(const QString& value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        // A backslash that ends the value has nothing to escape and is kept as it is.
        if (c != QLatin1Char('\\') || i + 1 >= value.size()) {
            out += c;
            continue;
        }
        const QChar next = value.at(++i);
        switch (next.unicode()) {
        case 's':
            out += QLatin1Char(' ');
            break;
        case 'n':
            out += QLatin1Char('\n');
            break;
        case 't':
            out += QLatin1Char('\t');
            break;
        case 'r':
            out += QLatin1Char('\r');
            break;
        // Any other escaped character stands for itself: "\\" gives one backslash and "\;" a
        // semicolon.
        default:
            out += next;
            break;
        }
    }
    return out;
}

// The program an Exec value or a command starts, as a file name without folder.
QString ProgramBaseName(const QString& command, bool split)
{
    // Without split the whole trimmed command is the program. With split, SplitCommandLine
    // decides, and for commands without ".exe" or quotes it may look at the file system.
    QString program = command.trimmed();
    if (split) {
        QString parameters;
        SplitCommandLine(command, &program, &parameters);
    }
    // Only the file name is compared, so /usr/bin/thunderbird and a bare thunderbird both give
    // "thunderbird".
    return QFileInfo(program).fileName();
}

QString IconOf(const TDesktopEntry& entry, const QString& program)
{
    if (entry.Icon.isEmpty() || program.isEmpty())
        return {};
    // The entry counts only when the program its Exec starts (with field codes removed) has the
    // same base name as program.
    return ProgramBaseName(StripFieldCodes(entry.Exec), true) == program ? entry.Icon : QString();
}

} // namespace

QStringList ApplicationFolders()
{
    QString home = qEnvironmentVariable("XDG_DATA_HOME");
    if (home.isEmpty())
        home = QDir::homePath() + QStringLiteral("/.local/share");
    QString dirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dirs.isEmpty())
        dirs = QStringLiteral("/usr/local/share:/usr/share");
    QStringList folders{home + QStringLiteral("/applications")};
    // SkipEmptyParts drops the empty items that "::" or a trailing colon would leave.
    for (const QString& dir : dirs.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        folders << dir + QStringLiteral("/applications");
    return folders;
}

QString FindDesktopFile(const QString& id)
{
    // An ID is a file name, never a path. Anything without the ".desktop" suffix is rejected
    // before any folder is searched.
    if (id.isEmpty() || id.contains(QLatin1Char('/')) || !id.endsWith(QLatin1String(".desktop")))
        return {};
    for (const QString& folder : ApplicationFolders()) {
        const QString direct = folder + QLatin1Char('/') + id;
        if (QFileInfo(direct).isFile())
            return direct;
        // An ID names a file in a sub-folder with "-" for each "/".
        QDirIterator it(folder, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QString relative = QDir(folder).relativeFilePath(path);
            // The path relative to the folder, with "/" turned into "-", is compared to the ID:
            // kde4/kmail.desktop matches "kde4-kmail.desktop".
            if (relative.replace(QLatin1Char('/'), QLatin1Char('-')) == id)
                return path;
        }
    }
    return {};
}

bool ReadDesktopEntry(const QString& path, TDesktopEntry* entry)
{
    QFile file(path);
    // The size limit is checked before readAll, so an oversized file is never loaded.
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxDesktopFileBytes)
        return false;
    *entry = TDesktopEntry{};
    entry->Path = path;
    bool inGroup = false;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray& raw : lines) {
        const QString line = QString::fromUtf8(raw).trimmed();
        // A group header switches reading on only for [Desktop Entry]. Any later group switches it
        // off, and a repeated [Desktop Entry] switches it on again.
        if (line.startsWith(QLatin1Char('['))) {
            inGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inGroup || line.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // This skips lines without "=" and lines whose key would be empty.
        if (equals <= 0)
            continue;
        const QString key = line.left(equals).trimmed();
        const QString value = Unescape(line.mid(equals + 1).trimmed());
        // Keys are compared exactly, so localised keys such as "Icon[de]" are ignored. A repeated
        // key keeps its last value.
        if (key == QLatin1String("Exec"))
            entry->Exec = value;
        else if (key == QLatin1String("Icon"))
            entry->Icon = value;
    }
    // A file that has an Icon but no Exec still gives false.
    return !entry->Exec.isEmpty();
}

QString StripFieldCodes(const QString& exec)
{
    static const QString codes = QStringLiteral("fFuUdDnNickvm");
    QString out;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        if (exec.at(i) != QLatin1Char('%') || i + 1 >= exec.size()) {
            out += exec.at(i);
            continue;
        }
        const QChar code = exec.at(++i);
        // "%%" gives "%", known codes vanish, and unknown ones such as "%z" stay as "%z".
        // "thunderbird %u" becomes "thunderbird " and, once simplified, "thunderbird".
        if (code == QLatin1Char('%'))
            out += code;
        else if (!codes.contains(code)) {
            out += QLatin1Char('%');
            out += code;
        }
    }
    // simplified() removes the blanks that dropped codes leave behind. It also collapses runs of
    // whitespace anywhere in the command, including inside quoted arguments.
    return out.simplified();
}

QString MailtoHandlerId()
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (program.isEmpty())
        return {};
    QProcess process;
    process.start(
        program,
        {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("x-scheme-handler/mailto")},
        QIODevice::ReadOnly);
    // After a timeout the process is killed and waited for briefly, so it does not outlive this
    // call.
    if (!process.waitForFinished(kQueryTimeoutMs)) {
        process.kill();
        process.waitForFinished(1000);
        return {};
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {};
    // Several handlers may be named, separated by ";": the first wins.
    const QString output = QString::fromUtf8(process.readAllStandardOutput());
    // Only the first line and its first ";" item are used: "a.desktop;b.desktop\n" gives
    // "a.desktop".
    return output.section(QLatin1Char('\n'), 0, 0).section(QLatin1Char(';'), 0, 0).trimmed();
}

QString GetDefaultMailClient()
{
    TDesktopEntry entry;
    // An empty handler ID makes FindDesktopFile return empty, so a missing xdg-mime ends in an
    // empty result.
    const QString path = FindDesktopFile(MailtoHandlerId());
    if (path.isEmpty() || !ReadDesktopEntry(path, &entry))
        return {};
    return StripFieldCodes(entry.Exec);
}

QString ProgramIconName(const QString& command, bool split)
{
    const QString fallback = QStringLiteral("mail-client");
    const QString program = ProgramBaseName(command, split);
    if (program.isEmpty())
        return fallback;
    // No xdg-mime here: the icon follows typing in the editor, and a process per key would stall it.
    TDesktopEntry entry;
    for (const QString& folder : ApplicationFolders()) {
        QDirIterator it(folder, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            // Every desktop file in every folder may be read on each call. The first file whose
            // Exec starts the same program and which has an Icon wins.
            if (ReadDesktopEntry(it.next(), &entry) && !IconOf(entry, program).isEmpty())
                return entry.Icon;
        }
    }
    return fallback;
}
