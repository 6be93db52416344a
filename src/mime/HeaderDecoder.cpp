// SPDX-License-Identifier: GPL-3.0-or-later
#include "mime/HeaderDecoder.h"

#include "mime/MimeCharset.h"

namespace {

// Only this many characters of a value are decoded; the rest is kept as it stands.
constexpr qsizetype kMaxDecodedChars = 1024 * 1024;
// ReadEncodedWord stops scanning a charset name after one more than this many characters, so a
// longer name makes the word unreadable and its "=?" stays plain text.
constexpr qsizetype kMaxCharsetChars = 64;

// Every body line of a preview comes here; a search for the single character is far cheaper than one for
// the pair.
bool HasEncodedWordStart(QStringView text)
{
    // Checks the character after each "="; a "=" in the last position cannot start a word, so the
    // loop ends there.
    for (qsizetype at = text.indexOf(u'='); at >= 0 && at + 1 < text.size(); at = text.indexOf(u'=', at + 1)) {
        if (text[at + 1] == u'?')
            return true;
    }
    return false;
}

// Drops every run of CR and LF characters; a run followed by a blank or tab becomes one blank in
// place of that character. For example, "a\r\n\tb" gives "a b", while "a\r\nb" gives "ab".
QString Unfold(const QString& raw)
{
    // Most values are one line, perhaps with its line break: nothing to join.
    qsizetype firstBreak = 0;
    while (firstBreak < raw.size() && raw.at(firstBreak) != u'\r' && raw.at(firstBreak) != u'\n')
        ++firstBreak;
    qsizetype rest = firstBreak;
    while (rest < raw.size() && (raw.at(rest) == u'\r' || raw.at(rest) == u'\n'))
        ++rest;
    // Everything after the first break is more breaks, so only trailing line breaks are cut:
    // "abc\r\n" gives "abc".
    if (rest == raw.size())
        return firstBreak == raw.size() ? raw : raw.left(firstBreak);

    QString out;
    out.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QChar c = raw.at(i);
        if (c != u'\r' && c != u'\n') {
            out.append(c);
            continue;
        }
        // A run such as "\r\n\r\n" counts as one break, so "\r\n\r\n " still folds to one blank.
        while (i + 1 < raw.size() && (raw.at(i + 1) == u'\r' || raw.at(i + 1) == u'\n'))
            ++i;
        if (i + 1 < raw.size() && (raw.at(i + 1) == u' ' || raw.at(i + 1) == u'\t')) {
            out.append(u' ');
            ++i;
        }
    }
    return out;
}

// True for an empty view too.
bool IsBlanks(QStringView text)
{
    for (QChar c : text) {
        if (c != u' ' && c != u'\t')
            return false;
    }
    return true;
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

// "_" becomes a space and "=" with two hex digits becomes one byte ("=C3=A9" gives C3 A9); a "="
// without two hex digits stays as it is, and a non-ASCII character is kept as its UTF-8 bytes.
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

// The views point into the string handed to ReadEncodedWord and are valid only while it lives.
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
    // An empty charset, a blank or control character, or no "?" within the limit fails the read.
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
    if (!HasEncodedWordStart(unfolded))
        return unfolded.isEmpty() ? raw : unfolded;
    // Only this prefix is scanned; the rest is appended unchanged at the end.
    const QStringView value = QStringView(unfolded).left(kMaxDecodedChars);
    QString out;
    out.reserve(value.size());

    // Adjacent words of one charset are converted together, so a character split across two words still
    // decodes.
    QByteArray pendingBytes;
    // Points into unfolded; empty means no bytes are waiting.
    QStringView pendingCharset;
    const auto flush = [&] {
        if (!pendingCharset.isEmpty())
            out.append(MimeCharset::ToUnicode(pendingBytes, pendingCharset.toLatin1()));
        pendingBytes.clear();
        pendingCharset = {};
    };

    qsizetype i = 0;
    bool afterWord = false; // the last thing read was a decoded encoded word
    while (i < value.size()) {
        const qsizetype start = value.indexOf(u"=?", i);
        TEncodedWord word;
        if (start < 0 || !ReadEncodedWord(value, start, &word)) {
            // Not a word: the text up to and including "=?" is copied, and the scan resumes after
            // it, so "a=?b" yields "a=?" and then "b".
            const qsizetype stop = start < 0 ? value.size() : start + 2;
            flush();
            out.append(value.mid(i, stop - i));
            afterWord = false;
            i = stop;
            continue;
        }
        const char16_t encoding = word.Encoding.unicode();
        const bool decodable = encoding == u'B' || encoding == u'b' || encoding == u'Q' || encoding == u'q';
        const QStringView between = value.mid(i, start - i);
        // White space between two encoded words only separates them; it is not part of the text.
        if (!between.isEmpty() && !(afterWord && decodable && IsBlanks(between))) {
            flush();
            out.append(between);
        }
        if (decodable) {
            const QByteArray bytes = (encoding == u'B' || encoding == u'b')
                                         ? QByteArray::fromBase64(word.Text.toLatin1())
                                         : DecodeQ(word.Text);
            // Charsets compare without case, so "UTF-8" and "utf-8" words join into one run; for
            // the first word nothing is pending and the flush does nothing.
            if (pendingCharset.compare(word.Charset, Qt::CaseInsensitive) != 0)
                flush();
            pendingCharset = word.Charset;
            pendingBytes.append(bytes);
        } else {
            flush();
            // An unknown encoding letter keeps only the word's text, without its "=?charset?X?"
            // and "?=" delimiters.
            out.append(word.Text);
        }
        afterWord = decodable;
        i = word.End;
    }
    flush();
    out.append(QStringView(unfolded).mid(value.size()));
    if (out.isEmpty())
        return raw;
    return out;
}

// Each line that does not start with a blank or tab counts as one field, and so does a
// continuation line that comes first; with maxFields 2 the scan stops at the third field even when
// it has the wanted name.
QString FoldedHeaderValue(const QStringList& lines, QStringView name, qsizetype maxFields)
{
    qsizetype fields = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines.at(i);
        if (line.isEmpty())
            break;
        const bool continuation = line.at(0) == u' ' || line.at(0) == u'\t';
        // Continuation lines of fields that are not wanted are passed over without being counted.
        if (continuation && i > 0)
            continue;
        if (++fields > maxFields)
            break;
        const qsizetype colon = line.indexOf(u':');
        if (colon <= 0 || QStringView(line).left(colon).trimmed().compare(name, Qt::CaseInsensitive) != 0)
            continue;
        QString value = line.mid(colon + 1);
        while (i + 1 < lines.size() && !lines.at(i + 1).isEmpty() &&
               (lines.at(i + 1).at(0) == u' ' || lines.at(i + 1).at(0) == u'\t')) {
            ++i;
            // Each continuation line keeps its leading blank or tab, so DecodeHeaderValue can
            // later fold it into one blank.
            value += QStringLiteral("\r\n") + lines.at(i);
        }
        return value.trimmed();
    }
    return QString();
}
