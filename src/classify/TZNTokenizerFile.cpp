// SPDX-License-Identifier: GPL-3.0-or-later
// The learned-table file: three CR LF lines per token (token, good count, bad count) in dictionary order.
#include "classify/TZNTokenizer.h"
#include "core/AsciiRuns.h"
#include "core/TextCodec.h"

#include <QByteArrayView>
#include <QFile>
#include <algorithm>
#include <cstring>
#include <limits>

namespace {
// A token is at most 100 characters; anything much longer is damage. The byte limit of a line leaves room
// for a token of kMaxTokenUnits read as Windows-1252 and written back as UTF-8 (3 bytes per unit).
constexpr qsizetype kMaxTokenUnits = 1024;
constexpr qsizetype kMaxLineBytes = 4 * kMaxTokenUnits;
constexpr qint64 kReadChunk = 1 << 20;

bool ParseCount(QByteArrayView text, int32_t* value)
{
    if (text.isEmpty() || text.size() > 10)
        return false;
    int64_t result = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
        result = result * 10 + (c - '0');
    }
    if (result > std::numeric_limits<int32_t>::max())
        return false;
    *value = static_cast<int32_t>(result);
    return true;
}

// Nearly every token is plain ASCII, widened into the buffer of the previous token; only the others need
// the UTF-8 / Windows-1252 decision.
void DecodeToken(QByteArrayView line, QString* token)
{
    for (const char c : line) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            *token = TextCodec::DecodeFileLine(line.toByteArray());
            return;
        }
    }
    token->resize(line.size());
    QChar* out = token->data();
    for (const char c : line)
        *out++ = QLatin1Char(c);
}

// The file is written at every save of a learning run: each triple goes straight into the buffer, nearly
// every token ASCII as it is, the counts by a digit loop.
char* PutToken(QStringView token, char* at)
{
    const auto* units = reinterpret_cast<const char16_t*>(token.utf16());
    const qsizetype ascii = AsciiRuns::CopyLeading(units, token.size(), at);
    if (ascii == token.size()) {
        at += ascii;
    } else {
        const QByteArray utf8 = token.toUtf8();
        std::memcpy(at, utf8.constData(), static_cast<size_t>(utf8.size()));
        at += utf8.size();
    }
    *at++ = '\r';
    *at++ = '\n';
    return at;
}

char* PutCount(int32_t count, char* at)
{
    char digits[24];
    const char* p = AsciiRuns::DecimalBefore(count, digits + sizeof digits);
    const size_t length = static_cast<size_t>(digits + sizeof digits - p);
    std::memcpy(at, p, length);
    at += length;
    *at++ = '\r';
    *at++ = '\n';
    return at;
}

// Collects triples line by line; a triple with a bad line is skipped as a whole. A line that lies whole in
// the bytes fed is read where it lies: the table is read at every start, also of a one-message classify.
class TTableReader
{
public:
    explicit TTableReader(TStringHashTrie<TTokenCounts>& table) : FTable(table) {}

    // Feeds bytes; lines are cut at LF, a CR before it is dropped.
    void Feed(QByteArrayView bytes)
    {
        while (!bytes.isEmpty()) {
            const qsizetype lf = bytes.indexOf('\n');
            if (lf < 0) {
                Append(bytes);
                return;
            }
            if (FLine.isEmpty() && !FOverlong) {
                EndLine(bytes.first(lf), false);
            } else {
                Append(bytes.first(lf));
                EndLine(FLine, FOverlong);
            }
            bytes = bytes.sliced(lf + 1);
        }
    }

    void Finish()
    {
        if (!FLine.isEmpty() || FOverlong)
            EndLine(FLine, FOverlong);
    }

private:
    void Append(QByteArrayView part)
    {
        if (FOverlong)
            return;
        if (FLine.size() + part.size() > kMaxLineBytes + 1) {
            FOverlong = true;
            FLine.resize(0);
            return;
        }
        FLine.append(part);
    }

    void EndLine(QByteArrayView line, bool overlong)
    {
        if (line.endsWith('\r'))
            line.chop(1);
        const bool ok = !overlong && line.size() <= kMaxLineBytes;
        switch (FField) {
        case 0:
            FValid = ok;
            if (ok) {
                DecodeToken(line, &FToken);
                FValid = FToken.size() <= kMaxTokenUnits;
            }
            break;
        case 1:
            FValid = FValid && ok && ParseCount(line, &FCounts.Good);
            break;
        default:
            FValid = FValid && ok && ParseCount(line, &FCounts.Bad);
            if (FValid)
                FTable.Insert(FToken, FCounts);
            break;
        }
        FField = (FField + 1) % 3;
        if (!FLine.isEmpty())
            FLine.resize(0); // keeps its buffer for the next line cut by a chunk
        FOverlong = false;
    }

    TStringHashTrie<TTokenCounts>& FTable;
    QByteArray FLine;
    bool FOverlong = false;
    int FField = 0;
    bool FValid = false;
    QString FToken;
    TTokenCounts FCounts;
};
} // namespace

QByteArray TZNTokenizer::SaveToBytes() const
{
    QByteArray out;
    qsizetype used = 0;
    FLearned.ForEach([&](const auto& item) {
        // Room for the longest form: three UTF-8 bytes per unit, two counts of eleven characters, CR LFs.
        const qsizetype most = 3 * item.Key.size() + 2 * 11 + 3 * 2;
        if (used + most > out.size())
            out.resize(std::max(2 * out.size(), used + most + 64 * 1024));
        char* at = out.data() + used;
        at = PutToken(item.Key, at);
        at = PutCount(item.Value.Good, at);
        at = PutCount(item.Value.Bad, at);
        used = at - out.constData();
    });
    out.resize(used);
    return out;
}

bool TZNTokenizer::SaveToFile(const QString& path) const
{
    const QByteArray bytes = SaveToBytes();
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const bool written = file.write(bytes) == bytes.size();
    return file.flush() && written;
}

void TZNTokenizer::LoadFromBytes(const QByteArray& content)
{
    ResetLearned();
    TTableReader reader(FLearned);
    reader.Feed(content);
    reader.Finish();
    FNumWordsLearned = FLearned.Count();
}

bool TZNTokenizer::LoadFromFile(const QString& path)
{
    ResetLearned();
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return false;
    TTableReader reader(FLearned);
    QByteArray chunk;
    while (!(chunk = file.read(kReadChunk)).isEmpty())
        reader.Feed(chunk);
    reader.Finish();
    FNumWordsLearned = FLearned.Count();
    return true;
}
