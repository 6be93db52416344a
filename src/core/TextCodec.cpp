// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/TextCodec.h"

#include "core/AsciiRuns.h"

#include <QStringDecoder>
#include <cstring>

namespace TextCodec {

namespace {
// 0x80..0x9F of Windows-1252; 0 marks the five unassigned bytes, which map to the C1 control of that value.
constexpr char16_t kHighControls[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                        0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                        0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                        0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
} // namespace

// Maps each byte to one character, so the output is as long as the input and decoding cannot fail:
// bytes 0x80..0x9F go through the table unless their entry is zero, and every other byte becomes
// the code point of the same value.
QString DecodeWindows1252(const QByteArray& bytes)
{
    QString out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x80 && b <= 0x9F && kHighControls[b - 0x80] != 0)
            out.append(QChar(kHighControls[b - 0x80]));
        else
            out.append(QChar(char16_t(b)));
    }
    return out;
}

QByteArray EncodeWindows1252(const QString& text)
{
    QByteArray out;
    out.reserve(text.size());
    for (QChar ch : text) {
        const char16_t u = ch.unicode();
        // ASCII and 0xA0..0xFF have the same code point in Unicode and in the code page, so they
        // are written unchanged.
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            out.append(char(u));
            continue;
        }
        char mapped = '?';
        // Linear search of the 32 table slots; a zero slot matches the C1 control of its own byte,
        // so those five bytes survive a decode and encode round trip.
        for (int i = 0; i < 32; ++i) {
            if (kHighControls[i] == u || (kHighControls[i] == 0 && u == 0x80 + i)) {
                mapped = char(0x80 + i);
                break;
            }
        }
        out.append(mapped);
    }
    return out;
}

bool IsValidUtf8(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = decoder.decode(bytes);
    return !decoder.hasError();
}

namespace {
QString DecodeLine(QByteArrayView line)
{
    // Most mail lines are ASCII, which every decoding here reads alike.
    const bool ascii = AsciiRuns::IsAscii(line.constData(), line.size());
    if (ascii && !line.isEmpty()) // an empty line stays a non-null string, as the decoder gives it
        return QString::fromLatin1(line);
    // Any UTF-8 error sends the whole line to Windows-1252, so one line is never decoded partly
    // one way and partly the other.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString decoded = decoder.decode(line);
    if (!decoder.hasError())
        return decoded;
    return DecodeWindows1252(line.toByteArray());
}
} // namespace

QString DecodeFileLine(const QByteArray& line)
{
    return DecodeLine(line);
}

// Example: "a\r\nb\n" gives "a" (stop drops the CR) and then "b"; start becomes 5, which equals n,
// so no empty last line follows. "a\n\nb" gives "a", "" and "b". A CR that is not directly before
// an LF stays in the line.
QList<QByteArray> SplitFileLines(const QByteArray& content)
{
    QList<QByteArray> lines;
    qsizetype start = 0;
    const qsizetype n = content.size();
    while (start < n) {
        qsizetype end = content.indexOf('\n', start);
        if (end < 0)
            end = n;
        qsizetype stop = end;
        if (stop > start && content.at(stop - 1) == '\r')
            --stop;
        lines.append(content.mid(start, stop - start));
        // Steps past the LF; when no LF was found, end is n and start becomes n+1, which ends the
        // loop.
        start = end + 1;
    }
    return lines;
}

QStringList DecodeFileLines(const QByteArray& content)
{
    // SplitFileLines without a copy of each line: the lines are decoded where they stand.
    QStringList lines;
    const qsizetype n = content.size();
    const char* data = content.constData();
    qsizetype start = 0;
    while (start < n) {
        // memchr searches only the bytes still left and gives null when no LF remains, so the last
        // line runs to the end.
        const void* found = memchr(data + start, '\n', static_cast<size_t>(n - start));
        const qsizetype end = found ? static_cast<const char*>(found) - data : n;
        qsizetype stop = end;
        if (stop > start && data[stop - 1] == '\r')
            --stop;
        // The view points into content, which stays alive for the whole loop, so only the decoded
        // QString is allocated.
        lines.append(DecodeLine(QByteArrayView(data + start, stop - start)));
        start = end + 1;
    }
    return lines;
}

} // namespace TextCodec
