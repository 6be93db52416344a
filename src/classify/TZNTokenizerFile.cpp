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
constexpr qint64 kReadChunk = 64 * 1024;
constexpr qint64 kMaxReserveFile = 64 << 20;
// A smaller table is read in well under a millisecond; it gets no index.
constexpr qint64 kIndexMinimumBytes = 32 * 1024;

// A file's token takes about five times its bytes in the table (entry, UTF-16 key, trie nodes); a damaged
// giant file is not reserved for.
std::size_t ReserveFor(uint64_t fileBytes)
{
    return static_cast<std::size_t>(std::min<uint64_t>(fileBytes, kMaxReserveFile)) * 5;
}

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

// Nearly every token is plain ASCII, widened into the buffer of the previous token; only the others need
// the UTF-8 / Windows-1252 decision.
void DecodeToken(QByteArrayView line, QString* token)
{
    if (!AsciiRuns::IsAscii(line.data(), line.size())) {
        *token = TextCodec::DecodeFileLine(line.toByteArray());
        return;
    }
    token->resize(line.size());
    QChar* out = token->data();
    for (const char c : line)
        *out++ = QLatin1Char(c);
}

// Collects triples line by line; a triple with a bad line is skipped as a whole. The table is read at every
// start, also of a one-message classify, so the usual line (a plain ASCII token, a count of a few digits)
// that lies whole in the bytes fed is taken in one pass: the token hashed and widened as it is scanned,
// the count parsed as it is found. Every other line goes the general way.
class TTableReader
{
public:
    explicit TTableReader(TStringHashTrie<TTokenCounts>& table, TLearnedIndex::TBuilder* index = nullptr)
        : FTable(table), FIndex(index)
    {
    }

    // Feeds bytes; lines are cut at LF, a CR before it is dropped.
    void Feed(QByteArrayView bytes)
    {
        const char* at = bytes.data();
        const char* const end = at + bytes.size();
        while (at < end) {
            if (FLine.isEmpty() && !FOverlong) {
                if (const char* next = FField == 0 ? TakeToken(at, end) : TakeCount(at, end)) {
                    at = next;
                    continue;
                }
            }
            const auto* lf = static_cast<const char*>(std::memchr(at, '\n', static_cast<size_t>(end - at)));
            if (!lf) {
                Append(QByteArrayView(at, end - at));
                return;
            }
            if (FLine.isEmpty() && !FOverlong) {
                EndLine(QByteArrayView(at, lf - at), false);
            } else {
                Append(QByteArrayView(at, lf - at));
                EndLine(FLine, FOverlong);
            }
            at = lf + 1;
        }
    }

    void Finish()
    {
        if (!FLine.isEmpty() || FOverlong)
            EndLine(FLine, FOverlong);
    }

private:
    // The start of the next line when the line at p ends there (LF or CR LF), else nullptr.
    static const char* NextLine(const char* p, const char* end)
    {
        if (p < end && *p == '\n')
            return p + 1;
        if (p + 1 < end && p[0] == '\r' && p[1] == '\n')
            return p + 2;
        return nullptr;
    }

    // A plain ASCII token line that ends inside the bytes: taken, and the next line's start returned.
    const char* TakeToken(const char* at, const char* end)
    {
        uint32_t crc = 0xFFFFFFFFu;
        char16_t* out = FUnits;
        const char* p = at;
        for (const char* stop = at + std::min<qsizetype>(end - at, kMaxTokenUnits); p < stop; ++p) {
            const auto byte = static_cast<unsigned char>(*p);
            if (byte == '\n' || byte == '\r' || byte >= 0x80)
                break;
            *out++ = byte;
            crc = HashTrieCrcByte(crc, byte >= 'a' && byte <= 'z' ? static_cast<unsigned char>(byte - 0x20)
                                                                  : byte);
        }
        const char* next = NextLine(p, end);
        if (next) {
            FKeyIsAscii = true;
            FKeySize = p - at;
            FKeyHash = crc;
            FValid = true;
            FField = 1;
        }
        return next;
    }

    // A count line of digits only that ends inside the bytes: taken, and the next line's start returned.
    const char* TakeCount(const char* at, const char* end)
    {
        int64_t result = 0;
        const char* p = at;
        for (const char* stop = at + std::min<qsizetype>(end - at, 10); p < stop && *p >= '0' && *p <= '9';
             ++p)
            result = result * 10 + (*p - '0');
        const char* next = p > at ? NextLine(p, end) : nullptr;
        if (next) {
            const bool ok = result <= std::numeric_limits<int32_t>::max();
            if (ok)
                (FField == 1 ? FCounts.Good : FCounts.Bad) = static_cast<int32_t>(result);
            EndCount(ok);
        }
        return next;
    }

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
        if (FField == 0) {
            FValid = ok;
            FKeyIsAscii = false;
            if (ok) {
                DecodeToken(line, &FKey);
                FValid = FKey.size() <= kMaxTokenUnits;
            }
            FField = 1;
        } else {
            EndCount(ok && ParseCount(line, FField == 1 ? &FCounts.Good : &FCounts.Bad));
        }
        if (!FLine.isEmpty())
            FLine.resize(0); // keeps its buffer for the next line cut by a chunk
        FOverlong = false;
    }

    void EndCount(bool ok)
    {
        FValid = FValid && ok;
        if (FField == 1) {
            FField = 2;
            return;
        }
        FField = 0;
        if (!FValid)
            return;
        const QStringView key = FKeyIsAscii ? QStringView(FUnits, FKeySize) : QStringView(FKey);
        const uint32_t hash = FKeyIsAscii ? FKeyHash : HashTrieKeyHash(key);
        FTable.Insert(key, hash, FCounts);
        if (FIndex)
            FIndex->Add(key, hash, FCounts);
    }

    TStringHashTrie<TTokenCounts>& FTable;
    TLearnedIndex::TBuilder* FIndex;
    QByteArray FLine;
    bool FOverlong = false;
    int FField = 0;
    bool FValid = false;
    // The token of the triple: ASCII in FUnits with its hash, any other in FKey.
    char16_t FUnits[kMaxTokenUnits];
    bool FKeyIsAscii = false;
    qsizetype FKeySize = 0;
    uint32_t FKeyHash = 0;
    QString FKey;
    TTokenCounts FCounts;
};
} // namespace

QByteArray TZNTokenizer::SaveToBytes() const
{
    Materialize();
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

bool TZNTokenizer::SaveToFile(const QString& path, const QString& indexPath) const
{
    const QByteArray bytes = SaveToBytes();
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const bool written = file.write(bytes) == bytes.size();
    if (!file.flush() || !written)
        return false;
    if (indexPath.isEmpty())
        return true;
    // A read of these bytes inserts the entries in the order they are written.
    if (bytes.size() >= kIndexMinimumBytes) {
        TLearnedIndex::TBuilder index;
        FLearned.ForEach([&](const auto& item) { index.Add(item.Key, item.Hash, item.Value); });
        TContentHash hash;
        hash.Add(bytes.constData(), std::size_t(bytes.size()));
        if (index.Write(indexPath, uint64_t(bytes.size()), hash.Value()))
            return true;
    }
    // An index of an earlier content would never be used again, but it holds learned words.
    QFile::remove(indexPath);
    return true;
}

void TZNTokenizer::LoadFromBytes(const QByteArray& content)
{
    ResetLearned();
    TTableReader reader(FLearned);
    reader.Feed(content);
    reader.Finish();
    FNumWordsLearned = FLearned.Count();
}

bool TZNTokenizer::LoadFromFile(const QString& path, const QString& indexPath, bool writeIndex)
{
    ResetLearned();
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return false;
    const bool indexed = !indexPath.isEmpty() && file.size() >= kIndexMinimumBytes;
    // One small buffer, read again and again: fresh memory costs a page fault per page.
    QByteArray chunk(kReadChunk, Qt::Uninitialized);
    qint64 got = 0;
    if (indexed) {
        // Hashing the file costs a fraction of reading its lines.
        TContentHash hash;
        uint64_t size = 0;
        while ((got = file.read(chunk.data(), kReadChunk)) > 0) {
            hash.Add(chunk.constData(), std::size_t(got));
            size += uint64_t(got);
        }
        if (got == 0) {
            if (auto index = TLearnedIndex::Open(indexPath, size, hash.Value())) {
                FIndex = std::move(index);
                FNumWordsLearned = FIndex->Distinct();
                return true;
            }
        }
        file.close();
        if (!file.open(QIODevice::ReadOnly))
            return false;
    }
    FLearned.Reserve(ReserveFor(uint64_t(file.size())));
    TLearnedIndex::TBuilder index;
    const bool buildIndex = indexed && writeIndex;
    TTableReader reader(FLearned, buildIndex ? &index : nullptr);
    // The index names the bytes read here, not those of the first pass: the file may change between.
    TContentHash hash;
    uint64_t size = 0;
    while ((got = file.read(chunk.data(), kReadChunk)) > 0) {
        reader.Feed(QByteArrayView(chunk.constData(), got));
        if (buildIndex) {
            hash.Add(chunk.constData(), std::size_t(got));
            size += uint64_t(got);
        }
    }
    reader.Finish();
    FNumWordsLearned = FLearned.Count();
    if (buildIndex && got == 0)
        index.Write(indexPath, size, hash.Value());
    return true;
}

void TZNTokenizer::Materialize() const
{
    if (!FIndex)
        return;
    const std::unique_ptr<TLearnedIndex> index = std::move(FIndex);
    FLearned.Clear();
    FLearned.Reserve(ReserveFor(index->TableSize()));
    index->Replay([this](QStringView key, uint32_t hash, const TTokenCounts& counts) {
        FLearned.Insert(key, hash, counts);
    });
}
