// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/headless/MailOutput.h"

#include "classify/Classifier.h"
#include "model/TMailInformation.h"
#include "storage/Options.h"

#include <QJsonArray>

namespace {

TVerdictLabel Label(TMailInformation& mail, const TOptions& options)
{
    return VerdictLabel(mail, options.SpamPointLimit, options.BayesLimit, options.AIFilter);
}

qint64 SizeOf(const TMailInformation& mail)
{
    return mail.Size.trimmed().toLongLong();
}

} // namespace

namespace MailOutput {

QJsonObject ToJson(const QString& accountName, TMailInformation& mail, const TOptions& options,
                   const QString& file)
{
    const TVerdictLabel label = Label(mail, options);
    QJsonObject o;
    o.insert(QStringLiteral("account"), accountName);
    o.insert(QStringLiteral("uid"), mail.UID);
    if (!file.isEmpty())
        o.insert(QStringLiteral("file"), file);
    o.insert(QStringLiteral("category"), label.Text);
    o.insert(QStringLiteral("image"), label.Image);
    o.insert(QStringLiteral("new"), mail.New);
    o.insert(QStringLiteral("spam"), mail.Spam);
    o.insert(QStringLiteral("spam_points"), mail.SpamPoints());
    o.insert(QStringLiteral("rule_spam_points"), mail.RuleSpamPoints);
    o.insert(QStringLiteral("foe_spam_points"), mail.FoeSpamPoints);
    o.insert(QStringLiteral("extern_spam_points"), mail.ExternSpamPoints);
    o.insert(QStringLiteral("bayes_points"), mail.BayesPoints());
    o.insert(QStringLiteral("friend"), mail.FriendListed);
    o.insert(QStringLiteral("foe"), mail.BlackListed);
    o.insert(QStringLiteral("extern_listed"), mail.ExternBlackListed);
    o.insert(QStringLiteral("important"), mail.Important);
    o.insert(QStringLiteral("protected"), mail.IsProtected);
    o.insert(QStringLiteral("virus"), mail.IsVirus);
    o.insert(QStringLiteral("from"), mail.From);
    o.insert(QStringLiteral("from_address"), mail.FromAddress());
    o.insert(QStringLiteral("from_name"), mail.FromName());
    o.insert(QStringLiteral("to"), mail.MailTo);
    o.insert(QStringLiteral("subject"), mail.Subject);
    o.insert(QStringLiteral("date"), mail.Date);
    o.insert(QStringLiteral("msgid"), mail.MsgID);
    o.insert(QStringLiteral("size"), SizeOf(mail));
    o.insert(QStringLiteral("attachments"), QJsonArray::fromStringList(mail.Attachments));
    o.insert(QStringLiteral("findings"), QJsonArray::fromStringList(mail.RuleList));
    return o;
}

QString ToText(const QString& accountName, TMailInformation& mail, const TOptions& options,
               const QString& file)
{
    const TVerdictLabel label = Label(mail, options);
    QString out;
    auto line = [&out](const QString& name, const QString& value) {
        out += QStringLiteral("  ") + name + QStringLiteral(": ") + value + QLatin1Char('\n');
    };
    out += QStringLiteral("[") + accountName + QStringLiteral("] ") +
           (label.NewPrefix ? QStringLiteral("(Neu) ") : QString()) + label.Text + QLatin1Char('\n');
    if (!file.isEmpty())
        line(QStringLiteral("Datei"), file);
    line(QStringLiteral("Bild"), QString::number(label.Image));
    line(QStringLiteral("Spam-Punkte"), QString::number(mail.SpamPoints()));
    line(QStringLiteral("Inhalt"), QString::number(mail.BayesPoints()));
    line(QStringLiteral("Von"), mail.From);
    line(QStringLiteral("An"), mail.MailTo);
    line(QStringLiteral("Betreff"), mail.Subject);
    line(QStringLiteral("Datum"), mail.Date);
    line(QStringLiteral("Größe"), QString::number(SizeOf(mail)));
    if (!mail.Attachments.isEmpty())
        line(QStringLiteral("Anhänge"), mail.Attachments.join(QStringLiteral(", ")));
    out += QStringLiteral("  Wie bewertet?\n");
    for (QString finding : std::as_const(mail.RuleList)) {
        finding.replace(QStringLiteral("\r\n"), QStringLiteral("\n      "));
        out += QStringLiteral("    ") + finding + QLatin1Char('\n');
    }
    return out;
}

} // namespace MailOutput
