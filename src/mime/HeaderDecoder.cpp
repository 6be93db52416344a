// SPDX-License-Identifier: GPL-3.0-or-later
#include "mime/HeaderDecoder.h"

#include "mime/MimeCharset.h"

namespace {

// Only this many characters of a value are decoded; the rest is kept as it stands.
constexpr qsizetype kMaxDecodedChars = 1024 * 1024;
constexpr qsizetype kMaxCharsetChars = 64;

QString Unfold(const QString& raw)
{
    QString out;
    out.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QChar c = raw.at(i);
        if (c != u'\r' && c != u'\n') {
            out.append(c);
            continue;
        }
        while (i + 1 < raw.size() && (raw.at(i + 1) == u'\r' || raw.at(i + 1) == u'\n'))
            ++i;
        if (i + 1 < raw.size() && (raw.at(i + 1) == u' ' || raw.at(i + 1) == u'\t')) {
            out.append(u' ');
            ++i;
        }
    }
    return out;
}

int HexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

QByteArray DecodeQ(QStringView text)
{
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'_') {
            out.append(' ');
        } else if (c == u'=' && i + 2 < text.size() && HexValue(text.at(i + 1)) >= 0 &&
                   HexValue(text.at(i + 2)) >= 0) {
            out.append(char(HexValue(text.at(i + 1)) * 16 + HexValue(text.at(i + 2))));
            i += 2;
        } else if (c.unicode() < 0x80) {
            out.append(char(c.unicode()));
        } else {
            out.append(QString(c).toUtf8());
        }
    }
    return out;
}

struct TEncodedWord
{
    QStringView Charset;
    QChar Encoding;
    QStringView Text;
    qsizetype End = 0; // index just after "?="
};

// Reads "=?charset?X?text?=" starting at start (which points at "=?").
bool ReadEncodedWord(QStringView value, qsizetype start, TEncodedWord* word)
{
    const qsizetype charsetStart = start + 2;
    qsizetype i = charsetStart;
    while (i < value.size() && value.at(i) != u'?' && value.at(i) > u' ' &&
           i - charsetStart <= kMaxCharsetChars)
        ++i;
    if (i >= value.size() || value.at(i) != u'?' || i == charsetStart)
        return false;
    word->Charset = value.mid(charsetStart, i - charsetStart);
    if (i + 2 >= value.size() || value.at(i + 2) != u'?' || value.at(i + 1) <= u' ')
        return false;
    word->Encoding = value.at(i + 1);
    const qsizetype textStart = i + 3;
    const qsizetype close = value.indexOf(u"?=", textStart);
    if (close < 0)
        return false;
    word->Text = value.mid(textStart, close - textStart);
    word->End = close + 2;
    return true;
}

} // namespace

QString DecodeHeaderValue(const QString& raw)
{
    const QString unfolded = Unfold(raw);
    const QStringView value = QStringView(unfolded).left(kMaxDecodedChars);
    QString out;
    out.reserve(value.size());

    // Directly adjacent words of one charset are converted together, so a character split across two
    // words still decodes.
    QByteArray pendingBytes;
    QStringView pendingCharset;
    const auto flush = [&] {
        if (!pendingCharset.isEmpty())
            out.append(MimeCharset::ToUnicode(pendingBytes, pendingCharset.toLatin1()));
        pendingBytes.clear();
        pendingCharset = {};
    };

    qsizetype i = 0;
    while (i < value.size()) {
        const qsizetype start = value.indexOf(u"=?", i);
        TEncodedWord word;
        if (start < 0 || !ReadEncodedWord(value, start, &word)) {
            const qsizetype stop = start < 0 ? value.size() : start + 2;
            if (stop > i)
                flush();
            out.append(value.mid(i, stop - i));
            i = stop;
            continue;
        }
        if (start > i) {
            flush();
            out.append(value.mid(i, start - i));
        }
        const char16_t encoding = word.Encoding.unicode();
        if (encoding == u'B' || encoding == u'b' || encoding == u'Q' || encoding == u'q') {
            const QByteArray bytes = (encoding == u'B' || encoding == u'b')
                                         ? QByteArray::fromBase64(word.Text.toLatin1())
                                         : DecodeQ(word.Text);
            if (pendingCharset.compare(word.Charset, Qt::CaseInsensitive) != 0)
                flush();
            pendingCharset = word.Charset;
            pendingBytes.append(bytes);
        } else {
            flush();
            out.append(word.Text);
        }
        i = word.End;
    }
    flush();
    out.append(QStringView(unfolded).mid(value.size()));
    if (out.isEmpty())
        return raw;
    return out;
}
