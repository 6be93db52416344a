// SPDX-License-Identifier: GPL-3.0-or-later
// The demo must show the program at work: with the shipped rules and signatures, the friend list of the
// prepared data folder and an untrained content filter, the spam of the demo mailbox is marked by rules or
// signatures alone, the dangerous attachment is flagged, and the wanted mail is not marked.
#include "PrintTo.h"
#include "RecordingUiPort.h"
#include "classify/Classifier.h"
#include "classify/RulesFile.h"
#include "core/PravonCore.h"
#include "core/TextCodec.h"
#include "demo/DemoMessage.h"
#include "demo/DemoSetup.h"

#include <QHash>
#include <gtest/gtest.h>

namespace {

const QString kDataFolder = QStringLiteral(PRAVON_SOURCE_DIR "/data");

enum class TExpected
{
    Friend,
    Wanted,
    Spam,
    Virus
};

TEST(DemoClassificationTest, ShippedFiltersSortTheDemoMailbox)
{
    const QHash<QByteArray, TExpected> expected = {
        {"01-anna-becker-weihnachtsmarkt", TExpected::Friend},
        {"02-mama-sonntagsessen", TExpected::Friend},
        {"03-projektrunde-protokoll", TExpected::Wanted},
        {"04-bibliothek-newsletter", TExpected::Wanted},
        {"05-phishing-bank", TExpected::Spam},
        {"06-phishing-paket", TExpected::Spam},
        {"07-pill-spam", TExpected::Spam},
        {"08-advance-fee", TExpected::Spam},
        {"09-lotto-gewinn", TExpected::Spam},
        {"10-casino-freispiele", TExpected::Spam},
        {"11-rechnung-anhang-exe", TExpected::Virus},
        {"12-html-adventsaktion", TExpected::Wanted},
        {"13-seo-angebot-koi8r", TExpected::Spam},
        {"14-felix-fotos", TExpected::Friend},
        {"15-angebot-rueckfrage", TExpected::Wanted},
        {"16-q4-report-draft", TExpected::Wanted},
        {"17-kredit-ohne-schufa", TExpected::Spam},
        {"18-weight-loss", TExpected::Spam},
        {"19-turnverein-weihnachtsfeier", TExpected::Wanted},
        {"20-provider-spam-markiert", TExpected::Spam},
        {"21-anna-becker-rezept", TExpected::Friend},
    };

    TRecordingUiPort port;
    TPravonCore core{port};
    QString error;
    ASSERT_TRUE(
        RulesFile::LoadRulesFile(kDataFolder + QStringLiteral("/BaseRules.rul"), &core.FRules, &error))
        << error.toStdString();
    ASSERT_TRUE(
        core.Classifier().FSignatures.LoadFromFile(kDataFolder + QStringLiteral("/Redistribute.def")));
    for (const QString& address : DemoAccount::FriendAddresses())
        core.Classifier().Lists.FFriends.Add(address);
    core.Options.BlacklistActivated = false; // as the prepared settings say
    TAccount& account = core.AddAccount();

    QList<TDemoMessage> messages;
    ASSERT_TRUE(DemoMessages::LoadFolder(kDataFolder + QStringLiteral("/demo"), &messages, &error))
        << error.toStdString();
    ASSERT_EQ(messages.size(), expected.size());
    for (const TDemoMessage& message : std::as_const(messages)) {
        SCOPED_TRACE(message.Uidl.constData());
        ASSERT_TRUE(expected.contains(message.Uidl));
        const int index = account.Mails.Add(TMailInformation(TextCodec::DecodeFileLines(message.Content),
                                                             QString::fromLatin1(message.Uidl), false));
        core.Classifier().ClassifyMail(0, index, Stage::All, false);
        const TMailInformation& mail = *account.Mails.Items(index);
        switch (expected.value(message.Uidl)) {
        case TExpected::Friend:
            EXPECT_TRUE(mail.FriendListed);
            EXPECT_FALSE(mail.Spam);
            break;
        case TExpected::Wanted:
            EXPECT_FALSE(mail.Spam) << mail.RuleList.join(u'|').toStdString();
            EXPECT_FALSE(mail.IsVirus);
            break;
        case TExpected::Virus:
            EXPECT_TRUE(mail.IsVirus);
            [[fallthrough]];
        case TExpected::Spam:
            EXPECT_TRUE(mail.Spam);
            // Caught without help from what the content filter learned from the messages before.
            EXPECT_GE(mail.SpamPoints(), core.Options.SpamPointLimit)
                << mail.RuleList.join(u'|').toStdString();
            break;
        }
    }
}

} // namespace
