// SPDX-License-Identifier: GPL-3.0-or-later
#include "integration/PopupText.h"

#include <QRegularExpression>
#include <QStringList>

namespace PopupText {

QString Title(const QString& title)
{
    return QStringLiteral("Pravon ") + title;
}

QString Message(const QString& title, const QString& body)
{
    return QStringLiteral("<a href=\"show\"><b>Pravon ") + title + QStringLiteral("...</a></b><br><br>") + body;
}

QString ForDisplay(const QString& html)
{
    static const QRegularExpression indent(QStringLiteral("<IND\\s+x=\"?\\d+\"?\\s*>"),
                                           QRegularExpression::CaseInsensitiveOption);
    QString text = html;
    return text.replace(indent, QStringLiteral("&nbsp;&nbsp;&nbsp;"));
}

TLink ParseLink(const QString& href)
{
    TLink link;
    if (href == QLatin1String("show")) {
        link.Valid = link.ShowOnly = true;
        return link;
    }
    const QStringList parts = href.split(QLatin1Char(','));
    bool accountOk = false, positionOk = false;
    if (parts.size() == 2) {
        link.Account = parts[0].trimmed().toInt(&accountOk);
        link.Position = parts[1].trimmed().toInt(&positionOk);
    }
    link.Valid = accountOk && positionOk && link.Account >= 1 && link.Position >= 1;
    return link;
}

} // namespace PopupText
