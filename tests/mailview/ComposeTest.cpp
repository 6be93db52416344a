// SPDX-License-Identifier: GPL-3.0-or-later
// Handing a message to the mail client: xdg-email's arguments, the mailto: URL with its cut, the checked
// recipient, and what the real programs on PATH receive.
#include "mailview/Compose.h"

#include "FakePrograms.h"
#include "RecordingUiPort.h"
#include "core/PravonCore.h"
#include "mailview/MailClient.h"

#include <QDir>
#include <QFile>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// An address with a query part and a second '@'. The route test and the PATH test use it, and they
// look for "evil" in every started program's arguments to prove the recipient never got through.
const QString kHostile = QStringLiteral("x?attach=/home/u/.ssh/id_rsa&@evil.example");

QString S(const char* text)
{
    return QString::fromUtf8(text);
}

// Builds a QStringList from literals, so expected argument lists can be written inline.
QStringList L(std::initializer_list<const char*> items)
{
    QStringList list;
    for (const char* item : items)
        list << S(item);
    return list;
}

// A launcher that records instead of starting; which programs exist and what xdg-mime says are set.
struct TLauncherDouble
{
    // Programs the double knows. find answers "/usr/bin/" plus the name for these and an empty
    // string for any other program.
    QStringList installed{QStringLiteral("xdg-email"), QStringLiteral("xdg-mime"),
                          QStringLiteral("xdg-open")};
    // Returned for every query, whatever the program or arguments. An empty value stands for no
    // default mail handler, as the "no handler" route row uses.
    QString handler = QStringLiteral("thunderbird.desktop");
    // Each successful start, in call order, so tests can inspect the arguments handed over.
    std::vector<std::pair<QString, QStringList>> started;

    // All three lambdas capture this, so the returned launcher must not outlive the double. In the
    // route test both live within one loop pass.
    TComposeLauncher Launcher()
    {
        TComposeLauncher launcher;
        launcher.find = [this](const QString& program) {
            return installed.contains(program) ? QStringLiteral("/usr/bin/") + program : QString();
        };
        launcher.query = [this](const QString&, const QStringList&) { return handler; };
        // Fails like a missing executable for a program not in installed, and then records
        // nothing.
        launcher.start = [this](const QString& program, const QStringList& arguments) {
            if (!installed.contains(program))
                return false;
            started.emplace_back(program, arguments);
            return true;
        };
        return launcher;
    }
};

} // namespace

// The blank becomes %20, not '+', and a literal '+' becomes %2B. "ü" escapes as its two UTF-8
// bytes %C3%BC, and CR and LF are escaped one by one.
TEST(Compose, MailtoFieldsAreEscapedAsUtf8)
{
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"a&b=c?", "a%26b%3Dc%3F"},
        {"a b", "a%20b"},
        {"Grüße", "Gr%C3%BC%C3%9Fe"},
        {"#1", "%231"},
        {"100%", "100%25"},
        {"eins\r\nzwei", "eins%0D%0Azwei"},
        {"a+b", "a%2Bb"},
        {"x\"y", "x%22y"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(EncodeMailtoField(S(text)), S(expected)) << text;
}

// Empty parts drop their key: without a body there is no "&body=", and without subject and body
// only the escaped address is left. An empty address alone gives an empty target. The address is
// escaped too: '+' becomes %2B while '@' stays.
TEST(Compose, MailtoTargetTakesTheStepsByWhatIsGiven)
{
    EXPECT_EQ(MailtoTarget(QStringLiteral("a@b.de"), QStringLiteral("Re: a&b"), QStringLiteral("x y")),
              QStringLiteral("a@b.de?subject=Re%3A%20a%26b&body=x%20y"));
    EXPECT_EQ(MailtoTarget(QStringLiteral("a@b.de"), QStringLiteral("Re: x"), QString()),
              QStringLiteral("a@b.de?subject=Re%3A%20x"));
    EXPECT_EQ(MailtoTarget(QStringLiteral("a+c@b.de"), QString(), QString()), QStringLiteral("a%2Bc@b.de"));
    EXPECT_EQ(MailtoTarget(QString(), QString(), QString()), QString());
}

TEST(Compose, MailtoCutKeepsEscapesAndCharactersWhole)
{
    const QString head = QStringLiteral("a@b.de?subject=s&body=");
    // room is what the escaped body may take so that the whole target stays within kMailtoChars.
    const int room = kMailtoChars - int(head.size());
    struct TCase
    {
        const char* name;
        QString body;
        QString expectedEnd; // how the cut body ends
    };
    // Each body pads with 'a' so that the next character's escape meets the bound. With room-1
    // 'a's, one place is left but "%20" needs three, so the blank and everything after it are
    // dropped and the target ends in 'a'.
    const std::vector<TCase> cases = {
        // The escape of the blank would start one before the end and lose its two digits.
        {"escape cut after %", QString(room - 1, QLatin1Char('a')) + QStringLiteral(" b"),
         QStringLiteral("aaa")},
        {"escape cut after one digit", QString(room - 2, QLatin1Char('a')) + QStringLiteral(" b"),
         QStringLiteral("aaa")},
        {"escape fits exactly", QString(room - 3, QLatin1Char('a')) + QStringLiteral(" b"),
         QStringLiteral("a%20")},
        // "ü" is %C3%BC: six characters; with four left only the lead escape would fit.
        {"character cut after its first byte", QString(room - 4, QLatin1Char('a')) + QStringLiteral("üb"),
         QStringLiteral("aaa")},
        {"character fits exactly", QString(room - 6, QLatin1Char('a')) + QStringLiteral("üb"),
         QStringLiteral("a%C3%BC")},
        {"four-byte character cut after three", QString(room - 9, QLatin1Char('a')) + QStringLiteral("😀b"),
         QStringLiteral("aaa")},
    };
    for (const TCase& row : cases) {
        const QString target = MailtoTarget(QStringLiteral("a@b.de"), QStringLiteral("s"), row.body);
        EXPECT_LE(target.size(), kMailtoChars) << row.name;
        EXPECT_TRUE(target.endsWith(row.expectedEnd)) << row.name << ": " << target.right(12).toStdString();
        // What is left decodes to a prefix of the body.
        const QString body = QUrl::fromPercentEncoding(target.mid(head.size()).toLatin1());
        EXPECT_TRUE(row.body.startsWith(body)) << row.name;
        EXPECT_FALSE(body.contains(QChar::ReplacementCharacter)) << row.name;
    }
}

// "--utf8" comes first, options appear only when non-empty, and the recipient comes last. CR LF
// becomes LF and a final LF is added, so "\r\n> eins\r\n> " becomes "\n> eins\n> \n".
TEST(Compose, XdgEmailGetsNoEmptyOptionsLfLinesAndABoundedBody)
{
    EXPECT_EQ(XdgEmailArguments(QStringLiteral("a@b.de"), QString(), QString()), L({"--utf8", "a@b.de"}));
    EXPECT_EQ(XdgEmailArguments(QStringLiteral("a@b.de"), QStringLiteral("Re: x"),
                                QStringLiteral("\r\n> eins\r\n> ")),
              L({"--utf8", "--subject", "Re: x", "--body", "\n> eins\n> \n", "a@b.de"}));

    // Cut at the last line end within the bound; a character of two bytes straddling it never splits.
    const QString line = QString(99, QLatin1Char('x')) + QLatin1Char('\n');
    // Grows the body at least 500 beyond the bound, so a cut must happen.
    QString body;
    while (body.size() < kXdgEmailBodyBytes + 500)
        body += line;
    // With no subject the list is "--utf8", "--body", body, recipient, so index 2 is the body.
    const QString cut = XdgEmailArguments(QStringLiteral("a@b.de"), QString(), body).at(2);
    EXPECT_EQ(cut.size(), kXdgEmailBodyBytes);
    EXPECT_TRUE(cut.endsWith(QLatin1Char('\n')));
    // A single line with no line end: bound-1 one-byte x's, then "ü" with two bytes straddling the
    // bound. The cut falls back before that character and leaves only the x's.
    const QString oneLine = QString(kXdgEmailBodyBytes - 1, QLatin1Char('x')) + S("üü");
    const QString cutLine = XdgEmailArguments(QStringLiteral("a@b.de"), QString(), oneLine).at(2);
    EXPECT_EQ(cutLine, QString(kXdgEmailBodyBytes - 1, QLatin1Char('x')));
}

// Accepted are letters, digits, non-ASCII and ". _ % + = -" in the local part. Rejected are a
// leading '-' that would read as an option, a second '@', a missing domain, blanks, quotes,
// commas, a domain label starting with '-', an empty label, a trailing newline and angle brackets.
TEST(Compose, OnlyPlainAddressesAreHandedOver)
{
    const std::vector<std::pair<QString, bool>> cases = {
        {S("anna@example.org"), true},
        {S("a.b_c%d+e=f-g@mail.example.org"), true},
        {S("jürgen@müller.de"), true},
        {S("-oProxyCommand=x@evil.example"), false},
        {kHostile, false},
        {S("a@b@c.de"), false},
        {S("anna"), false},
        {S("anna@"), false},
        {S("a b@c.de"), false},
        {S("a'b@c.de"), false},
        {S("a,b@c.de"), false},
        {S("a@-b.de"), false},
        {S("a@b..de"), false},
        {S("a@b.de\n"), false},
        {S("<a@b.de>"), false},
    };
    for (const auto& [address, plain] : cases)
        EXPECT_EQ(IsPlainAddress(address), plain) << address.toStdString();
}

TEST(Compose, RouteFollowsOptionInstalledProgramsAndRecipient)
{
    struct TCase
    {
        const char* name;
        bool useDirect;
        QStringList installed;
        QString handler;
        QString recipient;
        TComposeRoute route;
        QString status;
    };
    const QStringList all = L({"xdg-email", "xdg-mime", "xdg-open"});
    const QString x = S("x.desktop");
    const QString to = S("a@b.de");
    // XdgEmail is chosen only when the option is on, a handler is found, xdg-email is installed
    // and the recipient is non-empty and plain. Any other row falls back to Mailto. A rejected
    // recipient sets a status, and with nothing startable the route is None.
    const std::vector<TCase> cases = {
        {"direct", true, all, x, to, TComposeRoute::XdgEmail, {}},
        {"option off", false, all, x, to, TComposeRoute::Mailto, {}},
        {"no handler", true, all, {}, to, TComposeRoute::Mailto, {}},
        {"no xdg-email", true, L({"xdg-mime", "xdg-open"}), x, to, TComposeRoute::Mailto, {}},
        {"new mail never direct", true, all, x, {}, TComposeRoute::Mailto, {}},
        {"hostile recipient left out", true, all, x, kHostile, TComposeRoute::Mailto,
         S("Absenderadresse nicht übernommen")},
        {"nothing startable", true, {}, {}, to, TComposeRoute::None, S("Kein E-Mail Programm gefunden")},
    };
    for (const TCase& row : cases) {
        TLauncherDouble launcher;
        launcher.installed = row.installed;
        launcher.handler = row.handler;
        const TComposeResult result = ComposeMail(row.recipient, QStringLiteral("s"), QStringLiteral("b"),
                                                  row.useDirect, launcher.Launcher());
        EXPECT_EQ(result.Route, row.route) << row.name;
        EXPECT_EQ(result.Status, row.status) << row.name;
        // Whatever the route, no started program may see the hostile domain in its arguments.
        for (const auto& [program, arguments] : launcher.started)
            EXPECT_FALSE(arguments.join(QLatin1Char(' ')).contains(QStringLiteral("evil"))) << row.name;
    }
}

// Subject and body carry shell syntax. The recorded calls must show each value arrive unchanged as
// one argument, and no file "x" may appear in the current directory, which shows no shell ran the
// subject.
TEST(Compose, ProgramsOnPathGetEachValueAsOneArgument)
{
    TFakePrograms fakes(
        {QStringLiteral("xdg-email"), QStringLiteral("xdg-mime"), QStringLiteral("xdg-open")});
    fakes.SetOutput(QStringLiteral("xdg-mime"), "thunderbird.desktop\n");
    TRecordingUiPort port;
    TPravonCore core(port);
    // MAPI set here leads the first call to xdg-email, as the expected call shows.
    core.Options.MAPI = true;
    const QString subject = QStringLiteral("$(touch x) \"zitat\" 'a'");
    const QString body = QStringLiteral("Zeile 1\r\n`id`; \"q\"\r\n");

    ComposeMail(core, QStringLiteral("anna@example.org"), subject, body);
    const auto mails = fakes.WaitForCalls(QStringLiteral("xdg-email"));
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].Arguments, (QStringList{S("--utf8"), S("--subject"), subject, S("--body"),
                                               S("Zeile 1\n`id`; \"q\"\n"), S("anna@example.org")}));
    EXPECT_FALSE(QFile::exists(QDir::current().filePath(QStringLiteral("x"))));

    // The hostile recipient reaches no program; the mailto: URL carries the rest.
    ComposeMail(core, kHostile, subject, body);
    const auto opens = fakes.WaitForCalls(QStringLiteral("xdg-open"));
    ASSERT_EQ(opens.size(), 1u);
    ASSERT_EQ(opens[0].Arguments.size(), 1);
    EXPECT_TRUE(opens[0].Arguments[0].startsWith(QStringLiteral("mailto:?subject=%24%28touch%20x%29")));
    for (const auto& call : fakes.Calls())
        EXPECT_FALSE(call.Arguments.join(QLatin1Char(' ')).contains(QStringLiteral("evil")))
            << call.Program.toStdString();
    EXPECT_TRUE(port.Saw(QStringLiteral("status: Absenderadresse nicht übernommen")));
}

// NewMailCommand opens a bare "mailto:" and marks the core as minimised by itself.
TEST(Compose, NewMailAndMailClientCommandsSetSelfMinimized)
{
    TFakePrograms fakes({QStringLiteral("xdg-open")});
    TRecordingUiPort port;
    TPravonCore core(port);
    NewMailCommand(core);
    const auto opens = fakes.WaitForCalls(QStringLiteral("xdg-open"));
    ASSERT_EQ(opens.size(), 1u);
    EXPECT_EQ(opens[0].Arguments, QStringList{QStringLiteral("mailto:")});
    EXPECT_TRUE(core.FSelfMinimized);

    // Minimised by the program itself: the default client, without looking at the grid.
    core.Options.Program.clear();
    EXPECT_TRUE(StartProgramCommand(core, false, -1));
    EXPECT_TRUE(port.Saw(QStringLiteral("Kein E-Mail Client festgelegt")));
    EXPECT_FALSE(port.Saw(QStringLiteral("Keine Nachricht ausgewählt!")));

    // While busy it returns false and leaves FSelfMinimized untouched. Once free, it reports the
    // missing selection in bold and sets the flag again.
    core.FSelfMinimized = false;
    core.FBusy = true;
    EXPECT_FALSE(StartProgramCommand(core, false, -1));
    EXPECT_FALSE(core.FSelfMinimized);
    core.FBusy = false;
    EXPECT_TRUE(StartProgramCommand(core, false, -1));
    EXPECT_TRUE(port.Saw(QStringLiteral("<b>Keine Nachricht ausgewählt!</b>")));
    EXPECT_TRUE(core.FSelfMinimized);
}
