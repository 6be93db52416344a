// SPDX-License-Identifier: GPL-3.0-or-later
#include "integration/PopupText.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringList>

namespace PopupText {

QString Title(const QString& title)
{
    return QStringLiteral("Pravon ") + title;
}

QString Message(const QString& title, const QString& body)
{
    // The title line links to "show", which ParseLink turns into a link with ShowOnly set.
    return QStringLiteral("<a href=\"show\"><b>Pravon ") + title + QStringLiteral("...</a></b><br><br>") + body;
}

QString ForDisplay(const QString& html)
{
    // Case and the quotes are optional: "<ind x=150>" and "<IND x=\"150\" >" both become three
    // non-breaking spaces. The expression is static, so it is compiled only once.
    static const QRegularExpression indent(QStringLiteral("<IND\\s+x=\"?\\d+\"?\\s*>"),
                                           QRegularExpression::CaseInsensitiveOption);
    QString text = html;
    return text.replace(indent, QStringLiteral("&nbsp;&nbsp;&nbsp;"));
}

namespace {

QString DecodeEntity(const QString& name)
{
    // Numeric entities such as "#x41" (hex) and "#65" (decimal) both give "A". Zero, values above
    // 0x10FFFF and the surrogate range are refused, and an unparsable number also gives an empty
    // string, so the entity vanishes.
    if (name.startsWith(QLatin1Char('#'))) {
        bool ok = false;
        const uint code = name.startsWith(QLatin1String("#x"), Qt::CaseInsensitive) ? name.mid(2).toUInt(&ok, 16)
                                                                                   : name.mid(1).toUInt(&ok, 10);
        if (ok && code > 0 && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF)) {
            const char32_t character = code;
            return QString::fromUcs4(&character, 1);
        }
        return {};
    }
    static const QHash<QString, QString> named = {
        {QStringLiteral("lt"), QStringLiteral("<")},   {QStringLiteral("gt"), QStringLiteral(">")},
        {QStringLiteral("amp"), QStringLiteral("&")},  {QStringLiteral("quot"), QStringLiteral("\"")},
        {QStringLiteral("apos"), QStringLiteral("'")}, {QStringLiteral("nbsp"), QStringLiteral(" ")},
    };
    // Names are compared in lower case, so "AMP" decodes too. An unknown name yields an empty
    // string and is dropped.
    return named.value(name.toLower());
}

} // namespace

QString ForNotification(const QString& html, bool markup)
{
    // Group 1 is the slash of a closing tag, group 2 the tag name and group 3 the entity body of
    // up to 8 characters.
    static const QRegularExpression token(QStringLiteral("<(/?)([a-zA-Z]+)[^>]*>|&(#?[a-zA-Z0-9]{1,8});"));
    QString out;
    qsizetype from = 0;
    const auto addText = [&out, markup](const QString& text) { out += markup ? text.toHtmlEscaped() : text; };
    for (auto it = token.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        addText(html.mid(from, match.capturedStart() - from));
        from = match.capturedEnd();
        if (!match.captured(3).isEmpty()) {
            // The decoded text passes through addText, so with markup a decoded "<" is escaped
            // again and cannot open a tag.
            addText(DecodeEntity(match.captured(3)));
            continue;
        }
        const QString tag = match.captured(2).toLower();
        if (tag == QLatin1String("br") || tag == QLatin1String("hr"))
            out += QLatin1Char('\n');
        else if (tag == QLatin1String("ind"))
            out += QLatin1Char('\t');
        else if (markup && (tag == QLatin1String("b") || tag == QLatin1String("i") || tag == QLatin1String("u")))
            out += QLatin1Char('<') + match.captured(1) + tag + QLatin1Char('>');
    }
    addText(html.mid(from));
    // Trimming removes the newlines left by a leading or trailing <br> or <hr>.
    return out.trimmed();
}

TLink ParseLink(const QString& href)
{
    TLink link;
    if (href == QLatin1String("show")) {
        link.Valid = link.ShowOnly = true;
        return link;
    }
    // "2,15" gives account 2 and position 15 and is valid. "2", "2,15,3", "0,5" and "a,5" all
    // leave Valid false.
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
