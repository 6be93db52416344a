// SPDX-License-Identifier: GPL-3.0-or-later
// The page "E-Mail Konten" in the real window on a temporary data folder: typing, tabs dragged and moved
// by key, the questions, the guard flags, the server test against dovecot, the mail client test, and the
// first-start dialog with its printout.
#include "app/ui/AccountsPage.h"

#include "Dovecot.h"
#include "RecordingUiPort.h"
#include "app/ui/FirstStart.h"
#include "crypto/THVPasswordGenerator.h"
#include "integration/ui/PredefinedAccounts.h"
#include "ui/DialogDriver.h"
#include "demo/DemoSetup.h"
#include "storage/AccountFile.h"
#include "ui/WindowFixture.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

// A data folder holding accounts A, B and C (inactive, so nothing is checked), protected for this user.
void WriteAccounts(const QString& dataDir, const QStringList& names)
{
    // The accounts are written through the real account file class, so the page later reads a file
    // in the program's own format.
    TRecordingUiPort port;
    THVPasswordGenerator generator;
    TAccountFileSettings settings;
    settings.LiveFile = dataDir + QStringLiteral("/Pravon.acc");
    TAccountFile file(port, generator, settings);
    TAccountFile::TAccountList accounts;
    for (const QString& name : names) {
        accounts.push_back(std::make_unique<TAccount>());
        TAccount& account = *accounts.back();
        account.AccountName = name;
        account.Pop3Server = QStringLiteral("pop.example.org");
        account.Pop3Port = QStringLiteral("Auto");
        account.Login = name.toLower();
        account.Password = QStringLiteral("pw-") + name;
        account.Color = QStringLiteral("clBlue");
    }
    file.SaveAccounts(-1, accounts);
    // The port's log is printed on failure; an ASSERT here only leaves this helper, so Start
    // carries on.
    ASSERT_TRUE(QFile::exists(settings.LiveFile)) << port.log.join(QLatin1Char('\n')).toStdString();
}

class AccountsPage : public ::testing::Test
{
protected:
    // Unless the list is empty, accounts are written first, then the real window is built on the
    // temporary folder; the first-start dialog is swapped for a counter so no modal dialog blocks
    // a test.
    void Start(const QStringList& names = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")})
    {
        if (!names.isEmpty())
            WriteAccounts(data.path(), names);
        TWindowOptions options;
        options.Demo = false;
        options.DataDir = data.path();
        options.WaitForRows = false;
        options.prepareWindow = [this](TfmMain& window) {
            window.firstStartOverride = [this] { ++firstStarts; };
        };
        f = std::make_unique<TWindowFixture>(options);
        ASSERT_EQ(f->started, TDesktopSession::kRunning);
        f->Window().ShowPage(TPageId::Accounts);
        page = f->Window().AccountsPage();
        tabs = f->Window().AccountTabs();
        // Answers and recorded dialogs from startup are cleared so each test sees only its own.
        f->answers.clear();
        f->dialogs.clear();
    }
    // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a value; a
    // missing widget fails the test by name and the caller gets nullptr.
    template <typename T> T* Find(const QString& name) const
    {
        T* widget = page->findChild<T*>(name);
        EXPECT_NE(widget, nullptr) << name.toStdString();
        return widget;
    }
    bool Enabled(const QString& button) const { return Find<QPushButton>(button)->isEnabled(); }
    QStringList TabTexts() const
    {
        QStringList texts;
        for (int i = 0; i < tabs->count(); ++i)
            texts << tabs->tabText(i);
        return texts;
    }
    QStringList CoreNames() const
    {
        QStringList names;
        for (const auto& account : f->Core().FAccounts)
            names << account->AccountName;
        return names;
    }
    // Reads the saved file straight from disk, Account_1 to Account_NumAccounts, to check the
    // order that was stored rather than the one in memory.
    QStringList FileNames() const
    {
        TIniFile ini(data.filePath(QStringLiteral("Pravon.acc")));
        ini.Load();
        QStringList names;
        for (int n = 1; n <= ini.ReadInteger(QStringLiteral("Base"), QStringLiteral("NumAccounts"), 0); ++n)
            names << ini.ReadString(QStringLiteral("Account_%1").arg(n), QStringLiteral("Name"));
        return names;
    }

    // Declared before f, so it is destroyed after it: the window is gone before the folder is
    // removed.
    QTemporaryDir data;
    std::unique_ptr<TWindowFixture> f;
    TAccountsPage* page = nullptr;
    QTabBar* tabs = nullptr;
    int firstStarts = 0;
};

TEST_F(AccountsPage, TypingAndDeletingACharacterLeavesNothingToSave)
{
    Start();
    EXPECT_EQ(firstStarts, 0);
    EXPECT_EQ(TabTexts(), (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
    auto* name = Find<QLineEdit>(QStringLiteral("edtName"));
    EXPECT_EQ(name->text(), QStringLiteral("A"));
    EXPECT_EQ(name->accessibleName(), QStringLiteral("Bezeichnung für das Postfach"));
    EXPECT_EQ(Find<QLineEdit>(QStringLiteral("edtPassword"))->accessibleName(), QStringLiteral("Passwort"));
    EXPECT_EQ(Find<QLineEdit>(QStringLiteral("edtPassword"))->echoMode(), QLineEdit::Password);
    auto* program = Find<QLineEdit>(QStringLiteral("edtAccountProgramm"));
    EXPECT_TRUE(program->text().isEmpty());
    EXPECT_EQ(program->placeholderText(), QStringLiteral("[Standard Mail Programm]"));
    EXPECT_EQ(Find<QLineEdit>(QStringLiteral("edtSound"))->placeholderText(),
              QStringLiteral("[Standard Sounddatei]"));
    EXPECT_FALSE(Enabled(QStringLiteral("btnSaveAccount")));
    EXPECT_FALSE(Enabled(QStringLiteral("btnCancelAccount")));
    EXPECT_TRUE(Enabled(QStringLiteral("btnDeleteAccount")));

    name->setFocus();
    name->end(false);
    QTest::keyClick(name, Qt::Key_X);
    EXPECT_TRUE(Enabled(QStringLiteral("btnSaveAccount")));
    EXPECT_TRUE(Enabled(QStringLiteral("btnCancelAccount")));
    // Backspace brings the text back to the stored name, and Save turns off again, so the page
    // compares the fields against the stored account instead of just counting edits.
    QTest::keyClick(name, Qt::Key_Backspace);
    EXPECT_FALSE(Enabled(QStringLiteral("btnSaveAccount")));

    // A text set by a screen reader counts as typed.
    QAccessibleInterface* accessible =
        QAccessible::queryAccessibleInterface(Find<QLineEdit>(QStringLiteral("edtServer")));
    ASSERT_NE(accessible, nullptr);
    // A text set through the accessibility interface must enable Save just as typing does.
    accessible->setText(QAccessible::Value, QStringLiteral("pop.neu.example"));
    EXPECT_TRUE(Enabled(QStringLiteral("btnSaveAccount")));
    Find<QPushButton>(QStringLiteral("btnSaveAccount"))->click();
    EXPECT_FALSE(Enabled(QStringLiteral("btnSaveAccount")));
    EXPECT_EQ(f->Core().AccountByNumber(1)->Pop3Server, QStringLiteral("pop.neu.example"));

    // "&Nie" sets the interval to 0; one interval for all accounts hides it.
    auto* interval = Find<QSpinBox>(QStringLiteral("edtAccountInterval"));
    interval->setValue(15);
    Find<QPushButton>(QStringLiteral("btnNever"))->click();
    EXPECT_EQ(interval->value(), 0);
    EXPECT_EQ(interval->maximum(), 999);
    EXPECT_TRUE(interval->isVisible());
    f->Core().Options.CheckGlobal = true;
    // The page is not told of the option change; the test polls up to 2000 ms until the page
    // notices and hides the interval box.
    EXPECT_TRUE(TWindowFixture::WaitFor([&] { return !interval->isVisible(); }, 2000));

    // A colour text that cannot be read shows grey and is no change.
    f->Core().AccountByNumber(3)->Color = QStringLiteral("keine Farbe");
    tabs->setCurrentIndex(2);
    EXPECT_EQ(Find<QComboBox>(QStringLiteral("clrAccount"))->currentData().toString(),
              QStringLiteral("clGray"));
    EXPECT_FALSE(Enabled(QStringLiteral("btnSaveAccount")));
}

TEST_F(AccountsPage, TabsDraggedOrMovedByKeyReorderTheAccounts)
{
    Start();
    const QStringList abc = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
    const QStringList bca = {QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("A")};
    EXPECT_TRUE(tabs->isMovable());
    // One moveTab call reorders tabs, core and file together, and the selection follows the moved
    // tab: index 2, whose editor still shows A.
    tabs->moveTab(0, 2); // what a drag does at its end
    EXPECT_EQ(TabTexts(), bca);
    EXPECT_EQ(CoreNames(), bca);
    EXPECT_EQ(FileNames(), bca);
    EXPECT_EQ(tabs->currentIndex(), 2);
    EXPECT_EQ(Find<QLineEdit>(QStringLiteral("edtName"))->text(), QStringLiteral("A"));
    tabs->moveTab(2, 0);
    EXPECT_EQ(CoreNames(), abc);
    EXPECT_EQ(FileNames(), abc);

    // Ctrl+Shift+PgDn moves the selected tab one place to the right.
    f->Window().activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&f->Window()));
    auto* name = Find<QLineEdit>(QStringLiteral("edtName"));
    name->setFocus();
    // Ctrl+Shift+PgDn on A at index 0 gives B A C, and the current tab moves with it to 1.
    QTest::keyClick(name, Qt::Key_PageDown, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(CoreNames(), (QStringList{QStringLiteral("B"), QStringLiteral("A"), QStringLiteral("C")}));
    EXPECT_EQ(tabs->currentIndex(), 1);
    QTest::keyClick(name, Qt::Key_PageUp, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(FileNames(), abc);

    // While a check runs, nothing moves and nothing is removed.
    f->Core().FChecking = true;
    EXPECT_TRUE(TWindowFixture::WaitFor([&] { return !tabs->isMovable(); }, 2000));
    EXPECT_FALSE(Enabled(QStringLiteral("btnDeleteAccount")));
    EXPECT_TRUE(Find<QLabel>(QStringLiteral("lblAccountsLocked"))->isVisible());
    QTest::keyClick(name, Qt::Key_PageDown, Qt::ControlModifier | Qt::ShiftModifier);
    // Neither the shortcut nor a drag may change the order while the flag is set.
    tabs->moveTab(0, 1); // a drag that got through is put back
    EXPECT_EQ(TabTexts(), abc);
    EXPECT_EQ(CoreNames(), abc);
    f->Core().FChecking = false;
    EXPECT_TRUE(TWindowFixture::WaitFor([&] { return tabs->isMovable(); }, 2000));
    EXPECT_TRUE(Enabled(QStringLiteral("btnDeleteAccount")));
}

TEST_F(AccountsPage, QuestionsOnSwitchingTabsLeavingThePageAndClosing)
{
    Start();
    auto* name = Find<QLineEdit>(QStringLiteral("edtName"));
    name->setText(QStringLiteral("A-neu"));

    // The first queued answer, Cancel, refuses the tab switch and keeps the unsaved name.
    f->answers = {{TDialogResult::Cancel, false}};
    tabs->setCurrentIndex(1);
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_EQ(name->text(), QStringLiteral("A-neu"));
    ASSERT_EQ(f->dialogs.size(), 1u);
    EXPECT_EQ(f->dialogs[0].Message,
              QStringLiteral("<b>Zugangsdaten geändert</b><br><br>Möchten Sie die Änderungen speichern?"));

    // Leaving for another main page asks with its own text, and Cancel keeps the Accounts page in
    // front.
    auto* pages = f->Find<QTabWidget>(QStringLiteral("pcMain"));
    f->answers = {{TDialogResult::Cancel, false}};
    pages->setCurrentIndex(0);
    EXPECT_EQ(f->Window().CurrentPage(), TPageId::Accounts);
    EXPECT_EQ(pages->currentWidget(), page);
    EXPECT_EQ(
        f->dialogs.back().Message,
        QStringLiteral("Sie haben Änderungen an den Kontoeinstellungen vorgenommen.<br><br>Möchten Sie die "
                       "Änderungen speichern?"));

    // Closing the window asks the same; "Abbruch" keeps the program running.
    f->answers = {{TDialogResult::Cancel, false}};
    // The count before closing is only used to show how many questions came up if the window did
    // close.
    const size_t asked = f->dialogs.size();
    f->Window().close();
    EXPECT_TRUE(f->Window().isVisible())
        << int(f->Window().CurrentPage()) << " " << f->dialogs.size() - asked;

    // No throws the edit away: the mails page opens and the core still holds A.
    f->answers = {{TDialogResult::No, false}};
    f->Window().ShowMails();
    EXPECT_EQ(f->Window().CurrentPage(), TPageId::Mails);
    EXPECT_EQ(f->Core().AccountByNumber(1)->AccountName, QStringLiteral("A"));
    // Coming back shows the account as it is stored.
    f->Window().ShowPage(TPageId::Accounts);
    EXPECT_EQ(name->text(), QStringLiteral("A"));

    // "Abbruch" right after "Konto hinzufügen" takes the new tab away without a question.
    f->dialogs.clear();
    // The account choice dialog is answered by clicking btnNotListed, so a blank new account is
    // added.
    OnDialog<TfmPredefinedAccounts>([](TfmPredefinedAccounts& dialog) { ClickButton(dialog, "btnNotListed"); });
    Find<QPushButton>(QStringLiteral("btnAddAccount"))->click();
    EXPECT_EQ(tabs->count(), 4);
    EXPECT_EQ(tabs->currentIndex(), 3);
    EXPECT_EQ(name->text(), QStringLiteral("Unbenannt"));
    EXPECT_TRUE(Find<QCheckBox>(QStringLiteral("cbActive"))->isChecked());
    // The focus can only be checked if the window is active; otherwise the test passes it.
    EXPECT_TRUE(name->hasFocus() || !f->Window().isActiveWindow());
    // While the core is busy the Cancel button stays off.
    f->Core().FBusy = true;
    EXPECT_TRUE(TWindowFixture::WaitFor([&] { return !Enabled(QStringLiteral("btnCancelAccount")); }, 2000));
    f->Core().FBusy = false;
    EXPECT_TRUE(TWindowFixture::WaitFor([&] { return Enabled(QStringLiteral("btnCancelAccount")); }, 2000));
    Find<QPushButton>(QStringLiteral("btnCancelAccount"))->click();
    EXPECT_EQ(TabTexts(), (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
    EXPECT_TRUE(f->dialogs.empty());

    // Removing asks, and removing the last account leaves an empty, disabled editor.
    for (int left = 2; left >= 0; --left) {
        f->answers = {{TDialogResult::Yes, false}};
        Find<QPushButton>(QStringLiteral("btnDeleteAccount"))->click();
        EXPECT_EQ(tabs->count(), left);
    }
    EXPECT_FALSE(QFile::exists(data.filePath(QStringLiteral("Pravon.acc"))));
    EXPECT_FALSE(name->isEnabled());
    EXPECT_TRUE(name->text().isEmpty());
    EXPECT_FALSE(Enabled(QStringLiteral("btnDeleteAccount")));
}

TEST_F(AccountsPage, ServerTestUsesTheUnsavedFieldsAgainstDovecot)
{
    QString reason;
    TDovecot* dovecot = TDovecot::Shared(&reason);
    // Without a dovecot server the test is skipped with the reason given.
    if (!dovecot)
        GTEST_SKIP() << reason.toStdString();
    ASSERT_TRUE(dovecot->FillMailbox(QStringLiteral("anna"), {}, &reason)) << reason.toStdString();
    Start();
    f->Core().Options.CheckOnline = false;
    // These fields are changed but never saved; the server test must use them as they stand in the
    // editor.
    Find<QLineEdit>(QStringLiteral("edtServer"))->setText(QStringLiteral("127.0.0.1"));
    auto* port = Find<QComboBox>(QStringLiteral("edtPop3Port"));
    port->setCurrentText(QString::number(dovecot->PlainPort()));
    Find<QComboBox>(QStringLiteral("SslTypeComboBox"))->setCurrentIndex(0);
    Find<QComboBox>(QStringLiteral("AuthComboBox"))->setCurrentIndex(0);
    Find<QLineEdit>(QStringLiteral("edtLogin"))->setText(QStringLiteral("anna"));
    auto* password = Find<QLineEdit>(QStringLiteral("edtPassword"));
    auto* test = Find<QPushButton>(QStringLiteral("btnTestConnection"));

    password->setText(TDovecot::Password());
    test->click();
    ASSERT_EQ(f->dialogs.size(), 1u);
    EXPECT_TRUE(
        f->dialogs[0].Message.startsWith(QStringLiteral("<b>Die Verbindung konnte hergestellt werden!</b>")))
        << f->dialogs[0].Message.toStdString();

    password->setText(QStringLiteral("falsch"));
    test->click();
    EXPECT_TRUE(f->dialogs.back().Message.startsWith(QStringLiteral("Es ist ein Fehler aufgetreten: ")))
        << f->dialogs.back().Message.toStdString();
    // The error message must not repeat the password that was typed.
    EXPECT_FALSE(f->dialogs.back().Message.contains(QStringLiteral("falsch")));

    // A port text that is no port: the resolved one comes back into the field, the user decides.
    port->setCurrentText(QStringLiteral("abc"));
    f->answers = {{TDialogResult::No, false}};
    test->click();
    EXPECT_TRUE(f->dialogs.back().Message.contains(
        QStringLiteral("Aufgrund Ihrer Auswahl wurde der Port geändert!")));
    EXPECT_EQ(port->currentText(), QStringLiteral("110"));
    // Nothing was saved by the tests.
    EXPECT_EQ(f->Core().AccountByNumber(1)->Pop3Server, QStringLiteral("pop.example.org"));
    EXPECT_FALSE(f->Core().FBusy);
}

TEST_F(AccountsPage, MailClientTestStartsTheProgramOfTheAccountOrTheDefault)
{
    Start();
    const QString marker = data.filePath(QStringLiteral("gestartet.txt"));
    const QString script = data.filePath(QStringLiteral("client.sh"));
    QFile file(script);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The script writes its arguments into gestartet.txt next to itself, so the test can see that
    // it ran and with what.
    file.write("#!/bin/sh\necho \"$@\" > \"$(dirname \"$0\")/gestartet.txt\"\n");
    file.close();
    // Owner execute permission, so the program can be started directly.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    // With no default program and none on the account, the test only reports that no client is
    // set.
    f->Core().Options.Program.clear();
    Find<QPushButton>(QStringLiteral("btnTestMailProgram"))->click();
    ASSERT_FALSE(f->dialogs.empty());
    EXPECT_EQ(f->dialogs.back().Message, QStringLiteral("Kein E-Mail Client festgelegt"));

    // The option text holds the program and an argument, and the marker must show just -standard.
    f->Core().Options.Program = script + QStringLiteral(" -standard");
    Find<QPushButton>(QStringLiteral("btnTestMailProgram"))->click();
    // The program starts without waiting, so the test polls: first for the file, then until its
    // content is written.
    EXPECT_TRUE(TWindowFixture::WaitFor([&] { return QFile::exists(marker); }, 10000));
    EXPECT_TRUE(TWindowFixture::WaitFor([&] {
        QFile out(marker);
        return out.open(QIODevice::ReadOnly) && out.readAll().trimmed() == "-standard";
    }));
    // Removed so the next wait sees only the next run.
    QFile::remove(marker);

    // The "..." dialog fills the field; saved, the account's own program is started.
    page->chooseFile = [&](const QString& title, const QString&, const QString& filter) {
        EXPECT_EQ(title, QStringLiteral("E-Mailprogramm festlegen"));
        EXPECT_EQ(filter, QStringLiteral("Anwendungen (*)"));
        return script;
    };
    page->findChild<QToolButton*>(QStringLiteral("btnChooseMailProgram"))->click();
    EXPECT_EQ(Find<QLineEdit>(QStringLiteral("edtAccountProgramm"))->text(), script);
    // After saving, the account's own program is started with no arguments, so the marker holds an
    // empty line.
    Find<QPushButton>(QStringLiteral("btnSaveAccount"))->click();
    Find<QPushButton>(QStringLiteral("btnTestMailProgram"))->click();
    EXPECT_TRUE(TWindowFixture::WaitFor(
        [&] {
            QFile out(marker);
            return out.open(QIODevice::ReadOnly) && out.readAll().trimmed().isEmpty();
        },
        10000));
}

TEST_F(AccountsPage, FirstStartOnlyWithoutAccountsAndTheWindowOpensOnTheAccountsPage)
{
    // No accounts: first start runs once, the window opens on Accounts, and the editor is disabled
    // until an account is added.
    Start({});
    EXPECT_EQ(firstStarts, 1);
    EXPECT_EQ(f->Window().CurrentPage(), TPageId::Accounts);
    EXPECT_EQ(tabs->count(), 0);
    EXPECT_FALSE(Find<QLineEdit>(QStringLiteral("edtName"))->isEnabled());
    EXPECT_FALSE(Enabled(QStringLiteral("btnDeleteAccount")));
    EXPECT_TRUE(Enabled(QStringLiteral("btnAddAccount")));

    // The real dialog: its texts, and "OK" closes it.
    bool seen = false;
    // A zero timer runs inside the modal loop of ShowFirstStart, inspects the dialog and clicks OK
    // so that loop ends; an ASSERT in here only leaves the lambda, and seen then stays false.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<TfmFirstStart*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        seen = true;
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Erster Start"));
        EXPECT_TRUE(dialog->findChild<QLabel*>(QStringLiteral("htmlFirstSteps"))
                        ->text()
                        .contains(QStringLiteral("<u>Thunderbird</u>")));
        EXPECT_FALSE(dialog->Memo()->toPlainText().isEmpty());
        dialog->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
    });
    // The override is cleared so the real dialog is shown.
    f->Window().firstStartOverride = nullptr;
    f->Window().ShowFirstStart();
    EXPECT_TRUE(seen);
}

TEST(FirstStartPrint, ALongMemoPrintsOnTwoPages)
{
    QTemporaryDir dir;
    const QFont font = QApplication::font();
    struct TRow
    {
        int lines;
        int pages;
    };
    // PrintMemoText returns its page count: 10 lines fit one A4 page, 60 need two.
    for (const TRow& row : {TRow{10, 1}, TRow{60, 2}}) {
        const QString pdf = dir.filePath(QStringLiteral("erste-schritte-%1.pdf").arg(row.lines));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printer.setPageSize(QPageSize(QPageSize::A4));
        QStringList lines;
        for (int i = 1; i <= row.lines; ++i)
            lines << QStringLiteral("Zeile %1").arg(i);
        EXPECT_EQ(PrintMemoText(printer, lines.join(QLatin1Char('\n')), font), row.pages) << row.lines;
        QFile file(pdf);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString content = QString::fromLatin1(file.readAll());
        // The PDF is counted by its page objects; the lookahead keeps out the /Pages tree node.
        EXPECT_EQ(content.count(QRegularExpression(QStringLiteral("/Type\\s*/Page\\b(?!s)"))), row.pages)
            << row.lines;
    }
    // A line wider than the paper wraps instead of running off the page.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("lang.pdf")));
    // 2000 words on one line would fit one page if nothing wrapped.
    EXPECT_GT(PrintMemoText(printer, QStringLiteral("Wort ").repeated(2000), font), 1);
}

} // namespace

namespace {

// No grid row may point into another account after the list changed under it.
TEST(AccountsPageOnTheDemo, MovingAndRemovingAccountsRebuildTheMailList)
{
    // The demo window must list at least 21 rows before the second account is added.
    TWindowFixture f;
    const int rows = f.Rows();
    ASSERT_GE(rows, 21);
    f.Window().ShowPage(TPageId::Accounts);
    TAccountsPage* page = f.Window().AccountsPage();
    QTabBar* tabs = f.Window().AccountTabs();
    OnDialog<TfmPredefinedAccounts>([](TfmPredefinedAccounts& dialog) { ClickButton(dialog, "btnNotListed"); });
    page->findChild<QPushButton*>(QStringLiteral("btnAddAccount"))->click();
    page->findChild<QLineEdit*>(QStringLiteral("edtName"))->setText(QStringLiteral("Zweit"));
    // The new account is saved as inactive, so adding it does not trigger a check of it.
    page->findChild<QCheckBox*>(QStringLiteral("cbActive"))->setChecked(false);
    page->findChild<QPushButton*>(QStringLiteral("btnSaveAccount"))->click();
    ASSERT_EQ(tabs->count(), 2);
    // The demo account, number 1, is marked as failed.
    f.Core().FErrorMark = 1;

    // Moving Zweit to the front makes the demo account number 2; the error mark follows it to 2,
    // and each row's AccountPosition becomes 1, one less than the number.
    tabs->moveTab(1, 0);
    ASSERT_EQ(f.Core().AccountByNumber(2)->AccountName, DemoAccount::Name());
    EXPECT_EQ(f.Core().FErrorMark, 2);
    ASSERT_EQ(f.Rows(), rows);
    for (const TMailListRow& row : f.Grid().Model().Rows()) {
        EXPECT_EQ(row.AccountPosition, 1);
        EXPECT_EQ(row.AccountName, DemoAccount::Name());
    }

    tabs->setCurrentIndex(0);
    f.answers = {{TDialogResult::Yes, false}};
    // Deleting Zweit makes the demo account number 1 again: error mark 1, row positions 0, and no
    // rows lost.
    page->findChild<QPushButton*>(QStringLiteral("btnDeleteAccount"))->click();
    ASSERT_EQ(f.Core().AccountCount(), 1);
    EXPECT_EQ(f.Core().FErrorMark, 1);
    ASSERT_EQ(f.Rows(), rows);
    for (const TMailListRow& row : f.Grid().Model().Rows())
        EXPECT_EQ(row.AccountPosition, 0);
}

} // namespace
