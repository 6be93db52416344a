// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/headless/MailOutput.h"

#include "classify/Classifier.h"
#include "model/TMailInformation.h"
#include "storage/Options.h"

namespace {

// Both ToJson and ToText get the verdict through this one call, with the three thresholds from
// options, so their category and image agree.
TVerdictLabel Label(TMailInformation& mail, const TOptions& options)
{
    return VerdictLabel(mail, options.SpamPointLimit, options.BayesLimit, options.AIFilter);
}

// Size is stored as text. It is trimmed and converted, and empty or non-numeric text gives 0,
// because toLongLong returns 0 on failure.
qint64 SizeOf(const TMailInformation& mail)
{
    return mail.Size.trimmed().toLongLong();
}

} // namespace

namespace MailOutput {

// Builds one flat object. "file" appears only for a non-empty file. TJsonFields writes keys in
// sorted order, so the order of these calls does not shape the output. The spam points appear both
// as a total and as their parts.
TJsonFields ToJson(const QString& accountName, TMailInformation& mail, const TOptions& options,
                   const QString& file)
{
    const TVerdictLabel label = Label(mail, options);
    TJsonFields o;
    o.AddString("account", accountName);
    o.AddString("uid", mail.UID);
    if (!file.isEmpty())
        o.AddString("file", file);
    o.AddString("category", label.Text);
    o.AddNumber("image", label.Image);
    o.AddBool("new", mail.New);
    o.AddBool("spam", mail.Spam);
    o.AddNumber("spam_points", mail.SpamPoints());
    o.AddNumber("rule_spam_points", mail.RuleSpamPoints);
    o.AddNumber("foe_spam_points", mail.FoeSpamPoints);
    o.AddNumber("extern_spam_points", mail.ExternSpamPoints);
    o.AddNumber("bayes_points", mail.BayesPoints());
    o.AddBool("friend", mail.FriendListed);
    o.AddBool("foe", mail.BlackListed);
    o.AddBool("extern_listed", mail.ExternBlackListed);
    o.AddBool("important", mail.Important);
    o.AddBool("protected", mail.IsProtected);
    o.AddBool("virus", mail.IsVirus);
    o.AddString("from", mail.From);
    o.AddString("from_address", mail.FromAddress());
    o.AddString("from_name", mail.FromName());
    o.AddString("to", mail.MailTo);
    o.AddString("subject", mail.Subject);
    o.AddString("date", mail.Date);
    o.AddString("msgid", mail.MsgID);
    o.AddNumber("size", SizeOf(mail));
    o.AddStrings("attachments", mail.Attachments);
    o.AddStrings("findings", mail.RuleList);
    return o;
}

// The first line is "[account] ", an optional new prefix and the label; the fields follow as
// indented "name: value" lines. The attachments line appears only when there are attachments. The
// findings heading is always written, even with no findings.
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
        // Continues a multi-line finding on deeper-indented lines under the same entry. Only
        // "\r\n" is replaced; a lone "\n" keeps no indent.
        finding.replace(QStringLiteral("\r\n"), QStringLiteral("\n      "));
        out += QStringLiteral("    ") + finding + QLatin1Char('\n');
    }
    return out;
}

} // namespace MailOutput
