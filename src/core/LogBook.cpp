// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/LogBook.h"

#include "core/UiPort.h"

#include <QFile>
#include <atomic>

namespace LogBook {

QString HeaderLine()
{
    return QStringLiteral("Datum\tAktion\tRegel\tVon\tBetreff\tKonto");
}

namespace {

constexpr uint32_t kRed = 0x000000FF; // 0x00BBGGRR
std::atomic<bool> gFileErrorTold{false};

QString OneLine(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

} // namespace

bool AppendLogLine(const QString& logFile, const QString& text, qint64 rotateAtBytes, QString* error)
{
    QFile file(logFile);
    // A full file moves aside (an older one is replaced), so the log never grows without bound.
    if (file.exists() && file.size() >= rotateAtBytes) {
        const QString older = logFile + QStringLiteral(".1");
        QFile::remove(older);
        QFile::rename(logFile, older);
    }
    const bool isNew = !file.exists();
    QByteArray bytes;
    if (isNew)
        bytes += HeaderLine().toUtf8() + '\n';
    bytes += OneLine(text).toUtf8() + '\n';
    // The log names senders and subjects: its user's alone, also when an older run left it readable.
    const QFileDevice::Permissions privateMode = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    if (!isNew && file.permissions() != privateMode)
        file.setPermissions(privateMode);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append, privateMode) ||
        file.write(bytes) != bytes.size() || !file.flush()) {
        if (error)
            *error = QStringLiteral("Die Protokolldatei %1 kann nicht geschrieben werden: %2")
                         .arg(logFile, file.errorString());
        return false;
    }
    return true;
}

void ForgetFileErrorNotice()
{
    gFileErrorTold = false;
}

bool WriteLog(TUiPort& port, const QString& logFile, const QString& text, int imageIndex, int kind,
              bool extraLine, const QString& extraText, QString* error)
{
    // The entry reaches the log book also when the file cannot take it (a full disk): that is when the
    // user must see errors most.
    QString fileError;
    const bool written = logFile.isEmpty() || AppendLogLine(logFile, text, kRotateAtBytes, &fileError);
    if (!written) {
        if (error)
            *error = fileError;
        // Once per run: a file that fails for one line fails for every line after it.
        if (!gFileErrorTold.exchange(true)) {
            port.AddMiniLog(QStringLiteral("Fehler"), fileError, QString(), kRed);
            port.AddLogBookEntry(QStringLiteral("!WARNUNG!"), kImageWarning);
            port.AddLogBookEntry(fileError, kImageWarning);
        }
    }
    if (kind == Warning)
        port.AddLogBookEntry(QStringLiteral("!WARNUNG!"), kImageWarning);
    else if (kind == Error)
        port.AddLogBookEntry(QStringLiteral("!FEHLER!"), kImageError);
    port.AddLogBookEntry(text, imageIndex);
    if (extraLine)
        port.AddLogBookEntry(extraText, kImageExtra);
    return written;
}

} // namespace LogBook
