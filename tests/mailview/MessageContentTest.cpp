// SPDX-License-Identifier: GPL-3.0-or-later
// What the safe viewer shows of a message, decoded from its octets, and the reply built from it.
#include "mailview/MessageContent.h"

#include <gtest/gtest.h>

namespace {

// Builds a raw message from a fixed From/To/Subject/Date header, optional extra header lines and a
// body. The extra lines must end in CRLF themselves, because the blank CRLF line that separates
// header and body is added here.
QByteArray Message(const QByteArray& head, const QByteArray& body)
{
    return "From: Anna <anna@example.org>\r\nTo: bob@example.org\r\nSubject: Hallo\r\n"
           "Date: Mon, 14 Dec 2026 10:00:00 +0100\r\n" +
           head + "\r\n" + body;
}

// Turns UTF-8 literals into a `QStringList` for the expected lines.
QStringList Lines(std::initializer_list<const char*> items)
{
    QStringList lines;
    for (const char* item : items)
        lines << QString::fromUtf8(item);
    return lines;
}

// One body with the text lines it must decode to.
struct TLineCase
{
    const char* name;
    QByteArray body;
    QStringList lines;
};

} // namespace

TEST(MessageContent, TextLinesDropCrBreakAtLfAndCutLongLines)
{
    const QString a(254, QLatin1Char('a'));
    const QString b(254, QLatin1Char('b'));
    const QString c(92, QLatin1Char('c'));
    const std::vector<TLineCase> cases = {
        {"600 characters without LF", (a + b + c).toLatin1(), {a, b, c}},
        {"CR LF", "eins\r\nzwei\r\n", Lines({"eins", "zwei"})},
        {"lone LF", "eins\nzwei\n", Lines({"eins", "zwei"})},
        // A lone CR is dropped and breaks nothing.
        {"lone CR", "eins\rzwei\r\n", Lines({"einszwei"})},
        {"empty lines stay", "eins\r\n\r\nzwei", Lines({"eins", "", "zwei"})},
        {"empty body", "", {}},
    };
    for (const TLineCase& row : cases) {
        // Only the body varies, because each body is wrapped in the same plain header.
        const TMessageContent content = DecodeMessageContent(Message("", row.body));
        EXPECT_EQ(content.TextLines, row.lines) << row.name;
    }
}

TEST(MessageContent, EightBitBodyIsDecodedByItsCharsetAndCutsNeverSplitACharacter)
{
    // The bytes FC and DF are read as Latin-1 because the part names that charset, giving "ü" and
    // "ß".
    const QByteArray latin1 = Message("Content-Type: text/plain; charset=ISO-8859-1\r\n"
                                      "Content-Transfer-Encoding: 8bit\r\n",
                                      "Gr\xFC\xDF"
                                      "e\r\n");
    EXPECT_EQ(DecodeMessageContent(latin1).TextLines, QStringList{QStringLiteral("Grüße")});

    // 253 ASCII characters and then a two-byte UTF-8 character: the cut counts characters, not bytes.
    const QByteArray utf8 =
        Message("Content-Type: text/plain; charset=utf-8\r\n", QByteArray(253, 'x') + "\xC3\xBC"
                                                                                      "yz\n");
    // The cut comes after 254 characters, 253 "x" plus "ü", which is 255 bytes. A cut at 254 bytes
    // would split "ü".
    const QStringList lines = DecodeMessageContent(utf8).TextLines;
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], QString(253, QLatin1Char('x')) + QStringLiteral("ü"));
    EXPECT_EQ(lines[1], QStringLiteral("yz"));
}

TEST(MessageContent, MultipartShowsTextListsAttachmentsAndKeepsHtmlWhole)
{
    // 20 characters of prefix plus 300 "u" make a 320-character URL, longer than one text line.
    const QByteArray longUrl = "https://example.org/" + QByteArray(300, 'u');
    const QByteArray message =
        Message("MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"XX\"\r\n",
                "--XX\r\nContent-Type: multipart/alternative; boundary=\"YY\"\r\n\r\n"
                "--YY\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nSiehe " +
                    longUrl +
                    "\r\n"
                    "--YY\r\nContent-Type: text/html; charset=utf-8\r\n\r\n<p><a href=\"" +
                    longUrl +
                    "\">Link</a></p>\r\n"
                    "--YY--\r\n"
                    "--XX\r\nContent-Type: application/pdf; name=\"rechnung.pdf\"\r\n"
                    "Content-Disposition: attachment; "
                    "filename=\"rechnung.pdf\"\r\nContent-Transfer-Encoding: base64\r\n\r\n"
                    "JVBERi0xLjQK\r\n"
                    "--XX--\r\n");
    // A mixed message holding an alternative pair of plain and HTML parts, followed by a base64
    // PDF attachment.
    const TMessageContent content = DecodeMessageContent(message);

    // The PDF's bytes are listed, never shown as text.
    ASSERT_EQ(content.Attachments.size(), 1u);
    EXPECT_EQ(content.Attachments[0].Name, QStringLiteral("rechnung.pdf"));
    EXPECT_EQ(content.Attachments[0].Type, QStringLiteral("application/pdf"));
    // The size is of the decoded octets: the 12 base64 characters decode to 9 bytes.
    EXPECT_EQ(content.Attachments[0].Size, 9);
    EXPECT_FALSE(content.SourceText().contains(QStringLiteral("%PDF")));
    EXPECT_FALSE(content.SourceText().contains(QStringLiteral("JVBERi0")));

    // The source view cuts the URL line; the HTML page gets the HTML part whole.
    EXPECT_TRUE(
        content.TextLines.contains(QStringLiteral("Siehe ") + QString::fromLatin1(longUrl.left(248))));
    EXPECT_TRUE(content.HtmlDocument().contains(QString::fromLatin1(longUrl)));
    // The HTML view is built from the HTML part alone, without the plain text alternative.
    EXPECT_FALSE(content.HtmlDocument().contains(QStringLiteral("Siehe")));
    EXPECT_EQ(content.From, QStringLiteral("Anna <anna@example.org>"));
    EXPECT_EQ(content.Subject, QStringLiteral("Hallo"));
}

TEST(MessageContent, PlainTextPageIsEscapedNotRendered)
{
    // A plain text body that looks like markup, including an image reference to a local file.
    const TMessageContent content =
        DecodeMessageContent(Message("", "<img src=\"file:///etc/x.png\"> & <b>fett</b>\r\n"));
    const QString html = content.HtmlDocument();
    // `<`, `>`, `&` and `"` are turned into entities, so no tag reaches the HTML page and the
    // image is never requested.
    EXPECT_FALSE(html.contains(QStringLiteral("<img")));
    EXPECT_TRUE(
        html.contains(QStringLiteral("&lt;img src=&quot;file:///etc/x.png&quot;&gt; &amp; &lt;b&gt;")));
}

TEST(MessageContent, HeaderValuesAreDecodedAndTheRawOnesKept)
{
    // The From and Subject values are RFC 2047 encoded words: Q in ISO-8859-1 and B in UTF-8.
    const TMessageContent content = DecodeMessageContent(
        "From: =?ISO-8859-1?Q?J=FCrgen?= <j@example.de>\r\nSubject: =?UTF-8?B?R3LDvMOfZQ==?=\r\n\r\nx\r\n");
    EXPECT_EQ(content.From, QStringLiteral("Jürgen <j@example.de>"));
    EXPECT_EQ(content.Subject, QStringLiteral("Grüße"));
    // `RawSubject` and `HeaderLines` keep the header text exactly as received.
    EXPECT_EQ(content.RawSubject, QStringLiteral("=?UTF-8?B?R3LDvMOfZQ==?="));
    EXPECT_EQ(content.HeaderLines.first(), QStringLiteral("From: =?ISO-8859-1?Q?J=FCrgen?= <j@example.de>"));
}

TEST(MessageContent, ReplySubjectKeepsExistingReplyMarks)
{
    // Any case of "Re", with an optional bracketed count, counts as an existing reply mark and is
    // kept. "AW:" is not such a mark and gets "Re: " in front. "Re" without a colon is no mark,
    // and an empty subject yields "Re: ".
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"Angebot", "Re: Angebot"}, {"RE: x", "RE: x"}, {"re: x", "re: x"}, {"rE[3]: x", "rE[3]: x"},
        {"AW: x", "Re: AW: x"},     {"", "Re: "},       {"Re", "Re: Re"},
    };
    for (const auto& [subject, expected] : cases)
        EXPECT_EQ(ReplySubject(QString::fromUtf8(subject)), QString::fromUtf8(expected)) << subject;
}

TEST(MessageContent, QuotedBodyStartsEmptyQuotesEveryLineAndEndsWithAMark)
{
    // The body always starts with a line break and ends with an empty "> " line. Empty input
    // leaves just those.
    EXPECT_EQ(QuotedReplyBody({}), QStringLiteral("\r\n> "));
    // Empty lines are quoted too, as "> ".
    EXPECT_EQ(QuotedReplyBody({QStringLiteral("eins"), QString(), QStringLiteral("zwei")}),
              QStringLiteral("\r\n> eins\r\n> \r\n> zwei\r\n> "));
}

TEST(MessageContent, ReplyTargetFallsBackToRawValuesWithoutAnAddress)
{
    QString recipient;
    QString subject;
    // With an address in angle brackets, only the address is used, and the subject is the decoded
    // one with "Re: " in front.
    ReplyTarget(DecodeMessageContent(Message("", "x")), &recipient, &subject);
    EXPECT_EQ(recipient, QStringLiteral("anna@example.org"));
    EXPECT_EQ(subject, QStringLiteral("Re: Hallo"));

    // A From value without an address is used as it stands. The subject then keeps its undecoded
    // encoded word.
    ReplyTarget(DecodeMessageContent("From: Hans Meier\r\nSubject: =?UTF-8?Q?Gr=C3=BC=C3=9Fe?=\r\n\r\nx"),
                &recipient, &subject);
    EXPECT_EQ(recipient, QStringLiteral("Hans Meier"));
    EXPECT_EQ(subject, QStringLiteral("Re: =?UTF-8?Q?Gr=C3=BC=C3=9Fe?="));
}
