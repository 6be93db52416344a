// SPDX-License-Identifier: GPL-3.0-or-later
// The notification options on the real window: they write the options at once, a refresh brings the
// options back without running a handler, and the reactivation button follows the message switches.
#include "app/ui/MainWindow.h"
#include "core/PravonCore.h"
#include "integration/ui/AlertPopup.h"
#include "app/ui/SettingsFrame.h"
#include "integration/ui/NotificationOptions.h"
#include "ui/WindowFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>

TEST(NotificationOptions, ControlsWriteTheOptionsAndARefreshRestoresThem)
{
    TWindowFixture f;
    TOptions& options = f.Core().Options;
    // The voices are read when the page is first shown.
    f.Window().ShowPage(TPageId::SettingsGeneral);
    f.Find<QTabWidget>(QStringLiteral("pcGeneral"))->setCurrentWidget(f.Find<QWidget>(QStringLiteral("tsSpeech")));
    auto* voices = f.Find<QComboBox>(QStringLiteral("cbSprecher"));
    auto* speakSubject = f.Find<QCheckBox>(QStringLiteral("cbSpeakSubject"));
    auto* seconds = f.Find<QSpinBox>(QStringLiteral("udPopuptimer"));
    auto* noSounds = f.Find<QCheckBox>(QStringLiteral("cbNoSounds"));
    auto* soundField = f.Find<TSoundField>(QStringLiteral("edDefSoundField"));
    ASSERT_TRUE(voices && speakSubject && seconds && noSounds && soundField);
    EXPECT_EQ(voices->accessibleName(), QStringLiteral("Sprecherauswahl"));
    EXPECT_EQ(noSounds->accessibleName(),
              QStringLiteral("Es werden keine Sounds abgespielt (betrifft Standard Sound, Sounds bei Konto und Regeln. "));

    // The stored -1 selects the first voice: German comes first.
    ASSERT_EQ(options.Speaker, -1);
    EXPECT_EQ(voices->currentIndex(), 0);
    EXPECT_EQ(voices->currentText(), QStringLiteral("German (de)"));
    EXPECT_EQ(voices->count(), f.Window().ListVoices().size());
    EXPECT_TRUE(f.Find<QPushButton>(QStringLiteral("BitBtn13"))->isEnabled());

    voices->setCurrentIndex(2);
    speakSubject->click();
    seconds->setValue(0);
    noSounds->click();
    QString askedFolder;
    soundField->chooseFile = [&askedFolder](const QString& title, const QString& folder, const QString& filter) {
        EXPECT_EQ(title, QStringLiteral("Sounddatei auswählen"));
        EXPECT_EQ(filter, QStringLiteral("Sounddatei (*.wav)"));
        askedFolder = folder;
        return QStringLiteral("/tmp/klingel.wav");
    };
    soundField->findChild<QPushButton*>(QStringLiteral("edDefSoundSelect"))->click();
    EXPECT_EQ(options.Speaker, 2);
    EXPECT_TRUE(options.SpeakSubject);
    EXPECT_EQ(options.PopupSeconds, 0);
    EXPECT_TRUE(options.NoSounds);
    EXPECT_EQ(options.Sound, QStringLiteral("/tmp/klingel.wav"));
    // The shipped chime's folder: the stored sound lies there.
    EXPECT_EQ(askedFolder, f.Core().Dirs.SoundDir.chopped(1));

    // The popup time applies at once: 0 shows no popup.
    f.Window().Popup()->hide();
    f.Window().ShowPopup(QStringLiteral("Wichtig"), QStringLiteral("x"), TPopupPreset::Event);
    EXPECT_FALSE(f.Window().Popup()->isVisible());

    // A refresh (settings loaded, "Abbruch") shows the options as they are and writes nothing back.
    options.Speaker = 1;
    options.SpeakSubject = false;
    options.PopupSeconds = 7;
    options.NoSounds = false;
    options.Sound = QStringLiteral("/tmp/alt.wav");
    f.Window().RefreshOptionPages();
    EXPECT_EQ(voices->currentIndex(), 1);
    EXPECT_FALSE(speakSubject->isChecked());
    EXPECT_EQ(seconds->value(), 7);
    EXPECT_FALSE(noSounds->isChecked());
    EXPECT_EQ(f.Find<QLineEdit>(QStringLiteral("edDefSound"))->text(), QStringLiteral("/tmp/alt.wav"));
    EXPECT_EQ(options.Speaker, 1);

    // A stored voice that no longer exists selects none, and nothing is spoken with it.
    options.Speaker = 10000;
    f.Window().RefreshOptionPages();
    EXPECT_EQ(voices->currentIndex(), -1);
    EXPECT_EQ(voices->placeholderText(), QStringLiteral("- Sprecher -"));
    EXPECT_EQ(options.Speaker, 10000);
    f.Window().Speak(QStringLiteral("Test"));
    EXPECT_FALSE(f.Window().IsSpeaking());
}

TEST(NotificationOptions, ReactivationIsEnabledExactlyWhileAMessageIsHidden)
{
    TWindowFixture f;
    f.Window().ShowPage(TPageId::SettingsGeneral);
    f.Find<QTabWidget>(QStringLiteral("pcGeneral"))->setCurrentWidget(f.Find<QWidget>(QStringLiteral("tsOther")));
    auto* reactivate = f.Find<QPushButton>(QStringLiteral("btnReactivateMessages"));
    ASSERT_NE(reactivate, nullptr);
    ASSERT_TRUE(reactivate->isVisible());
    EXPECT_FALSE(reactivate->isEnabled());

    // "Diese Nachricht nicht mehr anzeigen" ticked: the switch is cleared and the button comes on.
    f.answers.push_back(TDialogAnswer{TDialogResult::Yes, true});
    EXPECT_EQ(f.Window().AskSuppressible(QStringLiteral("Frage?"), 7, TDialogResult::No, f.Core().Options.ShowMessage),
              TDialogResult::Yes);
    EXPECT_FALSE(f.Core().Options.ShowMessage[7]);
    EXPECT_TRUE(TWindowFixture::WaitFor([reactivate] { return reactivate->isEnabled(); }, 2000));

    reactivate->click();
    EXPECT_TRUE(f.Core().Options.ShowMessage[7]);
    EXPECT_FALSE(reactivate->isEnabled());
    // Asked again, the question shows.
    f.answers.push_back(TDialogAnswer{TDialogResult::No, false});
    const size_t asked = f.dialogs.size();
    EXPECT_EQ(f.Window().AskSuppressible(QStringLiteral("Frage?"), 7, TDialogResult::Yes, f.Core().Options.ShowMessage),
              TDialogResult::No);
    EXPECT_EQ(f.dialogs.size(), asked + 1);
}

TEST(NotificationOptions, TheSpeechTestSpeaksAndEndsWithoutADevice)
{
    TWindowFixture f;
    ASSERT_TRUE(f.Window().SpeechAvailable());
    f.Find<QPushButton>(QStringLiteral("BitBtn13"))->click();
    // No machine running the tests has a sound card: the sentence is synthesised and its playback fails.
    EXPECT_TRUE(TWindowFixture::WaitFor([&f] { return !f.Window().IsSpeaking(); }, 10000));
    f.Window().Speak(QString::fromLatin1(TSpeechOptionsPage::TestText));
    f.Window().StopSpeaking();
    EXPECT_FALSE(f.Window().IsSpeaking());
}

TEST(NotificationOptions, AbbruchRestoresTheFileAndSavingWritesIt)
{
    TWindowFixture f;
    TSettingsFrame* frame = f.Window().SettingsFrame();
    ASSERT_NE(frame, nullptr);
    f.Window().ShowPage(TPageId::SettingsGeneral);
    EXPECT_FALSE(frame->Changed());
    auto* seconds = f.Find<QSpinBox>(QStringLiteral("udPopuptimer"));
    auto* noSounds = f.Find<QCheckBox>(QStringLiteral("cbNoSounds"));
    auto* mark = f.Find<QLabel>(QStringLiteral("lblSettingsChanged"));
    const int savedSeconds = f.Core().Options.PopupSeconds;
    const bool savedNoSounds = f.Core().Options.NoSounds;

    seconds->setValue(savedSeconds == 9 ? 8 : 9);
    noSounds->click();
    EXPECT_TRUE(frame->Changed());
    EXPECT_TRUE(mark->isVisible());
    f.Find<QPushButton>(QStringLiteral("btnCancelSettings"))->click();
    EXPECT_EQ(f.Core().Options.PopupSeconds, savedSeconds);
    EXPECT_EQ(f.Core().Options.NoSounds, savedNoSounds);
    EXPECT_EQ(seconds->value(), savedSeconds);
    EXPECT_EQ(noSounds->isChecked(), savedNoSounds);
    EXPECT_FALSE(mark->isVisible());

    // Saved, the next "Abbruch" keeps the new value.
    seconds->setValue(2);
    f.Find<QPushButton>(QStringLiteral("btnSaveSettings"))->click();
    EXPECT_FALSE(frame->Changed());
    f.Find<QPushButton>(QStringLiteral("btnCancelSettings"))->click();
    EXPECT_EQ(f.Core().Options.PopupSeconds, 2);
    EXPECT_EQ(seconds->value(), 2);
}
