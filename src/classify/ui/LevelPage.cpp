// SPDX-License-Identifier: GPL-3.0-or-later
#include "classify/ui/LevelPage.h"

#include "classify/Blocklists.h"
#include "classify/Classifier.h"
#include "classify/FriendFoeLists.h"
#include "classify/LevelCommands.h"
#include "classify/ProtectionLevel.h"
#include "core/PravonCore.h"
#include "core/ui/Controls.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSlider>
#include <QVBoxLayout>

namespace {

// Reads the low byte as red, the next as green and the third as blue, and writes them as lowercase
// #rrggbb with two digits each; for example 0x0000FF gives "#ff0000" and 0x0A1400 gives "#00140a".
QString CssColor(uint32_t bgr)
{
    return QStringLiteral("#%1%2%3")
        .arg(bgr & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((bgr >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((bgr >> 16) & 0xFF, 2, 16, QLatin1Char('0'));
}

// The accessible name repeats the visible text so that a screen reader announces the warning as
// shown; the style sheet makes it red and bold.
QLabel* Warning(QWidget* parent, const QString& name, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setAccessibleName(text);
    label->setStyleSheet(QStringLiteral("QLabel { color: red; font-weight: bold; }"));
    return label;
}

} // namespace

// Only a size attribute that directly follows "FONT " is rewritten, and the other attributes are
// kept through the second group; for example <font size="12" color="red"> becomes <FONT
// style="font-size:12pt" color="red">, while <FONT color="red" size="12"> stays as it is. The
// expression is static, so it is compiled only once.
QString TLevelPage::DescriptionForDisplay(const QString& html)
{
    static const QRegularExpression size(QStringLiteral("<FONT size=\"(\\d+)\"([^>]*)>"),
                                         QRegularExpression::CaseInsensitiveOption);
    QString text = html;
    return text.replace(size, QStringLiteral("<FONT style=\"font-size:\\1pt\"\\2>"));
}

TLevelPage::TLevelPage(TPravonCore& core, QWidget* parent) : QWidget(parent), FCore(core)
{
    FLevel = new QSlider(Qt::Vertical, this);
    FLevel->setObjectName(QStringLiteral("tbFilterLevel"));
    FLevel->setAccessibleName(QStringLiteral("Schutzstufe"));
    FLevel->setRange(1, 5);
    FLevel->setPageStep(1);
    FLevel->setTickPosition(QSlider::TicksBothSides);
    FLevel->setInvertedAppearance(true); // level 1 at the top, as the labels read
    // Refresh sets the value under a signal blocker, so this slot runs only for a move by the user
    // or by ChooseLevel, never while the options are being shown.
    connect(FLevel, &QSlider::valueChanged, this, [this] { ApplyLevel(); });

    auto* labels = new QVBoxLayout;
    // Each label is a flat button whose click goes through ChooseLevel; FLabels is indexed from
    // zero, so level n sits at n - 1.
    for (int level = 1; level <= 5; ++level) {
        QPushButton* label = MakeButton(this, QStringLiteral("lblLevel%1").arg(level), ProtectionLevel::Caption(level));
        label->setFlat(true);
        connect(label, &QPushButton::clicked, this, [this, level] { ChooseLevel(level); });
        FLabels[size_t(level - 1)] = label;
        labels->addWidget(label);
    }
    FIndicator = new QFrame(this);
    FIndicator->setObjectName(QStringLiteral("shpLevel"));
    FIndicator->setFixedWidth(16);
    FIndicator->setFrameShape(QFrame::Box);

    FDescription = new QLabel(this);
    FDescription->setObjectName(QStringLiteral("lblLevelDescription"));
    FDescription->setWordWrap(true);
    FDescription->setTextFormat(Qt::RichText);
    FDescription->setAlignment(Qt::AlignTop | Qt::AlignLeft);

    FUserDefined = new QWidget(this);
    FUserDefined->setObjectName(QStringLiteral("pnlUserDefined"));
    // Qt shows "&&" as one "&".
    FRules = MakeCheckBox(FUserDefined, QStringLiteral("chkUseRuleBasedFilter"), QStringLiteral("Regeln && Filter"));
    FRules->setAccessibleName(QStringLiteral("Regeln & Filter"));
    FContent = MakeCheckBox(FUserDefined, QStringLiteral("chkUseBayes"), QStringLiteral("Intelligenter Inhaltsfilter"));
    FFriendFoe = MakeCheckBox(FUserDefined, QStringLiteral("chkFriendFoeActive"), QStringLiteral("Freund-Feind-Liste"));
    FExternal = MakeCheckBox(FUserDefined, QStringLiteral("cbUseDNS"), QStringLiteral("Externe Quellen"),
                             QStringLiteral("De-/aktiviert externe Quellen"));
    FListsEmpty = Warning(FUserDefined, QStringLiteral("lblListsEmpty"), QStringLiteral("(ACHTUNG: keine Einträge)"));
    FNoZone = Warning(FUserDefined, QStringLiteral("lblNoZone"), QStringLiteral("(ACHTUNG: keine Auswahl)"));
    // Every switch goes to the same slot, which copies all four boxes back to the options at once.
    for (QCheckBox* box : {FRules, FContent, FFriendFoe, FExternal})
        connect(box, &QCheckBox::toggled, this, [this] { SwitchChanged(); });
    auto* switches = new QGridLayout(FUserDefined);
    switches->addWidget(FRules, 0, 0);
    switches->addWidget(FContent, 1, 0);
    switches->addWidget(FFriendFoe, 2, 0);
    switches->addWidget(FListsEmpty, 2, 1);
    switches->addWidget(FExternal, 3, 0);
    switches->addWidget(FNoZone, 3, 1);
    // The stretch in the empty third column keeps each warning right next to its box.
    switches->setColumnStretch(2, 1);

    auto* levels = new QHBoxLayout;
    levels->addWidget(FIndicator);
    levels->addWidget(FLevel);
    levels->addLayout(labels);
    levels->addWidget(FDescription, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(levels);
    layout->addWidget(FUserDefined);
    layout->addStretch(1);
    // Fills the controls from the options before the page is first shown.
    Refresh();
}

void TLevelPage::Refresh()
{
    {
        const QSignalBlocker block(FLevel);
        // An out-of-range stored level is only shown clamped, for example 0 as 1 and 9 as 5; the
        // options keep their value until the user picks a level. The blocker stops valueChanged
        // from calling ApplyLevel, which would call Refresh again.
        FLevel->setValue(std::clamp(FCore.Options.FilterLevel, 1, 5));
    }
    const TOptions& options = FCore.Options;
    // The boxes are blocked too, so showing the options does not run SwitchChanged and write them
    // back.
    for (auto [box, on] : {std::pair{FRules, options.UseRules}, std::pair{FContent, options.AIFilter},
                           std::pair{FFriendFoe, options.FriendFoe}, std::pair{FExternal, options.BlacklistActivated}}) {
        const QSignalBlocker block(box);
        box->setChecked(on);
    }
    ShowLevel();
    ShowWarnings();
}

// setValue emits valueChanged only when the value differs; in that branch ApplyLevel runs through
// the slider's connection.
void TLevelPage::ChooseLevel(int level)
{
    // A click applies the level also when the track bar stands on it already.
    if (FLevel->value() == level)
        ApplyLevel();
    else
        FLevel->setValue(level);
}

void TLevelPage::ApplyLevel()
{
    // The level is stored before ApplyProtectionLevel runs, which reads it from the options;
    // Refresh then shows the switches as they stand afterwards.
    FCore.Options.FilterLevel = FLevel->value();
    ApplyProtectionLevel(FCore);
    Refresh();
    if (stagesChanged)
        stagesChanged();
}

void TLevelPage::SwitchChanged()
{
    TOptions& options = FCore.Options;
    options.UseRules = FRules->isChecked();
    options.AIFilter = FContent->isChecked();
    options.FriendFoe = FFriendFoe->isChecked();
    options.BlacklistActivated = FExternal->isChecked();
    // The list and zone warnings are updated only for a stage being switched on; switching it off
    // only hides the page's own warning in ShowWarnings.
    if (options.FriendFoe)
        FCore.Classifier().Lists.UpdateListWarning();
    if (options.BlacklistActivated)
        UpdateBlocklistWarning(options.BlocklistServers, FCore.Port());
    ShowWarnings();
    if (stagesChanged)
        stagesChanged();
}

void TLevelPage::ShowLevel()
{
    const int level = FLevel->value();
    const QString colour = CssColor(ProtectionLevel::Color(level));
    for (int i = 1; i <= 5; ++i) {
        QPushButton* label = FLabels[size_t(i - 1)];
        QFont font = label->font();
        font.setBold(i == level);
        label->setFont(font);
        // A border of its own makes the style draw the background of a flat button.
        label->setStyleSheet(i == level ? QStringLiteral("QPushButton { text-align: left; padding: 4px 8px; "
                                                         "border: 1px solid %1; background-color: %1; color: black; }")
                                              .arg(colour)
                                        : QStringLiteral("QPushButton { text-align: left; padding: 4px 8px; "
                                                         "border: 1px solid transparent; }"));
    }
    FIndicator->setStyleSheet(QStringLiteral("QFrame { background: %1; }").arg(colour));
    FDescription->setText(DescriptionForDisplay(ProtectionLevel::Description(level)));
    // The accessible name is the description with every tag removed, so a screen reader does not
    // read the markup.
    FDescription->setAccessibleName(FDescription->text().remove(QRegularExpression(QStringLiteral("<[^>]*>"))));
    // The four switches can only be changed at level 5.
    FUserDefined->setVisible(level == 5);
}

void TLevelPage::ShowWarnings()
{
    const TOptions& options = FCore.Options;
    // Shown only when the stage is on and both lists are empty; one entry in either list hides it.
    FListsEmpty->setVisible(options.FriendFoe && FCore.Classifier().Lists.FFriends.IsEmpty() &&
                            FCore.Classifier().Lists.FFoes.IsEmpty());
    // none_of is true for an empty server list too, so having no zones at all also shows the
    // warning.
    FNoZone->setVisible(options.BlacklistActivated &&
                        std::none_of(options.BlocklistServers.begin(), options.BlocklistServers.end(),
                                     [](const TBlocklistServer& zone) { return zone.Ticked; }));
}

void TLevelPage::showEvent(QShowEvent* event)
{
    // The lists and zones change on their own pages.
    ShowWarnings();
    QWidget::showEvent(event);
}
