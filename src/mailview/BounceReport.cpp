// SPDX-License-Identifier: GPL-3.0-or-later
#include "mailview/BounceReport.h"

#include "mime/MimeDecoder.h"
#include "mime/MimeGlib.h"
#include "platform/SmtpDelivery.h"

#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

namespace {
// %1 receives the original To text. The original header follows this block in the body.
const char kFailedTemplate[] =
    "|------------------------- Failed addresses follow: ---------------------|\r\n <%1> \r\n   unknown user "
    "/ "
    "Teilnehmer existiert nicht\r\n|------------------------- Header text follows: ------------------------|";

// RFC 5322 atext and the dot.
bool IsLocalPartChar(QChar c)
{
    // Only ASCII letters and digits count here, so non-ASCII letters fail the check.
    if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
        (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')))
        return true;
    return QStringLiteral("!#$%&'*+-/=?^_`{|}~.").contains(c);
}

// The header's fields unfolded, as (lower-case name, value).
QList<QPair<QString, QString>> HeaderFields(const QString& header)
{
    QList<QPair<QString, QString>> fields;
    // Splits on CR LF, LF or a lone CR alike.
    for (const QString& line : header.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")))) {
        if (line.isEmpty())
            continue;
        // A line starting with a space or tab continues the previous field and is appended with
        // its leading whitespace kept. Such a line before any field is dropped.
        if ((line.at(0) == QLatin1Char(' ') || line.at(0) == QLatin1Char('\t'))) {
            if (!fields.isEmpty())
                fields.last().second += line;
            continue;
        }
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        // Lines without a colon, or with the colon first, are skipped. "Subject: Hi" gives
        // ("subject", " Hi"), and the value keeps its leading space.
        if (colon <= 0)
            continue;
        fields.append({line.left(colon).trimmed().toLower(), line.mid(colon + 1)});
    }
    return fields;
}

bool IsAscii(const QByteArray& text)
{
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

// True when any LF-separated line is longer than 998 bytes, the LF itself not counted. Build calls
// it only after every CR has become LF.
bool HasLongLine(const QByteArray& text)
{
    qsizetype start = 0;
    for (;;) {
        const qsizetype end = text.indexOf('\n', start);
        // A text of 999 bytes without any LF gives 999 - 0 > 998, so the result is true.
        if ((end < 0 ? text.size() : end) - start > 998)
            return true;
        if (end < 0)
            return false;
        start = end + 1;
    }
}

QByteArray Utf8(const QString& text)
{
    return text.toUtf8();
}
} // namespace

namespace BounceReport {

QString SenderAddress(const TBounceSource& source)
{
    QString address = source.FromAddress;
    address.remove(QLatin1Char('<'));
    address.remove(QLatin1Char('>'));
    return address.trimmed();
}

QString DomainOf(const QString& address)
{
    const qsizetype at = address.lastIndexOf(QLatin1Char('@'));
    return at < 0 ? QString() : address.mid(at + 1);
}

bool IsBounceAddress(const QString& address)
{
    // The checks are: at most 254 characters, exactly one '@', a local part of 1 to 64 characters
    // with no leading, trailing or doubled dot and only atext characters, and a plain host name
    // after the '@'.
    if (address.size() > 254 || address.count(QLatin1Char('@')) != 1)
        return false;
    const qsizetype at = address.indexOf(QLatin1Char('@'));
    const QString local = address.left(at);
    if (local.isEmpty() || local.size() > 64 || local.startsWith(QLatin1Char('.')) ||
        local.endsWith(QLatin1Char('.')) || local.contains(QStringLiteral("..")))
        return false;
    for (const QChar c : local) {
        if (!IsLocalPartChar(c))
            return false;
    }
    return IsPlainHostName(address.mid(at + 1));
}

QString RecipientDomain(const QString& mailTo)
{
    // GMime must be initialised before the parser below is called.
    TMimeDecoder::EnsureInitialised();
    QString domain;
    InternetAddressList* list = internet_address_list_parse(nullptr, Utf8(mailTo).constData());
    if (!list)
        return domain;
    for (int i = 0; i < internet_address_list_length(list) && domain.isEmpty(); ++i) {
        InternetAddress* item = internet_address_list_get_address(list, i);
        if (INTERNET_ADDRESS_IS_GROUP(item)) {
            InternetAddressList* members = internet_address_group_get_members(INTERNET_ADDRESS_GROUP(item));
            if (members && internet_address_list_length(members) > 0)
                item = internet_address_list_get_address(members, 0);
            else
                continue;
        }
        if (INTERNET_ADDRESS_IS_MAILBOX(item))
            domain = DomainOf(
                QString::fromUtf8(internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(item))));
    }
    // The list is released only after the domain has been copied into a QString.
    g_object_unref(list);
    domain.remove(QLatin1Char('<'));
    domain.remove(QLatin1Char('>'));
    return domain.trimmed();
}

bool IsDeliveryReport(const QString& fullHeader)
{
    // A Return-Path that reads "<>" after all whitespace is removed, so "< >" too, marks a report.
    // So does a Content-Type whose type before any ';' is multipart/report, in any case.
    for (const auto& [name, value] : HeaderFields(fullHeader)) {
        if (name == QStringLiteral("return-path")) {
            QString path = value;
            path.remove(QRegularExpression(QStringLiteral("\\s")));
            if (path == QStringLiteral("<>"))
                return true;
        } else if (name == QStringLiteral("content-type")) {
            if (value.section(QLatin1Char(';'), 0, 0)
                    .trimmed()
                    .compare(QStringLiteral("multipart/report"), Qt::CaseInsensitive) == 0)
                return true;
        }
    }
    return false;
}

QByteArray Build(const TBounceSource& source, const QDateTime& now, const QString& hostName)
{
    TMimeDecoder::EnsureInitialised();
    // The domain goes into addresses and the Message-ID: ACE form, and our own name when To gives none.
    QString domain = QString::fromLatin1(QUrl::toAce(RecipientDomain(source.MailTo)));
    // Falls back to hostName when it is a plain host name, otherwise to "localhost".
    if (!IsPlainHostName(domain))
        domain = IsPlainHostName(hostName) ? hostName : QStringLiteral("localhost");
    // From and Sender both carry this daemon address, and To carries the original sender.
    const QByteArray daemon = "Mailer-Daemon@" + domain.toLatin1();

    GMimeMessage* message = g_mime_message_new(FALSE);
    const auto add = [](InternetAddressList* list, const char* name, const QByteArray& address) {
        InternetAddress* mailbox = internet_address_mailbox_new(name, address.constData());
        internet_address_list_add(list, mailbox);
        g_object_unref(mailbox);
    };
    add(g_mime_message_get_from(message), "Mail Delivery System", daemon);
    add(g_mime_message_get_sender(message), nullptr, daemon);
    add(g_mime_message_get_addresses(message, GMIME_ADDRESS_TYPE_TO), nullptr, Utf8(SenderAddress(source)));
    g_mime_message_set_subject(message, "Mail delivery failed: returning message to sender", nullptr);
    // The instant comes from now's Unix time, and the zone from its UTC offset. The Date header
    // therefore shows local time with the right offset.
    GTimeZone* zone = g_time_zone_new_offset(now.offsetFromUtc());
    GDateTime* utc = g_date_time_new_from_unix_utc(now.toSecsSinceEpoch());
    GDateTime* local = g_date_time_to_timezone(utc, zone);
    g_mime_message_set_date(message, local);
    g_date_time_unref(local);
    g_date_time_unref(utc);
    g_time_zone_unref(zone);
    // The Message-ID uses the same domain as the daemon address.
    char* id = g_mime_utils_generate_message_id(domain.toLatin1().constData());
    g_mime_message_set_message_id(message, id);
    g_free(id);
    g_mime_object_set_header(GMIME_OBJECT(message), "X-Mailer", "Pravon", nullptr);
    g_mime_object_set_header(GMIME_OBJECT(message), "MIME-Version", "1.0", nullptr);

    // Line ends become LF here; the writer below puts CR LF everywhere.
    QString body = QString::fromLatin1(kFailedTemplate).arg(source.MailTo) + QStringLiteral("\r\n") +
                   source.FullHeader + QStringLiteral("\r\n");
    // CR LF is replaced first and any lone CR second. In the reverse order, every CR LF would turn
    // into two LFs.
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    body.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QByteArray text = Utf8(body);
    GMimeTextPart* part = g_mime_text_part_new_with_subtype("plain");
    g_mime_text_part_set_text(part, text.constData());
    // 7bit is used only when the text is pure ASCII and no line exceeds 998 bytes. Anything else
    // goes out as quoted-printable.
    g_mime_part_set_content_encoding(GMIME_PART(part), IsAscii(text) && !HasLongLine(text)
                                                           ? GMIME_CONTENT_ENCODING_7BIT
                                                           : GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE);
    g_mime_message_set_mime_part(message, GMIME_OBJECT(part));
    g_object_unref(part);

    GMimeFormatOptions* format = g_mime_format_options_new();
    // DOS newline format writes every line end as CR LF.
    g_mime_format_options_set_newline_format(format, GMIME_NEWLINE_FORMAT_DOS);
    GMimeStream* stream = g_mime_stream_mem_new();
    g_mime_object_write_to_stream(GMIME_OBJECT(message), format, stream);
    GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(stream));
    // The bytes are copied out before the stream, which owns the array, is released.
    const QByteArray result(reinterpret_cast<const char*>(bytes->data), static_cast<qsizetype>(bytes->len));
    g_object_unref(stream);
    g_mime_format_options_free(format);
    g_object_unref(message);
    return result;
}

} // namespace BounceReport
