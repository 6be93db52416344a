// SPDX-License-Identifier: GPL-3.0-or-later
#include "mime/MimeCharset.h"

#include "core/TextCodec.h"
#include "mime/MimeDecoder.h"
#include "mime/MimeGlib.h"

#include <QStringDecoder>

namespace MimeCharset {

namespace {
// Labels that mail programs use for Windows-1252 text; decoding them as Windows-1252 keeps the
// typographic quotes and the euro sign of 0x80..0x9F, as web browsers do.
bool IsWindows1252Family(const QByteArray& name)
{
    static const char* const names[] = {"windows-1252", "cp1252", "x-cp1252", "iso-8859-1", "iso8859-1",
                                        "iso_8859-1",   "latin1", "l1",       "us-ascii",   "ascii"};
    for (const char* candidate : names) {
        if (name == candidate)
            return true;
    }
    return false;
}

bool DecodeWithQt(const QByteArray& bytes, const QByteArray& name, QString* out)
{
    QStringDecoder decoder(name.constData(), QStringDecoder::Flag::Stateless);
    if (!decoder.isValid())
        return false;
    *out = decoder.decode(bytes);
    return true;
}

// Aliases the ICU tables do not know (for example "x-user-defined" spellings) go through GMime's iconv
// name mapping.
bool DecodeWithIconv(const QByteArray& bytes, const QByteArray& name, QString* out)
{
    TMimeDecoder::EnsureInitialised();
    iconv_t cd = g_mime_iconv_open("UTF-8", name.constData());
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    char* converted = g_mime_iconv_strndup(cd, bytes.constData(), static_cast<size_t>(bytes.size()));
    g_mime_iconv_close(cd);
    if (converted == nullptr)
        return false;
    *out = QString::fromUtf8(converted);
    g_free(converted);
    return true;
}
} // namespace

QString ToUnicode(const QByteArray& bytes, const QByteArray& charset, bool* known)
{
    // RFC 2231 allows a language after the charset ("utf-8*de").
    QByteArray name = charset.trimmed().toLower();
    const qsizetype star = name.indexOf('*');
    if (star >= 0)
        name.truncate(star);
    if (known)
        *known = true;
    if (IsWindows1252Family(name))
        return TextCodec::DecodeWindows1252(bytes);
    QString out;
    if (!name.isEmpty() && name.size() <= 64 &&
        (DecodeWithQt(bytes, name, &out) || DecodeWithIconv(bytes, name, &out)))
        return out;
    if (known)
        *known = false;
    return TextCodec::DecodeFileLine(bytes);
}

} // namespace MimeCharset
