// SPDX-License-Identifier: GPL-3.0-or-later
// The window on the real core and the demo POP3 server: the grid after the start-up check, the mark
// commands, deletion on the server, fast select, the click blocker, the exit.
#include "app/TrayState.h"
#include "app/ui/TrayIcon.h"
#include "core/LogBook.h"
#include "integration/ui/AlertPopup.h"
#include "integration/ui/LogBookPage.h"
#include "retrieval/CheckCycle.h"
#include "retrieval/CheckTimers.h"
#include "storage/IniFile.h"
#include "FakePop3Server.h"
#include "ui/WindowFixture.h"

#include <QAbstractButton>
#include <QDialog>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QFileInfo>
#include <QTest>
#include <QCheckBox>
#include <QClipboard>
#include <QListWidget>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QTimer>
#include <QToolButton>

namespace {

// Returns the shown text of the statistics label with this object name; the label must exist,
// since the result of Find is used without a check.
QString Indicator(const TWindowFixture& f, const QString& name)
{
    return f.Find<QLabel>(name)->text();
}

// Clicks a button only if it exists and is enabled; a failed ASSERT here returns from this helper
// alone, so the test is marked failed but goes on.
void Click(const TWindowFixture& f, const QString& name)
{
    auto* button = f.Find<QAbstractButton>(name);
    ASSERT_NE(button, nullptr) << name.toStdString();
    ASSERT_TRUE(button->isEnabled()) << name.toStdString();
    button->click();
}

// Counts the ticked rows straight from the grid model, so the mark commands are checked by their
// effect on the data and not by the labels.
int TickedRows(const TWindowFixture& f)
{
    return MailList::CountMarked(f.Grid().Model().Rows());
}

} // namespace

// Runs the real program headless with "check --demo --json" and requires the window's grid, after
// its own start-up check, to agree with that output message by message.
TEST(MainWindow, DemoGridEqualsTheHeadlessCheck)
{
    QProcess headless;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Without DISPLAY the child cannot open a window; the ASAN_OPTIONS entry turns off the leak
    // check of a sanitizer build in the child.
    environment.remove(QStringLiteral("DISPLAY"));
    environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    headless.setProcessEnvironment(environment);
    headless.start(QStringLiteral(PRAVON_BINARY_DIR "/bin/Pravon"),
                   {QStringLiteral("check"), QStringLiteral("--demo"), QStringLiteral("--json")});
    // Waits at most 120000 ms, two minutes, for the child to finish.
    ASSERT_TRUE(headless.waitForFinished(120000));
    // Output that is not a JSON array gives an empty array here, so the size check fails cleanly
    // instead of crashing.
    const QJsonArray expected = QJsonDocument::fromJson(headless.readAllStandardOutput()).array();
    ASSERT_EQ(expected.size(), 21);

    TWindowFixture f;
    ASSERT_EQ(f.Rows(), 21);
    for (const QJsonValue& value : expected) {
        const QJsonObject message = value.toObject();
        // Rows are found by uid and not by position, so the grid's sort order does not matter; a
        // uid the grid lacks gives a negative row.
        const int row = f.Grid().Model().RowOfUid(message[QStringLiteral("uid")].toString());
        ASSERT_GE(row, 0) << message[QStringLiteral("uid")].toString().toStdString();
        const TMailListRow& r = *f.Grid().Model().RowAt(row);
        EXPECT_EQ(r.Category, message[QStringLiteral("category")].toString());
        EXPECT_EQ(r.Image, message[QStringLiteral("image")].toInt());
        EXPECT_EQ(f.Cell(row, MailColumn::Subject), message[QStringLiteral("subject")].toString());
        EXPECT_EQ(r.SpamPoints, message[QStringLiteral("spam_points")].toInt());
    }
    // Statistics, badge, status bar and tray follow the same check.
    EXPECT_EQ(Indicator(f, QStringLiteral("indiNormal")), QStringLiteral("21"));
    // The count is also read out to screen readers with a German prefix.
    EXPECT_EQ(f.Find<QLabel>(QStringLiteral("indiNormal"))->accessibleName(), QStringLiteral("Gesamtzahl E-Mails: 21"));
    // The spam count is computed from the same rows rather than fixed, so it holds for any
    // classification of the demo messages.
    EXPECT_EQ(Indicator(f, QStringLiteral("indispam")), QString::number(MailList::CountSpamRows(f.Grid().Model().Rows())));
    EXPECT_EQ(f.Mails().Badge(), 21);
    EXPECT_TRUE(f.Find<QLabel>(QStringLiteral("StatusText"))->text().startsWith(QStringLiteral("Konto: Demo-Postfach")));
    const TTrayState tray = TrayStateOf(f.Core());
    ASSERT_TRUE(tray.Hint.has_value());
    EXPECT_TRUE(tray.Hint->startsWith(QStringLiteral("21 Nachrichten. in Demo-Postfach"))) << tray.Hint->toStdString();
    // The hidden index columns name each row's message.
    EXPECT_TRUE(f.Grid().View()->isColumnHidden(MailColumn::AccountId));
    // Row 0 belongs to the only account, which sits at position 0.
    EXPECT_EQ(f.Cell(0, MailColumn::AccountId), QStringLiteral("0"));
}

TEST(MainWindow, MarkButtonsStatisticsAndUndo)
{
    TWindowFixture f;
    // Select all ticks all 21 rows; indiDeleted counts the ticked rows and the clean button is
    // enabled only while some are ticked.
    Click(f, QStringLiteral("btnSelectAll"));
    EXPECT_EQ(TickedRows(f), 21);
    EXPECT_EQ(Indicator(f, QStringLiteral("indiDeleted")), QStringLiteral("21"));
    EXPECT_TRUE(f.Find<QToolButton>(QStringLiteral("btnCleanMails"))->isEnabled());
    Click(f, QStringLiteral("btnInvertSelection"));
    EXPECT_EQ(TickedRows(f), 0);
    EXPECT_FALSE(f.Find<QToolButton>(QStringLiteral("btnCleanMails"))->isEnabled());
    Click(f, QStringLiteral("btnSelectSpam"));
    // The expected count comes from the row images: 16 and 18 always count, 17 only while the
    // option BlackListedSpam is set.
    int spamLike = 0;
    for (const TMailListRow& row : f.Grid().Model().Rows())
        spamLike += row.Image == 16 || row.Image == 18 || (row.Image == 17 && f.Core().Options.BlackListedSpam);
    EXPECT_EQ(TickedRows(f), spamLike);
    EXPECT_GT(spamLike, 0);
    // Ctrl+Z takes the last mark command back.
    QTest::keyClick(&f.Window(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(TickedRows(f), 0);
    // Space flips the current row without remembering it.
    f.Grid().SelectRow(3);
    QTest::keyClick(f.Grid().View(), Qt::Key_Space);
    EXPECT_TRUE(f.Grid().Model().RowAt(3)->Checked);
    EXPECT_FALSE(f.Core().FMarkedMessages.contains(f.Grid().Model().RowAt(3)->Uid));
}

TEST(MainWindow, DeleteConfirmedRemovesFromTheServerWithACopy)
{
    TWindowFixture f;
    f.Core().Options.KillSecure = true;     // "Nachrichten vor dem Löschen lokal sichern"
    f.Core().Options.DeleteComfirm = true;  // "Löschen von Nachrichten bestätigen"
    const QString uid = f.Grid().Model().RowAt(0)->Uid;
    f.Grid().SelectRow(0);
    // setData on the Mark column with the check-state role is the same path a click on the
    // checkbox takes.
    ASSERT_TRUE(f.Grid().Model().setData(f.Grid().Model().index(0, MailColumn::Mark), Qt::Checked, Qt::CheckStateRole));
    EXPECT_TRUE(f.Core().FMarkedMessages.value(uid)); // a click is remembered

    // Each queued answer is consumed by the next dialog; "No" stops the deletion, so exactly one
    // dialog was asked and the uid is still on the server.
    f.answers.push_back({TDialogResult::No, false});
    QTest::keyClick(f.Grid().View(), Qt::Key_Delete);
    EXPECT_EQ(f.dialogs.size(), 1u);
    EXPECT_TRUE(f.Server().Uidls().contains(uid.toUtf8()));

    f.answers.push_back({TDialogResult::Yes, false});
    QTest::keyClick(f.Grid().View(), Qt::Key_Delete);
    // The deletion on the server runs in the background, so the test waits until the grid has
    // shrunk to 20 rows and the core is no longer busy.
    ASSERT_TRUE(TWindowFixture::WaitFor([&f] { return f.Rows() == 20 && !f.Core().FBusy; }));
    EXPECT_FALSE(f.Server().Uidls().contains(uid.toUtf8()));
    // With KillSecure on, exactly one .eml copy of the deleted message lands in LocalCopyDir.
    const QStringList copies = QDir(f.Core().Dirs.LocalCopyDir).entryList({QStringLiteral("*.eml")}, QDir::Files);
    EXPECT_EQ(copies.size(), 1);
    EXPECT_LT(f.Grid().Model().RowOfUid(uid), 0);
    EXPECT_EQ(Indicator(f, QStringLiteral("indiNormal")), QStringLiteral("20"));
}

TEST(MainWindow, FastSelectEnterAndCtrlEnter)
{
    TWindowFixture f;
    auto* edit = f.Find<QLineEdit>(QStringLiteral("edtFastSelect"));
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(edit->toolTip().contains(QStringLiteral("Strg")));
    // Return ticks every row with the text in a visible cell, ignoring case.
    edit->setText(QStringLiteral("weihnacht"));
    QTest::keyClick(edit, Qt::Key_Return);
    int expected = 0;
    // The expected count scans only visible columns before AccountId and leaves out the Mark
    // column, the same cells the fast select searches.
    for (int row = 0; row < f.Rows(); ++row) {
        bool any = false;
        for (int column = 0; column < MailColumn::AccountId; ++column)
            any = any || (column != MailColumn::Mark && !f.Grid().View()->isColumnHidden(column) &&
                          f.Cell(row, column).contains(QStringLiteral("weihnacht"), Qt::CaseInsensitive));
        expected += any;
    }
    EXPECT_GT(expected, 0);
    EXPECT_EQ(TickedRows(f), expected);
    // The search text stays selected, so typing replaces it.
    EXPECT_EQ(edit->selectedText(), QStringLiteral("weihnacht"));
    EXPECT_TRUE(f.Core().FUserBusy); // typing holds timer checks back
    // Ctrl+Return takes the ticks off again, leaving 0.
    QTest::keyClick(edit, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(TickedRows(f), 0);
}

TEST(MainWindow, WithoutRowsTheMarkMenuIsDisabledAndARebuildWithoutAccountsEmptiesTheGrid)
{
    TWindowFixture f;
    // With the only account removed, the rebuild leaves the grid empty.
    f.Core().RemoveAccount(1);
    f.Mails().RefreshMailList();
    EXPECT_EQ(f.Rows(), 0);
    QMenu* menu = f.Mails().SelectMenu();
    // Emitting aboutToShow makes the menu update its enabling without being opened; with no rows
    // every entry must be off.
    emit menu->aboutToShow();
    for (QAction* action : menu->actions())
        EXPECT_FALSE(action->isEnabled()) << action->text().toStdString();
    EXPECT_FALSE(f.Find<QToolButton>(QStringLiteral("btnSelectAll"))->isEnabled());
    EXPECT_EQ(Indicator(f, QStringLiteral("indiNormal")), QStringLiteral("0"));
}

TEST(MainWindow, ClickBlockerHoldsATimerCheck)
{
    TWindowFixture f;
    // The server's connection count is taken first, so a connection made by the timer can be seen.
    const int connections = f.Server().Connections();
    f.Core().Options.AutoCheck = true;
    // Ticking a row sets FUserBusy, and a timer tick with AutoCheck on then makes no connection.
    f.Grid().Model().setData(f.Grid().Model().index(2, MailColumn::Mark), Qt::Checked, Qt::CheckStateRole);
    EXPECT_TRUE(f.Core().FUserBusy);
    GlobalTimerTick(f.Core());
    EXPECT_EQ(f.Server().Connections(), connections);
    // After the blocker runs out the timer checks again.
    f.Core().FUserBusy = false;
    GlobalTimerTick(f.Core());
    EXPECT_TRUE(TWindowFixture::WaitFor([&] { return f.Server().Connections() > connections && !f.Core().FChecking; }));
}

TEST(MainWindow, MessageTextIsShownLiterally)
{
    TWindowFixture f;
    // The subject carries markup and an entity that must appear as typed, not be rendered.
    const QString hostile = QStringLiteral("<img src=\"file:///etc/passwd\"><b>fett</b> &amp;");
    TMailInformation* mail = f.Core().AccountByNumber(1)->Mails.Items(0);
    mail->Subject = hostile;
    f.Mails().RefreshMailList();
    const int row = f.Grid().Model().RowOfUid(mail->UID);
    EXPECT_EQ(f.Cell(row, MailColumn::Subject), hostile);
    // The tooltip is escaped, "<img" becoming "&lt;img", so a tooltip shown as rich text prints
    // the markup instead of running it.
    const QString tip = f.Grid().Model().index(row, MailColumn::Subject).data(Qt::ToolTipRole).toString();
    EXPECT_FALSE(tip.contains(QStringLiteral("<img"))) << tip.toStdString();
    EXPECT_TRUE(tip.contains(QStringLiteral("&lt;img")));
    f.Grid().SelectRow(row);
    auto* strip = f.Find<QLabel>(QStringLiteral("stSubject"));
    // The subject strip and the status bar are set to plain text, so the raw subject appears
    // unchanged.
    EXPECT_EQ(strip->textFormat(), Qt::PlainText);
    EXPECT_EQ(strip->text(), hostile);
    EXPECT_EQ(f.Find<QLabel>(QStringLiteral("StatusText"))->textFormat(), Qt::PlainText);
}

TEST(MainWindow, PagesHelpTopicsAndNavigation)
{
    TWindowFixture f;
    // Each page sets the help topic; F1 opens that topic's file, the number padded to two digits,
    // 6 giving topic06.html.
    f.Window().ShowPage(TPageId::RulesFriendFoe);
    EXPECT_EQ(f.Core().FHelpTopic, 6);
    QTest::keyClick(&f.Window(), Qt::Key_F1);
    ASSERT_EQ(f.helpFiles.size(), 1u);
    EXPECT_TRUE(f.helpFiles[0].endsWith(QStringLiteral("help/topic06.html"))) << f.helpFiles[0].toStdString();
    // The new-password dialog's topic has a page; a topic without one opens the contents.
    f.Window().ShowHelpTopic(30001);
    f.Window().ShowHelpTopic(99);
    ASSERT_EQ(f.helpFiles.size(), 3u);
    EXPECT_TRUE(f.helpFiles[1].endsWith(QStringLiteral("help/topic30001.html"))) << f.helpFiles[1].toStdString();
    EXPECT_TRUE(f.helpFiles[2].endsWith(QStringLiteral("help/index.html"))) << f.helpFiles[2].toStdString();
    f.Window().ShowPage(TPageId::SettingsQuarantine);
    EXPECT_EQ(f.Core().FHelpTopic, 13);
    // A later page replaces its placeholder and keeps its place.
    auto* page = new QLabel(QStringLiteral("Quarantäne-Seite"));
    // InstallPage puts the new widget where the placeholder was, and Page returns it from then on.
    f.Window().InstallPage(TPageId::SettingsQuarantine, page);
    EXPECT_EQ(f.Window().Page(TPageId::SettingsQuarantine), page);
    f.Window().ShowMails();
    EXPECT_EQ(f.Core().FHelpTopic, 1);
    // Every control of the main page has a name a screen reader can read.
    for (QAbstractButton* button : f.Mails().findChildren<QAbstractButton*>()) {
        if (button->objectName().startsWith(QLatin1String("qt_")) || button->objectName().isEmpty())
            continue;
        EXPECT_FALSE(button->accessibleName().isEmpty()) << button->objectName().toStdString();
    }
}

TEST(MainWindow, ExitWritesSettingsFormAndPlacementOnce)
{
    {
        TWindowFixture f;
        // The window size set here must come back from the form file as MainForm/Width 1300.
        f.Window().resize(1300, 760);
        Click(f, QStringLiteral("btnExit"));
        // Finish ends the session, after which the settings file and the form file are read back.
        f.session->Finish();
        TIniFile settings(f.Core().Dirs.SettingsFile());
        ASSERT_TRUE(settings.Load());
        // The crash flag must be cleared; true as the default makes a missing key fail the check.
        EXPECT_FALSE(settings.ReadBool(QStringLiteral("Access"), QStringLiteral("Crash"), true));
        const QStringList placement =
            settings.ReadString(QStringLiteral("Layout"), QStringLiteral("Placement"), QString()).split(QStringLiteral(", "));
        // The placement is stored as ten values separated by ", ".
        EXPECT_EQ(placement.size(), 10);
        QSettings form(f.session->FormFile(), QSettings::IniFormat);
        EXPECT_EQ(form.value(QStringLiteral("MainForm/Width")).toInt(), 1300);
    }
}

TEST(MainWindow, ClosingDuringACheckDeletesNothing)
{
    TWindowFixture f;
    const QList<QByteArray> before = f.Server().Uidls();
    // Foes are deleted by a check; the close comes while the check waits for the server.
    f.Core().Options.AutoCleanSpam = true;
    bool closed = false;
    // With the global timer stopped, only the check started below runs.
    f.Core().Check.GlobalTimer.stop();
    QTimer poll;
    // Polling every 5 ms closes the window as soon as the check is under way; the window is the
    // connection's context.
    QObject::connect(&poll, &QTimer::timeout, &f.Window(), [&] {
        if (!f.Core().FChecking)
            return;
        poll.stop();
        f.Window().close();
        closed = true;
    });
    poll.start(5);
    ResetAccount(f.Core(), 1);
    f.Mails().CheckAllAccounts();
    // The wait also needs FDeleting to be false, so a deletion still running would be caught by
    // the uid comparison.
    EXPECT_TRUE(TWindowFixture::WaitFor([&] { return closed && !f.Core().FChecking && !f.Core().FDeleting; }));
    EXPECT_EQ(f.Server().Uidls(), before);
}

TEST(MainWindow, TerminationSignalEndsLikeExit)
{
    // The real program on a data folder of its own: SIGTERM ends it through the same exit as "EXIT".
    QTemporaryDir appData;
    // The program gets its own data folder in a temporary directory, with FirstStart already
    // written as false.
    const QString data = appData.filePath(QStringLiteral("HVPravon3"));
    ASSERT_TRUE(QDir().mkpath(data));
    {
        TIniFile settings(data + QStringLiteral("/Pravon.ini"));
        settings.WriteBool(QStringLiteral("General"), QStringLiteral("FirstStart"), false);
        ASSERT_TRUE(settings.Save());
    }
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("PRAVON_APPDATA"), appData.path());
    // The XDG folders are also redirected into the temporary directory, so the child writes no
    // configuration outside it.
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), appData.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), appData.path());
    environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(PRAVON_BINARY_DIR "/bin/Pravon"), QStringList());
    ASSERT_TRUE(program.waitForStarted());
    const auto crashMarker = [&data] {
        TIniFile settings(data + QStringLiteral("/Pravon.ini"));
        settings.Load();
        return settings.ReadString(QStringLiteral("Access"), QStringLiteral("Crash"));
    };
    // The crash marker becoming "1" shows the program has started; the wait is up to 60 s, and a
    // timeout prints the child's error output.
    ASSERT_TRUE(TWindowFixture::WaitFor([&] { return crashMarker() == QStringLiteral("1"); }, 60000))
        << program.readAllStandardError().toStdString();
    TWindowFixture::Pump(500);
    // QProcess::terminate sends SIGTERM on Unix; a normal exit with code 0, a crash marker back at
    // "0", Form.ini and a ten-value placement show the same path as the exit button.
    program.terminate(); // SIGTERM
    ASSERT_TRUE(program.waitForFinished(60000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    EXPECT_EQ(crashMarker(), QStringLiteral("0"));
    EXPECT_TRUE(QFileInfo::exists(data + QStringLiteral("/Form.ini")));
    TIniFile settings(data + QStringLiteral("/Pravon.ini"));
    settings.Load();
    EXPECT_EQ(settings.ReadString(QStringLiteral("Layout"), QStringLiteral("Placement")).split(QStringLiteral(", ")).size(), 10);
}

TEST(MainWindow, BusyCursorDoesNotStackAndAnEscapedErrorResetsIt)
{
    TWindowFixture f;
    // Two busy calls and one release leave no override cursor, so the calls do not stack as
    // QApplication::setOverrideCursor does.
    f.Window().SetBusyCursor(true);
    f.Window().SetBusyCursor(true);
    f.Window().SetBusyCursor(false);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // An action that fails with an exception leaves neither a dead program nor the hourglass.
    struct TThrowing : QObject
    {
        bool event(QEvent* event) override
        {
            if (event->type() == QEvent::User)
                throw std::runtime_error("Testfehler");
            return QObject::event(event);
        }
    } throwing;
    // The test passes only if the exception thrown from event() is caught inside the application's
    // event dispatch, since sendEvent has no try here, and that catch also clears the busy cursor
    // set just before.
    f.Window().SetBusyCursor(true);
    QEvent event(QEvent::User);
    QApplication::sendEvent(&throwing, &event);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(MainWindow, StopEndsACheckWaitingForASilentServer)
{
    TFakePop3Script script;
    // The fake server never answers TOP, so the check hangs there until it is stopped.
    script.SilentCommand = "TOP";
    TFakePop3Server server(script);
    const quint16 port = server.Start();
    // A port of 0 means the fake server did not start.
    ASSERT_NE(port, 0);

    TWindowFixture f;
    f.Core().Options.AIFilter = false; // headers only: TOP, not RETR
    TAccount& account = *f.Core().AccountByNumber(1);
    ResetAccount(f.Core(), 1);
    // The account is pointed at the local fake server with plain user and password and no SSL.
    account.Pop3Server = QStringLiteral("127.0.0.1");
    account.Pop3Port = QString::number(port);
    account.AuthType = TAuthType::UserPass;
    account.SSLType = TSslType::None;
    auto* stop = f.Find<QToolButton>(QStringLiteral("btnStop"));
    bool stopShown = false;
    // Polled, never waited for inside the check's own waits: the check must go on until TOP is sent.
    QTimer poll;
    // The poll runs while CheckAllAccounts is still inside its check; once "TOP 1 100" has arrived
    // it records whether STOP is shown and clicks it.
    QObject::connect(&poll, &QTimer::timeout, &f.Window(), [&] {
        if (!server.Received().contains(QStringLiteral("TOP 1 100")))
            return;
        // The check now waits for TOP: the window stays usable and "STOP" ends it.
        poll.stop();
        stopShown = stop->isVisible();
        stop->click();
    });
    poll.start(20);
    // CheckAllAccounts returns only when the check is over; the 20 s deadline shows STOP ended it
    // rather than a timeout.
    QDeadlineTimer deadline(20000);
    f.Mails().CheckAllAccounts();
    EXPECT_FALSE(deadline.hasExpired());
    EXPECT_TRUE(stopShown);
    EXPECT_FALSE(f.Core().FChecking);
    EXPECT_FALSE(stop->isVisible());
    EXPECT_FALSE(server.Received().contains(QStringLiteral("QUIT"))); // cut, not ended: nothing committed
    // The stopped check leaves the error mark at 1.
    EXPECT_EQ(f.Core().FErrorMark, 1);
}

TEST(MainWindow, MiniLogLinkSelectsTheMessageRow)
{
    TWindowFixture f;
    auto* miniLog = f.Find<QTextBrowser>(QStringLiteral("stMiniLog"));
    ASSERT_NE(miniLog, nullptr);
    // The check wrote a line with a link for every captured message; the account name is escaped.
    EXPECT_TRUE(miniLog->toHtml().contains(QStringLiteral("Demo-Postfach")));
    // A link "n,m" names account number n, at position n-1, and message number m: "1,5" selects
    // message 5 of account position 0.
    emit miniLog->anchorClicked(QUrl(QStringLiteral("1,5")));
    const TMailListRow* row = f.Grid().Model().RowAt(f.Grid().CurrentRow());
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->AccountPosition, 0);
    EXPECT_EQ(row->MailNumber, 5);
    // A link to a message that is gone selects nothing new.
    emit miniLog->anchorClicked(QUrl(QStringLiteral("1,99")));
    EXPECT_EQ(f.Grid().Model().RowAt(f.Grid().CurrentRow())->MailNumber, 5);
}

TEST(MainWindow, SummaryPopupAfterTheCheckAndItsLinks)
{
    TWindowFixture f;
    TAlertPopup* popup = f.Window().Popup();
    ASSERT_NE(popup, nullptr);
    // The start-up check found 21 new messages: the summary popup shows ("nur bei neuen Nachrichten").
    EXPECT_TRUE(popup->isVisible());
    // The summary is popup entry 0; an event popup becomes entry 1 below.
    EXPECT_EQ(popup->Current(), 0);
    EXPECT_EQ(popup->CurrentTitle(), QStringLiteral("Pravon E-Mail Nachricht"));
    EXPECT_TRUE(popup->CurrentText().startsWith(QStringLiteral(
        "<a href=\"show\"><b>Pravon E-Mail Nachricht...</a></b><br><br><b>Konto:</b> Demo-Postfach<hr><br>")))
        << popup->CurrentText().toStdString();
    EXPECT_TRUE(popup->testAttribute(Qt::WA_ShowWithoutActivating)); // never takes the focus

    // "2,5" would be the second account: only the window comes up. "1,5" selects the row.
    f.Window().ShowPage(TPageId::Accounts);
    // The link switches back from the Accounts page to the mails and selects message 5.
    emit popup->LinkActivated(QStringLiteral("1,5"));
    EXPECT_EQ(f.Window().Page(TPageId::Mails)->isVisible(), true);
    ASSERT_NE(f.Grid().Model().RowAt(f.Grid().CurrentRow()), nullptr);
    EXPECT_EQ(f.Grid().Model().RowAt(f.Grid().CurrentRow())->MailNumber, 5);
    // There is no second account, so "2,5" leaves message 5 current.
    emit popup->LinkActivated(QStringLiteral("2,5"));
    EXPECT_EQ(f.Grid().Model().RowAt(f.Grid().CurrentRow())->MailNumber, 5);

    // An event popup becomes the current message; display time 0 shows nothing.
    popup->hide();
    // A display time of 0 keeps the popup hidden; 5 s gives a hide timer of 5000 ms.
    f.Core().Options.PopupSeconds = 0;
    f.Window().ShowPopup(QStringLiteral("Wichtig"), QStringLiteral("<a href=\"1,2\">x</a>"), TPopupPreset::Event);
    EXPECT_FALSE(popup->isVisible());
    f.Core().Options.PopupSeconds = 5;
    f.Window().ShowPopup(QStringLiteral("Wichtig"), QStringLiteral("<a href=\"1,2\">x</a>"), TPopupPreset::Event);
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->Current(), 1);
    // The title of an event popup is "Pravon " followed by the given title.
    EXPECT_EQ(popup->CurrentTitle(), QStringLiteral("Pravon Wichtig"));
    EXPECT_EQ(popup->HideTimer().interval(), 5000);
    // Starting the hide timer with 1 ms lets the test see the popup hide without waiting five
    // seconds.
    popup->HideTimer().start(1);
    EXPECT_TRUE(TWindowFixture::WaitFor([popup] { return !popup->isVisible(); }, 5000));
}

TEST(MainWindow, LogBookPageKeepsTheNewestOnTop)
{
    TWindowFixture f;
    TLogBookPage& page = *f.Window().LogBook();
    QListWidget* list = page.List();
    EXPECT_EQ(f.Window().Page(TPageId::SettingsLogBook), &page);
    // WriteLog with Error adds the message and a "!FEHLER!" line; since the newest stands on top,
    // "!FEHLER!" was added first.
    list->clear();
    LogBook::WriteLog(f.Window(), QString(), QStringLiteral("Verbindung verloren"), LogBook::kImageError,
                      LogBook::Error);
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("Verbindung verloren"));
    EXPECT_EQ(list->item(1)->text(), QStringLiteral("!FEHLER!"));

    // Entries are numbered by the list size when added, "Eintrag 2" to "Eintrag 500", so 501
    // entries follow.
    for (int i = list->count(); i < 501; ++i)
        page.AddEntry(QStringLiteral("Eintrag %1").arg(i), LogBook::kImageEvent);
    ASSERT_EQ(list->count(), 501);
    page.AddEntry(QStringLiteral("neu"), LogBook::kImageEvent);
    EXPECT_EQ(list->count(), 499); // three oldest gone, then the new one on top
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("neu"));

    list->item(0)->setSelected(true);
    list->item(1)->setSelected(true);
    // Ctrl+C copies the selected entries top first, joined by a newline.
    QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("neu\nEintrag 500"));

    // The switch is the option "Log"; "Protokoll löschen" removes the file and empties the list.
    auto* logSwitch = f.Find<QCheckBox>(QStringLiteral("chkLogRules"));
    // The switch writes its inverted state into Options.Log at once.
    logSwitch->setChecked(!f.Core().Options.Log);
    EXPECT_EQ(f.Core().Options.Log, logSwitch->isChecked());
    const QString logFile = f.Core().Dirs.ProgramNamedDataFile(QStringLiteral(".log"));
    QFile file(logFile);
    // An empty log file is created so the delete button's removal can be seen.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    f.Find<QPushButton>(QStringLiteral("btnDeleteLog"))->click();
    EXPECT_FALSE(QFileInfo::exists(logFile));
    EXPECT_EQ(list->count(), 0);
    EXPECT_EQ(f.dialogs.back().Message, QStringLiteral("Logdatei gelöscht!"));
}

TEST(MainWindow, HotKeyActionsByNumberAndShowHideToggles)
{
    TWindowFixture f;
    TOptions& options = f.Core().Options;
    // Number n uses entry n-1: numbers 1 and 7 give 6, number 2 gives 0, number 3 gives 3.
    options.HotKeyAction = {6, 0, 3, 0};
    f.Window().show();
    // Number 7 has no combo box of its own: the first one's action, "Anzeigen/Verbergen".
    f.Window().RunHotKeyAction(7);
    EXPECT_TRUE(f.Core().FSelfMinimized);
    // Either minimizing or hiding counts as hidden.
    EXPECT_TRUE(f.Window().isMinimized() || !f.Window().isVisible());
    f.Window().RunHotKeyAction(1);
    EXPECT_FALSE(f.Core().FSelfMinimized);
    EXPECT_FALSE(f.Window().isMinimized());
    EXPECT_EQ(f.Window().CurrentPage(), TPageId::Mails);

    // Number 2 does nothing ("Keine Aktion"); number 3 shows the summary even without new messages.
    f.Window().Popup()->hide();
    f.Window().RunHotKeyAction(2);
    EXPECT_FALSE(f.Window().Popup()->isVisible());
    f.Window().RunHotKeyAction(3);
    // The summary comes up later, so the test waits up to 3 s.
    EXPECT_TRUE(TWindowFixture::WaitFor([&] { return f.Window().Popup()->isVisible(); }, 3000));
}

TEST(MainWindow, WakeUpRestoresTheHiddenWindowAndKeepsAnOpenQuestionOnTop)
{
    TWindowFixture f;
    TfmMain& window = f.Window();
    window.show();
    window.showMinimized();
    window.hide(); // as in the tray
    // BringToFront must both show the hidden window and undo the minimizing, clearing FMinimized
    // and showing the mail page.
    window.BringToFront();
    ASSERT_TRUE(TWindowFixture::WaitFor([&] { return window.isVisible() && !window.isMinimized(); }, 3000));
    EXPECT_FALSE(f.Core().FMinimized);
    EXPECT_EQ(window.CurrentPage(), TPageId::Mails);

    // With a question open the page stays and the question is shown again.
    window.ShowPage(TPageId::Accounts);
    // A modal dialog of the window stands open while it is hidden again.
    QDialog question(&window);
    question.setModal(true);
    question.show();
    window.hide();
    window.BringToFront();
    ASSERT_TRUE(TWindowFixture::WaitFor([&] { return window.isVisible(); }, 3000));
    EXPECT_TRUE(question.isVisible());
    EXPECT_EQ(window.CurrentPage(), TPageId::Accounts);
    question.close();
}
