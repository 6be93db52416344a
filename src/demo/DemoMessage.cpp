// SPDX-License-Identifier: GPL-3.0-or-later
#include "demo/DemoMessage.h"

#include <QDir>
#include <QFile>
#include <QSet>

namespace DemoMessages {

QByteArray Normalized(const QByteArray& content)
{
    QByteArray result;
    // Room for one added CR per 32 bytes plus a final CRLF.
    result.reserve(content.size() + content.size() / 32 + 2);
    for (qsizetype i = 0; i < content.size(); ++i) {
        const char c = content[i];
        // A lone CR, a lone LF and CRLF each become one CRLF; "a\rb\n" becomes "a\r\nb\r\n". For
        // CRLF the LF is skipped so it is not doubled.
        if (c == '\r') {
            result += "\r\n";
            if (i + 1 < content.size() && content[i + 1] == '\n')
                ++i;
        } else if (c == '\n') {
            result += "\r\n";
        } else {
            result += c;
        }
    }
    // Non-empty content always ends with CRLF; empty content stays empty.
    if (!result.isEmpty() && !result.endsWith("\r\n"))
        result += "\r\n";
    return result;
}

TDemoMessage Make(const QByteArray& uidl, const QByteArray& content)
{
    return {uidl, Normalized(content)};
}

QByteArray UidlForFileName(const QString& fileName)
{
    QString base = fileName;
    // ".eml" is stripped in any letter case.
    if (base.endsWith(QLatin1String(".eml"), Qt::CaseInsensitive))
        base.chop(4);
    QByteArray uidl;
    for (const QChar c : std::as_const(base)) {
        const char16_t u = c.unicode();
        const bool plain = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') ||
                           u == u'.' || u == u'-' || u == u'_';
        // Anything other than ASCII letters, digits, '.', '-' and '_' becomes '_'; "a b.eml" gives
        // "a_b". The id stops at 64 characters.
        uidl += plain ? static_cast<char>(u) : '_';
        if (uidl.size() == 64)
            break;
    }
    // A name with nothing left, such as ".eml", gets the id "_".
    return uidl.isEmpty() ? QByteArray("_") : uidl;
}

bool LoadFolder(const QString& folder, QList<TDemoMessage>* messages, QString* error)
{
    // The list is cleared even when loading fails, so the caller never sees part of a folder.
    messages->clear();
    const QDir dir(folder);
    if (!dir.exists()) {
        *error = QStringLiteral("Der Ordner mit den Demo-Nachrichten fehlt: %1").arg(folder);
        return false;
    }
    const QStringList names =
        dir.entryList({QStringLiteral("*.eml")}, QDir::Files | QDir::Readable, QDir::Name);
    if (names.isEmpty()) {
        *error = QStringLiteral("Im Ordner %1 liegen keine Demo-Nachrichten.").arg(folder);
        return false;
    }
    if (names.size() > kMaxMessages) {
        *error = QStringLiteral("Im Ordner %1 liegen zu viele Demo-Nachrichten.").arg(folder);
        return false;
    }
    QSet<QByteArray> used;
    for (const QString& name : names) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("Die Demo-Nachricht %1 kann nicht gelesen werden.").arg(file.fileName());
            return false;
        }
        if (file.size() > kMaxMessageSize) {
            *error = QStringLiteral("Die Demo-Nachricht %1 ist zu groß.").arg(file.fileName());
            return false;
        }
        // Reading at most one byte over the limit catches a file that grew after the size check
        // without reading all of it.
        const QByteArray content = file.read(kMaxMessageSize + 1);
        if (content.size() > kMaxMessageSize) {
            *error = QStringLiteral("Die Demo-Nachricht %1 ist zu groß.").arg(file.fileName());
            return false;
        }
        // Reduced names can collide ("a b.eml", "a_b.eml"); ids must stay unique.
        QByteArray uidl = UidlForFileName(name);
        for (int n = 2; used.contains(uidl); ++n)
            uidl = UidlForFileName(name).left(56) + '-' + QByteArray::number(n);
        used.insert(uidl);
        // On any error above, the messages loaded so far stay in the list while false is returned.
        messages->append(Make(uidl, content));
    }
    return true;
}

} // namespace DemoMessages
