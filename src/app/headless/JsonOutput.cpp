// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/headless/JsonOutput.h"

#include "core/AsciiRuns.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace {

void Write(const QByteArray& bytes)
{
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
}

char HexDigit(unsigned value)
{
    return static_cast<char>(value < 10 ? '0' + value : 'a' + value - 10);
}

// A string as QJsonDocument writes it, and more: C0 controls, the quote and the
// backslash escaped, DEL and C1 controls as \u00XX, a lone surrogate as its \u code, the rest UTF-8.
// Written through a pointer into room for the longest form (six bytes per unit): a message has some
// thousand characters in its fields.
void AppendEscaped(QByteArray& out, const QString& text)
{
    const auto* in = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype size = text.size();
    const qsizetype start = out.size();
    out.resize(start + 2 + 6 * size);
    char* p = out.data() + start;
    const auto escape = [&p](unsigned unit) {
        *p++ = '\\';
        *p++ = 'u';
        *p++ = HexDigit((unit >> 12) & 0xF);
        *p++ = HexDigit((unit >> 8) & 0xF);
        *p++ = HexDigit((unit >> 4) & 0xF);
        *p++ = HexDigit(unit & 0xF);
    };
    const auto pair = [&p](char second) {
        *p++ = '\\';
        *p++ = second;
    };
    *p++ = '"';
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t u = in[i];
        if (u < 0x80) {
            switch (u) {
            case u'"':
                pair('"');
                break;
            case u'\\':
                pair('\\');
                break;
            case 0x08:
                pair('b');
                break;
            case 0x0C:
                pair('f');
                break;
            case 0x0A:
                pair('n');
                break;
            case 0x0D:
                pair('r');
                break;
            case 0x09:
                pair('t');
                break;
            default:
                if (u < 0x20 || u == 0x7F)
                    escape(u);
                else
                    *p++ = static_cast<char>(u);
            }
        } else if (u <= 0x9F) {
            escape(u);
        } else if (u < 0x800) {
            *p++ = static_cast<char>(0xC0 | (u >> 6));
            *p++ = static_cast<char>(0x80 | (u & 0x3F));
        } else if (!QChar::isSurrogate(u)) {
            *p++ = static_cast<char>(0xE0 | (u >> 12));
            *p++ = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            *p++ = static_cast<char>(0x80 | (u & 0x3F));
        } else if (QChar::isHighSurrogate(u) && i + 1 < size && QChar::isLowSurrogate(in[i + 1])) {
            const char32_t c = QChar::surrogateToUcs4(u, in[i + 1]);
            ++i;
            *p++ = static_cast<char>(0xF0 | (c >> 18));
            *p++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            *p++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            *p++ = static_cast<char>(0x80 | (c & 0x3F));
        } else {
            escape(u);
        }
    }
    *p++ = '"';
    out.resize(p - out.constData());
}

// A key or fixed value in place: the literals live as long as the program.
QByteArray Literal(const char* text)
{
    return QByteArray::fromRawData(text, static_cast<qsizetype>(std::strlen(text)));
}

// Keys compared as plain bytes, inline: every field of every message passes here.
std::string_view KeyView(const QByteArray& key)
{
    return {key.constData(), static_cast<std::size_t>(key.size())};
}

} // namespace

void TJsonFields::Put(TField field)
{
    const std::string_view key = KeyView(field.Key);
    for (TField& existing : FFields) {
        if (KeyView(existing.Key) == key) {
            existing = std::move(field);
            return;
        }
    }
    FFields.push_back(std::move(field));
}

void TJsonFields::AddString(const char* key, const QString& value)
{
    QByteArray text;
    AppendEscaped(text, value);
    Put({Literal(key), text, {}, false});
}

void TJsonFields::AddNumber(const char* key, qint64 value)
{
    char digits[24];
    char* end = digits + sizeof digits;
    const char* p = AsciiRuns::DecimalBefore(value, end);
    Put({Literal(key), QByteArray(p, end - p), {}, false});
}

void TJsonFields::AddBool(const char* key, bool value)
{
    Put({Literal(key), Literal(value ? "true" : "false"), {}, false});
}

void TJsonFields::AddStrings(const char* key, const QStringList& values)
{
    Put({Literal(key), {}, values, true});
}

QByteArray TJsonArrayOutput::Element(const TJsonFields& fields)
{
    std::vector<const TJsonFields::TField*> sorted;
    sorted.reserve(fields.FFields.size());
    for (const TJsonFields::TField& field : fields.FFields)
        sorted.push_back(&field);
    std::sort(sorted.begin(), sorted.end(),
              [](const auto* a, const auto* b) { return KeyView(a->Key) < KeyView(b->Key); });

    // QJsonDocument's indented form, each line moved in by four blanks as an element of the array. Built
    // in a standard string: its appends of short pieces are a copy each, a message has a hundred of them.
    std::string out;
    std::size_t room = 16;
    for (const TJsonFields::TField& field : fields.FFields)
        room += static_cast<std::size_t>(field.Key.size() + field.Value.size()) + 16;
    out.reserve(room);
    const auto append = [&out](QByteArrayView bytes) {
        out.append(bytes.data(), static_cast<std::size_t>(bytes.size()));
    };
    out += "    {\n";
    QByteArray item;
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        const TJsonFields::TField& field = *sorted[i];
        out += "        \"";
        append(field.Key);
        out += "\": ";
        if (field.IsList) {
            out += "[\n";
            for (qsizetype k = 0; k < field.Strings.size(); ++k) {
                out += "            ";
                item.resize(0);
                AppendEscaped(item, field.Strings.at(k));
                append(item);
                out += k + 1 < field.Strings.size() ? ",\n" : "\n";
            }
            out += "        ]";
        } else {
            append(field.Value);
        }
        out += i + 1 < sorted.size() ? ",\n" : "\n";
    }
    out += "    }";
    return QByteArray(out.data(), static_cast<qsizetype>(out.size()));
}

void TJsonArrayOutput::Add(const TJsonFields& fields)
{
    std::fputs(FFirst ? "[\n" : ",\n", stdout);
    Write(Element(fields));
    FFirst = false;
}

void TJsonArrayOutput::Finish()
{
    if (FFinished)
        return;
    FFinished = true;
    Write(FFirst ? QByteArray("[\n]\n") : QByteArray("\n]\n"));
    std::fflush(stdout);
}
