// SPDX-License-Identifier: GPL-3.0-or-later
#include "classify/HashTrie.h"

#include "PrintTo.h"

#include <QStringList>
#include <algorithm>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace {
QStringList Keys(const THashTrie<int>& trie)
{
    QStringList keys;
    trie.ForEach([&](const auto& item) { keys.append(item.Key.toString()); });
    return keys;
}

void Add(THashTrie<int>& trie, const QString& key, uint32_t hash)
{
    bool added = false;
    trie.FindOrAdd(key, hash, &added)->Value = 1;
    ASSERT_TRUE(added) << key.toStdString();
}
} // namespace

// Known answers: the standard check value of CRC-32 is 0xCBF43926 after the final inversion, which this
// hash leaves out.
TEST(HashTrieHash, Crc32WithoutFinalInversion)
{
    EXPECT_EQ(HashTrieCrc32("123456789", 9), 0x340BC6D9u);
    EXPECT_EQ(HashTrieCrc32("", 0), 0xFFFFFFFFu);
}

TEST(HashTrieHash, KeyIsUpperCasedUtf8)
{
    EXPECT_EQ(HashTrieKeyHash(u"viagra"), HashTrieCrc32("VIAGRA", 6));
    EXPECT_EQ(HashTrieKeyHash(u"ViAgRa"), HashTrieKeyHash(u"VIAGRA"));
    // Non-ASCII keys hash their upper-cased UTF-8 bytes: "ä" -> "Ä" = C3 84.
    EXPECT_EQ(HashTrieKeyHash(u"k\u00E4se"), HashTrieCrc32("K\xC3\x84SE", 5));
}

// The key comparison folds ASCII itself and leaves everything from the first other unit to Qt: it must
// agree with Qt's case-insensitive comparison of equally long keys.
TEST(HashTrieHash, KeysEqualAsQtFoldingDecides)
{
    const std::pair<QString, QString> pairs[] = {
        {QStringLiteral("Viagra"), QStringLiteral("vIAGRA")},
        {QStringLiteral("abc"), QStringLiteral("abd")},
        {QStringLiteral("a[c"), QStringLiteral("a{c")},   // '[' and '{' differ by the ASCII case bit
        {QStringLiteral("@home"), QStringLiteral("`home")}, // so do '@' and '`'
        {QStringLiteral("kelvin"), QStringLiteral("\u212Aelvin")},
        {QStringLiteral("sun"), QStringLiteral("\u017Fun")},
        {QStringLiteral("Gr\u00FC\u00DFe"), QStringLiteral("GR\u00DC\u00DFE")},
        {QStringLiteral("Gr\u00FC\u00DFe"), QStringLiteral("GR\u00DCSSE")},
        {QStringLiteral("x\U0001D400"), QStringLiteral("X\U0001D400")},
        {QStringLiteral("abc"), QStringLiteral("ab")},
        {QString(), QString()},
    };
    for (const auto& [a, b] : pairs) {
        const bool qt = a.size() == b.size() && a.compare(b, Qt::CaseInsensitive) == 0;
        EXPECT_EQ(HashTrieKeysEqual(a, b), qt) << a.toStdString() << " / " << b.toStdString();
        EXPECT_EQ(HashTrieKeysEqual(b, a), qt) << b.toStdString() << " / " << a.toStdString();
    }
    EXPECT_TRUE(HashTrieKeysEqual(u"Viagra", u"vIAGRA"));
    EXPECT_FALSE(HashTrieKeysEqual(u"a[c", u"a{c"));
}

TEST(HashTrie, ChainKeepsNewestFirstAndNinthEntrySplitsInInsertionOrder)
{
    // Nine keys share the lowest hash byte 0x05; their second bytes decide the child slots, and two pairs
    // share a second byte as well.
    const uint32_t second[9] = {0x30, 0x10, 0x30, 0x20, 0x01, 0x10, 0x40, 0x02, 0x10};
    THashTrie<int> trie;
    for (int i = 0; i < 8; ++i)
        Add(trie, QStringLiteral("k%1").arg(i + 1), (second[i] << 8) | 0x05);
    EXPECT_EQ(Keys(trie), QStringList({QStringLiteral("k8"), QStringLiteral("k7"), QStringLiteral("k6"),
                                       QStringLiteral("k5"), QStringLiteral("k4"), QStringLiteral("k3"),
                                       QStringLiteral("k2"), QStringLiteral("k1")}));
    Add(trie, QStringLiteral("k9"), (second[8] << 8) | 0x05);
    // The child receives k8..k1 (front to back) and then k9, each at the front of its slot: by second byte,
    // and within one slot k9 first, then the old entries in their original insertion order.
    EXPECT_EQ(Keys(trie), QStringList({QStringLiteral("k5"), QStringLiteral("k8"), QStringLiteral("k9"),
                                       QStringLiteral("k2"), QStringLiteral("k6"), QStringLiteral("k4"),
                                       QStringLiteral("k1"), QStringLiteral("k3"), QStringLiteral("k7")}));
    EXPECT_EQ(trie.Count(), 9);
    for (int i = 0; i < 9; ++i)
        EXPECT_NE(trie.FindItem(QStringLiteral("k%1").arg(i + 1), (second[i] << 8) | 0x05), nullptr);
}

TEST(HashTrie, ChildNodesVisitedInPlaceAndDeeperLevelsUseRotatedHash)
{
    THashTrie<int> trie;
    Add(trie, QStringLiteral("before"), 0x04);
    Add(trie, QStringLiteral("after"), 0x06);
    // Nine keys equal in the two lowest bytes split twice; depth 2 sorts by the third byte.
    for (int i = 0; i < 9; ++i)
        Add(trie, QStringLiteral("d%1").arg(i), (uint32_t(8 - i) << 16) | 0x0705);
    const QStringList keys = Keys(trie);
    ASSERT_EQ(keys.size(), 11);
    EXPECT_EQ(keys.first(), QStringLiteral("before"));
    EXPECT_EQ(keys.last(), QStringLiteral("after"));
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(keys[1 + i], QStringLiteral("d%1").arg(8 - i));
    EXPECT_EQ(THashTrie<int>::SlotIndex(0x11223344u, 0), 0x44u);
    EXPECT_EQ(THashTrie<int>::SlotIndex(0x11223344u, 1), 0x33u);
    EXPECT_EQ(THashTrie<int>::SlotIndex(0x11223344u, 3), 0x11u);
    EXPECT_EQ(THashTrie<int>::SlotIndex(0x11223344u, 4), 0x44u);
}

TEST(HashTrie, KeysWithTheSameWholeHashShareOneLongChain)
{
    // Splitting cannot separate them at any depth; the chain grows instead of recursing forever.
    THashTrie<int> trie;
    for (int i = 0; i < 20; ++i)
        Add(trie, QStringLiteral("same%1").arg(i), 0xABCDEF01u);
    Add(trie, QStringLiteral("other"), 0x12CDEF01u);
    EXPECT_EQ(trie.Count(), 21);
    for (int i = 0; i < 20; ++i)
        EXPECT_NE(trie.FindItem(QStringLiteral("same%1").arg(i), 0xABCDEF01u), nullptr);
    EXPECT_TRUE(trie.Remove(QStringLiteral("same7"), 0xABCDEF01u));
    EXPECT_EQ(trie.FindItem(QStringLiteral("same7"), 0xABCDEF01u), nullptr);
    EXPECT_EQ(Keys(trie).size(), 20);
}

TEST(StringHashTrie, CaseInsensitiveKeysKeepFirstSpellingAndReplaceValue)
{
    TStringHashTrie<int> trie;
    EXPECT_TRUE(trie.Insert(u"Viagra", 1));
    EXPECT_FALSE(trie.Insert(u"VIAGRA", 2));
    EXPECT_FALSE(trie.Insert(u"viagra", 3));
    EXPECT_TRUE(trie.Insert(u"Gr\u00FC\u00DFe", 4));
    EXPECT_FALSE(trie.Insert(u"GR\u00DC\u00DFE", 5));
    EXPECT_EQ(trie.Count(), 2);
    ASSERT_NE(trie.Find(u"vIaGrA"), nullptr);
    EXPECT_EQ(*trie.Find(u"vIaGrA"), 3);
    EXPECT_EQ(*trie.Find(u"gr\u00FC\u00DFe"), 5);
    QStringList keys;
    trie.ForEach([&](const auto& item) { keys.append(item.Key.toString()); });
    EXPECT_TRUE(keys.contains(QStringLiteral("Viagra")));
    EXPECT_TRUE(keys.contains(QStringLiteral("Gr\u00FC\u00DFe")));
    EXPECT_TRUE(trie.Remove(u"VIAGRA"));
    EXPECT_FALSE(trie.Contains(u"viagra"));
    EXPECT_EQ(trie.Count(), 1);
}

TEST(StringHashTrie, ManyKeysStayFindableAndIterationVisitsEachOnce)
{
    TStringHashTrie<int> trie;
    for (int i = 0; i < 20000; ++i)
        trie.Insert(QStringLiteral("token%1").arg(i), i);
    EXPECT_EQ(trie.Count(), 20000);
    for (int i = 0; i < 20000; i += 7)
        ASSERT_EQ(*trie.Find(QStringLiteral("TOKEN%1").arg(i)), i);
    std::vector<int> seen;
    trie.ForEach([&](const auto& item) { seen.push_back(item.Value); });
    std::sort(seen.begin(), seen.end());
    ASSERT_EQ(seen.size(), 20000u);
    for (int i = 0; i < 20000; ++i)
        ASSERT_EQ(seen[static_cast<size_t>(i)], i);
    trie.Clear();
    EXPECT_EQ(trie.Count(), 0);
    EXPECT_FALSE(trie.Contains(u"token1"));
}

// The dictionary keeps its own copy of each key in its arena: the caller's text may go away, the arena grows
// over many blocks (also for a key longer than what a block has left) and is reused after Clear.
TEST(StringHashTrie, KeysAreCopiedAndOutliveTheirSourceAcrossClear)
{
    TStringHashTrie<int> trie;
    for (int round = 0; round < 2; ++round) {
        const QString prefix = round == 0 ? QStringLiteral("Erst") : QStringLiteral("Dann");
        for (int i = 0; i < 3000; ++i) {
            QString key = prefix + QString(i % 50 + 1, QChar(u'a' + i % 26)) + QString::number(i);
            trie.Insert(key, i);
            key.fill(u'#'); // the caller's buffer changes after the insertion
        }
        const QString longKey(1200, u'L');
        trie.Insert(longKey, -1);
        QStringList spelled;
        trie.ForEach([&](const auto& item) {
            if (item.Value >= 0)
                spelled.append(item.Key.toString());
        });
        ASSERT_EQ(spelled.size(), 3000);
        for (const QString& key : spelled)
            ASSERT_TRUE(key.startsWith(prefix)) << key.toStdString();
        EXPECT_EQ(*trie.Find(prefix.toUpper() + QStringLiteral("A2600")), 2600);
        EXPECT_EQ(*trie.Find(longKey), -1);
        EXPECT_TRUE(trie.Remove(longKey));
        EXPECT_TRUE(trie.Insert(longKey.toLower(), -2)); // removed, so new with the new spelling
        EXPECT_EQ(*trie.Find(longKey), -2);
        trie.Clear();
        EXPECT_EQ(trie.Count(), 0);
    }
}

// The batched lookup of the scorer must find what single lookups find, at every depth of the trie.
TEST(StringHashTrie, FindManyFindsWhatFindItemFinds)
{
    TStringHashTrie<int> trie;
    for (int i = 0; i < 20000; ++i)
        trie.Insert(QStringLiteral("token%1").arg(i), i);
    bool added = false;
    for (int i = 0; i < 20; ++i) // one long chain of equal whole hashes
        trie.THashTrie<int>::FindOrAdd(QStringLiteral("same%1").arg(i), 0xABCDEF01u, &added)->Value = -i;
    QStringList wanted;
    std::vector<uint32_t> hashes;
    for (int i = 0; i < 25000; i += 97) {
        wanted.append(QStringLiteral("TOKEN%1").arg(i)); // beyond 20000: absent
        hashes.push_back(HashTrieKeyHash(wanted.last()));
    }
    for (int i = 0; i < 22; i += 3) {
        wanted.append(QStringLiteral("same%1").arg(i));
        hashes.push_back(0xABCDEF01u);
    }
    wanted.append(QString());
    hashes.push_back(HashTrieKeyHash(QString()));
    std::vector<QStringView> keys(wanted.begin(), wanted.end());
    std::vector<THashTrie<int>::TItem*> found(keys.size(), nullptr);
    trie.FindMany(keys.data(), hashes.data(), keys.size(), found.data());
    int present = 0;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(found[i], trie.FindItem(keys[i], hashes[i])) << keys[i].toString().toStdString();
        present += found[i] != nullptr;
    }
    EXPECT_EQ(present, 207 + 7);
}

TEST(StringHashTrie, RealCrcCollisionsInLowestBytePastEightEntries)
{
    // Nine words whose hashes share the lowest byte, found by search so the real CRC decides.
    QStringList words;
    for (int i = 0; words.size() < 9; ++i) {
        const QString word = QStringLiteral("wort%1").arg(i);
        if ((HashTrieKeyHash(word) & 0xFFu) == 0x5Au)
            words.append(word);
    }
    TStringHashTrie<int> trie;
    for (const QString& word : words)
        trie.Insert(word, 0);
    // Expected: ordered by the second hash byte; within one slot the ninth word first, then the others in
    // insertion order (they were moved into the child newest first, each to the front).
    std::vector<std::pair<uint32_t, int>> order;
    for (int i = 0; i < 9; ++i)
        order.emplace_back((HashTrieKeyHash(words[i]) >> 8) & 0xFFu, i == 8 ? -1 : i);
    std::stable_sort(order.begin(), order.end());
    QStringList expected;
    for (const auto& [byte, rank] : order)
        expected.append(words[rank < 0 ? 8 : rank]);
    QStringList keys;
    trie.ForEach([&](const auto& item) { keys.append(item.Key.toString()); });
    EXPECT_EQ(keys, expected);
}
