// SPDX-License-Identifier: GPL-3.0-or-later
#include "PrintTo.h"
#include "TempDir.h"
#include "storage/IniFile.h"
#include "storage/OptionsTable.h"
#include "storage/SettingsFile.h"

#include <QSet>
#include <gtest/gtest.h>

// Lets gtest print servers as "name,1" or "name,0" when a comparison of server vectors fails.
inline void PrintTo(const TBlocklistServer& server, std::ostream* os)
{
    *os << server.Name.toStdString() << (server.Ticked ? ",1" : ",0");
}

namespace {
// A fixed moment, so a LastCheck taken from "now" can be compared exactly.
const QDateTime kNow(QDate(2026, 3, 14), QTime(9, 26, 53));

TSettingsEnvironment Env(const QString& soundDir = {})
{
    TSettingsEnvironment env;
    env.SoundDir = soundDir;
    env.Now = kNow;
    return env;
}

// Parses text in memory, without a file, into a default-constructed TOptions.
TOptions Read(const QByteArray& text, const TSettingsEnvironment& env = Env())
{
    TIniFile ini;
    ini.LoadFromBytes(text);
    TOptions options;
    ReadOptions(ini, env, &options);
    return options;
}

// Sets every option of the table to a value that differs from its default and lies in its range.
void ChangeEveryOption(TOptions* options)
{
    // A visitor over the variant of field pointers that each table entry returns. One overload per
    // field type picks a value unlike the default.
    struct TChange
    {
        const TOptionEntry& entry;
        void operator()(bool* v) const { *v = !std::get<bool>(entry.DefaultValue); }
        void operator()(int* v) const
        {
            const int def = std::get<int>(entry.DefaultValue);
            *v = !entry.Range ? def + 7 : (def != entry.Range->Min ? entry.Range->Min : entry.Range->Min + 1);
        }
        // Each string depends on its key, so two fields read back swapped would not compare equal.
        void operator()(QString* v) const { *v = QStringLiteral("Wert für ") + entry.Key; }
        void operator()(QDateTime* v) const { *v = QDateTime(QDate(2025, 12, 24), QTime(18, 0, 5)); }
    };
    for (const TOptionEntry& entry : OptionsTable())
        std::visit(TChange{entry}, entry.field(*options));
    // Blocklist servers are outside the table, so they are set here. One ticked and one unticked
    // entry cover both flag values.
    options->BlocklistServers = {{QStringLiteral("zen.example.org"), true},
                                 {QStringLiteral("bl.example.net"), false}};
}
} // namespace

TEST(OptionsTable, EverySectionAndKeyOnce)
{
    QSet<QString> seen;
    for (const TOptionEntry& entry : OptionsTable()) {
        // Ids are lower-cased, so keys differing only in case count as duplicates. The reader
        // ignores case, as the hand-written file test shows.
        const QString id = (entry.Section + QLatin1Char('/') + entry.Key).toLower();
        EXPECT_FALSE(seen.contains(id)) << id.toStdString();
        seen.insert(id);
    }
    // 8 switches + 13 + 6 widths, 3 layout, 5 brain, popup, online, 2 access, 2 virus, start, 100 notices,
    // 2 speech, 30 options, max size, 2 filter, 4 friend/foe, 5 blocklisted, 8 hot keys, update address.
    EXPECT_EQ(seen.size(), 8 + 13 + 6 + 3 + 5 + 1 + 1 + 2 + 2 + 1 + 100 + 2 + 30 + 1 + 2 + 4 + 5 + 8 + 1);
}

TEST(ReadOptions, EmptyFileGivesTheDefaults)
{
    const TOptions options = Read("");
    EXPECT_EQ(options.Interval, 5);
    // Interval is in minutes: 5 gives 300000 ms.
    EXPECT_EQ(options.CheckIntervalMs(), 5 * 60000);
    EXPECT_EQ(options.FilterLevel, 4);
    EXPECT_EQ(options.SpamPointLimit, 100);
    EXPECT_EQ(options.BayesLimit, 90);
    EXPECT_EQ(options.PopupDisplayMs(), 5000);
    // All 100 notices are on by default.
    EXPECT_EQ(std::count(options.ShowMessage.begin(), options.ShowMessage.end(), true), 100);
    EXPECT_EQ(options.TimeOut, QStringLiteral("60"));
    EXPECT_EQ(options.ConnectTimeoutSeconds(), 60);
    EXPECT_EQ(options.MaxFilterBodySize, 20480);
    EXPECT_EQ(options.VirusSignatur, QStringLiteral("*.com; *.pif; *.scr ; *.bat; *.exe; *.vbs"));
    EXPECT_EQ(options.Speaker, -1);
    EXPECT_EQ(options.HotKeyAction, (std::array<int, 4>{1, 2, 3, 4}));
    EXPECT_EQ(options.MailTableWidths[4], 54);
    // With no LastCheck key, the environment's "now" is used.
    EXPECT_EQ(options.LastCheck, kNow);
    EXPECT_TRUE(options.BlocklistServers.isEmpty());
    // Apart from "now", an empty file reads as the default object.
    TOptions expected;
    expected.LastCheck = kNow;
    // Whole-object equality also covers every field not checked one by one above.
    EXPECT_TRUE(options == expected);
}

TEST(ReadOptions, SaveThenLoadGivesTheSameOptions)
{
    TTempDir dir;
    TOptions saved;
    ChangeEveryOption(&saved);
    // Sound and Program must name existing files, or reading would replace them with fallbacks.
    saved.Sound = dir.Write(QStringLiteral("Sound/ding.wav"), "RIFF");
    saved.Program = dir.Write(QStringLiteral("bin/mailer"), "#!/bin/sh\n");
    // This field is not written, so the reread object matches only if it holds the value reading
    // yields, 20480.
    saved.MaxFilterBodySize = 20480; // never written

    TIniFile ini(dir.File(QStringLiteral("Pravon.ini")));
    WriteOptions(ini, saved, kNow);
    ASSERT_TRUE(ini.Save());
    TIniFile reread(ini.FileName());
    ASSERT_TRUE(reread.Load());
    TOptions loaded;
    ReadOptions(reread, Env(), &loaded);
    EXPECT_TRUE(loaded == saved);
    // Checked again with EXPECT_EQ so a mismatch prints the servers through PrintTo.
    EXPECT_EQ(loaded.BlocklistServers, saved.BlocklistServers);
    EXPECT_FALSE(reread.SectionExists(QStringLiteral("MaxFilterBodySize")));
}

TEST(WriteOptions, SectionsInSaveOrderAndUnknownKeysSurvive)
{
    TIniFile ini;
    // Existing content: a comment, an unknown key, the user's own section and a MaxFilterBodySize
    // section.
    ini.LoadFromBytes("; kept comment\r\n[options]\r\nFremd=ja\r\nInterval=9\r\n[Eigenes]\r\nA=1\r\n"
                      "[MaxFilterBodySize]\r\nMaxSize=4096\r\n");
    TOptions options;
    options.BlocklistServers = {{QStringLiteral("a.example"), true}};
    WriteOptions(ini, options, kNow);
    const QByteArray text = ini.ToBytes();
    // The comment and unknown key stay in place. Interval is rewritten where it stood, from 9 to
    // the default 5.
    EXPECT_TRUE(text.startsWith("; kept comment\r\n[options]\r\nFremd=ja\r\nInterval=5\r\n"));
    EXPECT_TRUE(text.contains("[Eigenes]\r\nA=1\r\n"));
    EXPECT_TRUE(text.contains("[MaxFilterBodySize]\r\nMaxSize=4096\r\n"));
    // New sections follow in the order a save writes them; the zones come last.
    EXPECT_EQ(
        ini.ReadSections(),
        QStringLiteral("options,Eigenes,MaxFilterBodySize,MailTable,Layout,DelMailTable,Brain,Popup,"
                       "Onlinecheck,Access,Virus,Start,Messages,Speech,Filter,BlackWhite,BlackListed,HotKeys,"
                       "Update,Blacklistet")
            .split(QLatin1Char(',')));
    // Servers are written as index=name,flag, numbered from 1.
    EXPECT_TRUE(text.endsWith("[Blacklistet]\r\n1=a.example,1\r\n"));
    // LastCheck is written as dd.MM.yyyy HH:mm:ss.
    EXPECT_EQ(ini.ReadString(QStringLiteral("Access"), QStringLiteral("LastCheck")),
              QStringLiteral("14.03.2026 09:26:53"));
}

TEST(WriteOptions, ZonesBeyondTheCountAreRemoved)
{
    TIniFile ini;
    ini.LoadFromBytes("[Blacklisted]\nNum=3\n[Blacklistet]\n1=a,1\n2=b,0\n3=c,1\nNote=keep\n");
    TOptions options;
    options.BlocklistServers = {{QStringLiteral("c"), true}};
    WriteOptions(ini, options, kNow);
    // Numbered keys above the new count (2 and 3) are removed. The non-numeric Note stays.
    EXPECT_EQ(ini.ReadSection(QStringLiteral("Blacklistet")),
              QStringLiteral("1,Note").split(QLatin1Char(',')));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Blacklistet"), QStringLiteral("1")), QStringLiteral("c,1"));
    // The count is rewritten to 1. The file spells the section "Blacklisted", so this lookup also
    // shows that section names match regardless of case.
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("BlackListed"), QStringLiteral("Num"), -1), 1);
}

TEST(ReadOptions, HandWrittenFile)
{
    const TOptions o = Read("[oPTIONS]\r\n"
                            "interval=abc\r\n"
                            "TimeOut=lang\r\n"
                            "FilterLevel=9\r\n"
                            "BayesLimit=20\r\n"
                            "SortSettings=42\r\n"
                            "Unbekannt=1\r\n"
                            "AutoCheck= 0\r\n"
                            "[mailtable]\r\n"
                            "col0=0\r\ncol1=900\r\ncol2=3\r\ncol3=4\r\ncol4=600\r\ncol5=601\r\ncol6=x\r\n"
                            "[DELMAILTABLE]\r\nCol5=-1\r\n"
                            "[Messages]\r\nMsg_7=0\r\nMsg_99= 0\r\nMsg_100=0\r\n"
                            "[access]\r\nLastCheck=01.02.2026 03:04:05\r\n"
                            "[BLACKLISTED]\r\nNum=8\r\nActivated=0\r\n"
                            "[blacklistet]\r\n"
                            "1=ohne-komma\r\n"
                            "2=zen.example.org, 1\r\n"
                            "3=ZEN.example.org,0\r\n"
                            "4=bl.example.net,2\r\n"
                            "5=dnsbl.example.com,ja\r\n"
                            "6= ,1\r\n"
                            "07=null.example,1\r\n"
                            "8=last.example,1,extra\r\n"
                            "9=beyond.example,1\r\n");
    // A value that is not a number falls back to the default.
    EXPECT_EQ(o.Interval, 5);
    EXPECT_EQ(o.ConnectTimeoutSeconds(), 30);
    // Out-of-range values become a range bound, not the default. FilterLevel 9 gives 5 (default
    // 4), and BayesLimit 20 gives 60 (default 90).
    EXPECT_EQ(o.FilterLevel, 5);
    EXPECT_EQ(o.BayesLimit, 60);
    EXPECT_EQ(o.SortSettings, 0);
    // " 0" with a leading space still reads as false.
    EXPECT_FALSE(o.AutoCheck);
    // Widths from 4 through 600 are kept. 0, 3, 601 and 900 all become 100.
    EXPECT_EQ(o.MailTableWidths[0], 100);
    EXPECT_EQ(o.MailTableWidths[1], 100);
    EXPECT_EQ(o.MailTableWidths[2], 100);
    EXPECT_EQ(o.MailTableWidths[3], 4);
    EXPECT_EQ(o.MailTableWidths[4], 600);
    EXPECT_EQ(o.MailTableWidths[5], 100);
    EXPECT_EQ(o.MailTableWidths[6], 49); // not a number: the design width stays
    EXPECT_EQ(o.DelMailTableWidths[5], 100);
    // Msg_7 and Msg_99 are read, the latter despite its leading space. Msg_100 lies past the last
    // notice, so 98 remain on.
    EXPECT_FALSE(o.ShowMessage[7]);
    EXPECT_FALSE(o.ShowMessage[99]);
    EXPECT_EQ(std::count(o.ShowMessage.begin(), o.ShowMessage.end(), true), 98);
    EXPECT_EQ(o.LastCheck, QDateTime(QDate(2026, 2, 1), QTime(3, 4, 5)));
    EXPECT_FALSE(o.BlacklistActivated);
    // Num=8 limits reading to keys 1 through 8. Entry 1 lacks a comma and is dropped; 3 repeats 2
    // in another case and is dropped; a flag of 2, "ja" or "1,extra" reads as false; the blank
    // name 6 is dropped; "07" is not key 7.
    EXPECT_EQ(o.BlocklistServers, (QVector<TBlocklistServer>{{QStringLiteral("zen.example.org"), true},
                                                             {QStringLiteral("bl.example.net"), false},
                                                             {QStringLiteral("dnsbl.example.com"), false},
                                                             {QStringLiteral("last.example"), false}}));
}

TEST(ReadOptions, MissingOrBrokenValuesFallBack)
{
    // An unparseable date falls back to the environment's "now".
    EXPECT_EQ(Read("[Access]\nLastCheck=gestern\n").LastCheck, kNow);
    // Widths the file does not name keep the grid's current width.
    TIniFile ini;
    ini.LoadFromBytes("[MailTable]\nCol1=80\n");
    TOptions options;
    options.MailTableWidths[0] = 250;
    ReadOptions(ini, Env(), &options);
    EXPECT_EQ(options.MailTableWidths[0], 250);
    // ReadOptions changes only the widths the file names.
    EXPECT_EQ(options.MailTableWidths[1], 80);
    // A huge count with few zones reads only the zones that exist.
    EXPECT_EQ(Read("[Blacklisted]\nNum=2147483647\n[Blacklistet]\n2000000000=far.example,1\n")
                  .BlocklistServers.size(),
              1);
}

TEST(ReadOptions, ConnectTimeout)
{
    const struct
    {
        const char* text;
        int seconds;
    } cases[] = {{"60", 60}, {" 15 ", 15}, {"", 30}, {"zehn", 30}, {"12s", 30}};
    for (const auto& c : cases) {
        TOptions options;
        options.TimeOut = QString::fromLatin1(c.text);
        EXPECT_EQ(options.ConnectTimeoutSeconds(), c.seconds) << c.text;
    }
}

TEST(ReadOptions, SoundFallsBackToTheDefaultSound)
{
    TTempDir dir;
    const QString soundDir = dir.File(QStringLiteral("Sound/"));
    const QString own = dir.Write(QStringLiteral("own.wav"), "RIFF");
    // Without the default sound the option is empty.
    EXPECT_EQ(Read("[Options]\nSound=/nowhere/x.wav\n", Env(soundDir)).Sound, QString());
    const QString fallback = dir.Write(QStringLiteral("Sound/nmG.wav"), "RIFF");
    // A missing stored sound falls back to Sound/nmG.wav, but only once that file exists.
    EXPECT_EQ(Read("[Options]\nSound=/nowhere/x.wav\n", Env(soundDir)).Sound, fallback);
    // A file with no Sound key takes the same fallback.
    EXPECT_EQ(Read("", Env(soundDir)).Sound, fallback);
    EXPECT_EQ(Read("[Options]\nSound=" + own.toUtf8() + "\n", Env(soundDir)).Sound, own);
}

TEST(ReadOptions, MailClientFallsBackToTheSystemDefault)
{
    TTempDir dir;
    const QString mailer = dir.Write(QStringLiteral("bin/mailer"), "#!/bin/sh\n");
    TSettingsEnvironment env = Env();
    // Stands in for the system's default mail client.
    env.DefaultMailClient = [] { return QStringLiteral("thunderbird -compose"); };
    const struct
    {
        QString stored;
        QString expected;
    } cases[] = {
        {mailer, mailer},
        {QStringLiteral("\"") + mailer + QStringLiteral("\" -P work"),
         QStringLiteral("\"") + mailer + QStringLiteral("\" -P work")},
        {QStringLiteral("sh -c true"), QStringLiteral("sh -c true")}, // found on the search path
        {QStringLiteral("/nowhere/mailer"), QStringLiteral("thunderbird -compose")},
        {QString(), QStringLiteral("thunderbird -compose")},
    };
    // Kept: a plain path, a quoted path with arguments, and a first word found on the search path.
    // A path that does not exist, or an empty entry, gives the system default.
    for (const auto& c : cases)
        EXPECT_EQ(Read("[Options]\nProgram=" + c.stored.toUtf8() + "\n", env).Program, c.expected)
            << c.stored.toStdString();
    // When the system names no client, the stored text stays for the user to correct.
    env.DefaultMailClient = [] { return QString(); };
    EXPECT_EQ(Read("[Options]\nProgram=/nowhere/mailer\n", env).Program, QStringLiteral("/nowhere/mailer"));
}

TEST(WriteOptions, LineBreaksInTextsCannotAddKeys)
{
    TIniFile ini;
    TOptions options;
    // The text holds a line break and a fake section header with AutoStart=1.
    options.Placement = QStringLiteral("1, 2\r\n[Options]\r\nAutoStart=1");
    options.AutoStart = false;
    WriteOptions(ini, options, kNow);
    TIniFile reread;
    reread.LoadFromBytes(ini.ToBytes());
    // The default true is not returned, and the injected 1 does not win. The written AutoStart=0
    // is what the reread file holds.
    EXPECT_FALSE(reread.ReadBool(QStringLiteral("Options"), QStringLiteral("AutoStart"), true));
}
