// SPDX-License-Identifier: GPL-3.0-or-later
#include "mime/AddressParser.h"

#include "PrintTo.h"
#include "model/TMailInformation.h"

#include <gtest/gtest.h>

namespace {
// One table row: the header value given to ParseAddress, the address and display name it must
// yield, and a label printed with any failing expectation.
struct TAddressCase
{
    const char* Name;
    const char* Value;
    const char* Address;
    const char* DisplayName;
};

const TAddressCase kCases[] = {
    {"two-word name and angle address", "Hans Müller <hans@x.de>", "hans@x.de", "Hans Müller"},
    {"quoted name with comma", "\"Doe, John\" <jd@x.de>", "jd@x.de", "Doe, John"},
    {"address with trailing comment", "jd@x.de (John Doe)", "jd@x.de", ""},
    {"bare address", "jd@x.de", "jd@x.de", ""},
    {"two words without address", "Hans Müller", "", "Hans "},
    {"single word without special characters", "nobody", "nobody", ""},
    {"empty", "", "", ""},
    {"blanks only", "   \t ", "", ""},
    {"angle address only", "<jd@x.de>", "jd@x.de", ""},
    {"name glued to the angle", "Hans<jd@x.de>", "jd@x.de", "Hans"},
    {"surrounding and inner blanks", "  Anna   <a@b.de>  ", "a@b.de", "Anna"},
    {"tab before the angle", "Anna\t<a@b.de>", "a@b.de", "Anna"},
    {"dotted local part and domain in angles", "Max <max.mustermann@mail.example.com>",
     "max.mustermann@mail.example.com", "Max"},
    {"dotted bare address", "max.m@sub.x.de", "max.m@sub.x.de", ""},
    {"leading comment before a bare address", "(Werbung) info@shop.de", "info@shop.de", ""},
    {"comment between name and angle address", "Anna (Büro) <a@b.de>", "a@b.de", "Anna"},
    {"at sign inside a quoted name", "\"a@b\" <c@d.de>", "c@d.de", "a@b"},
    {"second address after the angle stops the parse", "<a@b.de> x@y.de", "a@b.de", ""},
    {"escaped quote inside a quoted name", "\"Jo \\\"Q\\\"\" <jq@x.de>", "jq@x.de", "Jo \"Q\""},
    {"unterminated angle", "Anna <a@b.de", "a@b.", "Anna"},
    {"unterminated quote", "\"Anna <a@b.de>", "", ""},
};
} // namespace

TEST(ParseAddress, Table)
{
    for (const TAddressCase& c : kCases) {
        // Both outputs start as "stale", so a row expecting an empty string proves that
        // ParseAddress overwrites each output.
        QString address = QStringLiteral("stale"), name = QStringLiteral("stale");
        ParseAddress(QString::fromUtf8(c.Value), &address, &name);
        EXPECT_EQ(address, QString::fromUtf8(c.Address)) << c.Name;
        EXPECT_EQ(name, QString::fromUtf8(c.DisplayName)) << c.Name;
    }
}

TEST(ParseAddress, LongHostileValuesFinishQuickly)
{
    const QString opens = QString(200000, u'(');
    const QString quotes = QString(200000, u'"');
    const QString blanks = QStringLiteral("a") + QString(200000, u' ') + QStringLiteral("b");
    // Each value repeats one character that opens a comment, a quote, an address or a dotted part
    // a few hundred thousand times; the expectation bounds only the combined output length by
    // kMaxAddressChars.
    for (const QString& value : {opens, quotes, blanks, QString(300000, u'@'), QString(300000, u'.')}) {
        QString address, name;
        ParseAddress(value, &address, &name);
        EXPECT_LE(address.size() + name.size(), kMaxAddressChars);
    }
}

TEST(ParseAddress, FromAddressAndFromNameSplitFrom)
{
    // FromAddress and FromName must split From as ParseAddress does, so the comma inside the
    // quoted name must not end the name.
    TMailInformation mail;
    mail.From = QStringLiteral("\"Doe, John\" <jd@x.de>");
    EXPECT_EQ(mail.FromAddress(), QStringLiteral("jd@x.de"));
    EXPECT_EQ(mail.FromName(), QStringLiteral("Doe, John"));
}

TEST(SetHelpers, FirstOfSetAndTrimSet)
{
    // FirstOfSet gives the 1-based position of the first character in the set, and 0 when there is
    // none or either string is empty: in "abc@d<" the '@' sits at index 3, hence 4.
    EXPECT_EQ(FirstOfSet(u"<@", u"abc@d<"), 4);
    EXPECT_EQ(FirstOfSet(u"<@", u"<abc"), 1);
    EXPECT_EQ(FirstOfSet(u"<@", u"abc"), 0);
    EXPECT_EQ(FirstOfSet(u"<@", u""), 0);
    EXPECT_EQ(FirstOfSet(u"", u"abc"), 0);
    // TrimSet strips set characters from both ends only, keeping the inner blank of "a b"; an
    // empty set strips nothing.
    EXPECT_EQ(TrimSet(u" \t", u" \t a b\t "), QStringLiteral("a b"));
    EXPECT_EQ(TrimSet(u"x", u"xxx"), QString());
    EXPECT_EQ(TrimSet(u"", u" a "), QStringLiteral(" a "));
}
