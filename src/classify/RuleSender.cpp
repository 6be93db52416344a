/*
 * Splits a message's From header into an address and a display name for the rules to test and log.
 * Three shapes are recognised: "Name <address>", "address (Name)" and a bare address. Each public
 * function runs the full split again and returns just one part.
 */
#include "classify/RuleSender.h"

#include "model/TMailInformation.h"

namespace {
QString Unquote(QString text)
{
    text = text.trimmed();
    // Only a name both starting and ending with a quote loses them, so "\"Shop\"" becomes Shop.
    if (text.size() >= 2 && text.startsWith(QLatin1Char('"')) && text.endsWith(QLatin1Char('"')))
        text = text.mid(1, text.size() - 2).trimmed();
    return text;
}

void SplitFrom(const QString& from, QString* address, QString* name)
{
    const QString s = from.trimmed();
    // The last '<' is used, so a '<' inside the display name does not cut the address short.
    const qsizetype open = s.lastIndexOf(QLatin1Char('<'));
    const qsizetype close = open >= 0 ? s.indexOf(QLatin1Char('>'), open) : -1;
    if (open >= 0 && close > open) {
        *address = s.mid(open + 1, close - open - 1).trimmed();
        *name = Unquote(s.left(open));
        return;
    }
    const qsizetype paren = s.indexOf(QLatin1Char('('));
    const qsizetype parenEnd = paren >= 0 ? s.indexOf(QLatin1Char(')'), paren) : -1;
    // A '(' at position 0 leaves no address before it, so such a text is taken whole as the
    // address.
    if (paren > 0 && parenEnd > paren) {
        *address = s.left(paren).trimmed();
        *name = s.mid(paren + 1, parenEnd - paren - 1).trimmed();
        return;
    }
    *address = s;
    name->clear();
}
} // namespace

QString MailFromAddress(const TMailInformation& mail)
{
    QString address, name;
    SplitFrom(mail.From, &address, &name);
    return address;
}

QString MailFromName(const TMailInformation& mail)
{
    QString address, name;
    SplitFrom(mail.From, &address, &name);
    return name;
}
