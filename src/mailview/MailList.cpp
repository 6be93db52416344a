// SPDX-License-Identifier: GPL-3.0-or-later
#include "mailview/MailList.h"

#include "classify/Classifier.h"
#include "classify/TZNTokenizer.h"
#include "core/DateText.h"
#include "core/PravonCore.h"
#include "core/SizeText.h"
#include "model/ColorText.h"

#include <algorithm>

namespace MailList {

namespace {

constexpr TRgb kBlack{0, 0, 0};
constexpr TRgb kRed{255, 0, 0};
constexpr TRgb kVirusBackground{0xFC, 0x67, 0x67};
constexpr TRgb kFriendBackground{0xAB, 0xFA, 0xCD};

// The subject as the comparison of column 4 sees it: tags dropped and entities decoded.
QString PlainSubject(const QString& subject)
{
    return TZNTokenizer::NormalizeText(subject);
}

int Sign(int value)
{
    // Maps any int to -1, 0 or 1, since localeAwareCompare and compare may return any size of
    // value.
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

// -1, 0, 1 in the column's style.
int Compare(const TMailListRow& a, const TMailListRow& b, int column)
{
    switch (column) {
    case MailColumn::Category:
        return Sign(a.Image - b.Image);
    case MailColumn::Mark:
        return Sign(int(a.Checked) - int(b.Checked));
    case MailColumn::From:
        return Sign(QString::localeAwareCompare(a.From, b.From));
    case MailColumn::To:
        return Sign(a.To.compare(b.To, Qt::CaseInsensitive));
    case MailColumn::Subject:
        return Sign(QString::localeAwareCompare(PlainSubject(a.Subject), PlainSubject(b.Subject)));
    case MailColumn::Received:
        // Rows without a parsable date sort before dated ones in ascending order.
        if (a.Received.isValid() != b.Received.isValid())
            return a.Received.isValid() ? 1 : -1;
        return a.Received < b.Received ? -1 : (b.Received < a.Received ? 1 : 0);
    case MailColumn::Size:
        // Sizes are compared directly rather than through Sign, which takes an int.
        return a.SizeValue < b.SizeValue ? -1 : (a.SizeValue > b.SizeValue ? 1 : 0);
    case MailColumn::Account:
        return Sign(QString::localeAwareCompare(a.AccountName, b.AccountName));
    case MailColumn::Attachment:
        return Sign(int(a.HasAttachment) - int(b.HasAttachment));
    case MailColumn::Bayes:
        return Sign(a.BayesPoints - b.BayesPoints);
    case MailColumn::SpamPoints:
        return Sign(a.SpamPoints - b.SpamPoints);
    case MailColumn::AccountId:
        return Sign(a.AccountPosition - b.AccountPosition);
    case MailColumn::MessageId:
        return Sign(a.MailNumber - b.MailNumber);
    default:
        // Unknown columns compare equal, so sorting by them keeps the current order.
        return 0;
    }
}

QString StripAngles(QString text)
{
    // Every "<" and ">" is removed, not only enclosing ones: "<a@b>" becomes "a@b".
    return text.remove(QLatin1Char('<')).remove(QLatin1Char('>'));
}

} // namespace

TRgb RgbOfColor(uint32_t bgr)
{
    // The low byte is red, then green, then blue: 0x00FF8000 gives red 0, green 128, blue 255.
    return TRgb{static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                static_cast<int>((bgr >> 16) & 0xFF)};
}

TRgb BarColor(int percent)
{
    const int p = std::clamp(percent, 0, 100);
    // The original drawing kept the step size of each component as a single-precision float.
    const float redStep = static_cast<float>((255.0 - 0.0) / 100.0);
    const float greenStep = static_cast<float>((0.0 - 128.0) / 100.0);
    // The float steps are slightly off 2.55 and -1.28, and the result is truncated: 0 percent
    // gives (0, 128, 0), 50 percent gives (127, 64, 0) and 100 percent gives (254, 0, 0).
    return TRgb{static_cast<int>(0 + static_cast<double>(p) * static_cast<double>(redStep)),
                static_cast<int>(128 + static_cast<double>(p) * static_cast<double>(greenStep)), 0};
}

int SpamBarPercent(int spamPoints, int limit)
{
    // A limit of zero or below shows a full bar.
    if (limit <= 0)
        return 100;
    // Negative points count as 0 and the product is taken in 64 bits. With limit 40, 30 points
    // give 75, while 90 points give 225 and are capped at 100.
    const qint64 percent = qint64(std::max(spamPoints, 0)) * 100 / limit;
    return static_cast<int>(std::min<qint64>(percent, 100));
}

QString ColorAttribute(TRgb color)
{
    // Each component becomes two lowercase hex digits, so {0, 128, 0} gives color="#008000".
    return QStringLiteral("color=\"#%1%2%3\"")
        .arg(color.Red, 2, 16, QLatin1Char('0'))
        .arg(color.Green, 2, 16, QLatin1Char('0'))
        .arg(color.Blue, 2, 16, QLatin1Char('0'));
}

QString MiniLogLine(const QString& time, const QString& caption, const QString& text, const QString& link,
                    uint32_t color)
{
    const QString colour = ColorAttribute(RgbOfColor(color));
    if (link.isEmpty())
        return QStringLiteral("<B>%1</B> <FONT %2>%3 %4</FONT><br>").arg(time, colour, caption, text);
    return QStringLiteral("<B>%1</B> <FONT %2>%3 %4</FONT> <A href=\"%5\"><b><FONT %6>-></Font></b></a><br>")
        .arg(time, colour, caption, text, link.toHtmlEscaped(), ColorAttribute(TRgb{0, 128, 0}));
}

void PushMiniLogLine(QStringList& lines, const QString& line)
{
    // Example: a list of kMiniLogLines + 1 lines loses two from the end and gets the new one in
    // front, leaving kMiniLogLines with the newest first.
    if (lines.size() > kMiniLogLines) {
        lines.removeLast();
        lines.removeLast();
    }
    lines.prepend(line);
}

TRgb AccountColor(const QString& colorText)
{
    uint32_t bgr = 0;
    // Colour text that does not parse gives black.
    if (!ColorText::TextToColor(colorText, &bgr))
        return kBlack;
    return RgbOfColor(bgr);
}

TMailListRows Build(TPravonCore& core)
{
    TMailListRows rows;
    const TOptions& options = core.Options;
    for (int a = 0; a < core.AccountCount(); ++a) {
        TAccount& account = *core.AccountByNumber(a + 1);
        // Disabled accounts add no rows and keep their UnviewedMails as it was.
        if (!account.Enabled)
            continue;
        // UnviewedMails is recounted from scratch here from the New state written back below;
        // AccountSummary reads the result.
        account.UnviewedMails = 0;
        const TRgb accountColor = AccountColor(account.Color);
        for (int m = 0; m < account.Mails.Count(); ++m) {
            TMailInformation& mail = *account.Mails.Items(m);
            const TVerdictLabel label =
                VerdictLabel(mail, options.SpamPointLimit, options.BayesLimit, options.AIFilter);
            // The core's record decides New, and the answer is stored back on the mail, so
            // building the list changes the model.
            mail.New = core.IsNewByIndex(mail.UID, mail.New);
            if (mail.New)
                ++account.UnviewedMails;

            TMailListRow row;
            row.AccountPosition = a;
            // AccountPosition is 0-based; MailNumber is 1-based within the account's mail list.
            row.MailNumber = m + 1;
            row.Uid = mail.UID;
            row.Image = label.Image;
            row.Category = label.Text;
            row.New = mail.New;
            row.Spam = mail.Spam;
            // A friend-listed mail gets the friend background even when it is also marked as a
            // virus.
            if (mail.FriendListed) {
                row.HasBackground = true;
                row.Background = kFriendBackground;
            } else if (mail.IsVirus) {
                row.HasBackground = true;
                row.Background = kVirusBackground;
            }
            row.From = StripAngles(mail.FromAddress());
            row.To = StripAngles(mail.MailTo);
            row.Subject = mail.Subject;
            // The subject is red only for spam that is not friend-listed and whose label is Spam
            // or Foe; a Suspicious label stays black.
            const bool red = mail.Spam && !mail.FriendListed &&
                             (label.Image == MailImage::Spam || label.Image == MailImage::Foe);
            row.SubjectColor = red ? kRed : kBlack;
            row.Date = mail.Date;
            row.Received = DateText::ParseDateTime(mail.Date);
            row.Size = mail.Size;
            // Size text that is not a whole number gives 0, which sorts it with the smallest.
            row.SizeValue = mail.Size.trimmed().toLongLong();
            row.AccountName = account.AccountName;
            row.AccountColor = accountColor;
            row.HasAttachment = mail.HasAttachment;
            row.ShowBayesBar = options.AIFilter;
            row.BayesPoints = mail.BayesPoints();
            row.SpamPoints = mail.SpamPoints();
            row.SpamBarPercent = SpamBarPercent(row.SpamPoints, options.SpamPointLimit);
            // Marks are looked up by UID in the core, so a mark stored with RememberMark comes
            // back when the list is built again; an unknown UID starts unchecked.
            row.Checked = core.FMarkedMessages.value(mail.UID, false);
            rows.push_back(std::move(row));
        }
    }
    // A stored sort column outside 0 to SpamPoints is pulled to the nearest end.
    Sort(rows, std::clamp(options.SortSettings, 0, MailColumn::SpamPoints), options.SortDirection);
    return rows;
}

QString CellText(const TMailListRow& row, int column)
{
    // This text is also what MarkRowsLike and FastSelect match against, so changing a label here
    // changes their matches; Received shows the raw Date text.
    switch (column) {
    case MailColumn::Category:
        return row.New ? QStringLiteral("(Neu) ") + row.Category : row.Category;
    case MailColumn::Mark:
        return row.Checked ? QStringLiteral("ja") : QStringLiteral("nein");
    case MailColumn::From:
        return row.From;
    case MailColumn::To:
        return row.To;
    case MailColumn::Subject:
        return row.Subject;
    case MailColumn::Received:
        return row.Date;
    case MailColumn::Size:
        return row.Size;
    case MailColumn::Account:
        return row.AccountName;
    case MailColumn::Attachment:
        return row.HasAttachment ? QStringLiteral("Anlage") : QString();
    case MailColumn::Bayes:
        return row.ShowBayesBar ? QString::number(row.BayesPoints) : QString();
    case MailColumn::SpamPoints:
        return QString::number(row.SpamPoints);
    case MailColumn::AccountId:
        return QString::number(row.AccountPosition);
    case MailColumn::MessageId:
        return QString::number(row.MailNumber);
    default:
        return QString();
    }
}

bool Less(const TMailListRow& a, const TMailListRow& b, int column)
{
    return Compare(a, b, column) < 0;
}

void Sort(TMailListRows& rows, int column, bool ascending)
{
    // stable_sort keeps rows with equal keys in their current order. Descending tests order > 0
    // instead of reversing the list, so ties keep that order in both directions.
    std::stable_sort(rows.begin(), rows.end(), [column, ascending](const TMailListRow& a, const TMailListRow& b) {
        const int order = Compare(a, b, column);
        return ascending ? order < 0 : order > 0;
    });
}

void MarkAll(TMailListRows& rows, bool state)
{
    for (TMailListRow& row : rows)
        row.Checked = state;
}

void InvertMarks(TMailListRows& rows)
{
    for (TMailListRow& row : rows)
        row.Checked = !row.Checked;
}

void MarkSpam(TMailListRows& rows, bool foesAreSpam)
{
    for (TMailListRow& row : rows) {
        // Marks are only ever set here, never cleared; a Foe row counts only when foesAreSpam is
        // true.
        if (row.Image == MailImage::Spam || row.Image == MailImage::Suspicious ||
            (foesAreSpam && row.Image == MailImage::Foe))
            row.Checked = true;
    }
}

void MarkRowsLike(TMailListRows& rows, int current, int column, bool state)
{
    // An index outside the rows does nothing.
    if (current < 0 || current >= static_cast<int>(rows.size()))
        return;
    const QString text = CellText(rows[static_cast<size_t>(current)], column);
    for (TMailListRow& row : rows) {
        // The comparison ignores case and includes the current row itself, so that row is set to
        // state as well.
        if (CellText(row, column).compare(text, Qt::CaseInsensitive) == 0)
            row.Checked = state;
    }
}

void FastSelect(TMailListRows& rows, const QString& term, bool state, bool additive,
                const std::array<bool, MailColumn::Count>& shownColumns)
{
    const QString trimmed = term.trimmed();
    // A blank term changes no mark, even when not additive.
    if (trimmed.isEmpty())
        return;
    for (TMailListRow& row : rows) {
        bool matches = false;
        // The tick column's "ja"/"nein" and the hidden index columns are no text of the message.
        for (int column = 0; column < MailColumn::Count && !matches; ++column) {
            if (column == MailColumn::Mark || !shownColumns[static_cast<size_t>(column)])
                continue;
            // A match is a case-insensitive substring in the text of any shown column other than
            // Mark; the search stops at the first match.
            matches = CellText(row, column).contains(trimmed, Qt::CaseInsensitive);
        }
        // Rows that do not match keep their mark when additive and lose it otherwise.
        if (matches)
            row.Checked = state;
        else if (!additive)
            row.Checked = false;
    }
}

bool AnyRowMarked(const TMailListRows& rows)
{
    return std::any_of(rows.begin(), rows.end(), [](const TMailListRow& row) { return row.Checked; });
}

int CountMarked(const TMailListRows& rows)
{
    return static_cast<int>(std::count_if(rows.begin(), rows.end(), [](const TMailListRow& row) { return row.Checked; }));
}

int CountSpamRows(const TMailListRows& rows)
{
    return static_cast<int>(
        std::count_if(rows.begin(), rows.end(), [](const TMailListRow& row) { return row.Image == MailImage::Spam; }));
}

int CountMessages(const TPravonCore& core)
{
    int count = 0;
    // Counts the mails of enabled accounts directly from the model, not from built rows.
    for (int n = 1; n <= core.AccountCount(); ++n) {
        const TAccount* account = core.AccountByNumber(n);
        if (account->Enabled)
            count += account->Mails.Count();
    }
    return count;
}

TMailRows ToMailRows(const TMailListRows& rows)
{
    TMailRows result;
    result.reserve(rows.size());
    // The row order is kept, so index i here is row i of the list.
    for (const TMailListRow& row : rows) {
        TMailRow mailRow;
        mailRow.AccountPosition = row.AccountPosition;
        mailRow.MailNumber = row.MailNumber;
        mailRow.StatusImage = row.Image;
        mailRow.Checked = row.Checked;
        mailRow.Uid = row.Uid;
        result.push_back(mailRow);
    }
    return result;
}

void RememberMark(TPravonCore& core, const QString& uid, bool state)
{
    // An empty UID is not stored; for a known UID, insert replaces the earlier state.
    if (!uid.isEmpty())
        core.FMarkedMessages.insert(uid, state);
}

TAccountSummary AccountSummary(const TPravonCore& core, bool onlyAccountsWithMail,
                               const std::function<int(const QString&)>& textWidth)
{
    TAccountSummary summary;
    for (int n = 1; n <= core.AccountCount(); ++n) {
        const TAccount& account = *core.AccountByNumber(n);
        // With onlyAccountsWithMail, accounts whose MailCount is zero or below are left out of
        // both texts and the total.
        if (!account.Enabled || (onlyAccountsWithMail && account.MailCount <= 0))
            continue;
        const QString size = FormatSize(account.Size);
        // The popup is markup, so name and size are escaped there; the status text below uses them
        // as plain text.
        summary.PopupBody += QStringLiteral("<b>Konto:</b> ") + account.AccountName.toHtmlEscaped() +
                             QStringLiteral("<hr><br><b>Nachrichten insgesamt:</b><IND x=\"150\">") +
                             QString::number(account.MailCount) +
                             QStringLiteral("<br><b>Nachrichten neu:</b><IND x=\"150\">") +
                             QString::number(account.UnviewedMails) +
                             QStringLiteral("<br><b>Größe:</b><IND x=\"150\">") + size.toHtmlEscaped() +
                             QStringLiteral("<br>");
        QString name = account.AccountName;
        if (textWidth) {
            // With a width function, the name is padded with spaces to at least 75 units and then
            // cut back to at most 75. Without one, it is padded or cut to 15 characters, so "Mail"
            // gets 11 spaces.
            while (textWidth(name) < 75)
                name += QLatin1Char(' ');
            while (!name.isEmpty() && textWidth(name) > 75)
                name.chop(1);
        } else {
            name = name.leftJustified(15, QLatin1Char(' '), true);
        }
        summary.StatusText += QStringLiteral("Konto: ") + name + QString::number(account.MailCount) +
                              QStringLiteral(" Nachr. (") + QString::number(account.UnviewedMails) +
                              QStringLiteral(" Neu) ") + size + QLatin1Char(' ');
        summary.NewMessages += account.UnviewedMails;
    }
    summary.NewMessages = std::max(summary.NewMessages, 0);
    return summary;
}

bool SummaryPopupWanted(const TPravonCore& core, const TAccountSummary& summary, bool silent, bool forcePopup)
{
    // forcePopup overrides both silent and the settings. Otherwise ShowInfo must be on, and either
    // ShowInfoAlways or at least one new message is needed.
    if (forcePopup)
        return true;
    const TOptions& options = core.Options;
    return !silent && options.ShowInfo && (options.ShowInfoAlways || summary.NewMessages > 0);
}

} // namespace MailList
