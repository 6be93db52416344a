// SPDX-License-Identifier: GPL-3.0-or-later
#include "mailview/Compose.h"

#include "core/PravonCore.h"
#include "core/UiPort.h"
#include "platform/ProgramLauncher.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

namespace {

constexpr int kQueryTimeoutMs = 5000;

// Where a cut of the encoded text may end so that no "%XX" escape and no UTF-8 sequence is split.
qsizetype SafeCut(const QString& encoded, qsizetype limit)
{
    // Returns a length no larger than limit. Example: "abc%C3%A4" (an escaped "ä") with limit 7.
    // The "%" at index 6 is too close to the cut, so cut moves to 6. The escape before it holds
    // lead byte C3, which needs one continuation byte and has none in front of the cut, so the
    // result is 3 and only "abc" is kept.
    if (encoded.size() <= limit)
        return encoded.size();
    qsizetype cut = limit;
    // An escape cut short.
    const qsizetype percent = encoded.lastIndexOf(QLatin1Char('%'), cut - 1);
    if (percent >= 0 && cut - percent < 3)
        cut = percent;
    // Walk back over the escapes that end the text; a character whose bytes do not all fit goes.
    qsizetype pos = cut;
    int continuation = 0;
    // Continuation bytes (80 to BF) are counted while walking backwards until a lead byte is
    // found. An ASCII escape, a plain character or the start of the text ends the walk and leaves
    // the cut where it is.
    while (pos >= 3 && encoded.at(pos - 3) == QLatin1Char('%')) {
        bool ok = false;
        const int byte = encoded.mid(pos - 2, 2).toInt(&ok, 16);
        if (!ok || byte < 0x80)
            break;
        if (byte < 0xC0) {
            ++continuation;
            pos -= 3;
            continue;
        }
        const int needed = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : 1;
        if (continuation < needed)
            cut = pos - 3;
        break;
    }
    return cut;
}

// LF line ends, and no lone CR.
QString UnixLines(QString text)
{
    // CR LF is replaced first so that a Windows line end becomes one LF instead of two; any CR
    // left after that is a lone line end.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

} // namespace

TComposeLauncher TComposeLauncher::System(std::function<void()> pump)
{
    TComposeLauncher launcher;
    launcher.find = [](const QString& program) { return QStandardPaths::findExecutable(program); };
    launcher.query = [pump](const QString& program, const QStringList& arguments) {
        QProcess process;
        process.setProcessChannelMode(QProcess::SeparateChannels);
        process.start(program, arguments, QIODevice::ReadOnly);
        if (!process.waitForStarted(kQueryTimeoutMs))
            return QString();
        QDeadlineTimer deadline(kQueryTimeoutMs);
        // Waiting in 50 ms slices and calling pump between them keeps the window answering during
        // the query. The deadline gives kQueryTimeoutMs to the whole run; after that the program
        // is killed and the query counts as failed.
        while (!process.waitForFinished(50)) {
            if (process.state() == QProcess::NotRunning)
                break;
            if (deadline.hasExpired()) {
                process.kill();
                process.waitForFinished(1000);
                return QString();
            }
            if (pump)
                pump();
        }
        // A crash, a non-zero exit or empty output all give an empty answer; only the first output
        // line, trimmed, is returned.
        if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
            return QString();
        const QString output = QString::fromUtf8(process.readAllStandardOutput());
        return output.section(QLatin1Char('\n'), 0, 0).trimmed();
    };
    launcher.start = [](const QString& program, const QStringList& arguments) {
        return StartProgram(program, arguments);
    };
    return launcher;
}

bool IsPlainAddress(const QString& recipient)
{
    // Anchored as a whole: "$" alone would let a final line break through.
    static const QRegularExpression plain(QRegularExpression::anchoredPattern(
        QStringLiteral("[\\p{L}\\p{N}._%+=][\\p{L}\\p{N}._%+=-]*"
                       "@[\\p{L}\\p{N}]([\\p{L}\\p{N}-]*[\\p{L}\\p{N}])?(\\.[\\p{L}\\p{N}]([\\p{L}\\p{N}-]*["
                       "\\p{L}\\p{N}])?)*")));
    return plain.match(recipient).hasMatch();
}

QString EncodeMailtoField(const QString& text)
{
    // With nothing excluded, only letters, digits and "-._~" stay as they are: "a b" becomes
    // "a%20b" and "ä" becomes "%C3%A4".
    return QString::fromLatin1(text.toUtf8().toPercentEncoding());
}

QString MailtoTarget(const QString& recipient, const QString& subject, const QString& body)
{
    const QString to = QString::fromLatin1(recipient.toUtf8().toPercentEncoding("@"));
    if (!body.isEmpty()) {
        const QString head =
            to + QStringLiteral("?subject=") + EncodeMailtoField(subject) + QStringLiteral("&body=");
        const QString encoded = EncodeMailtoField(body);
        const qsizetype room = qMax<qsizetype>(0, kMailtoChars - head.size());
        return head + encoded.left(SafeCut(encoded, room));
    }
    if (!subject.isEmpty())
        return to + QStringLiteral("?subject=") + EncodeMailtoField(subject);
    return to;
}

QStringList XdgEmailArguments(const QString& recipient, const QString& subject, const QString& body)
{
    QStringList arguments{QStringLiteral("--utf8")};
    if (!subject.isEmpty())
        arguments << QStringLiteral("--subject") << subject;
    if (!body.isEmpty()) {
        QString text = UnixLines(body);
        if (!text.endsWith(QLatin1Char('\n')))
            text += QLatin1Char('\n');
        QByteArray bytes = text.toUtf8();
        if (bytes.size() > kXdgEmailBodyBytes) {
            // Cutting after the last LF inside the bound keeps whole lines, and the text still
            // ends in LF, within kXdgEmailBodyBytes octets.
            const qsizetype lineEnd = bytes.lastIndexOf('\n', kXdgEmailBodyBytes - 1);
            if (lineEnd >= 0) {
                bytes.truncate(lineEnd + 1);
            } else {
                // One line longer than the bound: cut before the character that does not fit.
                qsizetype cut = kXdgEmailBodyBytes;
                // bytes.at(cut) exists because the size exceeds the bound. Stepping back over
                // 10xxxxxx bytes stops on a lead or ASCII byte, so the bytes kept end on a whole
                // character.
                while (cut > 0 && (static_cast<unsigned char>(bytes.at(cut)) & 0xC0) == 0x80)
                    --cut;
                bytes.truncate(cut);
            }
            text = QString::fromUtf8(bytes);
        }
        arguments << QStringLiteral("--body") << text;
    }
    arguments << recipient;
    return arguments;
}

bool DirectMailAvailable(const TComposeLauncher& launcher)
{
    if (launcher.find(QStringLiteral("xdg-email")).isEmpty())
        return false;
    const QString mime = launcher.find(QStringLiteral("xdg-mime"));
    // The query asks xdg-mime for the default mailto: handler, and only runs when both programs
    // were found; any non-empty first line counts as a handler being set.
    return !mime.isEmpty() && !launcher
                                   .query(mime, {QStringLiteral("query"), QStringLiteral("default"),
                                                 QStringLiteral("x-scheme-handler/mailto")})
                                   .isEmpty();
}

TComposeResult ComposeMail(const QString& recipient, const QString& subject, const QString& body,
                           bool useDirect, const TComposeLauncher& launcher)
{
    TComposeResult result;
    QString to = recipient.trimmed();
    // A recipient that fails the check is dropped, not refused: the message still opens without an
    // address, and Status says why.
    if (!to.isEmpty() && !IsPlainAddress(to)) {
        to.clear();
        result.Status = QStringLiteral("Absenderadresse nicht übernommen");
    }
    // The direct path needs an address; if xdg-email is unavailable or fails to start, the mailto:
    // route below is tried.
    if (useDirect && !to.isEmpty() && DirectMailAvailable(launcher)) {
        const QStringList arguments = XdgEmailArguments(to, subject, body);
        if (launcher.start(QStringLiteral("xdg-email"), arguments)) {
            result.Route = TComposeRoute::XdgEmail;
            result.Arguments = arguments;
            return result;
        }
    }
    const QStringList arguments{QStringLiteral("mailto:") + MailtoTarget(to, subject, body)};
    if (launcher.start(QStringLiteral("xdg-open"), arguments)) {
        result.Route = TComposeRoute::Mailto;
        result.Arguments = arguments;
        return result;
    }
    // Reached only when xdg-open could not be started; this replaces any earlier address status,
    // and Route stays None.
    result.Status = QStringLiteral("Kein E-Mail Programm gefunden");
    return result;
}

TComposeResult ComposeMail(TPravonCore& core, const QString& recipient, const QString& subject,
                           const QString& body)
{
    TUiPort& port = core.Port();
    // The temporary launcher ends with this call, so the port reference it captures never outlives
    // it; Options.MAPI is the direct-path switch.
    const TComposeResult result = ComposeMail(recipient, subject, body, core.Options.MAPI,
                                              TComposeLauncher::System([&port] { port.PumpMessages(); }));
    if (!result.Status.isEmpty())
        port.SetStatusText(result.Status);
    return result;
}
