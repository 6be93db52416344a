// SPDX-License-Identifier: GPL-3.0-or-later
#include "mime/MimeDecoder.h"

#include "core/TextCodec.h"
#include "mime/MimeGlib.h"

#include <cstring>
#include <mutex>

namespace {

constexpr qsizetype kChunkBytes = 64 * 1024;

QString DecodeHeaderLine(const QByteArray& line);

// Where a header's value lies in the message: after the colon up to the end of its last folded line.
struct TRawField
{
    int Count = 0;
    qsizetype Start = 0;
    qsizetype End = 0;
};

struct THeaderScan
{
    QStringList Lines;
    // The fields that describe the body as one part, and whether every header line is plain enough
    // (a name of letters, digits and "-", the header ended by an empty line) to read them without GMime.
    TRawField ContentType;
    TRawField Disposition;
    TRawField Description;
    bool Plain = true;
    TMimeMessageValues Values;
    bool Truncated = false;
    qsizetype KeptEnd = 0;    // when truncated: where the first dropped header line starts
    qsizetype BodyStart = -1; // when truncated: where the empty line after the header starts, -1 if none
};

// The start of the first empty line at or after pos, -1 when there is none before end.
qsizetype EmptyLineFrom(const QByteArray& message, qsizetype pos, qsizetype end)
{
    while (pos < end) {
        const qsizetype lineEnd = message.indexOf('\n', pos);
        if (lineEnd < 0 || lineEnd >= end)
            return -1;
        if (lineEnd == pos || (lineEnd == pos + 1 && message.at(pos) == '\r'))
            return pos;
        pos = lineEnd + 1;
    }
    return -1;
}

// Checks the name of a header line for the fast path and notes the three fields that describe the
// body's part; returns the noted field, nullptr for any other line.
TRawField* PlainField(const QByteArray& line, qsizetype lineStart, qsizetype stop, THeaderScan* scan)
{
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0) {
        scan->Plain = false;
        return nullptr;
    }
    for (qsizetype i = 0; i < colon; ++i) {
        const char c = line.at(i);
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-')) {
            scan->Plain = false;
            return nullptr;
        }
    }
    const QByteArrayView name = QByteArrayView(line).first(colon);
    TRawField* field = nullptr;
    if (name.compare("content-type", Qt::CaseInsensitive) == 0)
        field = &scan->ContentType;
    else if (name.compare("content-disposition", Qt::CaseInsensitive) == 0)
        field = &scan->Disposition;
    else if (name.compare("content-description", Qt::CaseInsensitive) == 0)
        field = &scan->Description;
    else
        return nullptr;
    if (++field->Count > 1)
        scan->Plain = false; // which of several GMime takes is its own affair
    field->Start = lineStart + colon + 1;
    field->End = stop;
    return field;
}

// Reads the message header up to the first empty line; a line starting with a blank or tab continues
// the previous one and is appended to it as it stands.
THeaderScan ScanHeader(const QByteArray& message, qsizetype end, const TMimeLimits& limits)
{
    THeaderScan scan;
    QList<QByteArray> joined;
    qsizetype pos = 0;
    qsizetype headerBytes = 0;
    bool ended = false;
    TRawField* field = nullptr; // the field the current line belongs to, when it is one of the three
    while (pos < end) {
        qsizetype lineEnd = message.indexOf('\n', pos);
        if (lineEnd < 0 || lineEnd > end)
            lineEnd = end;
        qsizetype stop = lineEnd;
        if (stop > pos && message.at(stop - 1) == '\r')
            --stop;
        const QByteArray line = message.mid(pos, stop - pos);
        const qsizetype lineStart = pos;
        pos = lineEnd + 1;
        if (line.isEmpty()) {
            ended = lineEnd < end;
            break;
        }
        headerBytes += line.size() + 2;
        const bool continuation = (line.at(0) == ' ' || line.at(0) == '\t') && !joined.isEmpty();
        if (headerBytes > limits.MaxHeaderBytes ||
            (!continuation && joined.size() >= limits.MaxHeaderLines)) {
            scan.Truncated = true;
            scan.KeptEnd = lineStart;
            scan.BodyStart = EmptyLineFrom(message, lineStart, end);
            break;
        }
        if (continuation) {
            joined.last().append(line);
            if (field != nullptr)
                field->End = stop;
        } else {
            joined.append(line);
            field = PlainField(line, lineStart, stop, &scan);
        }
    }
    scan.Plain = scan.Plain && ended && !scan.Truncated;
    scan.Lines.reserve(joined.size());
    struct TWanted
    {
        const char* Name;
        QString* Target;
        bool Found;
    } wanted[] = {{"from", &scan.Values.From, false},
                  {"to", &scan.Values.To, false},
                  {"subject", &scan.Values.Subject, false},
                  {"date", &scan.Values.Date, false},
                  {"message-id", &scan.Values.MessageId, false}};
    for (const QByteArray& line : joined) {
        scan.Lines.append(DecodeHeaderLine(line));
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0 || colon > 16)
            continue;
        const QByteArrayView name = QByteArrayView(line).first(colon).trimmed();
        for (TWanted& entry : wanted) {
            if (!entry.Found && name.compare(entry.Name, Qt::CaseInsensitive) == 0) {
                entry.Found = true;
                *entry.Target = DecodeHeaderLine(line.mid(colon + 1)).trimmed();
            }
        }
    }
    return scan;
}

// GMime builds one object per boundary line it meets; cutting the input after a generous number of
// lines starting with "--" bounds the parse time for messages made of countless tiny parts.
qsizetype BoundaryCut(const QByteArray& message, qsizetype end, int maxParts, bool* truncated)
{
    const qsizetype allowed = 2 * qsizetype(maxParts) + 16;
    qsizetype seen = 0;
    qsizetype pos = 0;
    while (pos < end) {
        if (pos + 1 < end && message.at(pos) == '-' && message.at(pos + 1) == '-' && ++seen > allowed) {
            *truncated = true;
            return pos;
        }
        const qsizetype next = message.indexOf('\n', pos);
        if (next < 0)
            break;
        pos = next + 1;
    }
    return end;
}

QString DecodeHeaderLine(const QByteArray& line)
{
    for (char c : line) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return TextCodec::DecodeFileLine(line);
    }
    return QString::fromLatin1(line);
}

QString FromUtf8(const char* text)
{
    return text ? QString::fromUtf8(text) : QString();
}

class TPartWalker
{
public:
    TPartWalker(const TMimeLimits& limits, TMimeVisitor& visitor) : FLimits(limits), FVisitor(visitor) {}

    void Walk(GMimeObject* object, int depth)
    {
        if (object == nullptr)
            return;
        if (depth > FLimits.MaxNestingDepth) {
            Truncated = true;
            return;
        }
        if (GMIME_IS_MULTIPART(object)) {
            auto* multipart = GMIME_MULTIPART(object);
            const int count = g_mime_multipart_get_count(multipart);
            for (int i = 0; i < count && !Truncated; ++i)
                Walk(g_mime_multipart_get_part(multipart, i), depth + 1);
            return;
        }
        if (FParts >= FLimits.MaxParts) {
            Truncated = true;
            return;
        }
        ++FParts;
        FVisitor.PartBegin(Describe(object, depth));
        if (FVisitor.WantsPartData())
            EmitContent(object);
        FVisitor.PartEnd();
    }

    bool Truncated = false;

private:
    static TMimePartInfo Describe(GMimeObject* object, int depth)
    {
        TMimePartInfo info;
        info.Depth = depth;
        if (g_mime_object_get_header(object, "Content-Type") != nullptr) {
            if (GMimeContentType* type = g_mime_object_get_content_type(object)) {
                char* mimeType = g_mime_content_type_get_mime_type(type);
                info.ContentType = FromUtf8(mimeType).toLower();
                g_free(mimeType);
            }
            info.Charset = FromUtf8(g_mime_object_get_content_type_parameter(object, "charset"));
        }
        if (GMimeContentDisposition* disposition = g_mime_object_get_content_disposition(object))
            info.FileName = FromUtf8(g_mime_content_disposition_get_parameter(disposition, "filename"));
        if (info.FileName.isEmpty()) {
            if (const char* description = g_mime_object_get_header(object, "Content-Description")) {
                GMimeContentDisposition* parsed = g_mime_content_disposition_parse(nullptr, description);
                if (parsed) {
                    info.FileName = FromUtf8(g_mime_content_disposition_get_parameter(parsed, "filename"));
                    g_object_unref(parsed);
                }
            }
        }
        return info;
    }

    void EmitStream(GMimeStream* stream)
    {
        QByteArray chunk(kChunkBytes, Qt::Uninitialized);
        for (;;) {
            const ssize_t n = g_mime_stream_read(stream, chunk.data(), static_cast<size_t>(chunk.size()));
            if (n <= 0)
                break;
            FVisitor.PartData(chunk.left(n));
        }
    }

    void EmitContent(GMimeObject* object)
    {
        if (GMIME_IS_PART(object)) {
            GMimeDataWrapper* content = g_mime_part_get_content(GMIME_PART(object));
            GMimeStream* source = content ? g_mime_data_wrapper_get_stream(content) : nullptr;
            if (source == nullptr)
                return;
            GMimeStream* filtered = g_mime_stream_filter_new(source);
            const GMimeContentEncoding encoding = g_mime_data_wrapper_get_encoding(content);
            if (encoding == GMIME_CONTENT_ENCODING_BASE64 ||
                encoding == GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE ||
                encoding == GMIME_CONTENT_ENCODING_UUENCODE) {
                GMimeFilter* decoder = g_mime_filter_basic_new(encoding, FALSE);
                g_mime_stream_filter_add(GMIME_STREAM_FILTER(filtered), decoder);
                g_object_unref(decoder);
            }
            g_mime_stream_reset(filtered);
            EmitStream(filtered);
            g_object_unref(filtered);
            return;
        }
        if (GMIME_IS_MESSAGE_PART(object)) {
            // An attached message is handed on as its raw text, not decoded further.
            GMimeMessage* inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(object));
            if (inner == nullptr)
                return;
            GMimeStream* buffer = g_mime_stream_mem_new();
            g_mime_object_write_to_stream(GMIME_OBJECT(inner), nullptr, buffer);
            g_mime_stream_reset(buffer);
            EmitStream(buffer);
            g_object_unref(buffer);
        }
    }

    const TMimeLimits& FLimits;
    TMimeVisitor& FVisitor;
    int FParts = 0;
};

QByteArray FieldValue(const QByteArray& message, const TRawField& field)
{
    return message.sliced(field.Start, field.End - field.Start);
}

bool IsTokenChar(char c)
{
    // RFC 2045: printable ASCII but space and the specials.
    return c > ' ' && c < 0x7F && !std::strchr("()<>@,;:\\\"/[]?=", c);
}

bool IsFoldingSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// A message whose body is not multipart has one leaf part, described by its header alone: read it
// with GMime's own parameter parsers instead of building the message object. False when GMime must
// decide (multipart, or a header the fast path does not take).
bool DescribeSinglePart(const QByteArray& message, const THeaderScan& scan, TMimePartInfo* info)
{
    if (!scan.Plain)
        return false;
    // Raw 8-bit text in these values goes through GMime's charset guessing for message headers; a NUL
    // would end the value early here.
    for (const TRawField* field : {&scan.ContentType, &scan.Disposition, &scan.Description}) {
        for (qsizetype i = field->Start; i < field->End; ++i) {
            const auto c = static_cast<unsigned char>(message.at(i));
            if (c >= 0x80 || c == 0)
                return false;
        }
    }
    QByteArray plainType;
    QByteArray plainCharset;
    if (scan.ContentType.Count > 0 &&
        ReadPlainContentType(FieldValue(message, scan.ContentType), &plainType, &plainCharset)) {
        if (plainType.startsWith("multipart/"))
            return false;
        info->ContentType = QString::fromLatin1(plainType);
        info->Charset = plainCharset.isEmpty() ? QString() : QString::fromLatin1(plainCharset);
    } else if (scan.ContentType.Count > 0) {
        TMimeDecoder::EnsureInitialised();
        GMimeContentType* type =
            g_mime_content_type_parse(nullptr, FieldValue(message, scan.ContentType).constData());
        if (type == nullptr)
            return false;
        if (g_mime_content_type_is_type(type, "multipart", "*")) {
            g_object_unref(type);
            return false;
        }
        char* mimeType = g_mime_content_type_get_mime_type(type);
        info->ContentType = FromUtf8(mimeType).toLower();
        g_free(mimeType);
        info->Charset = FromUtf8(g_mime_content_type_get_parameter(type, "charset"));
        g_object_unref(type);
    }
    const auto fileName = [&](const TRawField& field) {
        TMimeDecoder::EnsureInitialised();
        QString name;
        if (GMimeContentDisposition* parsed =
                g_mime_content_disposition_parse(nullptr, FieldValue(message, field).constData())) {
            name = FromUtf8(g_mime_content_disposition_get_parameter(parsed, "filename"));
            g_object_unref(parsed);
        }
        return name;
    };
    if (scan.Disposition.Count > 0)
        info->FileName = fileName(scan.Disposition);
    if (info->FileName.isEmpty() && scan.Description.Count > 0)
        info->FileName = fileName(scan.Description);
    return true;
}

GMimeMessage* ParseMessage(const QByteArray& message, qsizetype length)
{
    GMimeStream* stream = g_mime_stream_mem_new_with_buffer(message.constData(), static_cast<size_t>(length));
    GMimeParser* parser = g_mime_parser_new_with_stream(stream);
    g_object_unref(stream);
    GMimeMessage* parsed = g_mime_parser_construct_message(parser, nullptr);
    g_object_unref(parser);
    return parsed;
}

} // namespace

bool ReadPlainContentType(QByteArrayView value, QByteArray* mimeType, QByteArray* charset)
{
    mimeType->clear();
    charset->clear();
    if (value.contains("=?"))
        return false;
    qsizetype i = 0;
    const qsizetype n = value.size();
    const auto skipSpace = [&] {
        while (i < n && IsFoldingSpace(value[i]))
            ++i;
    };
    const auto token = [&] {
        const qsizetype start = i;
        while (i < n && IsTokenChar(value[i]))
            ++i;
        return value.sliced(start, i - start);
    };
    skipSpace();
    const QByteArrayView type = token();
    if (type.isEmpty() || i >= n || value[i] != '/')
        return false;
    ++i;
    const QByteArrayView subtype = token();
    if (subtype.isEmpty())
        return false;
    QList<QByteArrayView> names;
    skipSpace();
    while (i < n) {
        if (value[i] != ';')
            return false;
        ++i;
        skipSpace();
        if (i == n)
            break;
        const QByteArrayView name = token();
        if (name.isEmpty() || name.contains('*') || i >= n || value[i] != '=')
            return false;
        for (const QByteArrayView seen : names) {
            if (seen.compare(name, Qt::CaseInsensitive) == 0)
                return false;
        }
        names.append(name);
        ++i;
        QByteArrayView parameter;
        if (i < n && value[i] == '"') {
            const qsizetype start = ++i;
            while (i < n && value[i] != '"' && value[i] != '\\' && value[i] != '\r' && value[i] != '\n')
                ++i;
            if (i >= n || value[i] != '"')
                return false;
            parameter = value.sliced(start, i - start);
            ++i;
        } else {
            parameter = token();
        }
        if (parameter.isEmpty())
            return false;
        if (name.compare("charset", Qt::CaseInsensitive) == 0)
            *charset = parameter.toByteArray();
        skipSpace();
    }
    *mimeType = (type.toByteArray() + '/' + subtype.toByteArray()).toLower();
    return true;
}

void TMimeDecoder::EnsureInitialised()
{
    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });
}

bool TMimeDecoder::BareParse(const QByteArray& message)
{
    EnsureInitialised();
    GMimeMessage* parsed = ParseMessage(message, message.size());
    if (parsed == nullptr)
        return false;
    g_object_unref(parsed);
    return true;
}

bool TMimeDecoder::Decode(const QByteArray& message, TMimeVisitor& visitor) const
{
    bool truncated = false;
    qsizetype end = message.size();
    if (end > FLimits.MaxMessageBytes) {
        end = FLimits.MaxMessageBytes;
        truncated = true;
    }
    const THeaderScan header = ScanHeader(message, end, FLimits);
    truncated = truncated || header.Truncated;
    visitor.HeaderEnd(header.Lines);

    TMimePartInfo single;
    if (!visitor.WantsPartData() && FLimits.MaxParts > 0 && FLimits.MaxNestingDepth >= 0 &&
        DescribeSinglePart(message, header, &single)) {
        visitor.PartBegin(single);
        visitor.PartEnd();
        visitor.MessageEnd(header.Values);
        return !truncated;
    }

    // The parser gets the message without the header lines dropped above: it would build an object for
    // each of them (a header of millions of tiny lines costs gigabytes), and the parts it finds are those
    // of the header that was read.
    QByteArray kept;
    const QByteArray* input = &message;
    if (header.Truncated) {
        kept = message.left(header.KeptEnd);
        if (header.BodyStart >= 0)
            kept.append(QByteArrayView(message).sliced(header.BodyStart, end - header.BodyStart));
        input = &kept;
        end = kept.size();
    }
    end = BoundaryCut(*input, end, FLimits.MaxParts, &truncated);
    EnsureInitialised();
    if (GMimeMessage* parsed = ParseMessage(*input, end)) {
        TPartWalker walker(FLimits, visitor);
        walker.Walk(g_mime_message_get_mime_part(parsed), 0);
        truncated = truncated || walker.Truncated;
        g_object_unref(parsed);
    }
    visitor.MessageEnd(header.Values);
    return !truncated;
}
