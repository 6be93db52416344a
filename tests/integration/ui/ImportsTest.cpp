// SPDX-License-Identifier: GPL-3.0-or-later
// The imports on the real window and core: the provider dialog of "Konto hinzufügen", the account imports
// of the accounts page, the address-book import of the friend/foe page and the offer after the first start.
// The home folder is a temporary one holding the other programs' files.
#include "TempDir.h"
#include "app/ui/AccountImportBox.h"
#include "app/ui/AccountsPage.h"
#include "classify/Classifier.h"
#include "classify/FriendFoeLists.h"
#include "classify/ui/FriendFoePage.h"
#include "integration/ui/PredefinedAccounts.h"
#include "ui/DialogDriver.h"
#include "ui/WindowFixture.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <deque>
#include <sqlite3.h>

namespace {

// A prefs.js with four accounts: one IMAP, two POP3 with identities and one POP3 without. The
// tests expect only server2 and server3 to be offered. server3's name carries markup that must
// arrive escaped, and its socketType 2 with no port is expected to become SSL type 2 on port 110.
const QByteArray kPrefs = R"(
user_pref("mail.accountmanager.accounts", "account1,account2,account3,account4");
user_pref("mail.account.account1.server", "server1");
user_pref("mail.account.account1.identities", "id1");
user_pref("mail.server.server1.type", "imap");
user_pref("mail.server.server1.hostname", "imap.example.org");
user_pref("mail.server.server1.name", "Imap");
user_pref("mail.account.account2.server", "server2");
user_pref("mail.account.account2.identities", "id2");
user_pref("mail.server.server2.type", "pop3");
user_pref("mail.server.server2.hostname", "pop.example.org");
user_pref("mail.server.server2.name", "Privat");
user_pref("mail.server.server2.userName", "anna");
user_pref("mail.server.server2.port", 995);
user_pref("mail.account.account3.server", "server3");
user_pref("mail.account.account3.identities", "id3");
user_pref("mail.server.server3.type", "pop3");
user_pref("mail.server.server3.hostname", "mail.firma.example");
user_pref("mail.server.server3.name", "Arbeit <b>");
user_pref("mail.server.server3.userName", "bert");
user_pref("mail.server.server3.socketType", 2);
user_pref("mail.account.account4.server", "server4");
user_pref("mail.server.server4.type", "pop3");
user_pref("mail.server.server4.hostname", "pop.noidentity.example");
user_pref("mail.server.server4.name", "Ohne Identität");
)";

// Thunderbird with two profiles: the old "Profile0" and the one the installation starts with.
void WriteThunderbird(const TTempDir& home, const QByteArray& prefs)
{
    // profiles.ini names two profiles, and its install section's Default points at
    // new.default-release. The tests are only offered accounts from that profile, so the install
    // default decides, not the first profile listed.
    home.Write(QStringLiteral(".thunderbird/profiles.ini"),
               "[Profile0]\nName=old\nIsRelative=1\nPath=old.default\n\n"
               "[Profile1]\nName=new\nIsRelative=1\nPath=new.default-release\n\n"
               "[Install4F96D1932A9F858E]\nDefault=new.default-release\nLocked=1\n");
    // The older profile holds a POP3 account named "Alt" that would show up if the wrong profile
    // were read.
    home.Write(QStringLiteral(".thunderbird/old.default/prefs.js"),
               R"(user_pref("mail.accountmanager.accounts", "account1");
user_pref("mail.account.account1.server", "server1");
user_pref("mail.account.account1.identities", "id1");
user_pref("mail.server.server1.type", "pop3");
user_pref("mail.server.server1.hostname", "pop.old.example");
user_pref("mail.server.server1.name", "Alt");
)");
    // The prefs text passed in becomes the default profile's prefs.js, so a test can vary it.
    home.Write(QStringLiteral(".thunderbird/new.default-release/prefs.js"), prefs);
}

// HOME points at a temporary directory, so the importers find only the files a test writes there.
// Every dialog the window raises is recorded in dialogs and answered from answers.
class Imports : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The old HOME is kept so TearDown can restore it for the tests that follow.
        FOldHome = qgetenv("HOME");
        qputenv("HOME", home.Path().toUtf8());
    }
    void TearDown() override
    {
        // The window is closed while HOME still names the temporary home, and only then is HOME
        // restored.
        f.reset();
        qputenv("HOME", FOldHome);
    }

    // Builds the real window on an empty data directory without demo data and opens the accounts
    // page. Home files must be written before calling it, because the start-up itself can offer an
    // import (see FirstStartOffersTheThunderbirdImportOnce).
    void Start()
    {
        TWindowOptions options;
        options.Demo = false;
        options.DataDir = data.Path();
        options.WaitForRows = false;
        // Questions asked during the start-up come from this test's own queue.
        options.prepareWindow = [this](TfmMain& window) {
            // Counts how often the window reaches its first start.
            window.firstStartOverride = [this] { ++firstStarts; };
            window.dialogOverride = [this](const TDialogRequest& request) {
                dialogs.push_back(request);
                // With no queued answer, a dialog that has an OK button gets OK and any other gets
                // No. For example, the unsaved-account question in the provider test is answered
                // No.
                TDialogResult result =
                    request.Buttons & DialogButton::OK ? TDialogResult::OK : TDialogResult::No;
                if (!answers.empty()) {
                    result = answers.front();
                    answers.pop_front();
                }
                // The false means no "don't show again" box is reported as ticked.
                return TDialogAnswer{result, false};
            };
        };
        f = std::make_unique<TWindowFixture>(options);
        ASSERT_EQ(f->started, TDesktopSession::kRunning);
        f->Window().ShowPage(TPageId::Accounts);
        // A raw pointer into the window, valid only while f lives.
        page = f->Window().AccountsPage();
    }
    // The dialog texts in order, joined into failure messages to explain a wrong count.
    QStringList Messages() const
    {
        QStringList messages;
        for (const TDialogRequest& request : dialogs)
            messages << request.Message;
        return messages;
    }
    // Accounts are numbered from 1: after importing two, Account(1) and Account(2) are the first
    // and the second.
    TAccount& Account(int n) const { return *f->Core().AccountByNumber(n); }

    TTempDir home;
    TTempDir data;
    std::unique_ptr<TWindowFixture> f;
    TAccountsPage* page = nullptr;
    // Queued answers, used front to back, one per dialog; an empty queue falls back to the rule in
    // Start.
    std::deque<TDialogResult> answers;
    // Every dialog request in order, whatever it was answered.
    std::vector<TDialogRequest> dialogs;
    int firstStarts = 0;

private:
    QByteArray FOldHome;
};

} // namespace

TEST_F(Imports, ProviderDialogFillsTheNewAccountAndShowsTheHint)
{
    Start();
    dialogs.clear();
    // The home holds no mail-client files here, so the note reports no installation, and the
    // button whose tooltip mentions Linux stays disabled.
    auto* outlook = page->findChild<QPushButton*>(QStringLiteral("btnImportOutlookAccounts"));
    ASSERT_NE(outlook, nullptr);
    EXPECT_FALSE(outlook->isEnabled());
    EXPECT_TRUE(outlook->toolTip().contains(QStringLiteral("Linux")));
    auto* note = page->findChild<QLabel*>(QStringLiteral("lblThunderbirdNote"));
    EXPECT_TRUE(note->isVisibleTo(page));
    EXPECT_EQ(note->text(),
              QStringLiteral("Keine Installation gefunden - Shift+Linksklick für Dateiauswahl"));

    // Set inside the dialog handler: the apply button must start disabled and come on only once an
    // entry is selected.
    bool applyWasDisabled = false;
    OnDialog<TfmPredefinedAccounts>([&applyWasDisabled](TfmPredefinedAccounts& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("E-Mail Anbieter"));
        auto* apply = Child<QPushButton>(dialog, "btnApply");
        applyWasDisabled = !apply->isEnabled();
        QListWidget* list = dialog.List();
        EXPECT_GE(list->count(), 15);
        const auto found = list->findItems(QStringLiteral("GMX"), Qt::MatchExactly);
        EXPECT_EQ(found.size(), 1);
        // Without the entry, the dialog is closed so that the click below still returns.
        if (found.isEmpty()) {
            dialog.reject();
            return;
        }
        list->setCurrentItem(found.first());
        EXPECT_TRUE(apply->isEnabled());
        // Return on the list applies the selected entry, just as the apply button does.
        QTest::keyClick(list, Qt::Key_Return);
    });
    page->findChild<QPushButton*>(QStringLiteral("btnAddAccount"))->click();
    EXPECT_TRUE(applyWasDisabled);
    // The chosen provider's settings fill the one new account: server, port 995, SSL index 1 and a
    // preset login.
    ASSERT_EQ(f->Core().AccountCount(), 1);
    EXPECT_EQ(page->findChild<QLineEdit*>(QStringLiteral("edtServer"))->text(),
              QStringLiteral("pop.gmx.net"));
    EXPECT_EQ(page->findChild<QComboBox*>(QStringLiteral("edtPop3Port"))->currentText(),
              QStringLiteral("995"));
    EXPECT_EQ(page->findChild<QComboBox*>(QStringLiteral("SslTypeComboBox"))->currentIndex(), 1);
    EXPECT_EQ(page->findChild<QLineEdit*>(QStringLiteral("edtLogin"))->text(), QStringLiteral("name@gmx.de"));
    // The only dialog is the provider hint that mentions POP3/IMAP retrieval.
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_TRUE(dialogs[0].Message.contains(QStringLiteral("POP3/IMAP Abruf")));

    // "Abbruch" adds nothing (the unsaved account's question is answered "Nein").
    dialogs.clear();
    OnDialog<TfmPredefinedAccounts>([](TfmPredefinedAccounts& dialog) { ClickButton(dialog, "btnCancel"); });
    page->findChild<QPushButton*>(QStringLiteral("btnAddAccount"))->click();
    // Still one account after cancelling.
    EXPECT_EQ(f->Core().AccountCount(), 1);
}

TEST_F(Imports, ThunderbirdAccountsAreAddedInactiveRedAndSavedOnce)
{
    WriteThunderbird(home, kPrefs);
    Start();
    // Files in the home mean the first start is reached once. With an empty queue, the start-up
    // offer gets the fallback answer, and no account exists yet.
    EXPECT_EQ(firstStarts, 1);
    // Found files hide the "no installation" note.
    EXPECT_FALSE(page->findChild<QLabel*>(QStringLiteral("lblThunderbirdNote"))->isVisibleTo(page));
    dialogs.clear();

    // One Yes per offered account ("Privat", then server3), then OK for the closing warning. The
    // IMAP account and the account without identities are never asked about.
    answers = {TDialogResult::Yes, TDialogResult::Yes, TDialogResult::OK};
    page->ImportBox()->btnImportThunderbirdAccountsClick(false);
    ASSERT_EQ(dialogs.size(), 3u) << Messages().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(dialogs[0].Message, QStringLiteral("Möchten Sie das Konto \"Privat\" übernehmen?"));
    // The account name is HTML-escaped in the question, so "<b>" is shown as text.
    EXPECT_EQ(dialogs[1].Message, QStringLiteral("Möchten Sie das Konto \"Arbeit &lt;b&gt;\" übernehmen?"));
    EXPECT_EQ(dialogs[2].Icon, TDialogIcon::Warning);
    EXPECT_TRUE(dialogs[2].Message.startsWith(
        QStringLiteral("Bitte ergänzen Sie bei den Konten das jeweilige Zugangspasswort")));

    ASSERT_EQ(f->Core().AccountCount(), 2);
    EXPECT_EQ(Account(1).Pop3Server, QStringLiteral("pop.example.org"));
    // server2's port 995 is taken over with SSL type 1. server3 has no port and socketType 2,
    // which gives port 110 and SSL type 2.
    EXPECT_EQ(Account(1).Pop3Port, QStringLiteral("995"));
    EXPECT_EQ(Account(1).SSLType, TSslType(1));
    EXPECT_EQ(Account(2).Login, QStringLiteral("bert"));
    EXPECT_EQ(Account(2).Pop3Port, QStringLiteral("110"));
    EXPECT_EQ(Account(2).SSLType, TSslType(2));
    // Imported accounts start disabled and red, with no mail program and no password; hence the
    // closing warning asks for the passwords.
    for (int n : {1, 2}) {
        EXPECT_FALSE(Account(n).Enabled);
        EXPECT_EQ(Account(n).Color, QStringLiteral("clRed"));
        EXPECT_TRUE(Account(n).MailProgram.isEmpty());
        EXPECT_TRUE(Account(n).Password.isEmpty());
    }
    EXPECT_EQ(f->Window().AccountTabs()->count(), 2);
    // Nothing is left pending in the editor: the import saved the accounts itself, and the .acc
    // file on disk already counts two.
    EXPECT_FALSE(page->Editor().Pending());
    TIniFile file(data.File(QStringLiteral("Pravon.acc")));
    ASSERT_TRUE(file.Load());
    EXPECT_EQ(file.ReadInteger(QStringLiteral("Base"), QStringLiteral("NumAccounts"), 0), 2);

    // The accounts are there now: nothing is asked again.
    dialogs.clear();
    // Running the import again finds both servers already present and shows nothing, not even the
    // closing note.
    page->ImportBox()->btnImportThunderbirdAccountsClick(false);
    EXPECT_TRUE(dialogs.empty()) << Messages().join(QLatin1Char('\n')).toStdString();

    // Shift picks the file; "Abbruch" at the first account ends the import without the closing note.
    const QString other = home.Write(QStringLiteral("portable/prefs.js"),
                                     QByteArray(kPrefs)
                                         .replace("pop.example.org", "pop.other.example")
                                         .replace("mail.firma.example", "mail.other.example"));
    QString askedTitle;
    // chooseFile replaces the file dialog; the title it was asked with is kept for the check
    // below.
    f->Window().chooseFile = [&](const QString& title, const QString&, const QString&) {
        askedTitle = title;
        return other;
    };
    answers = {TDialogResult::Cancel};
    page->ImportBox()->btnImportThunderbirdAccountsClick(true);
    EXPECT_EQ(askedTitle, QStringLiteral("Thunderbird Konten"));
    // The single dialog is the cancelled question; no further account is asked about.
    EXPECT_EQ(dialogs.size(), 1u) << Messages().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(f->Core().AccountCount(), 2);
}

TEST_F(Imports, LiveMailFolderIsSearchedAndTheProviderListSetsTheConnection)
{
    // Template for the account files with %NAME% and %HOST% to fill in. The port is the hex DWORD
    // 0000006e, which the test expects to come out as port 110 when no provider entry overrides
    // it.
    const QByteArray account = R"(<?xml version="1.0" encoding="utf-8"?>
<MessageAccount>
  <Account_Name type="SZ">%NAME%</Account_Name>
  <POP3_Server type="SZ">%HOST%</POP3_Server>
  <POP3_User_Name type="SZ">carla</POP3_User_Name>
  <POP3_Port type="DWORD">0000006e</POP3_Port>
</MessageAccount>)";
    // Each account file lies in its own subfolder, so the import must search the whole tree below
    // the chosen folder.
    home.Write(QStringLiteral("wlm/Mail/{1}/account{A}.oeaccount"),
               QByteArray(account).replace("%NAME%", "Haus").replace("%HOST%", "pop.example.org"));
    // The host is in capitals, yet the provider list still matches it, and its settings (995, SSL
    // type 1) replace the port from the file.
    home.Write(QStringLiteral("wlm/Mail/{2}/account{B}.oeaccount"),
               QByteArray(account).replace("%NAME%", "Gmx").replace("%HOST%", "POP.GMX.NET"));
    // A news account without a POP3 server is skipped: three files give two questions and two
    // accounts.
    home.Write(QStringLiteral("wlm/Mail/{3}/news.oeaccount"),
               "<MessageAccount><NNTP_Server>n</NNTP_Server></MessageAccount>");
    Start();
    bool folderAsked = false;
    // chooseOeAccounts replaces the picker. Its argument says whether a folder is wanted, and the
    // Shift click below passes true.
    page->ImportBox()->chooseOeAccounts = [&](bool folder) {
        folderAsked = folder;
        return QStringList{home.File(QStringLiteral("wlm"))};
    };
    dialogs.clear();
    answers = {TDialogResult::Yes, TDialogResult::Yes, TDialogResult::OK};
    page->ImportBox()->btnImportLiveMailAccountsClick(true);
    EXPECT_TRUE(folderAsked);
    ASSERT_EQ(f->Core().AccountCount(), 2) << Messages().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(dialogs[0].Message, QStringLiteral("Möchten Sie das Live Mail Konto \"Haus\" übernehmen?"));
    // The first account keeps the file's port 110 without SSL, while the second takes the
    // provider's 995 with SSL type 1.
    EXPECT_EQ(Account(1).Pop3Port, QStringLiteral("110"));
    EXPECT_EQ(Account(1).SSLType, TSslType(0));
    EXPECT_EQ(Account(2).Pop3Port, QStringLiteral("995"));
    EXPECT_EQ(Account(2).SSLType, TSslType(1));

    // A file that is no XML ends the import with the parser's reason.
    home.Write(QStringLiteral("broken.oeaccount"), "<MessageAccount><POP3_Server>");
    page->ImportBox()->chooseOeAccounts = [&](bool) {
        return QStringList{home.File(QStringLiteral("broken.oeaccount"))};
    };
    dialogs.clear();
    page->ImportBox()->btnImportLiveMailAccountsClick(false);
    // One error dialog naming the broken file, and no account question before it.
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].Icon, TDialogIcon::Error);
    EXPECT_TRUE(dialogs[0].Message.contains(QStringLiteral("broken.oeaccount")));
}

TEST_F(Imports, AddressBookGoesIntoTheListTheRadioButtonsChoose)
{
    WriteThunderbird(home, kPrefs);
    // The address book in the default profile: a properties table of card/name/value rows holding
    // three distinct addresses once case is ignored.
    const QString book = home.File(QStringLiteral(".thunderbird/new.default-release/abook.sqlite"));
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(book.toUtf8().constData(), &db), SQLITE_OK);
    // Cards 2 and 3 differ only in letter case, and the first spelling is kept, so four rows give
    // three addresses.
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TABLE properties (card TEXT, name TEXT, value TEXT);"
                           "INSERT INTO properties VALUES ('1', 'PrimaryEmail', 'anna@example.org');"
                           "INSERT INTO properties VALUES ('2', 'PrimaryEmail', 'Bert@Example.net');"
                           "INSERT INTO properties VALUES ('3', 'PrimaryEmail', 'bert@example.net');"
                           "INSERT INTO properties VALUES ('3', 'SecondEmail', 'carla@example.com');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    Start();
    TFriendFoeLists& lists = f->Core().Classifier().Lists;
    // anna is already a friend before any import.
    lists.AddSenderToList(QStringLiteral("anna@example.org"), true);
    f->Window().ShowPage(TPageId::RulesFriendFoe);
    auto* friendFoe = f->Window().findChild<TFriendFoePage*>();
    ASSERT_NE(friendFoe, nullptr);
    // The other import button is disabled here; btn3 is the address-book file import.
    EXPECT_FALSE(friendFoe->findChild<QPushButton*>(QStringLiteral("btnImportFromOutlook"))->isEnabled());
    EXPECT_EQ(friendFoe->findChild<QPushButton*>(QStringLiteral("btn3"))->accessibleName(),
              QStringLiteral("Import einer Adressbuchdatei"));

    dialogs.clear();
    // The checked radio button chooses the target list: the black list means foes.
    friendFoe->findChild<QRadioButton*>(QStringLiteral("rbBlackList"))->setChecked(true);
    friendFoe->btn3Click(false);
    // All three addresses become foes, anna included, even though she is a friend; the friend list
    // keeps its single entry.
    EXPECT_EQ(lists.FFoes.Items(),
              (QStringList{QStringLiteral("anna@example.org"), QStringLiteral("Bert@Example.net"),
                           QStringLiteral("carla@example.com")}));
    EXPECT_EQ(lists.FFriends.Count(), 1);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].Message, QStringLiteral("3 Adressen wurden zur Feind-Liste hinzugefügt."));
    // List(false) is the list widget showing the three foes.
    EXPECT_EQ(friendFoe->List(false)->count(), 3);

    // Into the friend list: the friend already there is not added again.
    dialogs.clear();
    friendFoe->findChild<QRadioButton*>(QStringLiteral("rbWhiteList"))->setChecked(true);
    // anna is already a friend, so only Bert and carla are counted as added: 2.
    friendFoe->btn3Click(false);
    EXPECT_EQ(lists.FFriends.Count(), 3);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].Message, QStringLiteral("2 Adressen wurden zur Freund-Liste hinzugefügt."));

    // Shift: any file, here a vCard, scanned as text.
    const QString vcard =
        home.Write(QStringLiteral("kontakte.vcf"), "BEGIN:VCARD\r\nEMAIL:dora@example.org\r\nEND:VCARD\r\n");
    // chooseFile returns the vCard written above instead of asking.
    f->Window().chooseFile = [&](const QString&, const QString&, const QString&) { return vcard; };
    friendFoe->btn3Click(true);
    EXPECT_TRUE(lists.FFriends.Contains(QStringLiteral("dora@example.org")));
}

TEST_F(Imports, FirstStartOffersTheThunderbirdImportOnce)
{
    WriteThunderbird(home, kPrefs);
    // "entdeckt": yes; "aus Thunderbird": yes; "Privat": yes; "Arbeit": no; the closing note.
    answers = {TDialogResult::Yes, TDialogResult::Yes, TDialogResult::Yes, TDialogResult::No,
               TDialogResult::OK};
    Start();
    // The offer dialogs come after Start has returned, hence the wait for all five.
    ASSERT_TRUE(TWindowFixture::WaitFor([&] { return dialogs.size() >= 5; }, 20000))
        << Messages().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(firstStarts, 1);
    EXPECT_EQ(dialogs[0].Message,
              QStringLiteral("<b>Es wurde mindestens ein bekanntes E-Mail Programm entdeckt!</b>"
                             "<br><br>Soll versucht werden, E-Mail Konten zu importieren?"));
    EXPECT_EQ(dialogs[1].Message, QStringLiteral("Möchten Sie Daten aus Thunderbird importieren?"));
    // "Privat" was accepted and "Arbeit" refused, so exactly one account exists.
    ASSERT_EQ(f->Core().AccountCount(), 1);
    EXPECT_EQ(Account(1).AccountName, QStringLiteral("Privat"));

    // Showing the window again offers nothing.
    dialogs.clear();
    f->Window().hide();
    f->Window().show();
    // Lets the show handling run before checking that it offered nothing.
    TWindowFixture::Pump(300);
    EXPECT_TRUE(dialogs.empty()) << Messages().join(QLatin1Char('\n')).toStdString();
}
