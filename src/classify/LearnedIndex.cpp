// SPDX-License-Identifier: GPL-3.0-or-later
#include "classify/LearnedIndex.h"

#include "classify/HashTrie.h"
#include "storage/CompleteFile.h"

#include <QFile>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

// The file: this header, the records, the slots (record number + 1, 0 for empty; linear probing from the
// hash's low bits; each token's last triple), the key pool. Native byte order: the file never leaves the
// machine that wrote it, and another layout fails the magic or the sizes.
struct TLearnedIndexHeader
{
    char Magic[8];
    // Every record the builder added, repeated tokens included; the slots point at only some of
    // them.
    uint32_t RecordCount;
    // A power of two, so a hash is reduced to a slot by masking with SlotCount - 1.
    uint32_t SlotCount;
    uint64_t KeyUnits;
    // Size and hash of the table the index was built from; Open refuses a file whose pair differs
    // from the caller's.
    uint64_t TableSize;
    uint64_t TableHash;
    // Sums of the counts of the records the slots point at, so each token's last triple counts
    // once.
    int64_t GoodTotal;
    int64_t BadTotal;
    // Number of occupied slots, that is of different tokens; Open requires it to be below
    // SlotCount and at most RecordCount.
    uint32_t Distinct;
    uint32_t RecordSize;
};
// The fields are ordered without padding: 8 + 2×4 + 3×8 + 2×8 + 2×4 = 64 bytes.
static_assert(sizeof(TLearnedIndexHeader) == 64);
static_assert(sizeof(TLearnedIndex::TRecord) == 20);

namespace {
constexpr char kMagic[8] = {'P', 'r', 'a', 'v', 'A', 'F', 'X', '1'};
constexpr uint32_t kMaxRecords = 1u << 28;
constexpr uint32_t kMaxSlots = 1u << 30;

constexpr uint64_t kPrime1 = 0x9E3779B185EBCA87u;
constexpr uint64_t kPrime2 = 0xC2B2AE3D27D4EB4Fu;
constexpr uint64_t kPrime3 = 0x165667B19E3779F9u;

// bits must lie in 1..63, since a shift by 64 is undefined; every call passes a constant in that
// range.
uint64_t Rotate(uint64_t value, int bits)
{
    return (value << bits) | (value >> (64 - bits));
}

uint64_t Round(uint64_t lane, uint64_t input)
{
    return Rotate(lane + input * kPrime2, 31) * kPrime1;
}

// Exact size of a file: 3 records, 16 slots and 10 key units give 64 + 60 + 64 + 20 = 208 bytes.
uint64_t FileBytes(uint32_t records, uint32_t slotCount, uint64_t keyUnits)
{
    return sizeof(TLearnedIndexHeader) + uint64_t(records) * sizeof(TLearnedIndex::TRecord) +
           uint64_t(slotCount) * sizeof(uint32_t) + keyUnits * sizeof(char16_t);
}

} // namespace

void TContentHash::Block(const unsigned char* block)
{
    Blocks(block, 1);
}

// The four lanes stay in registers over a run of blocks.
void TContentHash::Blocks(const unsigned char* at, std::size_t count)
{
    // Each block supplies four 64-bit words, one per lane, copied with memcpy so the input need
    // not be aligned.
    uint64_t lanes[4] = {FLanes[0], FLanes[1], FLanes[2], FLanes[3]};
    for (; count > 0; --count, at += sizeof FPending) {
        for (int lane = 0; lane < 4; ++lane) {
            uint64_t word;
            std::memcpy(&word, at + 8 * lane, sizeof word);
            lanes[lane] = Round(lanes[lane], word);
        }
    }
    std::memcpy(FLanes, lanes, sizeof lanes);
}

// Splits the input into whole blocks and a tail kept in FPending, so data fed in several calls
// hashes the same as in one call.
void TContentHash::Add(const char* data, std::size_t size)
{
    const auto* at = reinterpret_cast<const unsigned char*>(data);
    FTotal += size;
    if (FPendingSize > 0) {
        // First complete a block begun by an earlier call; if the new bytes do not fill it, all of
        // them are used up.
        const std::size_t take = std::min(size, sizeof FPending - FPendingSize);
        std::memcpy(FPending + FPendingSize, at, take);
        FPendingSize += take;
        at += take;
        size -= take;
        if (FPendingSize < sizeof FPending)
            return;
        Block(FPending);
        FPendingSize = 0;
    }
    const std::size_t blocks = size / sizeof FPending;
    Blocks(at, blocks);
    at += blocks * sizeof FPending;
    size -= blocks * sizeof FPending;
    std::memcpy(FPending, at, size);
    FPendingSize = size;
}

// Reads the state without changing it, so Add may continue afterwards. Lanes, total length and
// each pending tail byte are mixed in, then shift-multiply steps spread the bits.
uint64_t TContentHash::Value() const
{
    uint64_t hash =
        Rotate(FLanes[0], 1) + Rotate(FLanes[1], 7) + Rotate(FLanes[2], 12) + Rotate(FLanes[3], 18);
    hash = (hash ^ Round(0, FTotal)) * kPrime1;
    for (std::size_t i = 0; i < FPendingSize; ++i)
        hash = Rotate(hash ^ (FPending[i] * kPrime3), 11) * kPrime1;
    hash ^= hash >> 33;
    hash *= kPrime2;
    hash ^= hash >> 29;
    hash *= kPrime3;
    return hash ^ (hash >> 32);
}

TLearnedIndex::~TLearnedIndex()
{
    if (FMap)
        ::munmap(const_cast<void*>(FMap), FMapSize);
}

// Any failure returns nullptr. The descriptor is closed right after mmap, which keeps the mapping
// alive; a file shorter than the header is never mapped.
std::unique_ptr<TLearnedIndex> TLearnedIndex::Open(const QString& path, uint64_t tableSize,
                                                   uint64_t tableHash)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat info = {};
    void* map = MAP_FAILED;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
        info.st_size >= off_t(sizeof(TLearnedIndexHeader)))
        map = ::mmap(nullptr, std::size_t(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (map == MAP_FAILED)
        return nullptr;
    // The map is handed to the index before the checks, so an early return unmaps it through the
    // destructor.
    std::unique_ptr<TLearnedIndex> index(new TLearnedIndex);
    index->FMap = map;
    index->FMapSize = std::size_t(info.st_size);
    const auto* header = static_cast<const TLearnedIndexHeader*>(map);
    const uint32_t slotCount = header->SlotCount;
    // The slot count must be a power of two for masking, the file size must equal FileBytes
    // exactly, and the table pair must be the caller's.
    if (std::memcmp(header->Magic, kMagic, sizeof kMagic) != 0 || header->RecordSize != sizeof(TRecord) ||
        header->RecordCount > kMaxRecords || slotCount == 0 || slotCount > kMaxSlots ||
        (slotCount & (slotCount - 1)) != 0 || header->Distinct > header->RecordCount ||
        header->Distinct >= slotCount || header->KeyUnits > std::numeric_limits<uint32_t>::max() ||
        FileBytes(header->RecordCount, slotCount, header->KeyUnits) != index->FMapSize ||
        header->TableSize != tableSize || header->TableHash != tableHash)
        return nullptr;
    const auto* base = static_cast<const char*>(map);
    index->FHeader = header;
    index->FRecordCount = header->RecordCount;
    index->FRecords = reinterpret_cast<const TRecord*>(base + sizeof(TLearnedIndexHeader));
    // Records, slots and key pool follow the header in the order Write appends them.
    index->FSlots = reinterpret_cast<const uint32_t*>(index->FRecords + header->RecordCount);
    index->FKeys = reinterpret_cast<const char16_t*>(index->FSlots + slotCount);
    index->FSlotMask = slotCount - 1;
    index->FKeyUnits = header->KeyUnits;
    return index;
}

// Linear probing from hash & FSlotMask: an empty slot or an out-of-range entry ends the search,
// and a key is compared only after KeyInBounds accepts its record.
const TTokenCounts* TLearnedIndex::Find(QStringView key, uint32_t hash) const
{
    // A damaged file can neither read outside the map nor probe forever.
    for (uint32_t probe = 0, slot = hash & FSlotMask; probe <= FSlotMask;
         ++probe, slot = (slot + 1) & FSlotMask) {
        const uint32_t entry = FSlots[slot];
        if (entry == 0 || entry > FRecordCount)
            return nullptr;
        const TRecord& record = FRecords[entry - 1];
        if (record.Hash == hash && KeyInBounds(record) &&
            HashTrieKeysEqual(QStringView(FKeys + record.KeyOffset, qsizetype(record.KeySize)), key))
            return &record.Counts;
    }
    return nullptr;
}

int TLearnedIndex::Distinct() const
{
    return int(FHeader->Distinct);
}

int64_t TLearnedIndex::GoodTotal() const
{
    return FHeader->GoodTotal;
}

int64_t TLearnedIndex::BadTotal() const
{
    return FHeader->BadTotal;
}

uint64_t TLearnedIndex::TableSize() const
{
    return FHeader->TableSize;
}

// Records are only appended, repeats included; each key goes to the end of the pool, so "Geld"
// then "Spam" get offsets 0 and 4.
void TLearnedIndex::TBuilder::Add(QStringView key, uint32_t hash, const TTokenCounts& counts)
{
    FRecords.push_back({hash, counts, uint32_t(FKeys.size()), uint32_t(key.size())});
    FKeys.append(reinterpret_cast<const char16_t*>(key.utf16()), std::size_t(key.size()));
}

bool TLearnedIndex::TBuilder::Write(const QString& path, uint64_t tableSize, uint64_t tableHash) const
{
    if (FRecords.size() >= kMaxRecords || FKeys.size() > std::numeric_limits<uint32_t>::max())
        return false;
    // Smallest power of two of at least 16 and twice the records, so the table is at most half
    // full: 20 records give 64 slots.
    uint32_t slotCount = 16;
    while (slotCount < 2 * FRecords.size())
        slotCount *= 2;
    // The table keeps one entry per token (the first spelling, the last counts); a token is found by any
    // spelling, so the slot points at its last triple.
    std::vector<uint32_t> slotTable(slotCount, 0);
    const uint32_t mask = slotCount - 1;
    uint32_t distinct = 0;
    const auto keyOf = [this](const TRecord& record) {
        return QStringView(FKeys.data() + record.KeyOffset, qsizetype(record.KeySize));
    };
    // A later record of the same token, in any spelling, takes over its slot; only a newly filled
    // slot raises distinct.
    for (uint32_t i = 0; i < FRecords.size(); ++i) {
        const TRecord& record = FRecords[i];
        uint32_t slot = record.Hash & mask;
        for (;; slot = (slot + 1) & mask) {
            if (slotTable[slot] == 0) {
                ++distinct;
                break;
            }
            const TRecord& other = FRecords[slotTable[slot] - 1];
            if (other.Hash == record.Hash && HashTrieKeysEqual(keyOf(other), keyOf(record)))
                break;
        }
        slotTable[slot] = i + 1;
    }
    TLearnedIndexHeader header = {};
    std::memcpy(header.Magic, kMagic, sizeof kMagic);
    header.RecordCount = uint32_t(FRecords.size());
    header.SlotCount = slotCount;
    header.KeyUnits = FKeys.size();
    header.TableSize = tableSize;
    header.TableHash = tableHash;
    header.Distinct = distinct;
    header.RecordSize = sizeof(TRecord);
    // Only records a slot points at are summed, so each token's counts enter once.
    for (const uint32_t entry : slotTable) {
        if (entry != 0) {
            header.GoodTotal += FRecords[entry - 1].Counts.Good;
            header.BadTotal += FRecords[entry - 1].Counts.Bad;
        }
    }

    // Whole or not at all, owner-only (it holds the learned words), renamed over the old one: a reader maps
    // either the old file or the new one.
    QByteArray content;
    content.reserve(qsizetype(FileBytes(header.RecordCount, slotCount, header.KeyUnits)));
    const auto append = [&content](const void* data, std::size_t size) {
        content.append(static_cast<const char*>(data), qsizetype(size));
    };
    append(&header, sizeof header);
    append(FRecords.data(), FRecords.size() * sizeof(TRecord));
    append(slotTable.data(), slotTable.size() * sizeof(uint32_t));
    append(FKeys.data(), FKeys.size() * sizeof(char16_t));
    return WriteCompleteFile(path, content, nullptr);
}
