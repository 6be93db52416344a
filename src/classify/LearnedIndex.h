// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringView>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Learned counts of one token.
struct TTokenCounts
{
    int32_t Good = 0;
    int32_t Bad = 0;
};

// A 64-bit hash of a byte stream fed in pieces; names the exact content of a learned-table file.
class TContentHash
{
public:
    void Add(const char* data, std::size_t size);
    uint64_t Value() const;

private:
    void Block(const unsigned char* block);
    void Blocks(const unsigned char* at, std::size_t count);

    uint64_t FLanes[4] = {0x9E3779B185EBCA87u, 0xC2B2AE3D27D4EB4Fu, 0x165667B19E3779F9u, 0x85EBCA77C2B2AE63u};
    unsigned char FPending[32] = {};
    std::size_t FPendingSize = 0;
    uint64_t FTotal = 0;
};

// The learned table of one table file as a file that is mapped, not read: a run that only looks tokens up
// (a mail filter starting the program once per message) finds them here instead of reading and placing
// tens of thousands of lines. It holds the triples in the order a read of the table file inserts them, so
// the full table built from it is the one the file gives, and a hash table of the tokens for lookups. It
// belongs to exactly one content of the table file (size and content hash); any other content ignores it.
class TLearnedIndex
{
public:
    struct TRecord
    {
        uint32_t Hash;
        TTokenCounts Counts;
        uint32_t KeyOffset; // in UTF-16 units into the key pool
        uint32_t KeySize;
    };

    ~TLearnedIndex();
    TLearnedIndex(const TLearnedIndex&) = delete;
    TLearnedIndex& operator=(const TLearnedIndex&) = delete;

    // The index at path when it is whole and belongs to a table file of these bytes; else nullptr.
    static std::unique_ptr<TLearnedIndex> Open(const QString& path, uint64_t tableSize, uint64_t tableHash);

    // The learned counts of key (hash: HashTrieKeyHash(key)), as the table would find them; nullptr when
    // unknown.
    const TTokenCounts* Find(QStringView key, uint32_t hash) const;
    int Distinct() const;
    int64_t GoodTotal() const;
    int64_t BadTotal() const;
    uint64_t TableSize() const;

    // Calls insert(key, hash, counts) for every triple in the order the table file gives them.
    template <typename TInsert> void Replay(TInsert&& insert) const
    {
        for (uint32_t i = 0; i < FRecordCount; ++i) {
            const TRecord& record = FRecords[i];
            if (!KeyInBounds(record))
                continue;
            insert(QStringView(FKeys + record.KeyOffset, qsizetype(record.KeySize)), record.Hash,
                   record.Counts);
        }
    }

    // Collects the triples a table file gives, in order, and writes their index.
    class TBuilder
    {
    public:
        void Add(QStringView key, uint32_t hash, const TTokenCounts& counts);
        // Replaces the index at path (written beside it and renamed, readable by the owner only); false
        // when it could not be written.
        bool Write(const QString& path, uint64_t tableSize, uint64_t tableHash) const;

    private:
        std::vector<TRecord> FRecords;
        std::u16string FKeys;
    };

private:
    TLearnedIndex() = default;
    bool KeyInBounds(const TRecord& record) const
    {
        return record.KeyOffset <= FKeyUnits && record.KeySize <= FKeyUnits - record.KeyOffset;
    }

    const void* FMap = nullptr;
    std::size_t FMapSize = 0;
    const struct TLearnedIndexHeader* FHeader = nullptr;
    const TRecord* FRecords = nullptr;
    const uint32_t* FSlots = nullptr;
    const char16_t* FKeys = nullptr;
    uint32_t FRecordCount = 0;
    uint32_t FSlotMask = 0;
    uint64_t FKeyUnits = 0;
};
