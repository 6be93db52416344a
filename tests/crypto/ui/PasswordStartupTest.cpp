// SPDX-License-Identifier: GPL-3.0-or-later
// The start-up of the window on a password-protected account file (type 2): the real prompt through the
// window's port, its three attempts in TAccountFile::LoadAccounts.
#include "AccountFiles.h"
#include "ui/DialogDriver.h"
#include "PrintTo.h"
#include "TempDir.h"
#include "app/FolderSnapshot.h"
#include "app/headless/HeadlessArguments.h"
#include "app/ui/DesktopSession.h"
#include "app/ui/MainWindow.h"
#include "core/PravonCore.h"
#include "crypto/ui/BlinkLabel.h"
#include "crypto/ui/PasswordDlg.h"
#include "model/TAccount.h"
#include "storage/AccountFile.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <deque>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// Fixture for a start-up on a password-protected account file: the constructor writes that file,
// Options() builds the session settings, and AnswerPrompts() answers the password prompts; the
// public vectors then hold one entry per prompt, in the order the prompts appeared.
class PasswordStartup : public ::testing::Test
{
protected:
    PasswordStartup()
    {
        // The data folder is created before the account file is written into it; the single
        // account's POP password "pop-geheim" is what the successful run reads back to prove the
        // file was decrypted with "richtig".
        QDir().mkpath(DataDir());
        TAccountFile::TAccountList accounts;
        accounts.push_back(std::make_unique<TAccount>());
        accounts.back()->AccountName = QStringLiteral("Privat");
        accounts.back()->Login = QStringLiteral("anna");
        accounts.back()->Password = QStringLiteral("pop-geheim");
        // EXPECT rather than ASSERT, because gtest's fatal assertions cannot be used in a
        // constructor.
        EXPECT_TRUE(WriteProtectedAccountFile(DataDir() + QStringLiteral("Pravon.acc"),
                                              QStringLiteral("richtig"), accounts));
    }
    // FDriver has no Qt parent, so the fixture deletes it; this happens before the members are
    // destroyed, so the timer lambda, which captures this, cannot fire on a half-destroyed
    // fixture.
    ~PasswordStartup() override { delete FDriver; }

    // The trailing slash lets callers append a file name directly, as in DataDir() + "Pravon.acc".
    QString DataDir() const { return dir.File(QStringLiteral("data/")); }

    TDesktopOptions Options()
    {
        TDesktopOptions options;
        options.DataDir = DataDir();
        options.ProgramDir = QStringLiteral(PRAVON_BINARY_DIR "/bin/");
        // A delay of 600000 ms, ten minutes, is far longer than any of these runs.
        options.StartCheckDelayMs = 600000;
        options.Show = false;
        // The key file path lies inside the temporary folder, so the FolderSnapshot comparisons
        // also cover it.
        options.adjustAccountFile = [this](TAccountFileSettings& settings) {
            settings.Protection.KeyFile = dir.File(QStringLiteral("config/Kalvo/user.key"));
        };
        options.prepareWindow = [this](TfmMain& window) {
            window.openHelpFile = [](const QString&) {};
            // Every message dialog is recorded in 'dialogs' and answered OK without being shown,
            // so no message box blocks the run; only the TPasswordDlg prompts go through the timer
            // below.
            window.dialogOverride = [this](const TDialogRequest& request) {
                dialogs.push_back(request);
                return TDialogAnswer{TDialogResult::OK, false};
            };
        };
        return options;
    }

    // Answers each prompt that appears with the next password (typed, then Enter) and records what the
    // prompt showed.
    void AnswerPrompts(std::deque<QString> answers)
    {
        FAnswers = std::move(answers);
        // The timer polls every 5 ms for the active modal widget; it also fires while a prompt
        // runs its own modal loop, so it can answer prompts from inside that loop.
        FDriver = new QTimer;
        FDriver->setInterval(5);
        QObject::connect(FDriver, &QTimer::timeout, [this] {
            auto* prompt = qobject_cast<TPasswordDlg*>(QApplication::activeModalWidget());
            // FLastPrompt is a QPointer, so a prompt that has been deleted reads as null rather
            // than dangling; a prompt that has already been answered but is still visible is
            // skipped, so it is not recorded or typed into twice.
            if (!prompt || !prompt->isVisible() || prompt == FLastPrompt)
                return;
            FLastPrompt = prompt;
            hints.push_back(prompt->Hint());
            labels.push_back(prompt->HintLabel()->Html());
            captions.push_back(prompt->windowTitle());
            flags.push_back(prompt->windowFlags());
            // Once the answers run out, the next prompt is rejected; this is how the cancel test
            // reaches PasswordCancelled after a single wrong answer.
            if (FAnswers.empty()) {
                prompt->reject();
                return;
            }
            // The text is typed key by key and confirmed with Return, so the dialog's real key
            // handling is exercised rather than having its text set directly.
            QTest::keyClicks(prompt->Field(), FAnswers.front());
            FAnswers.pop_front();
            QTest::keyClick(prompt->Field(), Qt::Key_Return);
        });
        FDriver->start();
    }

    TTempDir dir;
    std::vector<TDialogRequest> dialogs;
    std::vector<QString> hints;
    std::vector<QString> labels;
    std::vector<QString> captions;
    std::vector<Qt::WindowFlags> flags;

private:
    QTimer* FDriver = nullptr;
    QPointer<TPasswordDlg> FLastPrompt;
    std::deque<QString> FAnswers;
};

// The first attempt's hint is plain text; attempts 2 and 3 wrap the attempt number in
// red-background blink markup.
const QString kHint1 = QStringLiteral("Versuch: 1 Pravon");
const QString kHint2 = QStringLiteral(
    "<B><FONT bgcolor=\"#FF0000\" color=\"#FFFFFF\"><BLINK> Versuch: 2 </BLINK></FONT></B> für Pravon");
const QString kHint3 = QStringLiteral(
    "<B><FONT bgcolor=\"#FF0000\" color=\"#FFFFFF\"><BLINK> Versuch: 3 </BLINK></FONT></B> für Pravon");

// The HTML the hint label is expected to hold for a hint: the hint centred in a paragraph inside
// BLINK.
QString Framed(const QString& hint)
{
    return QStringLiteral("<BLINK><P align=\"center\">%1</P></BLINK>").arg(hint);
}

} // namespace

// Only the third answer is right, so Start() reaches kRunning only after three prompts, each of
// which leaves one entry in every recorded vector.
TEST_F(PasswordStartup, WrongWrongRightOpensTheAccounts)
{
    AnswerPrompts({QStringLiteral("falsch"), QStringLiteral("auch$20falsch"), QStringLiteral("richtig")});
    TDesktopSession session(Options());
    ASSERT_EQ(session.Start(), TDesktopSession::kRunning);
    EXPECT_EQ(hints, (std::vector<QString>{kHint1, kHint2, kHint3}));
    EXPECT_EQ(labels, (std::vector<QString>{Framed(kHint1), Framed(kHint2), Framed(kHint3)}));
    for (const QString& caption : captions)
        EXPECT_EQ(caption, QStringLiteral("Pravon Passwort"));
    // No window is shown yet: each prompt is an on-top window of its own, no tool window.
    for (const Qt::WindowFlags f : flags) {
        // The mask isolates the window type from the hint flags, so a Qt::Tool prompt would fail
        // here.
        EXPECT_EQ(f & Qt::WindowType_Mask, Qt::Dialog);
        EXPECT_TRUE(f & Qt::WindowStaysOnTopHint);
    }
    // Attempts 2 and 3 show white on red.
    for (const QString& label : {labels[1], labels[2]})
        EXPECT_TRUE(BlinkPhaseHtml(label, true).contains(QLatin1String("background-color:#FF0000")));
    ASSERT_EQ(session.Core().AccountCount(), 1);
    EXPECT_EQ(session.Core().AccountByNumber(1)->Password, QStringLiteral("pop-geheim"));
    // A successful unlock shows no message dialog.
    EXPECT_TRUE(dialogs.empty());
    // No password reached the status bar.
    const auto* status = session.Window().findChild<QLabel*>(QStringLiteral("StatusText"));
    ASSERT_NE(status, nullptr);
    // "auch$20falsch" contains "falsch", so these two checks cover all three typed answers.
    for (const char* typed : {"falsch", "richtig"})
        EXPECT_FALSE(status->text().contains(QLatin1String(typed)));
    // Quit comes before Finish so the session is ended before it is torn down.
    session.Quit();
    session.Finish();
}

TEST_F(PasswordStartup, ThreeWrongPasswordsEndWithCode10AndChangeNoFile)
{
    // The snapshot is taken before the session starts and compared only after the session's scope
    // has closed, so anything its destructor writes would show up as a difference.
    const QStringList before = FolderSnapshot(dir.Path());
    AnswerPrompts({QStringLiteral("falsch1"), QStringLiteral("falsch2"), QStringLiteral("falsch3")});
    {
        TDesktopSession session(Options());
        EXPECT_EQ(session.Start(), ExitCode::AccountFile);
        EXPECT_EQ(session.Core().FAccountFile->FailureCode(), AccountFileFailure::WrongPassword);
        // The failure code is checked both as the enum value and as the plain number 10.
        EXPECT_EQ(session.Core().FAccountFile->FailureCode(), 10);
        EXPECT_EQ(hints, (std::vector<QString>{kHint1, kHint2, kHint3}));
    }
    // The wrong-password message appears exactly once, after the third failed attempt.
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_TRUE(
        dialogs[0].Message.startsWith(QStringLiteral("Sie haben das Passwort mehrfach falsch eingegeben!")));
    EXPECT_EQ(FolderSnapshot(dir.Path()), before);
}

TEST_F(PasswordStartup, CancelledPromptEndsWithCode8AndChangesNoFile)
{
    const QStringList before = FolderSnapshot(dir.Path());
    // One wrong answer, then the second prompt is rejected: two hints are recorded, and a cancel
    // shows no message dialog.
    AnswerPrompts({QStringLiteral("falsch1")});
    {
        TDesktopSession session(Options());
        EXPECT_EQ(session.Start(), ExitCode::AccountFile);
        EXPECT_EQ(session.Core().FAccountFile->FailureCode(), AccountFileFailure::PasswordCancelled);
        EXPECT_EQ(hints, (std::vector<QString>{kHint1, kHint2}));
    }
    EXPECT_TRUE(dialogs.empty());
    EXPECT_EQ(FolderSnapshot(dir.Path()), before);
}
