// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/OptionsTable.h"

#include <charconv>
#include <climits>
#include <cstring>

namespace {
// Wraps a pointer to member in a function that returns that member's address inside the object
// passed, as a TOptionField.
template <typename T> std::function<TOptionField(TOptions&)> Member(T TOptions::*member)
{
    return [member](TOptions& o) -> TOptionField { return &(o.*member); };
}

// Bool and Text entries get no range; only Int takes an optional one.
TOptionEntry Bool(const char* section, const QString& key, bool TOptions::*member, bool defaultValue)
{
    return {QString::fromLatin1(section), key, Member(member), defaultValue, std::nullopt};
}

TOptionEntry Int(const char* section, const QString& key, int TOptions::*member, int defaultValue,
                 std::optional<TOptionRange> range = std::nullopt)
{
    return {QString::fromLatin1(section), key, Member(member), defaultValue, range};
}

TOptionEntry Text(const char* section, const QString& key, QString TOptions::*member,
                  const QString& defaultValue)
{
    return {QString::fromLatin1(section), key, Member(member), defaultValue, std::nullopt};
}

QString Key(const char* key)
{
    return QString::fromLatin1(key);
}

// "Col3" and the like, written in one piece: QString::arg cost more than the rest of building the table.
QString Numbered(const char* prefix, int number)
{
    // Room for the prefix plus up to 11 characters of an int, sign and ten digits; the assert
    // catches a prefix too long for the buffer. No terminator is needed because the length is
    // passed: ("HotKey", 4) gives "HotKey4".
    char text[48];
    const std::size_t length = std::strlen(prefix);
    Q_ASSERT(length + 12 <= sizeof text);
    std::memcpy(text, prefix, length);
    const char* end = std::to_chars(text + length, text + sizeof text, number).ptr;
    return QString::fromLatin1(text, end - text);
}

// Width ranges of the grids: anything narrower than 4 or wider than 600 pixels becomes 100.
constexpr TOptionRange kWidthRange{4, 600, 100};
// The grids' design widths stand in for "the grid's current width" when a key is missing.
constexpr std::array<int, TOptions::kMailColumns> kMailDesignWidths = {66, 59, 38, 33, 54, 60, 49,
                                                                       48, 67, 65, 79, 70, 73};
// One design width for each of the local store list's columns, in column order.
constexpr std::array<int, TOptions::kLocalStoreColumns> kLocalStoreDesignWidths = {120, 120, 200,
                                                                                   110, 60,  150};

// Runs once, for OptionsTable; the field lambdas outlive this call, so they capture only the loop
// index by value, never locals by reference.
std::vector<TOptionEntry> BuildTable()
{
    std::vector<TOptionEntry> t;
    t.reserve(256);
    const auto add = [&t](TOptionEntry entry) { t.push_back(std::move(entry)); };

    // Column visibility of the mail list; From, To, Received and both point columns are shown by
    // default.
    add(Bool("MailTable", Key("From"), &TOptions::ShowColFrom, true));
    add(Bool("MailTable", Key("To"), &TOptions::ShowColTo, true));
    add(Bool("MailTable", Key("Attachments"), &TOptions::ShowColAttachments, false));
    add(Bool("MailTable", Key("Size"), &TOptions::ShowColSize, false));
    add(Bool("MailTable", Key("Received"), &TOptions::ShowColReceived, true));
    add(Bool("MailTable", Key("Account"), &TOptions::ShowColAccount, false));
    add(Bool("MailTable", Key("SpamPoints"), &TOptions::ShowColSpamPoints, true));
    add(Bool("MailTable", Key("BayesPoints"), &TOptions::ShowColBayesPoints, true));

    add(Text("Layout", Key("Placement"), &TOptions::Placement, QString()));
    add(Bool("Layout", Key("HideTitle"), &TOptions::HideTitle, false));
    add(Bool("Layout", Key("HideStatistik"), &TOptions::HideStatistik, false));

    // Keys Col0 to Col12; each entry's lambda holds its own i, so entry i reads and writes
    // MailTableWidths[i] and takes kMailDesignWidths[i] as its default.
    for (int i = 0; i < TOptions::kMailColumns; ++i) {
        add({QStringLiteral("MailTable"), Numbered("Col", i),
             [i](TOptions& o) -> TOptionField { return &o.MailTableWidths[static_cast<size_t>(i)]; },
             kMailDesignWidths[static_cast<size_t>(i)], kWidthRange, true, true});
    }
    // Same scheme with keys Col0 to Col5; the different section keeps them apart from the mail
    // list's Col keys.
    for (int i = 0; i < TOptions::kLocalStoreColumns; ++i) {
        add({QStringLiteral("DelMailTable"), Numbered("Col", i),
             [i](TOptions& o) -> TOptionField { return &o.DelMailTableWidths[static_cast<size_t>(i)]; },
             kLocalStoreDesignWidths[static_cast<size_t>(i)], kWidthRange, true, true});
    }

    // The content filter's up-down controls hold these ranges.
    add(Int("Brain", Key("GoodLeading"), &TOptions::GoodLeading, 2, TOptionRange{2, 100, {}}));
    add(Int("Brain", Key("NoBad"), &TOptions::NoBad, 10, TOptionRange{1, 100, {}}));
    add(Int("Brain", Key("NoGood"), &TOptions::NoGood, 90, TOptionRange{0, 100, {}}));
    add(Int("Brain", Key("NoGoodNoBad"), &TOptions::NoGoodNoBad, 30, TOptionRange{1, 100, {}}));
    // Only 0 and 1 are scoring methods.
    add(Int("Brain", Key("Scoring"), &TOptions::Scoring, 0, TOptionRange{0, 1, 0}));

    add(Int("Popup", Key("tmrCheckAll"), &TOptions::PopupSeconds, 5, TOptionRange{0, 10, {}}));
    add(Bool("Onlinecheck", Key("Standard"), &TOptions::OnlineCheckStandard, false));

    // LastCheck has no default value; TAssignDefault leaves it an invalid QDateTime.
    add({QStringLiteral("Access"), Key("LastCheck"), Member(&TOptions::LastCheck), std::monostate{},
         std::nullopt});
    add(Bool("Access", Key("ShowMain"), &TOptions::ShowMain, false));

    add(Bool("Virus", Key("Active"), &TOptions::VirusActive, true));
    // Semicolon-separated name patterns, with the spacing as written here.
    add(Text("Virus", Key("Signatur"), &TOptions::VirusSignatur,
             QStringLiteral("*.com; *.pif; *.scr ; *.bat; *.exe; *.vbs")));
    add(Bool("Start", Key("Minimized"), &TOptions::StartMinimized, false));

    // One entry per element of TMessageSwitches, keys from Msg_0 upward, each defaulting to true
    // so every notice is shown at first.
    for (int i = 0; i < static_cast<int>(std::tuple_size_v<TMessageSwitches>); ++i) {
        add({QStringLiteral("Messages"), Numbered("Msg_", i),
             [i](TOptions& o) -> TOptionField { return &o.ShowMessage[static_cast<size_t>(i)]; }, true,
             std::nullopt});
    }

    // -1 selects the first voice.
    add(Int("Speech", Key("Speaker"), &TOptions::Speaker, -1, TOptionRange{-1, INT_MAX, -1}));
    add(Bool("Speech", Key("Subject"), &TOptions::SpeakSubject, false));

    add(Bool("Options", Key("ShowInfo"), &TOptions::ShowInfo, true));
    add(Bool("Options", Key("ShowInfoAlways"), &TOptions::ShowInfoAlways, false));
    add(Bool("Options", Key("SearchFooter"), &TOptions::SearchFooter, true));
    // Items 0..10 of "Vorsortieren nach".
    add(Int("Options", Key("SortSettings"), &TOptions::SortSettings, 0, TOptionRange{0, 10, 0}));
    add(Bool("Options", Key("SortDirection"), &TOptions::SortDirection, true));
    // No range: any stored number is taken as it is.
    add(Int("Options", Key("OldMailsDelete"), &TOptions::OldMailsDelete, 5));
    // Minutes; the timer takes milliseconds in an int, so more than 35791 minutes cannot be armed.
    add(Int("Options", Key("Interval"), &TOptions::Interval, 5, TOptionRange{0, 35791, 5}));
    add(Bool("Options", Key("CheckGlobal"), &TOptions::CheckGlobal, false));
    add(Text("Options", Key("Program"), &TOptions::Program, QString()));
    add(Text("Options", Key("Sound"), &TOptions::Sound, QString()));
    // Filter level 1 to 5, default 4.
    add(Int("Options", Key("FilterLevel"), &TOptions::FilterLevel, 4, TOptionRange{1, 5, {}}));
    add(Bool("Options", Key("HTMLPreview"), &TOptions::HTMLPreview, true));
    add(Bool("Options", Key("AutoCheck"), &TOptions::AutoCheck, true));
    add(Bool("Options", Key("AutoStart"), &TOptions::AutoStart, false));
    add(Bool("Options", Key("UseRules"), &TOptions::UseRules, true));

    add(Bool("Filter", Key("AI Filter"), &TOptions::AIFilter, true));
    add(Bool("Filter", Key("Autolearn"), &TOptions::Autolearn, true));

    add(Bool("Options", Key("Log"), &TOptions::Log, false));
    add(Bool("Options", Key("CheckOnline"), &TOptions::CheckOnline, true));
    add(Bool("Options", Key("CheckOnProgramStart"), &TOptions::CheckOnProgramStart, false));
    add(Bool("Options", Key("NoError"), &TOptions::NoError, true));
    add(Bool("Options", Key("CheckUpdate"), &TOptions::CheckUpdate, false));
    add(Bool("Options", Key("CheckVirus"), &TOptions::CheckVirus, true));
    add(Bool("Options", Key("KillSecure"), &TOptions::KillSecure, true));
    add(Bool("Options", Key("AutoCleanSpam"), &TOptions::AutoCleanSpam, false));
    add(Bool("Options", Key("DeleteComfirm"), &TOptions::DeleteComfirm, true));
    add(Bool("Options", Key("MAPI"), &TOptions::MAPI, true));
    add(Bool("Options", Key("NoSounds"), &TOptions::NoSounds, false));
    // The track bars' ranges.
    add(Int("Options", Key("SpamPointLimit"), &TOptions::SpamPointLimit, 100, TOptionRange{0, 200, {}}));
    // BayesLimit starts at 60, unlike SpamPointLimit, which starts at 0.
    add(Int("Options", Key("BayesLimit"), &TOptions::BayesLimit, 90, TOptionRange{60, 100, {}}));

    add(Bool("BlackWhite", Key("RulesForFriends"), &TOptions::RulesForFriends, false));
    add(Bool("BlackWhite", Key("NoneIsFoe"), &TOptions::NoneIsFoe, false));
    add(Bool("BlackWhite", Key("BlackListedSpam"), &TOptions::BlackListedSpam, true));
    add(Bool("BlackWhite", Key("FriendFoe"), &TOptions::FriendFoe, true));

    add(Bool("BlackListed", Key("Points"), &TOptions::BlacklistPoints, false));
    // Points given to a listed message, 1 to 100, default 50.
    add(Int("BlackListed", Key("NoPoints"), &TOptions::NoPoints, 50, TOptionRange{1, 100, {}}));
    add(Bool("BlackListed", Key("Spam"), &TOptions::BlacklistSpam, true));
    add(Bool("BlackListed", Key("Signatur"), &TOptions::BlacklistSignatur, true));

    static constexpr int kHotKeyActions = 7;
    // Keys count from 1 while the array starts at 0: HotKeyAction1 is element 0 and defaults to
    // action 1, HotKeyAction4 to action 4; the range allows actions 0 to 6.
    for (int i = 0; i < TOptions::kHotKeys; ++i) {
        add({QStringLiteral("HotKeys"), Numbered("HotKeyAction", i + 1),
             [i](TOptions& o) -> TOptionField { return &o.HotKeyAction[static_cast<size_t>(i)]; }, i + 1,
             TOptionRange{0, kHotKeyActions - 1, 0}});
    }
    for (int i = 0; i < TOptions::kHotKeys; ++i) {
        // HotKey1 to HotKey4 default to 0, no shortcut, and hold any 16-bit value.
        add({QStringLiteral("HotKeys"), Numbered("HotKey", i + 1),
             [i](TOptions& o) -> TOptionField { return &o.HotKey[static_cast<size_t>(i)]; }, 0,
             TOptionRange{0, 0xFFFF, 0}});
    }

    // Stored as text; ConnectTimeoutSeconds turns it into a number.
    add(Text("Options", Key("TimeOut"), &TOptions::TimeOut, QStringLiteral("60")));
    add(Text("Options", Key("BounceDnsServer"), &TOptions::BounceDnsServer, QString()));
    add(Bool("Blacklisted", Key("Activated"), &TOptions::BlacklistActivated, true));
    // Where updates and signatures come from; empty: nothing is downloaded.
    add(Text("Update", Key("BaseUrl"), &TOptions::UpdateBaseUrl, QString()));

    // Section and key do not follow the field name; Written can only be switched off after the Int
    // helper has built the entry.
    TOptionEntry maxSize = Int("MaxFilterBodySize", Key("MaxSize"), &TOptions::MaxFilterBodySize, 20480);
    maxSize.Written = false;
    add(std::move(maxSize));
    return t;
}
} // namespace

const std::vector<TOptionEntry>& OptionsTable()
{
    // A function-local static, built on the first call with thread-safe initialisation as C++
    // guarantees; the returned reference stays valid for the whole program.
    static const std::vector<TOptionEntry> table = BuildTable();
    return table;
}
