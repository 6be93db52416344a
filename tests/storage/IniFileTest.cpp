// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/IniFile.h"

#include "PrintTo.h"
#include "TempDir.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <random>

namespace {
// Parses bytes without a file, so these tests never touch the disk.
TIniFile Parse(const QByteArray& text)
{
    TIniFile ini;
    ini.LoadFromBytes(text);
    return ini;
}
} // namespace

TEST(IniFile, ReadingRules)
{
    // Mixes CRLF and LF line ends and gives Interval twice, with 7 first and 99 later.
    const TIniFile ini = Parse("; comment\r\n"
                               "[Options]\r\n"
                               "  Interval =  7  \r\n"
                               ";Hidden=1\r\n"
                               "Name=a=b\r\n"
                               "Flag=2\r\n"
                               "Zero=0\r\n"
                               "Word=abc\r\n"
                               "Hex=$1F\r\n"
                               "Interval=99\r\n"
                               "[BlackListed]\n"
                               "Num=3\n");
    struct Case
    {
        const char* name;
        QString actual;
        QString expected;
    };
    // Lookups ignore case in both section and key names. The first Interval wins, and the value is
    // split only at the first "=", so "a=b" stays whole.
    const Case strings[] = {
        {"value trimmed", ini.ReadString(QStringLiteral("options"), QStringLiteral("INTERVAL")),
         QStringLiteral("7")},
        {"value keeps later =", ini.ReadString(QStringLiteral("Options"), QStringLiteral("Name")),
         QStringLiteral("a=b")},
        {"comment ignored",
         ini.ReadString(QStringLiteral("Options"), QStringLiteral(";Hidden"), QStringLiteral("d")),
         QStringLiteral("d")},
        {"section case-insensitive", ini.ReadString(QStringLiteral("Blacklisted"), QStringLiteral("num")),
         QStringLiteral("3")},
        {"other spelling is another section",
         ini.ReadString(QStringLiteral("Blacklistet"), QStringLiteral("Num"), QStringLiteral("none")),
         QStringLiteral("none")},
    };
    for (const Case& c : strings)
        EXPECT_EQ(c.actual, c.expected) << c.name;

    // A value that is not a number yields the default, e.g. Word gives 5. "$1F" is read as hex,
    // giving 31.
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Options"), QStringLiteral("Interval"), 5), 7);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Options"), QStringLiteral("Word"), 5), 5);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Options"), QStringLiteral("Hex"), 5), 31);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Options"), QStringLiteral("Missing"), -4), -4);
    // Flag=2 reads as true and Zero as false. Word is no number, and with the default true the
    // result is true.
    EXPECT_TRUE(ini.ReadBool(QStringLiteral("Options"), QStringLiteral("Flag"), false));
    EXPECT_FALSE(ini.ReadBool(QStringLiteral("Options"), QStringLiteral("Zero"), true));
    EXPECT_TRUE(ini.ReadBool(QStringLiteral("Options"), QStringLiteral("Word"), true));
    // ReadSections keeps the spelling from the file and the file's order.
    EXPECT_EQ(ini.ReadSections(), (QStringList{QStringLiteral("Options"), QStringLiteral("BlackListed")}));
    // Interval is listed once despite its second line, and the commented ";Hidden" line is not a
    // key.
    EXPECT_EQ(ini.ReadSection(QStringLiteral("OPTIONS")),
              (QStringList{QStringLiteral("Interval"), QStringLiteral("Name"), QStringLiteral("Flag"),
                           QStringLiteral("Zero"), QStringLiteral("Word"), QStringLiteral("Hex")}));
}

TEST(IniFile, RawSectionLinesIncludeLinesWithoutEquals)
{
    // Raw lines are trimmed and exclude comments and blank lines. Lines without "=" are kept, and
    // the list stops at the next header.
    const TIniFile ini = Parse("[Provider]\nGMX\n  web.de  \n;note\n\nKey=Value\n[Next]\nX=1\n");
    EXPECT_EQ(ini.ReadSectionRawLines(QStringLiteral("provider")),
              (QStringList{QStringLiteral("GMX"), QStringLiteral("web.de"), QStringLiteral("Key=Value")}));
}

TEST(IniFile, UpdatingKeepsForeignSectionsKeysAndOrder)
{
    TIniFile ini = Parse("; written by hand\n[Foreign]\nKeep=me\n\n[Options]\nOld=1\nOther=x\n[Tail]\nT=1\n");
    // The existing key is rewritten in place under the spelling passed in ("OLD"). The new key
    // goes to the end of its section, the new section goes to the end of the file, and all lines
    // are written with CRLF.
    ini.WriteString(QStringLiteral("options"), QStringLiteral("OLD"), QStringLiteral("2"));
    ini.WriteBool(QStringLiteral("Options"), QStringLiteral("New"), true);
    ini.WriteInteger(QStringLiteral("Added"), QStringLiteral("N"), -3);
    EXPECT_EQ(ini.ToBytes(),
              QByteArray("; written by hand\r\n[Foreign]\r\nKeep=me\r\n\r\n[Options]\r\nOLD=2\r\n"
                         "Other=x\r\nNew=1\r\n[Tail]\r\nT=1\r\n[Added]\r\nN=-3\r\n"));
}

TEST(IniFile, EraseSectionAndDeleteKey)
{
    TIniFile ini = Parse("[Account_1]\nA=1\n[Account_2]\nB=2\nC=3\n");
    // Erasing and deleting match names without regard to case.
    ini.EraseSection(QStringLiteral("account_1"));
    ini.DeleteKey(QStringLiteral("Account_2"), QStringLiteral("b"));
    EXPECT_FALSE(ini.SectionExists(QStringLiteral("Account_1")));
    EXPECT_FALSE(ini.ValueExists(QStringLiteral("Account_2"), QStringLiteral("B")));
    EXPECT_TRUE(ini.ValueExists(QStringLiteral("Account_2"), QStringLiteral("C")));
}

TEST(IniFile, LookupsFollowEveryChange)
{
    // Each read comes after the lookups of the one before, so a lookup that kept an old view of the lines
    // or sections would answer wrongly.
    TIniFile ini = Parse("[S]\nA=1\nB=2\n[T]\nX=1\n");
    EXPECT_EQ(ini.ReadString(QStringLiteral("s"), QStringLiteral("a")), QStringLiteral("1"));
    ini.DeleteKey(QStringLiteral("S"), QStringLiteral("A"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("S"), QStringLiteral("B")), QStringLiteral("2"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("S"), QStringLiteral("A"), QStringLiteral("none")),
              QStringLiteral("none"));
    ini.WriteString(QStringLiteral("S"), QStringLiteral("c"), QStringLiteral("3"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("S"), QStringLiteral("C")), QStringLiteral("3"));
    ini.EraseSection(QStringLiteral("S"));
    EXPECT_FALSE(ini.SectionExists(QStringLiteral("S")));
    EXPECT_EQ(ini.ReadString(QStringLiteral("T"), QStringLiteral("X")), QStringLiteral("1"));
    // After the erase, writing under "s" creates a new section that a read under "S" finds.
    ini.WriteString(QStringLiteral("s"), QStringLiteral("A"), QStringLiteral("9"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("S"), QStringLiteral("a")), QStringLiteral("9"));
    // LoadFromBytes replaces everything held before, so the section rebuilt above is gone.
    ini.LoadFromBytes("[T]\nX=2\n");
    EXPECT_FALSE(ini.SectionExists(QStringLiteral("S")));
    EXPECT_EQ(ini.ReadString(QStringLiteral("T"), QStringLiteral("X")), QStringLiteral("2"));

    // Names that are not plain ASCII compare as Qt folds them: the Kelvin sign is a "k".
    const TIniFile other = Parse("[\xC3\x9C"
                                 "ber]\n\xE2\x84\xAA"
                                 "ey=1\nKey=2\nK2=5\n");
    // Two keys fold to one name here, and the first in the file answers: 1, not 2.
    EXPECT_EQ(other.ReadString(QStringLiteral("über"), QStringLiteral("KEY")), QStringLiteral("1"));
    EXPECT_EQ(other.ReadString(QStringLiteral("ÜBER"), QStringLiteral("k2")), QStringLiteral("5"));
}

TEST(IniFile, TextEncodings)
{
    // "Prüfung" in UTF-8, then the same word in Windows-1252, then the euro sign in Windows-1252.
    const TIniFile ini = Parse("[S]\nUtf=Pr\xC3\xBC"
                               "fung\nAnsi=Pr\xFC"
                               "fung\nEuro=\x80\n");
    EXPECT_EQ(ini.ReadString(QStringLiteral("S"), QStringLiteral("Utf")), QStringLiteral("Prüfung"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("S"), QStringLiteral("Ansi")), QStringLiteral("Prüfung"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("S"), QStringLiteral("Euro")), QStringLiteral("€"));
    // Text read as Windows-1252 is written back as UTF-8.
    EXPECT_TRUE(ini.ToBytes().contains("Ansi=Pr\xC3\xBC"
                                       "fung"));
}

TEST(IniFile, SplitAtEveryByteNeverCrashes)
{
    // The text holds an unclosed header, a line starting with "=", a lone byte, an empty header
    // and no final line end. Every prefix from 0 bytes to the whole text is loaded, read and
    // written back.
    const QByteArray text = "[A]\r\nk=v\r\n[B\r\n=x\r\n\xC3\r\n[]\r\nq";
    for (qsizetype cut = 0; cut <= text.size(); ++cut) {
        TIniFile ini;
        ini.LoadFromBytes(text.left(cut));
        ini.ReadString(QStringLiteral("A"), QStringLiteral("k"));
        ini.ToBytes();
    }
    // The test passes simply by reaching this point without crashing.
    SUCCEED();
}

TEST(IniFile, SaveAndLoadRoundTripAndPrivateMode)
{
    TTempDir dir;
    TIniFile ini(dir.File(QStringLiteral("Pravon.acc")));
    // A private file must end up with no read bits for group or others once saved.
    ini.SetPrivate(true);
    ini.WriteString(QStringLiteral("Account_1"), QStringLiteral("Login"), QStringLiteral("ä"));
    QString error;
    ASSERT_TRUE(ini.Save(&error)) << error.toStdString();
    EXPECT_EQ(QFileInfo(ini.FileName()).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
              QFileDevice::Permissions());
    TIniFile again(ini.FileName());
    ASSERT_TRUE(again.Load(&error));
    EXPECT_EQ(again.ReadString(QStringLiteral("account_1"), QStringLiteral("login")), QStringLiteral("ä"));
}

TEST(IniFile, MissingFileIsEmptyAndOversizedFileIsRefused)
{
    TTempDir dir;
    TIniFile missing(dir.File(QStringLiteral("none.ini")));
    // A missing file loads successfully and is simply empty.
    EXPECT_TRUE(missing.Load());
    EXPECT_TRUE(missing.ReadSections().isEmpty());

    const QString big = dir.File(QStringLiteral("big.ini"));
    QFile file(big);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The file is one byte over kMaxFileSize, so the size check alone must refuse it.
    ASSERT_TRUE(file.resize(TIniFile::kMaxFileSize + 1));
    file.close();
    TIniFile ini(big);
    QString error;
    EXPECT_FALSE(ini.Load(&error));
    EXPECT_TRUE(error.contains(QStringLiteral("zu groß")));
}

TEST(IniFile, SectionsOfOneNameMergeWhileLoading)
{
    // A name that is not plain ASCII after others switches the lookup to Qt's folding half-way.
    const TIniFile ini = Parse("[A]\nx=1\n[b]\ny=2\n[a]\nz=3\n[\xC3\x9C"
                               "ber]\nu=1\n[\xC3\x9C"
                               "BER]\nv=2\n[B]\nw=5\n[c]\nq=6\n");
    EXPECT_EQ(ini.ReadSections(), (QStringList{QStringLiteral("A"), QStringLiteral("b"),
                                               QStringLiteral("Über"), QStringLiteral("c")}));
    EXPECT_EQ(ini.ReadString(QStringLiteral("A"), QStringLiteral("z")), QStringLiteral("3"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("B"), QStringLiteral("w")), QStringLiteral("5"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("über"), QStringLiteral("v")), QStringLiteral("2"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("C"), QStringLiteral("Q")), QStringLiteral("6"));
}

TEST(IniFile, ValuesAndNumbers)
{
    const QString longKey = QStringLiteral("K").repeated(100);
    const TIniFile ini = Parse("[S]\nEmpty=\nHex=0X1f\nNoDigits=0x\nDollar=$\nNeg=-5\nPlus=+5\nGap=1 2\n"
                               "Big=99999999999\nSpaced=  $ff  \n" +
                               longKey.toLatin1() + "=long\n");
    // An empty value returns an empty but non-null string, not the default.
    const QString empty = ini.ReadString(QStringLiteral("S"), QStringLiteral("empty"), QStringLiteral("d"));
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_FALSE(empty.isNull());
    // A 100-character key is still matched without regard to case.
    EXPECT_EQ(ini.ReadString(QStringLiteral("S"), longKey.toLower()), QStringLiteral("long"));

    struct Case
    {
        const char* key;
        int expected;
    };
    // Hex with "0X" or "$", surrounding blanks and a leading "+" or "-" are accepted. Empty text,
    // "0x" or "$" with no digits, an inner blank, and a value beyond int range all give the
    // default -1.
    const Case numbers[] = {{"Empty", -1}, {"Hex", 31}, {"NoDigits", -1}, {"Dollar", -1},  {"Neg", -5},
                            {"Plus", 5},   {"Gap", -1}, {"Big", -1},      {"Spaced", 255}, {"None", -1}};
    for (const Case& c : numbers)
        EXPECT_EQ(ini.ReadInteger(QStringLiteral("S"), QString::fromLatin1(c.key), -1), c.expected) << c.key;
}

TEST(IniFile, SectionHeaderLineAsTheFormerExpression)
{
    // The expression the start-up used to tell an INI text from a damaged file, on the bytes as Latin-1.
    const QRegularExpression former(QStringLiteral("^\\s*\\[[^\\]\\r\\n]+\\]"),
                                    QRegularExpression::MultilineOption);
    const auto formerMatch = [&](const QByteArray& bytes) {
        return former.match(QString::fromLatin1(bytes)).hasMatch();
    };
    struct Case
    {
        const char* name;
        QByteArray text;
        bool header;
    };
    const Case cases[] = {
        {"plain", "[Options]\r\nA=1\r\n", true},
        {"after a preamble line", "; note\n[S]\n", true},
        {"indented", " \t[S]", true},
        {"blank lines before", "\r\n\r\n  \n[S]x", true},
        {"vertical tab and form feed are blanks", "\v\f[S]", true},
        {"name with odd bytes", "[\x85\xA0\xFF[]", true},
        {"empty name", "[]\n", false},
        {"no closing bracket", "[Options\nA=1]\n", false},
        {"CR inside the name", "[Opt\rions]\n", false},
        {"CR alone ends no line", "x\r[S]\n", false},
        {"not at a line start", "x [S]\n", false},
        {"NEL and NBSP are no blanks", "\x85[S]\n\xA0[T]", false},
        {"second line", "garbage\n[S]", true},
        {"only a closing bracket", "]\n", false},
        {"header after a broken one", "[a\n[b]", true},
        {"empty", "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formerMatch(c.text), c.header) << c.name;
        // HasSectionHeaderLine must give the same answer as the expression on every case.
        EXPECT_EQ(TIniFile::HasSectionHeaderLine(c.text), c.header) << c.name;
    }

    // Texts put together from the pieces that matter, a fixed sequence of them.
    const char* const pieces[] = {"[", "]", "\n", "\r",   "\r\n", " ",   "\t", "\v",
                                  "a", "=", ";",  "\x85", "\xA0", "[S]", "[]"};
    // The fixed seed makes the 20000 random texts the same on every run. Each text has 0 to 8
    // pieces.
    std::mt19937 random(20261216);
    std::uniform_int_distribution<int> count(0, 8);
    std::uniform_int_distribution<int> piece(0, int(std::size(pieces)) - 1);
    for (int round = 0; round < 20000; ++round) {
        QByteArray text;
        for (int n = count(random); n > 0; --n)
            text += pieces[piece(random)];
        // ASSERT stops at the first disagreement and prints the text that caused it.
        ASSERT_EQ(TIniFile::HasSectionHeaderLine(text), formerMatch(text)) << text.toStdString();
    }
}
