// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "PrintTo.h"
#include "RecordingUiPort.h"
#include "TempDir.h"
#include "crypto/THVPasswordGenerator.h"
#include "model/TAccount.h"
#include "storage/AccountFile.h"
#include "storage/IniFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

// A data folder with a live account file, a recording UI port and the shared fixed keys.
class AccountFileTest : public ::testing::Test
{
protected:
    // The generator is created once per suite and shared by every TAccountFile that MakeFile or
    // the tests build, so it has to outlive every test in the suite. TearDownTestSuite deletes it
    // only after all tests have run.
    static void SetUpTestSuite() { generator = new THVPasswordGenerator; }
    static void TearDownTestSuite()
    {
        delete generator;
        generator = nullptr;
    }

    // Builds fresh keys on each call. Settings copies them into every TAccountFileSettings, so all
    // files in a test share the same key material.
    static TFixedKeys Keys()
    {
        TFixedKeys keys;
        keys.PortableKey = QByteArrayLiteral("Portabler-Schluessel-fuer-Tests-0123456789abcdef");
        keys.LegacyKey = QByteArray::fromHex("0102030405060708090a0b0c0d0e0f1011");
        return keys;
    }

    // Points the live file into the per-test data folder and the key file into the separate
    // keyDir, and uses user id 1000. ConversionTest keeps the other fields and replaces LiveFile
    // when it needs a source or target path.
    TAccountFileSettings Settings(TAccountFileMode mode = TAccountFileMode::Normal,
                                  const QString& programName = QStringLiteral("Pravon")) const
    {
        TAccountFileSettings settings;
        settings.LiveFile = Live();
        settings.Mode = mode;
        settings.Keys = Keys();
        settings.Protection.KeyFile = keyDir.File(QStringLiteral("Kalvo/user.key"));
        settings.Protection.UserId = 1000;
        settings.Protection.ProgramFileName = programName;
        return settings;
    }

    // Passing another program name, such as "Anders", gives a file whose protection settings
    // differ only in ProgramFileName from those of the files written with the default.
    std::unique_ptr<TAccountFile> MakeFile(TAccountFileMode mode = TAccountFileMode::Normal,
                                           const QString& programName = QStringLiteral("Pravon"))
    {
        return std::make_unique<TAccountFile>(port, *generator, Settings(mode, programName));
    }

    QString Live() const { return dir.File(QStringLiteral("Pravon.acc")); }

    // The server is derived from the lowercased name, e.g. "Privat" gives "pop.privat.example".
    // Most fields get non-default values and Enabled is false, so ExpectSameAccount catches a
    // round trip that drops a field.
    static std::unique_ptr<TAccount> MakeAccount(const QString& name, const QString& login,
                                                 const QString& password)
    {
        auto account = std::make_unique<TAccount>();
        account->AccountName = name;
        account->Pop3Server = QStringLiteral("pop.") + name.toLower() + QStringLiteral(".example");
        account->Pop3Port = QStringLiteral("995");
        account->SSLType = TSslType::ImplicitTls;
        account->AuthType = TAuthType::Apop;
        account->Login = login;
        account->Password = password;
        account->Interval = 25;
        account->MailProgram = QStringLiteral("/usr/bin/thunderbird");
        account->Sound = QStringLiteral("ding.wav");
        account->Color = QStringLiteral("clRed");
        account->Enabled = false;
        return account;
    }

    // The second account has an empty login and password, so the list covers an account with
    // nothing secret to store.
    static TAccountFile::TAccountList TwoAccounts()
    {
        TAccountFile::TAccountList list;
        list.push_back(MakeAccount(QStringLiteral("Privat"), QStringLiteral("anna@example.org"),
                                   QStringLiteral("Gehé1m")));
        list.push_back(MakeAccount(QStringLiteral("Arbeit"), QString(), QString()));
        return list;
    }

    static void ExpectSameAccount(const TAccount& actual, const TAccount& expected)
    {
        EXPECT_EQ(actual.AccountName, expected.AccountName);
        EXPECT_EQ(actual.Pop3Server, expected.Pop3Server);
        EXPECT_EQ(actual.Pop3Port, expected.Pop3Port);
        EXPECT_EQ(actual.SSLType, expected.SSLType);
        EXPECT_EQ(actual.AuthType, expected.AuthType);
        EXPECT_EQ(actual.Login, expected.Login);
        EXPECT_EQ(actual.Password, expected.Password);
        EXPECT_EQ(actual.Interval, expected.Interval);
        EXPECT_EQ(actual.MailProgram, expected.MailProgram);
        EXPECT_EQ(actual.Sound, expected.Sound);
        EXPECT_EQ(actual.Color, expected.Color);
        EXPECT_EQ(actual.Enabled, expected.Enabled);
    }

    // A failed load only records a test failure. The ini is still returned, so the caller's checks
    // run against whatever was loaded.
    static TIniFile ReadIni(const QString& path)
    {
        TIniFile ini(path);
        EXPECT_TRUE(ini.Load());
        return ini;
    }

    static unsigned Mode(const QString& path)
    {
        struct stat info
        {
        };
        // info is zero-initialised, so a failed stat yields mode 0 rather than garbage. Masking
        // with 0777 keeps only the permission bits, e.g. 0100600 becomes 0600.
        stat(QFile::encodeName(path).constData(), &info);
        return info.st_mode & 0777;
    }

    // Static so the suite hooks can set it. It is owned through the new and delete in
    // SetUpTestSuite and TearDownTestSuite.
    static THVPasswordGenerator* generator;
    TTempDir dir;
    TTempDir keyDir;
    TRecordingUiPort port;
};
