// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/LargeBlock.h"

#include <QString>
#include <QStringView>
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

// CRC-32 (reflected, polynomial 0xEDB88320, start 0xFFFFFFFF, no final inversion) of the UTF-8 bytes of the
// upper-cased key. The learned-table file order and the scorer's tie-breaks follow from this hash, so it
// must never change.
uint32_t HashTrieCrc32(const char* data, size_t size, uint32_t crc = 0xFFFFFFFFu);

struct THashTrieCrcTable
{
    uint32_t Entries[256];
    constexpr THashTrieCrcTable() : Entries()
    {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int bit = 0; bit < 8; ++bit)
                c = (c & 1u) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
            Entries[i] = c;
        }
    }
};
inline constexpr THashTrieCrcTable kHashTrieCrcTable;

// One byte of HashTrieCrc32, for callers that hash while they copy.
inline uint32_t HashTrieCrcByte(uint32_t crc, unsigned char byte)
{
    return kHashTrieCrcTable.Entries[(crc ^ byte) & 0xFFu] ^ (crc >> 8);
}
uint32_t HashTrieKeyHash(QStringView key);
// The key comparison of the dictionaries: Unicode case folding.
bool HashTrieKeysEqual(QStringView a, QStringView b);

// Memory for the entries, their keys and the trie's nodes, handed out in order and given back only all at
// once. A table of tens of thousands of tokens (read at every start) and the tokens of each message (built
// anew per message) would otherwise cost two heap blocks per token.
class THashTrieArena
{
public:
    THashTrieArena() = default;
    ~THashTrieArena() { Release(0); }
    THashTrieArena(const THashTrieArena&) = delete;
    THashTrieArena& operator=(const THashTrieArena&) = delete;

    void* Allocate(std::size_t size, std::size_t align)
    {
        std::size_t pad = Padding(align);
        if (FLeft < size + pad) {
            NextBlock(size + align);
            pad = Padding(align);
        }
        char* at = FNext + pad;
        FNext = at + size;
        FLeft -= size + pad;
        return at;
    }

    // Room for about `bytes` more; a large table gets one block in huge pages (platform/LargeBlock.h).
    void Reserve(std::size_t bytes)
    {
        if (FLeft >= bytes || bytes < kLargeBlock)
            return;
        const LargeBlock::TBlock large = LargeBlock::Allocate(bytes);
        if (!large.Data)
            return;
        FBlocks.push_back({large.Data, large.Size, true});
        FNext = large.Data;
        FLeft = large.Size;
    }

    // Gives everything back; the first block stays for the next use.
    void Reset()
    {
        if (FBlocks.empty())
            return;
        Release(1);
        FNext = FBlocks.front().Data;
        FLeft = FBlocks.front().Size;
    }

private:
    static constexpr std::size_t kFirstBlock = 16 * 1024;
    static constexpr std::size_t kLargestBlock = 1024 * 1024;
    static constexpr std::size_t kLargeBlock = 1024 * 1024;

    struct TBlock
    {
        char* Data;
        std::size_t Size;
        bool Large;
    };

    std::size_t Padding(std::size_t align) const
    {
        return (align - reinterpret_cast<std::uintptr_t>(FNext) % align) % align;
    }

    void NextBlock(std::size_t atLeast)
    {
        std::size_t size = FBlocks.empty() ? kFirstBlock : std::min(FBlocks.back().Size * 2, kLargestBlock);
        size = std::max(size, atLeast);
        // new[] of char is aligned for any fundamental type.
        FBlocks.push_back({new char[size], size, false});
        FNext = FBlocks.back().Data;
        FLeft = size;
    }

    void Release(std::size_t keep)
    {
        for (std::size_t i = keep; i < FBlocks.size(); ++i) {
            if (FBlocks[i].Large)
                LargeBlock::Free({FBlocks[i].Data, FBlocks[i].Size});
            else
                delete[] FBlocks[i].Data;
        }
        FBlocks.resize(std::min(keep, FBlocks.size()));
    }

    std::vector<TBlock> FBlocks;
    char* FNext = nullptr;
    std::size_t FLeft = 0;
};

// One entry of a slot's chain. Entries and keys live in their dictionary's arena: Key stays valid until the
// dictionary is cleared or destroyed, also after the entry was removed.
template <typename TValue> struct TLinkedItem
{
    static_assert(std::is_trivially_destructible_v<TValue>, "entries are given back without destruction");
    QStringView Key; // spelling of the first insertion
    uint32_t Hash = 0;
    TValue Value{};
    TLinkedItem* Next = nullptr;
};

// A node of 256 slots. A slot is empty, a chain of entries or a child node one level deeper; the low bit
// of the stored pointer tells which.
template <typename TValue> struct TTreeItem
{
    std::array<uintptr_t, 256> Slots{};
};

// The dictionary shape both tables rely on: at depth d the slot index is the lowest byte of the hash rotated
// right by 8 x d; a chain holds at most eight entries (new ones at the front) and the ninth turns the slot
// into a child node. Iteration runs over the slots in order, chains front to back, children in place.
template <typename TValue> class THashTrie
{
public:
    using TItem = TLinkedItem<TValue>;
    using TNode = TTreeItem<TValue>;
    static constexpr int kMaxChain = 8;

    THashTrie() = default;
    THashTrie(const THashTrie&) = delete;
    THashTrie& operator=(const THashTrie&) = delete;

    int Count() const { return FCount; }

    // Room for about `bytes` of entries, keys and nodes, for a table whose size is known before it is
    // filled.
    void Reserve(std::size_t bytes) { FArena.Reserve(bytes); }

    void Clear()
    {
        FRoot.Slots.fill(0);
        FCount = 0;
        FArena.Reset();
    }

    // The entry for key or nullptr.
    TItem* FindItem(QStringView key, uint32_t hash) const
    {
        const TNode* node = &FRoot;
        for (int depth = 0;; ++depth) {
            const uintptr_t slot = node->Slots[SlotIndex(hash, depth)];
            if (IsChild(slot)) {
                node = AsChild(slot);
                continue;
            }
            for (TItem* item = AsChain(slot); item; item = item->Next) {
                if (item->Hash == hash && HashTrieKeysEqual(item->Key, key))
                    return item;
            }
            return nullptr;
        }
    }

    // The entries for many keys at once, as FindItem finds them one by one (nullptr when absent). The
    // memory every lookup needs next is requested for all keys before any is read, so in a large table
    // the cache misses of the lookups overlap instead of adding up.
    void FindMany(const QStringView* keys, const uint32_t* hashes, std::size_t count, TItem** found) const
    {
        std::vector<uintptr_t> at(count); // the slot each lookup has reached
        std::vector<int> depths(count, 0);
        for (std::size_t i = 0; i < count; ++i)
            at[i] = FRoot.Slots[SlotIndex(hashes[i], 0)];
        for (bool deeper = true; deeper;) {
            deeper = false;
            for (std::size_t i = 0; i < count; ++i) {
                if (IsChild(at[i])) {
                    __builtin_prefetch(&AsChild(at[i])->Slots[SlotIndex(hashes[i], depths[i] + 1)]);
                    deeper = true;
                }
            }
            for (std::size_t i = 0; i < count; ++i) {
                if (IsChild(at[i])) {
                    ++depths[i];
                    at[i] = AsChild(at[i])->Slots[SlotIndex(hashes[i], depths[i])];
                }
            }
        }
        for (std::size_t i = 0; i < count; ++i) {
            if (at[i] != 0)
                __builtin_prefetch(AsChain(at[i]));
        }
        for (std::size_t i = 0; i < count; ++i) {
            found[i] = nullptr;
            for (TItem* item = AsChain(at[i]); item; item = item->Next) {
                if (item->Hash == hashes[i] && HashTrieKeysEqual(item->Key, keys[i])) {
                    found[i] = item;
                    break;
                }
            }
        }
    }

    // The existing entry for key, or a new one with a default value; *added tells which.
    TItem* FindOrAdd(QStringView key, uint32_t hash, bool* added)
    {
        if (TItem* item = FindItem(key, hash)) {
            *added = false;
            return item;
        }
        char16_t* keyData = static_cast<char16_t*>(
            FArena.Allocate(sizeof(char16_t) * std::size_t(key.size()), alignof(char16_t)));
        if (!key.isEmpty())
            std::memcpy(keyData, key.utf16(), sizeof(char16_t) * std::size_t(key.size()));
        TItem* item = new (FArena.Allocate(sizeof(TItem), alignof(TItem))) TItem;
        item->Key = QStringView(keyData, key.size());
        item->Hash = hash;
        Place(&FRoot, 0, item);
        ++FCount;
        *added = true;
        return item;
    }

    bool Remove(QStringView key, uint32_t hash)
    {
        TNode* node = &FRoot;
        for (int depth = 0;; ++depth) {
            uintptr_t& slot = node->Slots[SlotIndex(hash, depth)];
            if (IsChild(slot)) {
                node = AsChild(slot);
                continue;
            }
            TItem* previous = nullptr;
            for (TItem* item = AsChain(slot); item; previous = item, item = item->Next) {
                if (item->Hash != hash || !HashTrieKeysEqual(item->Key, key))
                    continue;
                if (previous)
                    previous->Next = item->Next;
                else
                    slot = reinterpret_cast<uintptr_t>(item->Next);
                --FCount;
                return true;
            }
            return false;
        }
    }

    // Calls visit(const TItem&) for every entry in iteration order.
    template <typename TVisit> void ForEach(TVisit&& visit) const { Walk(FRoot, visit); }

    static size_t SlotIndex(uint32_t hash, int depth)
    {
        const unsigned shift = (8u * static_cast<unsigned>(depth)) & 31u;
        const uint32_t rotated = shift == 0 ? hash : (hash >> shift) | (hash << (32u - shift));
        return rotated & 0xFFu;
    }

private:
    static bool IsChild(uintptr_t slot) { return (slot & 1u) != 0; }
    static TNode* AsChild(uintptr_t slot) { return reinterpret_cast<TNode*>(slot & ~uintptr_t(1)); }
    static TItem* AsChain(uintptr_t slot) { return reinterpret_cast<TItem*>(slot); }

    // Links a new entry (known not to be present) into the trie below node.
    void Place(TNode* node, int depth, TItem* item)
    {
        for (;;) {
            uintptr_t& slot = node->Slots[SlotIndex(item->Hash, depth)];
            if (IsChild(slot)) {
                node = AsChild(slot);
                ++depth;
                continue;
            }
            TItem* head = AsChain(slot);
            int length = 0;
            bool sameHash = true;
            for (TItem* it = head; it; it = it->Next) {
                ++length;
                sameHash = sameHash && it->Hash == item->Hash;
            }
            // Keys whose whole hash is equal cannot be told apart by a deeper node; their chain grows
            // instead of splitting forever.
            if (length < kMaxChain || sameHash) {
                item->Next = head;
                slot = reinterpret_cast<uintptr_t>(item);
                return;
            }
            TNode* child = new (FArena.Allocate(sizeof(TNode), alignof(TNode))) TNode;
            for (TItem* it = head; it;) {
                TItem* next = it->Next;
                Place(child, depth + 1, it);
                it = next;
            }
            slot = reinterpret_cast<uintptr_t>(child) | 1u;
            node = child;
            ++depth;
        }
    }

    template <typename TVisit> static void Walk(const TNode& node, TVisit& visit)
    {
        for (const uintptr_t slot : node.Slots) {
            if (IsChild(slot)) {
                Walk(*AsChild(slot), visit);
                continue;
            }
            for (const TItem* item = AsChain(slot); item; item = item->Next)
                visit(static_cast<const TItem&>(*item));
        }
    }

    TNode FRoot;
    int FCount = 0;
    THashTrieArena FArena;
};

// The case-insensitive string dictionary of the content filter: keys keep the spelling of their first
// insertion, inserting an existing key replaces its value.
template <typename TValue> class TStringHashTrie : public THashTrie<TValue>
{
public:
    using typename THashTrie<TValue>::TItem;

    TValue* Find(QStringView key) const
    {
        TItem* item = this->FindItem(key, HashTrieKeyHash(key));
        return item ? &item->Value : nullptr;
    }
    bool Contains(QStringView key) const { return Find(key) != nullptr; }
    // True when the key was new.
    bool Insert(QStringView key, const TValue& value)
    {
        bool added = false;
        THashTrie<TValue>::FindOrAdd(key, HashTrieKeyHash(key), &added)->Value = value;
        return added;
    }
    // The same with the key's hash already known; it must be HashTrieKeyHash(key).
    bool Insert(QStringView key, uint32_t hash, const TValue& value)
    {
        bool added = false;
        THashTrie<TValue>::FindOrAdd(key, hash, &added)->Value = value;
        return added;
    }
    TItem* FindOrAdd(QStringView key, bool* added)
    {
        return THashTrie<TValue>::FindOrAdd(key, HashTrieKeyHash(key), added);
    }
    bool Remove(QStringView key) { return THashTrie<TValue>::Remove(key, HashTrieKeyHash(key)); }
};
