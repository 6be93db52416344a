// SPDX-License-Identifier: GPL-3.0-or-later
// Accounts of other mail programs: Thunderbird's profile folders and "prefs.js", the ".oeaccount" files of
// Windows (Live) Mail, and the test for accounts that are already there.
#include "integration/AccountImport.h"

#include "TempDir.h"
#include "integration/ProviderList.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace AccountImport;

namespace {

// Tests the account import helpers on small inputs built in memory or in temporary folders. The
// Thunderbird steps are covered in order. ThunderbirdInstalled and ThunderbirdProfile find
// profiles.ini below a home folder and pick a profile. ParsePrefs turns prefs.js text into a
// name-to-value table, and ThunderbirdAccounts turns that table, together with a TProviderList,
// into TOutlookAccountInfo entries. ParseOeAccount and OeAccountFiles cover the .oeaccount XML
// files, and AccountExists compares a found login and server with accounts already set up;
// kProfiles is a two-profile profiles.ini, with Default=1 on Profile1, shared by several rows.
const QByteArray kProfiles = R"([General]
StartWithLastProfile=1

[Profile1]
Name=work
IsRelative=1
Path=Profiles/work.default-release
Default=1

[Profile0]
Name=old
IsRelative=1
Path=Profiles/old.default
)";

} // namespace

// Each row writes one profiles.ini at a root below a fresh home. The rows fix the order of
// preference: an Install section's Default path first, then the profile marked Default=1, then
// Profile0. The result is empty when no section gives a Path, and relative paths are joined to the
// root that held profiles.ini.
TEST(ThunderbirdProfile, FirstRootWithProfilesIniAndTheProfileItMarksAsDefault)
{
    struct Row
    {
        const char* name;
        const char* root;     // below home
        QByteArray profiles;  // profiles.ini
        const char* expected; // below home; empty: none
    };
    // The first row adds an Install section whose Default path names a profile that no ProfileN
    // section lists, and that path is still chosen.
    const Row rows[] = {
        {"install section wins", ".thunderbird",
         kProfiles + "\n[Install4F96D1932A9F858E]\nDefault=Profiles/new.default-esr\nLocked=1\n",
         ".thunderbird/Profiles/new.default-esr"},
        {"default flag beats Profile0", ".thunderbird", kProfiles,
         ".thunderbird/Profiles/work.default-release"},
        {"Profile0 alone", "snap/thunderbird/common/.thunderbird",
         "[Profile0]\nName=default\nIsRelative=1\nPath=abc.default\n",
         "snap/thunderbird/common/.thunderbird/abc.default"},
        {"flatpak root", ".var/app/org.mozilla.Thunderbird/.thunderbird", "[Profile0]\nPath=x.default\n",
         ".var/app/org.mozilla.Thunderbird/.thunderbird/x.default"},
        {"no path at all", ".thunderbird", "[General]\nStartWithLastProfile=1\n", ""},
    };
    for (const Row& row : rows) {
        TTempDir home;
        home.Write(QString::fromLatin1(row.root) + QStringLiteral("/profiles.ini"), row.profiles);
        const QString expected = *row.expected ? home.File(QString::fromLatin1(row.expected)) : QString();
        // Every row expects ThunderbirdInstalled to be true, even the row whose profiles.ini names
        // no profile.
        EXPECT_TRUE(ThunderbirdInstalled(home.Path())) << row.name;
        EXPECT_EQ(ThunderbirdProfile(home.Path()), expected) << row.name;
    }

    // An absolute path stays as it is; the package's root comes before the snap's.
    TTempDir home;
    home.Write(QStringLiteral(".thunderbird/profiles.ini"), "[Profile0]\nIsRelative=0\nPath=/srv/tb/p1\n");
    home.Write(QStringLiteral("snap/thunderbird/common/.thunderbird/profiles.ini"),
               "[Profile0]\nPath=snap.p\n");
    EXPECT_EQ(ThunderbirdProfile(home.Path()), QStringLiteral("/srv/tb/p1"));

    // A home without profiles.ini in any root counts as not installed and gives an empty profile
    // path.
    TTempDir empty;
    EXPECT_FALSE(ThunderbirdInstalled(empty.Path()));
    EXPECT_TRUE(ThunderbirdProfile(empty.Path()).isEmpty());
}

// The sample covers the parser's edge cases: a name given twice, escaped quotes, number and
// boolean values, a pref outside the mail names, a value on the next line and no space after the
// comma.
TEST(ThunderbirdPrefs, EachMailPrefBecomesNameAndValueWithoutQuotes)
{
    const QByteArray prefs = R"(// Mozilla User Preferences
user_pref("mail.account.account1.server", "server1");
user_pref("mail.server.server1.port", 995);
user_pref("mail.server.server1.name", "Privat \"Haus\"");
user_pref("mail.server.server1.port", 110);
user_pref("mailnews.start_page.enabled", false);
user_pref("browser.cache", "mail");
user_pref("mail.server.server1.hostname",
  "pop.example.org");
user_pref("mail.server.server1.userName","nospace");
)";
    const QHash<QString, QString> values = ParsePrefs(prefs);
    EXPECT_EQ(values.value(QStringLiteral("mail.account.account1.server")), QStringLiteral("server1"));
    // The first occurrence of a name counts.
    EXPECT_EQ(values.value(QStringLiteral("mail.server.server1.port")), QStringLiteral("995"));
    // An escaped quote keeps its backslash and loses the quote, so \"Haus\" becomes \Haus\.
    EXPECT_EQ(values.value(QStringLiteral("mail.server.server1.name")), QStringLiteral("Privat \\Haus\\"));
    // Non-string values come back as their text, as false here and 995 above.
    EXPECT_EQ(values.value(QStringLiteral("mailnews.start_page.enabled")), QStringLiteral("false"));
    // browser.cache is left out although its value is "mail", so the name alone decides.
    EXPECT_FALSE(values.contains(QStringLiteral("browser.cache")));
    // "\s" after the comma spans the line break.
    EXPECT_EQ(values.value(QStringLiteral("mail.server.server1.hostname")),
              QStringLiteral("pop.example.org"));
    EXPECT_EQ(values.value(QStringLiteral("mail.server.server1.userName")), QStringLiteral("nospace"));

    // ReadPrefs on a file that does not exist returns false and fills error.
    TTempDir dir;
    QHash<QString, QString> read;
    QString error;
    EXPECT_FALSE(ReadPrefs(dir.File(QStringLiteral("missing.js")), &read, &error));
    EXPECT_FALSE(error.isEmpty());
}

// Eight accounts go in and six come out: server1 is IMAP and account4 has no identities. The type
// test ignores case, so POP3 in server3 counts. realhostname and realuserName replace hostname and
// userName. An identity's smtpServer picks that SMTP host, and otherwise mail.smtp.defaultserver
// is used. socketType 1 and 2 mean STARTTLS and 3 means SSL.
TEST(ThunderbirdAccounts, OnlyPop3AccountsWithIdentityAndTheConnectionTheyUse)
{
    const QByteArray prefs = R"(
user_pref("mail.accountmanager.accounts", "account1,account2,account3,account4,account5,account6,account7,account8");
user_pref("mail.smtp.defaultserver", "smtp1");
user_pref("mail.smtpserver.smtp1.hostname", "smtp.example.org");
user_pref("mail.smtpserver.smtp1.port", 587);
user_pref("mail.smtpserver.smtp2.hostname", "mail.example.net");

user_pref("mail.account.account1.server", "server1");
user_pref("mail.account.account1.identities", "id1");
user_pref("mail.server.server1.type", "imap");
user_pref("mail.server.server1.hostname", "imap.example.org");
user_pref("mail.server.server1.name", "Imap");

user_pref("mail.account.account2.server", "server2");
user_pref("mail.account.account2.identities", "id2");
user_pref("mail.identity.id2.smtpServer", "smtp2");
user_pref("mail.server.server2.type", "pop3");
user_pref("mail.server.server2.hostname", "old.example.org");
user_pref("mail.server.server2.realhostname", "pop.example.org");
user_pref("mail.server.server2.name", "Secure");
user_pref("mail.server.server2.userName", "old");
user_pref("mail.server.server2.realuserName", "anna");
user_pref("mail.server.server2.port", 995);

user_pref("mail.account.account3.server", "server3");
user_pref("mail.account.account3.identities", "id3");
user_pref("mail.server.server3.type", "POP3");
user_pref("mail.server.server3.hostname", "pop.plain.example");
user_pref("mail.server.server3.name", "Plain");
user_pref("mail.server.server3.userName", "bert");

user_pref("mail.account.account4.server", "server4");
user_pref("mail.server.server4.type", "pop3");
user_pref("mail.server.server4.hostname", "pop.noidentity.example");
user_pref("mail.server.server4.name", "No identity");

user_pref("mail.account.account5.server", "server5");
user_pref("mail.account.account5.identities", "id5");
user_pref("mail.server.server5.type", "pop3");
user_pref("mail.server.server5.hostname", "pop.gmx.net");
user_pref("mail.server.server5.name", "StartTls");
user_pref("mail.server.server5.socketType", 2);

user_pref("mail.account.account6.server", "server6");
user_pref("mail.account.account6.identities", "id6,id7");
user_pref("mail.server.server6.type", "pop3");
user_pref("mail.server.server6.hostname", "pop.tls.example");
user_pref("mail.server.server6.name", "Tls");
user_pref("mail.server.server6.socketType", 3);

user_pref("mail.account.account7.server", "server7");
user_pref("mail.account.account7.identities", "id8");
user_pref("mail.server.server7.type", "pop3");
user_pref("mail.server.server7.hostname", "POP.GMX.NET");
user_pref("mail.server.server7.name", "Listed");
user_pref("mail.server.server7.port", 110);

user_pref("mail.account.account8.server", "server8");
user_pref("mail.account.account8.identities", "id9");
user_pref("mail.server.server8.type", "pop3");
user_pref("mail.server.server8.hostname", "pop.try.example");
user_pref("mail.server.server8.name", "TryStartTls");
user_pref("mail.server.server8.port", 110);
user_pref("mail.server.server8.socketType", 1);
)";
    TProviderList providers;
    // The provider list marks the listed host for SSL on port 995; it applies only where prefs
    // give no socketType.
    providers.LoadFromBytes("[GMX]\nEnc=SSL\nPop3Port=995\npop.gmx.net\n");
    const std::vector<TOutlookAccountInfo> infos = ThunderbirdAccounts(ParsePrefs(prefs), &providers);
    // Results are compared by index, so they must keep the order of the account list.
    ASSERT_EQ(infos.size(), 6u);

    struct Expected
    {
        const char* name;
        const char* host;
        const char* user;
        const char* port;
        bool ssl;
        bool startTls;
        const char* smtp;
        int smtpPort;
    };
    // The first row's SMTP port 25 comes from smtp2 having no port; the other rows use smtp1 and
    // its 587. Listed shows that the provider list also overrides the prefs port, giving 995
    // although prefs say 110.
    const Expected expected[] = {
        {"Secure", "pop.example.org", "anna", "995", true, false, "mail.example.net", 25},
        {"Plain", "pop.plain.example", "bert", "110", false, false, "smtp.example.org", 587},
        // Thunderbird's encryption wins over the list: the password never goes out in clear.
        {"StartTls", "pop.gmx.net", "", "110", false, true, "smtp.example.org", 587},
        // SSL/TLS without a port: Thunderbird's default for it.
        {"Tls", "pop.tls.example", "", "995", true, false, "smtp.example.org", 587},
        {"Listed", "POP.GMX.NET", "", "995", true, false, "smtp.example.org", 587},
        {"TryStartTls", "pop.try.example", "", "110", false, true, "smtp.example.org", 587},
    };
    for (size_t i = 0; i < infos.size(); ++i) {
        const TOutlookAccountInfo& info = infos[i];
        const Expected& e = expected[i];
        EXPECT_EQ(info.AccountName, QString::fromLatin1(e.name));
        EXPECT_EQ(info.Pop3Server, QString::fromLatin1(e.host)) << e.name;
        EXPECT_EQ(info.UserName, QString::fromLatin1(e.user)) << e.name;
        EXPECT_EQ(info.Pop3Port, QString::fromLatin1(e.port)) << e.name;
        EXPECT_EQ(info.UseSsl, e.ssl) << e.name;
        EXPECT_EQ(info.UseStartTls, e.startTls) << e.name;
        EXPECT_EQ(info.SmtpServer, QString::fromLatin1(e.smtp)) << e.name;
        EXPECT_EQ(info.SmtpPort, e.smtpPort) << e.name;
    }
}

// Element names below the root give the fields, and DWORD values are hexadecimal. 0000006e is
// 6*16+14 = 110 and 0000024b is 2*256+4*16+11 = 587, and a secure-connection value of 1 sets
// UseSsl.
TEST(OeAccount, ElementsOfTheRootWithHexadecimalPorts)
{
    TOutlookAccountInfo info;
    QString error;
    const QByteArray live = R"(<?xml version="1.0" encoding="utf-8"?>
<MessageAccount>
  <Account_Name type="SZ">Zuhause</Account_Name>
  <POP3_Server type="SZ">pop.example.org</POP3_Server>
  <POP3_User_Name type="SZ">carla</POP3_User_Name>
  <POP3_Port type="DWORD">0000006e</POP3_Port>
  <SMTP_Server type="SZ">smtp.example.org</SMTP_Server>
  <SMTP_Port type="DWORD">0000024b</SMTP_Port>
  <POP3_Secure_Connection type="DWORD">00000001</POP3_Secure_Connection>
</MessageAccount>)";
    ASSERT_EQ(ParseOeAccount(live, &info, &error), TOeAccountResult::Account) << error.toStdString();
    EXPECT_EQ(info.AccountName, QStringLiteral("Zuhause"));
    EXPECT_EQ(info.Pop3Server, QStringLiteral("pop.example.org"));
    EXPECT_EQ(info.UserName, QStringLiteral("carla"));
    EXPECT_EQ(info.Pop3Port, QStringLiteral("110"));
    EXPECT_EQ(info.SmtpPort, 587);
    EXPECT_TRUE(info.UseSsl);

    // Missing ports take 110 and 25.
    ASSERT_EQ(ParseOeAccount("<A><POP3_Server>p</POP3_Server></A>", &info, &error),
              TOeAccountResult::Account);
    EXPECT_EQ(info.Pop3Port, QStringLiteral("110"));
    EXPECT_EQ(info.SmtpPort, 25);
    EXPECT_FALSE(info.UseSsl);

    // A file with only an IMAP server is NotPop3 rather than a failure, while a root left unclosed
    // is Failed and fills error.
    EXPECT_EQ(ParseOeAccount("<A><IMAP_Server>i</IMAP_Server></A>", &info, &error),
              TOeAccountResult::NotPop3);
    EXPECT_EQ(ParseOeAccount("<A><POP3_Server>p</A>", &info, &error), TOeAccountResult::Failed);
    EXPECT_FALSE(error.isEmpty());
    // No document type, so no entity can grow the file.
    EXPECT_EQ(ParseOeAccount("<!DOCTYPE A [<!ENTITY e \"x\">]><A><POP3_Server>&e;</POP3_Server></A>", &info,
                             &error),
              TOeAccountResult::Failed);
}

// A picked folder is searched with its subfolders for names ending in .oeaccount in any case, so
// notes.txt is skipped. A file named directly is kept whatever its extension. Results follow the
// order of the given paths.
TEST(OeAccount, PickedFoldersAreSearchedWithTheirSubfolders)
{
    TTempDir dir;
    const QString a = dir.Write(QStringLiteral("picked/a.oeaccount"), "<A/>");
    const QString b = dir.Write(QStringLiteral("picked/Mail/{GUID}/b.OEACCOUNT"), "<A/>");
    dir.Write(QStringLiteral("picked/Mail/notes.txt"), "x");
    const QString single = dir.Write(QStringLiteral("single.xml"), "<A/>");
    const QStringList files = OeAccountFiles({dir.File(QStringLiteral("picked")), single});
    EXPECT_EQ(files, (QStringList{a, b, single}));
}

// A match needs both the login and the POP3 server to be equal when case is ignored; if either one
// differs, it is not a match.
TEST(AccountExists, LoginAndServerIgnoringCase)
{
    std::vector<std::unique_ptr<TAccount>> accounts;
    accounts.push_back(std::make_unique<TAccount>());
    accounts.back()->Login = QStringLiteral("Anna");
    accounts.back()->Pop3Server = QStringLiteral("POP.example.org");
    EXPECT_TRUE(AccountExists(accounts, QStringLiteral("anna"), QStringLiteral("pop.EXAMPLE.org")));
    EXPECT_FALSE(AccountExists(accounts, QStringLiteral("anna"), QStringLiteral("pop2.example.org")));
    EXPECT_FALSE(AccountExists(accounts, QStringLiteral("bert"), QStringLiteral("pop.example.org")));
}
