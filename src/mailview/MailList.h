// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/UiHooks.h"

#include <QDateTime>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class TPravonCore;

// The mail list without widgets: what every row shows, how rows sort, the mark commands, fast select,
// statistics and the account summary. The grid only draws these rows; every command works on them, so
// it can be tested without a display. Rows exist only between two rebuilds: state that must outlive a
// rebuild lives in the core (remembered marks, seen index, verdict fields).
namespace MailColumn {
constexpr int Category = 0, Mark = 1, From = 2, To = 3, Subject = 4, Received = 5, Size = 6, Account = 7,
              Attachment = 8, Bayes = 9, SpamPoints = 10, AccountId = 11, MessageId = 12, Count = 13;
}

// Category images of the mail list (the grid's image list).
namespace MailImage {
constexpr int Important = 4, Friend = 7, Protected = 10, NoVerdict = 13, NoAttachment = 14, Attachment = 15,
              Spam = 16, Foe = 17, Suspicious = 18;
}

// Colours as 0xRRGGBB.
struct TRgb
{
    int Red = 0, Green = 0, Blue = 0;
    bool operator==(const TRgb&) const = default;
};

struct TMailListRow
{
    int AccountPosition = 0; // 0-based, column 11
    int MailNumber = 0;      // 1-based position in the account's Mails, column 12
    QString Uid;
    int Image = MailImage::NoVerdict;
    QString Category; // "Wichtig", "Filter", ... without the new-marker
    bool New = false;
    bool Checked = false;
    bool Spam = false;
    // Cell background: a gradient from white to this colour (virus suspicion, friend); none when unset.
    bool HasBackground = false;
    TRgb Background;
    QString From, To, Subject, Date, Size, AccountName;
    TRgb AccountColor;
    TRgb SubjectColor; // red for spam that is no friend and shown as spam or foe, else black
    QDateTime Received;  // invalid when the date text cannot be read
    qint64 SizeValue = 0;
    bool HasAttachment = false;
    int BayesPoints = 0;
    bool ShowBayesBar = false;
    int SpamPoints = 0;
    int SpamBarPercent = 0; // 0..100
};
using TMailListRows = std::vector<TMailListRow>;

namespace MailList {

// Rebuilds every row from the active accounts in order (inactive accounts add none): sets each account's
// UnviewedMails and each message's New from the seen index and Spam from its category, ticks the rows
// whose mark is remembered. Then sorts by the pre-sort of the options.
TMailListRows Build(TPravonCore& core);

// The bar colour of a gradient step p (0..100) from green (0,128,0) to red (255,0,0), each component's
// step size rounded to single precision as the original drawing did: p 50 gives (127,64,0).
TRgb BarColor(int percent);
// Column 10's step: SpamPoints / limit × 100, capped at 100; a limit of 0 or less counts every message as
// reaching it (a full bar, no division).
int SpamBarPercent(int spamPoints, int limit);
// A colour as the files and the port keep it (0x00BBGGRR).
TRgb RgbOfColor(uint32_t bgr);
// The colour of a colour attribute: color="#rrggbb".
QString ColorAttribute(TRgb color);
// One mini-log line: "hh:mm:ss " in bold, caption and text in the colour (0x00BBGGRR), and with a link a
// green arrow to it. Caption and text are the caller's HTML.
QString MiniLogLine(const QString& time, const QString& caption, const QString& text, const QString& link,
                    uint32_t color);
// Puts a line on top of the mini-log; over 30 lines the two oldest go first.
void PushMiniLogLine(QStringList& lines, const QString& line);
constexpr int kMiniLogLines = 30;

// An account colour text ("clRed", "$00BBGGRR"); an unreadable text gives black.
TRgb AccountColor(const QString& colorText);

// The plain text a cell shows and a screen reader reads (no mark-up): column 0 carries the "(Neu) "
// marker, column 1 "ja"/"nein", the bars their numbers, 8 "Anlage" or nothing.
QString CellText(const TMailListRow& row, int column);

// Sorting by one column in the column's own style (image index, tick, text, date, number); stable.
void Sort(TMailListRows& rows, int column, bool ascending);
bool Less(const TMailListRow& a, const TMailListRow& b, int column);

// Mark commands. They change only the rows; none is remembered beyond the next rebuild.
void MarkAll(TMailListRows& rows, bool state);
void InvertMarks(TMailListRows& rows);
// Ticks spam (16) and suspicious (18) rows, and foes (17) when foes are treated as spam. Never unticks.
void MarkSpam(TMailListRows& rows, bool foesAreSpam);
// Sets the mark of every row whose text in the column (2 sender, 4 subject, 7 account) equals the
// current row's, without regard to case. Nothing when current is no row.
void MarkRowsLike(TMailListRows& rows, int current, int column, bool state);
// Ticks or unticks the rows where the trimmed term occurs, without regard to case, in the plain text of
// a shown column; not additive: the other rows are unticked. A blank term does nothing.
void FastSelect(TMailListRows& rows, const QString& term, bool state, bool additive,
                const std::array<bool, MailColumn::Count>& shownColumns);

bool AnyRowMarked(const TMailListRows& rows);
int CountMarked(const TMailListRows& rows);
int CountSpamRows(const TMailListRows& rows);
// Messages of the active accounts.
int CountMessages(const TPravonCore& core);

// The rows as deletion sees them (ticks included).
TMailRows ToMailRows(const TMailListRows& rows);

// The user's click on a row's check box outlives rebuilds.
void RememberMark(TPravonCore& core, const QString& uid, bool state);

struct TAccountSummary
{
    QString PopupBody; // HTML, one block per account
    QString StatusText;
    int NewMessages = 0; // the "E-Mails" tab's badge; 0 removes it
};
// The per-account summary. textWidth measures a text in pixels for the status bar's name column
// (75 pixels); without it names are padded to 15 characters.
TAccountSummary AccountSummary(const TPravonCore& core, bool onlyAccountsWithMail,
                               const std::function<int(const QString&)>& textWidth = {});
// Whether the summary is shown as a popup: forced, or not silent with "Nach Postfachprüfung Info anzeigen"
// on and "immer" or new messages.
bool SummaryPopupWanted(const TPravonCore& core, const TAccountSummary& summary, bool silent, bool forcePopup);

} // namespace MailList
