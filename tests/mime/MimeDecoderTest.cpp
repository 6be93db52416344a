// SPDX-License-Identifier: GPL-3.0-or-later
#include "mime/MimeDecoder.h"

#include "MimeFixture.h"
#include "PrintTo.h"
#include "RecordingVisitor.h"
#include "mime/MimeGlib.h"

#include <gtest/gtest.h>
#include <random>

namespace {
// Runs one TMimeDecoder with the given limits over the bytes and returns the recording visitor;
// Decode's result goes to complete only when a pointer is given.
TRecordingVisitor DecodeBytes(const QByteArray& message, const TMimeLimits& limits = {},
                              bool* complete = nullptr)
{
    TRecordingVisitor visitor;
    const bool ok = TMimeDecoder(limits).Decode(message, visitor);
    if (complete)
        *complete = ok;
    return visitor;
}

QByteArray Crlf(const char* text)
{
    // Turns the readable LF-only texts below into CRLF line ends.
    return QByteArray(text).replace("\n", "\r\n");
}
} // namespace

TEST(MimeDecoder, DeliversHeaderPartsAndRawValuesInOrder)
{
    bool complete = false;
    const TRecordingVisitor v = DecodeBytes(MimeFixtureBytes("two-attachments-same-name.eml"), {}, &complete);
    EXPECT_TRUE(complete);
    // One header event and one message-end event per message; the fixture has seven header lines,
    // From first.
    EXPECT_EQ(v.HeaderEvents, 1);
    EXPECT_EQ(v.MessageEndEvents, 1);
    ASSERT_EQ(v.HeaderLines.size(), 7);
    EXPECT_EQ(v.HeaderLines.first(), QStringLiteral("From: Anna Beispiel <anna@example.org>"));
    EXPECT_EQ(v.Values.From, QStringLiteral("Anna Beispiel <anna@example.org>"));
    EXPECT_EQ(v.Values.To, QStringLiteral("bernd@example.net"));
    EXPECT_EQ(v.Values.Subject, QStringLiteral("Rechnungen"));
    EXPECT_EQ(v.Values.Date, QStringLiteral("Mon, 14 Dec 2026 10:00:00 +0100"));

    ASSERT_EQ(v.Parts.size(), 4);
    EXPECT_EQ(v.Parts[0].Info.ContentType, QStringLiteral("text/plain"));
    EXPECT_EQ(v.Parts[0].Info.Charset, QStringLiteral("utf-8"));
    // Depth is 1 for parts inside the multipart body.
    EXPECT_EQ(v.Parts[0].Info.Depth, 1);
    EXPECT_EQ(v.Parts[0].Data, QByteArray("Anbei zweimal die Rechnung."));
    EXPECT_EQ(v.Parts[1].Info.ContentType, QStringLiteral("application/pdf"));
    // The PDF part's data is already Base64-decoded.
    EXPECT_EQ(v.Parts[1].Data, QByteArray("%PDF-1.4\n")); // Base64 removed
    // Two attachments whose names differ only in letter case are both kept; the text part has no
    // file name and reports an empty one.
    EXPECT_EQ(v.FileNames(), (QStringList{QString(), QStringLiteral("Rechnung.pdf"),
                                          QStringLiteral("rechnung.PDF"), QStringLiteral("daten.zip")}));
    for (const auto& part : v.Parts)
        EXPECT_TRUE(part.Ended);
}

TEST(MimeDecoder, FileNameFromContentDescriptionAndRfc2231)
{
    // A file name found only in Content-Description is used, and RFC 2231 encoded names come back
    // decoded to Unicode.
    EXPECT_EQ(DecodeBytes(MimeFixtureBytes("filename-in-content-description.eml")).FileNames(),
              (QStringList{QString(), QStringLiteral("beschreibung.exe"), QString()}));
    EXPECT_EQ(DecodeBytes(MimeFixtureBytes("rfc2231-filename.eml")).FileNames(),
              (QStringList{QStringLiteral("Übersicht März.pdf"), QStringLiteral("Grüße an alle.txt")}));
}

TEST(MimeDecoder, FileNameAsEncodedWordAndContentTypeNameIgnored)
{
    const TRecordingVisitor v =
        DecodeBytes(Crlf("Content-Type: multipart/mixed; boundary=q\n\n--q\nContent-Type: application/pdf\n"
                         "Content-Disposition: attachment; filename=\"=?utf-8?B?R3LDvMOfZS5wZGY=?=\"\n\nx\n"
                         "--q\nContent-Type: application/pdf; name=nur-typ.pdf\n\ny\n--q--\n"));
    // An encoded word inside a quoted filename is decoded, but a name parameter on Content-Type
    // alone yields no file name.
    EXPECT_EQ(v.FileNames(), (QStringList{QStringLiteral("Grüße.pdf"), QString()}));
}

TEST(MimeDecoder, FoldedHeadersAreJoinedAsTheyStand)
{
    const TRecordingVisitor v = DecodeBytes(Crlf("Subject: eins\n zwei\n\tdrei\nX-A: 1\n\nBody line\n"));
    // Unfolding removes only the CRLF, so the blank before "zwei" and the tab before "drei" stay
    // as they were.
    EXPECT_EQ(v.HeaderLines,
              (QStringList{QStringLiteral("Subject: eins zwei\tdrei"), QStringLiteral("X-A: 1")}));
    EXPECT_EQ(v.Values.Subject, QStringLiteral("eins zwei\tdrei"));
}

TEST(MimeDecoder, SinglePartWithoutContentTypeAndQuotedPrintable)
{
    TRecordingVisitor v = DecodeBytes(Crlf("From: a@b.de\n\nHallo=\nWelt\n"));
    ASSERT_EQ(v.Parts.size(), 1);
    EXPECT_TRUE(v.Parts[0].Info.ContentType.isEmpty());
    // A body without Content-Type is one part with an empty type and Depth 0, the top level.
    EXPECT_EQ(v.Parts[0].Info.Depth, 0);

    v = DecodeBytes(Crlf("From: a@b.de\nContent-Type: text/plain; charset=iso-8859-1\n"
                         "Content-Transfer-Encoding: quoted-printable\n\nGr=FC=DFe=\n und mehr\n"));
    ASSERT_EQ(v.Parts.size(), 1);
    EXPECT_EQ(v.Parts[0].Info.Charset, QStringLiteral("iso-8859-1"));
    // The soft break "=\r\n" is removed and =FC=DF become the raw bytes 0xFC 0xDF; the data keeps
    // its charset's bytes and the final CRLF.
    EXPECT_EQ(v.Parts[0].Data, QByteArray("Gr\xFC\xDF"
                                          "e und mehr\r\n"));
}

TEST(MimeDecoder, AttachedMessageIsOnePartWithItsRawText)
{
    const TRecordingVisitor v = DecodeBytes(Crlf(
        "Content-Type: multipart/mixed; boundary=x\n\n--x\nContent-Type: message/rfc822\n"
        "Content-Disposition: attachment; filename=weiter.eml\n\nSubject: innen\n\ninnerer Text\n--x--\n"));
    // A message/rfc822 part is not descended into: it is one part named from its disposition, and
    // its data holds the inner message text.
    ASSERT_EQ(v.Parts.size(), 1);
    EXPECT_EQ(v.Parts[0].Info.FileName, QStringLiteral("weiter.eml"));
    EXPECT_TRUE(v.Parts[0].Data.contains("innerer Text"));
}

TEST(MimeDecoder, NoHeaderAndEmptyInput)
{
    TRecordingVisitor v = DecodeBytes(QByteArray());
    EXPECT_TRUE(v.HeaderLines.isEmpty());
    // Even with no input, the visitor gets exactly one message-end event.
    EXPECT_EQ(v.MessageEndEvents, 1);
    v = DecodeBytes(Crlf("\nnur Text\n"));
    // Input that starts with an empty line has an empty header.
    EXPECT_TRUE(v.HeaderLines.isEmpty());
}

TEST(MimeDecoder, LimitsCutTheDecodingShort)
{
    const QByteArray message = MimeFixtureBytes("two-attachments-same-name.eml");
    // Each row sets one limit and leaves the other TMimeLimits fields at their defaults. For
    // example, a 60-byte header bound keeps one line, nesting depth 0 keeps no part, and a size
    // ending where the zip part begins keeps three parts.
    struct TCase
    {
        const char* Name;
        TMimeLimits Limits;
        int HeaderLines;
        int Parts;
    } cases[] = {
        // The Content-Type line is dropped with the header lines beyond the bound: one text part.
        {"header lines", {.MaxHeaderLines = 3}, 3, 1},
        {"header bytes", {.MaxHeaderBytes = 60}, 1, 1},
        {"parts", {.MaxParts = 2}, 7, 2},
        {"nesting", {.MaxNestingDepth = 0}, 7, 0},
        {"total size", {.MaxMessageBytes = message.indexOf("--sep\r\nContent-Type: application/zip")}, 7, 3},
    };
    for (const TCase& c : cases) {
        bool complete = true;
        const TRecordingVisitor v = DecodeBytes(message, c.Limits, &complete);
        // Hitting any limit makes Decode report an incomplete message, yet the message end is
        // still delivered once.
        EXPECT_FALSE(complete) << c.Name;
        EXPECT_EQ(v.HeaderLines.size(), c.HeaderLines) << c.Name;
        EXPECT_EQ(v.Parts.size(), c.Parts) << c.Name;
        EXPECT_EQ(v.MessageEndEvents, 1) << c.Name;
    }
}

// A visitor without part data takes a short way for a body that is not multipart: it must describe
// the part exactly as GMime's message object does (the visitor that wants data still goes through it).
TEST(MimeDecoder, SinglePartDescribedAsGMimeDescribesIt)
{
    // These headers cover type and charset case and quotes, folded parameters, a type without
    // subtype, empty parameters, RFC 2231 and encoded-word file names, a name from
    // Content-Description, and raw non-ASCII bytes in a name.
    const char* headers[] = {
        "Subject: x\n",
        "Content-Type: TEXT/Plain; charset=\"ISO-8859-1\"\n",
        "Content-Type: text/html;\n\tcharset=utf-8;\n format=flowed\n",
        "Content-Type: text\n",
        "Content-Type: ;;\n",
        "Content-Type: message/rfc822\n",
        "content-type: application/pdf; name=a.pdf\nContent-Disposition: attachment;\n filename=\"Rech "
        "nung.pdf\"\n",
        "Content-Disposition: attachment; filename*=utf-8''%C3%9Cbersicht%20M%C3%A4rz.pdf\n",
        "Content-Disposition: attachment; filename*0=\"teil\"; filename*1=\"zwei.txt\"\n",
        "Content-Disposition: attachment; filename=\"=?utf-8?B?R3LDvMOfZS5wZGY=?=\"\n",
        "Content-Disposition: inline\nContent-Description: attachment; filename=beschreibung.exe\n",
        "Content-Description: Ein Bild\n",
        "Content-Disposition: attachment; filename=\"gr\xfc\xdf.txt\"\n",
        // Not taken by the short way: GMime decides.
        "Content-Type: text/plain\nContent-Type: text/html\n",
        "Content-Type : text/html\n",
        "X Header: y\nContent-Type: text/html\n",
        "Content-Type: multipart/mixed; boundary=q\n",
    };
    for (const char* header : headers) {
        // Each header sits between a fixed From line and a short body, so only the header under
        // test varies.
        const QByteArray message =
            Crlf((QByteArray("From: a@example.org\n") + header + "\nBody\n").constData());
        TRecordingVisitor full = DecodeBytes(message);
        TRecordingVisitor brief;
        // WantData false selects the short way; the full visitor asks for data and serves as the
        // reference.
        brief.WantData = false;
        // Decode must succeed either way, and each brief part must match the full one field by
        // field and be marked ended.
        EXPECT_EQ(TMimeDecoder().Decode(message, brief), true) << header;
        ASSERT_EQ(brief.Parts.size(), full.Parts.size()) << header;
        for (qsizetype i = 0; i < full.Parts.size(); ++i) {
            EXPECT_EQ(brief.Parts[i].Info.ContentType, full.Parts[i].Info.ContentType) << header;
            EXPECT_EQ(brief.Parts[i].Info.Charset, full.Parts[i].Info.Charset) << header;
            EXPECT_EQ(brief.Parts[i].Info.FileName, full.Parts[i].Info.FileName) << header;
            EXPECT_EQ(brief.Parts[i].Info.Depth, full.Parts[i].Info.Depth) << header;
            EXPECT_TRUE(brief.Parts[i].Ended) << header;
        }
        EXPECT_EQ(brief.HeaderLines, full.HeaderLines) << header;
        EXPECT_EQ(brief.Values.Subject, full.Values.Subject) << header;
    }
    // The table holds real answers, not only agreement.
    TRecordingVisitor brief;
    brief.WantData = false;
    // Expected: the type lower-cased, the charset unquoted with its case kept, and the RFC 2231
    // name percent-decoded as UTF-8.
    TMimeDecoder().Decode(Crlf("Content-Type: TEXT/Plain; charset=\"ISO-8859-1\"\nContent-Disposition: "
                               "attachment; filename*=utf-8''%C3%9Cbersicht.pdf\n\nx\n"),
                          brief);
    ASSERT_EQ(brief.Parts.size(), 1);
    EXPECT_EQ(brief.Parts[0].Info.ContentType, QStringLiteral("text/plain"));
    EXPECT_EQ(brief.Parts[0].Info.Charset, QStringLiteral("ISO-8859-1"));
    EXPECT_EQ(brief.Parts[0].Info.FileName, QStringLiteral("Übersicht.pdf"));
}

// Wherever the plain form is taken without GMime, GMime's own parse of the value gives the same type and
// charset; generated from pieces that are plain, odd or beyond the form.
TEST(MimeDecoder, PlainContentTypeReadsAsGMimeParsesIt)
{
    TMimeDecoder::EnsureInitialised();
    std::mt19937 random(1612);
    // Uniform integer from 0 to high inclusive, drawn from a generator with a fixed seed so every
    // run sees the same values.
    const auto pick = [&](int high) { return std::uniform_int_distribution<int>(0, high)(random); };
    // Type pieces include forms that are not type/subtype, a blank before the slash, a trailing
    // comment and multipart.
    const char* const types[] = {"text/plain",
                                 "TEXT/HTML",
                                 "application/octet-stream",
                                 "image/x-icon",
                                 "text",
                                 "text/",
                                 "/plain",
                                 "text /plain",
                                 "multipart/alternative",
                                 "text/plain(comment)",
                                 "message/rfc822",
                                 "x-foo/x.bar+baz"};
    // Whitespace choices include folds; only the first three, which have no line breaks, are used
    // before the type.
    const char* const spaces[] = {"", " ", "  ", "\t", "\r\n\t", "\n "};
    const char* const names[] = {"charset",  "CHARSET",  "Charset",  "format", "name",
                                 "boundary", "charset*", "char set", "delsp"};
    // Parameter values mix quoted, empty, encoded-word, escaped, comment-bearing and unterminated
    // forms.
    const char* const values[] = {
        "us-ascii", "\"ISO-8859-1\"",       "UTF-8",           "\"\"",         "",     "\"a b\"",
        "flowed",   "\"=?utf-8?B?YQ==?=\"", "\"esc\\\"aped\"", "windows-1252", "x(y)", "\"unterminated",
        "a=b"};
    int taken = 0;
    for (int round = 0; round < 20000; ++round) {
        QByteArray value = spaces[pick(2)];
        value += types[pick(11)];
        const int parameters = pick(3);
        for (int p = 0; p < parameters; ++p) {
            value += spaces[pick(5)];
            value += ';';
            value += spaces[pick(5)];
            value += names[pick(8)];
            value += '=';
            value += values[pick(12)];
        }
        // One value in five ends in a stray semicolon.
        if (pick(4) == 0)
            value += ';';
        value += spaces[pick(5)];
        QByteArray type, charset;
        // Only values that ReadPlainContentType accepts are checked against GMime.
        if (!ReadPlainContentType(value, &type, &charset))
            continue;
        ++taken;
        GMimeContentType* parsed = g_mime_content_type_parse(nullptr, value.constData());
        ASSERT_NE(parsed, nullptr) << value.toStdString();
        char* mimeType = g_mime_content_type_get_mime_type(parsed);
        // GMime's mime type is compared lower-cased. Its charset parameter is null when absent,
        // which QByteArray turns into an empty array, so an accepted value without charset must
        // report an empty charset.
        EXPECT_EQ(type, QByteArray(mimeType).toLower()) << value.toStdString();
        EXPECT_EQ(charset, QByteArray(g_mime_content_type_get_parameter(parsed, "charset")))
            << value.toStdString();
        // The string from g_mime_content_type_get_mime_type is freed with g_free, and the parsed
        // object is released with g_object_unref.
        g_free(mimeType);
        g_object_unref(parsed);
    }
    // Makes sure enough values were accepted for the agreement check to mean something.
    EXPECT_GT(taken, 2000);
    QByteArray type, charset;
    // A fold before the charset and quotes around its value are within the plain form.
    ASSERT_TRUE(ReadPlainContentType(" text/plain;\r\n\tcharset=\"us-ascii\"", &type, &charset));
    EXPECT_EQ(type, "text/plain");
    EXPECT_EQ(charset, "us-ascii");
    // Each is refused: a comment, an RFC 2231 starred parameter, a name repeated in another case,
    // an encoded word in a parameter, and a parameter without its semicolon.
    for (const char* other : {"text/plain (x)", "text/plain; charset*=utf-8''x", "text/plain; a=1; A=2",
                              "text/plain; name=\"=?utf-8?B?YQ==?=\"", "text/plain charset=x"})
        EXPECT_FALSE(ReadPlainContentType(other, &type, &charset)) << other;
}
