// SPDX-License-Identifier: GPL-3.0-or-later
#include "mime/HeaderDecoder.h"

#include "PrintTo.h"

#include <gtest/gtest.h>

namespace {
// One decoding case: the raw header value, the text DecodeHeaderValue must return, and a label for
// failures.
struct TDecodeCase
{
    const char* Name;
    const char* Raw;
    const char* Expected;
};

const TDecodeCase kCases[] = {
    {"plain text stays", "Hallo Welt", "Hallo Welt"},
    {"q word with umlauts and underscore", "=?ISO-8859-1?Q?Gr=FC=DFe_aus_K=F6ln?=", "Grüße aus Köln"},
    {"lower-case q and b letters", "=?utf-8?q?a=C3=A4_?= =?utf-8?b?R3LDvMOfZQ==?=", "aä Grüße"},
    {"blank between two encoded words is dropped", "=?utf-8?Q?eins?= =?utf-8?Q?zwei?=", "einszwei"},
    {"blanks and tabs between words of two charsets are dropped",
     "=?utf-8?Q?a?= \t =?iso-8859-1?Q?b?=", "ab"},
    {"umlaut split across two folded words",
     "=?utf-8?Q?bitte_best=C3?=\r\n =?utf-8?Q?=A4tigen?=", "bitte bestätigen"},
    {"gb2312 character split across two words",
     "=?GB2312?Q?=C4=E3=BA?= =?gb2312?Q?=C3=CA=C0=BD=E7?=", "你好世界"},
    {"blank between a word and plain text stays",
     "=?utf-8?Q?Gr=C3=BC=C3=9Fe?= aus =?utf-8?Q?K=C3=B6ln?=", "Grüße aus Köln"},
    {"blank before a word of unknown encoding stays", "=?utf-8?Q?a?= =?utf-8?X?b?=", "a b"},
    {"koi8-r base64 words", "=?KOI8-R?B?8NLJ18XUIA==?= =?koi8-r?B?zcnS?=", "Привет мир"},
    {"text around words", "Re: =?utf-8?B?R3LDvMOfZQ==?= von Anna", "Re: Grüße von Anna"},
    {"unknown encoding letter leaves the text undecoded", "=?utf-8?X?a=C3=A4_b?=", "a=C3=A4_b"},
    {"unknown charset falls back to utf-8 bytes", "=?x-nonsense?B?R3LDvMOfZQ==?=", "Grüße"},
    {"unknown charset, not utf-8, falls back to windows-1252", "=?x-nonsense?Q?=80_=FC?=", "€ ü"},
    {"iso-8859-1 label with windows-1252 quote bytes", "=?iso-8859-1?Q?=84Zitat=93?=", "„Zitat“"},
    {"rfc 2231 language suffix on the charset", "=?utf-8*de?Q?=C3=BC?=", "ü"},
    {"euro sign split over two adjacent words", "=?utf-8?B?4oI=?==?utf-8?B?rA==?=", "€"},
    {"broken base64 decodes as far as possible", "=?utf-8?B?R3LDvM!!!OfZQ?=", "Grüße"},
    {"unterminated word stays as it is", "=?utf-8?Q?offen", "=?utf-8?Q?offen"},
    {"word without charset stays as it is", "=??Q?x?=", "=??Q?x?="},
    {"lone markers", "a =? b ?= c", "a =? b ?= c"},
    {"invalid q escape keeps the equals sign", "=?utf-8?Q?100=ZZ?=", "100=ZZ"},
    {"empty result returns the raw value",
     "=?utf-8?B?"
     "?=",
     "=?utf-8?B?"
     "?="},
    {"line break followed by a blank becomes one blank", "eins\r\n zwei", "eins zwei"},
    {"line break followed by a tab becomes one blank", "eins\r\n\tzwei", "eins zwei"},
    {"bare line breaks are removed", "eins\r\nzwei\nx", "einszweix"},
    {"empty value", "", ""},
    {"one line with its line break", "Hallo Welt\r\n", "Hallo Welt"},
    {"several breaks at the end", "Hallo\n\r\n", "Hallo"},
    {"only a line break returns the raw value", "\r\n", "\r\n"},
    {"a word on a line with its line break", "=?utf-8?Q?=C3=BC?=\r\n", "ü"},
};
} // namespace

TEST(DecodeHeaderValue, Table)
{
    for (const TDecodeCase& c : kCases)
        EXPECT_EQ(DecodeHeaderValue(QString::fromUtf8(c.Raw)), QString::fromUtf8(c.Expected)) << c.Name;
}

TEST(DecodeHeaderValue, HugeValueStaysLinearAndKeepsItsTail)
{
    QString value;
    // 200000 words of 15 characters each make three million characters of input.
    for (int i = 0; i < 200000; ++i)
        value += QStringLiteral("=?utf-8?Q?ab?= ");
    const QString decoded = DecodeHeaderValue(value);
    // The head shows the blank between encoded words dropped, as in the table.
    EXPECT_TRUE(decoded.startsWith(QStringLiteral("ababab")));
    // The part beyond the decoding limit is kept as it stands.
    EXPECT_TRUE(decoded.endsWith(QStringLiteral("=?utf-8?Q?ab?= ")));
}
