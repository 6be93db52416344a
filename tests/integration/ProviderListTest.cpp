// SPDX-License-Identifier: GPL-3.0-or-later
// The provider list: lookup by POP3 host, the keys and their defaults, and the list shipped with Pravon.
#include "integration/ProviderList.h"

#include <QUrl>
#include <gtest/gtest.h>

TEST(ProviderList, HostLinesFindTheFirstProviderInFileOrder)
{
    TProviderList list;
    list.LoadFromBytes(R"(; comment
[DoesNotExist]
pop.trap.example

[Alpha]
Hint=<b>App-Passwort</b>
Enc=ssl
Pop3=pop.alpha.example
Pop3Port=995
pop.alpha.example
POP.SHARED.example

[Beta]
Enc=STARTTLS
pop.shared.example
Enc=SSL
)");
    EXPECT_EQ(list.SectionNames(), (QStringList{QStringLiteral("Alpha"), QStringLiteral("Beta")}));

    TProviderInfo info;
    ASSERT_TRUE(list.FindProvider(QStringLiteral(" Pop.Shared.Example "), &info));
    EXPECT_EQ(info.Name, QStringLiteral("Alpha"));
    EXPECT_TRUE(info.UseSsl);
    EXPECT_EQ(info.Pop3Port, QStringLiteral("995"));
    EXPECT_EQ(info.Hint, QStringLiteral("<b>App-Passwort</b>"));

    // A key line is no host line, the marker section is no provider, and a blank host finds nothing.
    EXPECT_FALSE(list.FindProvider(QStringLiteral("Enc=SSL"), &info));
    EXPECT_FALSE(list.FindProvider(QStringLiteral("pop.trap.example"), &info));
    EXPECT_FALSE(list.FindProvider(QStringLiteral("  "), &info));

    // Defaults of a section without keys; any "Enc" but SSL is no encryption.
    ASSERT_TRUE(list.ReadProvider(QStringLiteral("beta"), &info));
    EXPECT_FALSE(info.UseSsl);
    EXPECT_EQ(info.Pop3Port, QStringLiteral("110"));
    EXPECT_EQ(info.SmtpPort, QStringLiteral("25"));
    EXPECT_EQ(info.Username, QStringLiteral("Benutzername"));
    EXPECT_FALSE(list.ReadProvider(QStringLiteral("Gamma"), &info));
}

TEST(ProviderList, ShippedListOffersEncryptedPop3AndRecognisesItsOwnHosts)
{
    TProviderList list;
    QString error;
    ASSERT_TRUE(list.Load(QStringLiteral(PRAVON_SOURCE_DIR "/data/Pravon.pdn"), &error))
        << error.toStdString();
    const QStringList names = list.SectionNames();
    EXPECT_GE(names.size(), 15);
    for (const QString& name : names) {
        TProviderInfo info;
        ASSERT_TRUE(list.ReadProvider(name, &info));
        EXPECT_TRUE(info.UseSsl) << name.toStdString();
        EXPECT_EQ(info.Pop3Port, QStringLiteral("995")) << name.toStdString();
        EXPECT_FALSE(info.Pop3.isEmpty()) << name.toStdString();
        TProviderInfo found;
        ASSERT_TRUE(list.FindProvider(info.Pop3, &found)) << name.toStdString();
        EXPECT_EQ(found.Name, name);
    }
}
