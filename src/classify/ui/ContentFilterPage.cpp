// SPDX-License-Identifier: GPL-3.0-or-later
#include "classify/ui/ContentFilterPage.h"

#include "classify/ContentFilterWiring.h"
#include "core/PravonCore.h"
#include "core/ui/Controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Puts the hint on both the tooltip and the accessible name, so screen readers announce the same
// text. The caller's limits bound entry: "No Good" accepts 0, "No Bad" and "No Good No Bad" start
// at 1, and "Good Leading" starts at 2.
QSpinBox* Factor(QWidget* parent, const QString& name, const QString& hint, int minimum, int maximum)
{
    auto* box = new QSpinBox(parent);
    box->setObjectName(name);
    box->setToolTip(hint);
    box->setAccessibleName(hint);
    box->setRange(minimum, maximum);
    return box;
}

} // namespace

// Each control writes FCore.Options from its own signal handler. Refresh runs last, after every
// connection exists, and blocks signals while it loads values, so loading never writes back.
TContentFilterPage::TContentFilterPage(TPravonCore& core, QWidget* parent) : QWidget(parent), FCore(core)
{
    FLimit = new QSlider(Qt::Horizontal, this);
    FLimit->setObjectName(QStringLiteral("tbBayesLimit"));
    FLimit->setAccessibleName(QStringLiteral("Spamwahrscheinlichkeit"));
    // The threshold is a percentage from 60 to 100, with a tick every 5, which gives nine ticks.
    FLimit->setRange(60, 100);
    FLimit->setTickPosition(QSlider::TicksBelow);
    FLimit->setTickInterval(5);
    FLimitLabel = new QLabel(this);
    FLimitLabel->setObjectName(QStringLiteral("lblBayesLimit"));
    // The limit takes effect at once, for the next message scored.
    connect(FLimit, &QSlider::valueChanged, this, [this](int value) {
        FCore.Options.BayesLimit = value;
        ShowLimit();
    });

    FAutolearn = MakeCheckBox(this, QStringLiteral("cbAutolearn"), QStringLiteral("Filter soll automatisch lernen"));
    // Only the option changes here; nothing is passed on to the filter.
    connect(FAutolearn, &QCheckBox::toggled, this, [this](bool on) { FCore.Options.Autolearn = on; });

    FKnowledge = new QLabel(this);
    FKnowledge->setObjectName(QStringLiteral("lblKI"));
    QPushButton* reset = MakeButton(this, QStringLiteral("btnResetContentFilter"), QStringLiteral("Inhaltsfilter zurücksetzen"));
    connect(reset, &QPushButton::clicked, this, [this] {
        // When this returns false, nothing was reset, and the labels keep their text.
        if (!AskAndResetContentFilter(FCore))
            return;
        // The mail page shows the knowledge too.
        const QString knowledge = FCore.ContentFilter.KnowledgeText();
        ShowKnowledge(knowledge);
        // The hook is optional; an empty one is skipped, and then only this page shows the new
        // text.
        if (const auto& show = FCore.Port().Hooks.Classify.showKnowledge)
            show(knowledge);
    });

    auto* brain = new QGroupBox(QStringLiteral("Feineinstellung"), this);
    FGoodLeading = Factor(brain, QStringLiteral("edtGoodLead"), QStringLiteral("Faktor für gute Wöter"), 2, 100);
    FNoBad = Factor(brain, QStringLiteral("edtNoBadEntry"), QStringLiteral("Wahrscheinlichkeit dass Spam, falls kein schlechter Eintrag"), 1, 100);
    FNoGood = Factor(brain, QStringLiteral("edtNoGoodEntry"), QStringLiteral("Wahrscheinlichkeit dass Spam, falls kein guter Eintrag"), 0, 100);
    FNoGoodNoBad = Factor(brain, QStringLiteral("edtNoGoodNoBadEntry"),
                          QStringLiteral("Wahrscheinlichkeit dass Spam, falls weder schlechter noch guter Eintrag"), 1, 100);
    auto* form = new QFormLayout(brain);
    form->addRow(QStringLiteral("Good Leading-Faktor"), FGoodLeading);
    form->addRow(QStringLiteral("No Bad-Faktor"), FNoBad);
    form->addRow(QStringLiteral("No Good-Faktor"), FNoGood);
    form->addRow(QStringLiteral("No Good No Bad-Faktor"), FNoGoodNoBad);
    // A change in any of the four boxes sends all four values again through ApplyBrain, so the
    // filter never holds a mix of old and new factors.
    for (QSpinBox* box : {FGoodLeading, FNoBad, FNoGood, FNoGoodNoBad})
        connect(box, &QSpinBox::valueChanged, this, [this] { ApplyBrain(); });

    // The items' order is the setting's value.
    FScoring = new QComboBox(this);
    FScoring->addItems({QStringLiteral("Standard"), QStringLiteral("Genauer (Fisher)")});
    NameControl(FScoring, QStringLiteral("cbScoring"), QStringLiteral("Bewertung"));
    auto* scoringLabel = new QLabel(QStringLiteral("Bewertung:"), this);
    scoringLabel->setBuddy(FScoring);
    // The index goes straight to SetContentScoring: 0 is "Standard", 1 is "Genauer (Fisher)".
    connect(FScoring, &QComboBox::currentIndexChanged, this, [this](int index) { SetContentScoring(FCore, index); });

    auto* limitRow = new QHBoxLayout;
    limitRow->addWidget(FLimitLabel);
    limitRow->addWidget(FLimit, 1);
    auto* knowledgeRow = new QHBoxLayout;
    knowledgeRow->addWidget(FKnowledge, 1);
    knowledgeRow->addWidget(reset);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(limitRow);
    layout->addWidget(FAutolearn);
    auto* scoringRow = new QHBoxLayout;
    scoringRow->addWidget(scoringLabel);
    scoringRow->addWidget(FScoring);
    scoringRow->addStretch(1);
    layout->addLayout(scoringRow);
    layout->addLayout(knowledgeRow);
    layout->addWidget(brain);
    layout->addStretch(1);
    Refresh();
}

// Each control is set with its signals blocked. Otherwise loading the four factors would call
// ApplyBrain four times with partly updated values, and the other handlers would write the same
// options back.
void TContentFilterPage::Refresh()
{
    const TOptions& options = FCore.Options;
    for (auto [box, value] : {std::pair{FGoodLeading, options.GoodLeading}, std::pair{FNoBad, options.NoBad},
                              std::pair{FNoGood, options.NoGood}, std::pair{FNoGoodNoBad, options.NoGoodNoBad}}) {
        const QSignalBlocker block(box);
        box->setValue(value);
    }
    {
        const QSignalBlocker block(FLimit);
        FLimit->setValue(options.BayesLimit);
    }
    {
        const QSignalBlocker block(FScoring);
        FScoring->setCurrentIndex(options.Scoring);
    }
    const QSignalBlocker block(FAutolearn);
    FAutolearn->setChecked(options.Autolearn);
    // With the AI filter off, only the limit, the autolearn box and the scoring are disabled; the
    // four factors and the reset button stay usable.
    FAutolearn->setEnabled(options.AIFilter);
    FLimit->setEnabled(options.AIFilter);
    FScoring->setEnabled(options.AIFilter);
    // Needed because the slider's valueChanged was blocked above, so its handler did not update
    // the label.
    ShowLimit();
    ShowKnowledge(FCore.ContentFilter.KnowledgeText());
}

void TContentFilterPage::ShowKnowledge(const QString& text)
{
    FKnowledge->setText(text);
    FKnowledge->setAccessibleName(text);
}

void TContentFilterPage::ShowLimit()
{
    // Reads the option, not the slider. For example, BayesLimit 85 gives "Falls Wahrscheinlichkeit
    // >= 85 %".
    FLimitLabel->setText(QStringLiteral("Falls Wahrscheinlichkeit >= %1 %").arg(FCore.Options.BayesLimit));
    // Keeps the slider's accessible name equal to the visible label text.
    FLimit->setAccessibleName(FLimitLabel->text());
}

void TContentFilterPage::ApplyBrain()
{
    TOptions& options = FCore.Options;
    options.GoodLeading = FGoodLeading->value();
    options.NoBad = FNoBad->value();
    options.NoGood = FNoGood->value();
    options.NoGoodNoBad = FNoGoodNoBad->value();
    // All four factors go to the filter at once, so the next message is scored with them without a
    // reload.
    FCore.ContentFilter.ApplyBrainSettings(options.GoodLeading, options.NoBad, options.NoGood, options.NoGoodNoBad);
}

void TContentFilterPage::showEvent(QShowEvent* event)
{
    // The knowledge text is read again here because learning elsewhere changes it while the page
    // is hidden.
    ShowKnowledge(FCore.ContentFilter.KnowledgeText());
    QWidget::showEvent(event);
}
