// SPDX-License-Identifier: GPL-3.0-or-later
#include "integration/ui/NotificationOptions.h"

#include "core/PravonCore.h"
#include "core/UiPort.h"
#include "core/ui/Controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// True when at least one message switch in ShowMessage is false, meaning some question was
// answered so that it no longer appears. An empty ShowMessage gives false, because std::find then
// returns end().
bool AnySwitchCleared(const TOptions& options)
{
    return std::find(options.ShowMessage.begin(), options.ShowMessage.end(), false) != options.ShowMessage.end();
}

} // namespace

// The sound field and the check box write each edit straight into FCore.Options. Refresh comes
// last, because it reads both controls and so needs them built.
TDefaultSoundOptions::TDefaultSoundOptions(TPravonCore& core, TUiPort& port, QWidget* parent)
    : QWidget(parent), FCore(core)
{
    auto* label = new QLabel(QStringLiteral("Standard Sound"), this);
    FSound = new TSoundField(QStringLiteral("edDefSound"), QStringLiteral("Standard Sound"), false, port, this);
    // Gives the field the core's sound folder.
    FSound->SoundDir = core.Dirs.SoundDir;
    label->setBuddy(FSound->Edit());
    // Each edit is stored at once and trimmed, so " ding.wav " is kept as "ding.wav".
    connect(FSound, &TSoundField::Edited, this, [this](const QString& path) { FCore.Options.Sound = path.trimmed(); });

    FNoSounds = MakeCheckBox(this, QStringLiteral("cbNoSounds"), QStringLiteral("<b>Keine Sounds</b> abspielen"),
                             QStringLiteral("Es werden keine Sounds abgespielt (betrifft Standard Sound, Sounds bei "
                                            "Konto und Regeln. "));
    // Each toggle is stored at once. Refresh blocks this signal so that loading a value does not
    // write it back.
    connect(FNoSounds, &QCheckBox::toggled, this, [this](bool on) { FCore.Options.NoSounds = on; });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(FSound, 1);
    layout->addLayout(row);
    layout->addWidget(FNoSounds);
    Refresh();
}

// Copies the stored options into the controls. Call it after the options were changed from
// elsewhere.
void TDefaultSoundOptions::Refresh()
{
    FSound->SetFileName(FCore.Options.Sound);
    // Without the blocker, setChecked would emit toggled and the lambda would store the same value
    // again.
    const QSignalBlocker block(FNoSounds);
    FNoSounds->setChecked(FCore.Options.NoSounds);
}

// A widget under construction is not visible yet, so the Refresh at the end only marks the page
// stale. The engine is first asked when the page is shown.
TSpeechOptionsPage::TSpeechOptionsPage(TPravonCore& core, TUiPort& port, QWidget* parent)
    : QWidget(parent), FCore(core), FPort(port)
{
    auto* voiceLabel = new QLabel(QStringLiteral("Sprecher"), this);
    FVoices = new QComboBox(this);
    FVoices->setObjectName(QStringLiteral("cbSprecher"));
    FVoices->setAccessibleName(QStringLiteral("Sprecherauswahl"));
    FVoices->setPlaceholderText(QStringLiteral("- Sprecher -"));
    // Reserves room for 24 characters, because the list stays empty until the first Fill.
    FVoices->setMinimumContentsLength(24);
    voiceLabel->setBuddy(FVoices);
    // The voice is read at each announcement; choosing one only stores it.
    connect(FVoices, &QComboBox::currentIndexChanged, this, [this](int index) { FCore.Options.Speaker = index; });

    FTest = MakeButton(this, QStringLiteral("BitBtn13"), QStringLiteral("Testen"), QStringLiteral("Sound testen"));
    // Speaks the fixed TestText through the port. Fill enables this button only when a speech
    // engine is available.
    connect(FTest, &QPushButton::clicked, this, [this] { FPort.Speak(QString::fromLatin1(TestText)); });

    FSpeakSubject = MakeCheckBox(this, QStringLiteral("cbSpeakSubject"),
                                 QStringLiteral("Betreffzeile bei Nachrichteneingang vorlesen"));
    connect(FSpeakSubject, &QCheckBox::toggled, this, [this](bool on) { FCore.Options.SpeakSubject = on; });

    FInfo = new QLabel(this);
    FInfo->setObjectName(QStringLiteral("lblSprachInfo"));
    auto* note = new QLabel(
        QStringLiteral("Pravon spricht mit <b>eSpeak NG</b>. Die Stimmen kommen aus dem Paket "
                       "<i>espeak-ng-data</i>; deutsche Stimmen stehen oben in der Liste. Eine Ansage nennt Konto, "
                       "Absender und Betreff einer neuen Nachricht."),
        this);
    note->setObjectName(QStringLiteral("stTTSInfo"));
    note->setWordWrap(true);
    note->setTextFormat(Qt::RichText);
    note->setAccessibleName(QStringLiteral("Hinweis zur Sprachausgabe"));

    auto* row = new QHBoxLayout;
    row->addWidget(voiceLabel);
    row->addWidget(FVoices, 1);
    row->addWidget(FTest);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(FSpeakSubject);
    layout->addWidget(FInfo);
    layout->addWidget(note);
    layout->addStretch(1);
    Refresh();
}

void TSpeechOptionsPage::Refresh()
{
    // Only marks the page stale while it is hidden, and fills at once when it is visible.
    // showEvent catches up on the next showing.
    FStale = true;
    if (isVisible())
        Fill();
}

void TSpeechOptionsPage::showEvent(QShowEvent* event)
{
    // Fill runs before the base showEvent, so the page appears already filled. Fill clears FStale,
    // so later showings do not query the engine again until Refresh.
    if (FStale)
        Fill();
    QWidget::showEvent(event);
}

void TSpeechOptionsPage::Fill()
{
    // The flag is cleared first, so a Refresh that starts during the port calls below can set it
    // again.
    FStale = false;
    // Asked once. The result drives both the test button and the info line.
    const bool available = FPort.SpeechAvailable();
    {
        // clear() and setCurrentIndex emit currentIndexChanged; without the blocker they would
        // overwrite Options.Speaker. The inner scope releases the blocker before the user can
        // touch the box.
        const QSignalBlocker block(FVoices);
        FVoices->clear();
        FVoices->addItems(FPort.ListVoices());
        const int stored = FCore.Options.Speaker;
        // The index is chosen as follows. A stored -1 picks the first voice if there is one. An
        // in-range stored value is used as it is. Anything else gives -1, which shows the
        // placeholder. With 3 voices, a stored 5 gives -1 and a stored -1 gives 0. The stored
        // value itself is not changed here.
        FVoices->setCurrentIndex(stored == -1 && FVoices->count() > 0 ? 0
                                 : stored >= 0 && stored < FVoices->count() ? stored
                                                                            : -1);
    }
    const QSignalBlocker block(FSpeakSubject);
    FSpeakSubject->setChecked(FCore.Options.SpeakSubject);
    FTest->setEnabled(available);
    if (available) {
        // Shows the number of voices just listed, for example "Sprachengine: eSpeak NG, 12
        // Stimmen".
        FInfo->setText(QStringLiteral("Sprachengine: eSpeak NG, %1 Stimmen").arg(FVoices->count()));
        // An empty style sheet removes the red colour left by an earlier Fill that found no
        // engine.
        FInfo->setStyleSheet(QString());
    } else {
        FInfo->setText(QStringLiteral("ACHTUNG keine Sprachengine installiert"));
        FInfo->setStyleSheet(QStringLiteral("color: red;"));
    }
    // The accessible name follows the text, so a screen reader announces the current engine state.
    FInfo->setAccessibleName(FInfo->text());
}

TPopupOptions::TPopupOptions(TPravonCore& core, QWidget* parent) : QWidget(parent), FCore(core)
{
    auto* label = new QLabel(QStringLiteral("Popup anzeigen für"), this);
    FSeconds = new QSpinBox(this);
    FSeconds->setObjectName(QStringLiteral("udPopuptimer"));
    FSeconds->setAccessibleName(QStringLiteral("Popup Anzeigedauer in Sekunden"));
    // The range is 0 to 10 seconds, and 0 means no popup. The spin box clamps a stored value
    // outside this range for display. Because Refresh blocks the signal, the stored value itself
    // stays as it was.
    FSeconds->setRange(0, 10);
    label->setBuddy(FSeconds);
    // The popup reads the time at each message, so a change applies at once.
    connect(FSeconds, &QSpinBox::valueChanged, this, [this](int seconds) { FCore.Options.PopupSeconds = seconds; });
    auto* unit = new QLabel(QStringLiteral("Sek. (0 = kein Popup)"), this);

    FReactivate = MakeButton(this, QStringLiteral("btnReactivateMessages"),
                             QStringLiteral("Ausgeblendete Nachrichten reaktivieren"));
    connect(FReactivate, &QPushButton::clicked, this, [this] {
        // Sets every switch to true, so each hidden question is asked again. Nothing is cleared
        // after that, so the button turns off.
        FCore.Options.ShowMessage.fill(true);
        FReactivate->setEnabled(false);
    });

    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(FSeconds);
    row->addWidget(unit);
    row->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(row);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addWidget(FReactivate);
    buttonRow->addStretch(1);
    layout->addLayout(buttonRow);
    layout->addStretch(1);
    Refresh();
}

// Loads the display time and enables reactivation only while some switch is cleared.
void TPopupOptions::Refresh()
{
    const QSignalBlocker block(FSeconds);
    FSeconds->setValue(FCore.Options.PopupSeconds);
    // The button stays off when no question is hidden, because pressing it would change nothing.
    FReactivate->setEnabled(AnySwitchCleared(FCore.Options));
}

void TPopupOptions::showEvent(QShowEvent* event)
{
    // A question answered with "nicht mehr anzeigen" since the last look enables the button again.
    FReactivate->setEnabled(AnySwitchCleared(FCore.Options));
    QWidget::showEvent(event);
}
