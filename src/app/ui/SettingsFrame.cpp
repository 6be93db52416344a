// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/SettingsFrame.h"

#include "app/Settings.h"
#include "core/PravonCore.h"
#include "core/ui/Controls.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

// The given tab widget becomes the frame's main area. refreshPages runs on "Abbruch" after the
// file has been read back, so the option controls show the restored values.
TSettingsFrame::TSettingsFrame(TPravonCore& core, QTabWidget* pages, std::function<void()> refreshPages,
                               QWidget* parent)
    : QWidget(parent), FCore(core), FRefreshPages(std::move(refreshPages))
{
    QPushButton* save = MakeButton(this, QStringLiteral("btnSaveSettings"), QStringLiteral("&Speichere Einstellungen"));
    connect(save, &QPushButton::clicked, this, [this] { Save(); });
    QPushButton* cancel = MakeButton(this, QStringLiteral("btnCancelSettings"), QStringLiteral("Abbruch"),
                                     QStringLiteral("Einstellungen verwerfen"));
    connect(cancel, &QPushButton::clicked, this, [this] { Cancel(); });
    // Hidden at the start; MarkChanged shows it and ClearChanged hides it, in step with FChanged,
    // which Changed() reports.
    FMark = new QLabel(QStringLiteral("*"), this);
    FMark->setObjectName(QStringLiteral("lblSettingsChanged"));
    FMark->setAccessibleName(QStringLiteral("Einstellungen geändert"));
    FMark->setToolTip(QStringLiteral("Einstellungen geändert"));
    FMark->setStyleSheet(QStringLiteral("QLabel { color: red; font-weight: bold; }"));
    FMark->setVisible(false);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(FMark);
    buttons->addWidget(save);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Stretch factor 1 gives the pages all spare height, so the button row keeps its natural
    // height at the bottom.
    layout->addWidget(pages, 1);
    layout->addLayout(buttons);
}

// Connects only the children that page has at the time of the call, so call it after the page's
// controls are built. Push buttons that cannot be checked are skipped because they carry no option
// state.
void TSettingsFrame::WatchControls(QWidget* page)
{
    const auto mark = [this] { MarkChanged(); };
    for (QAbstractButton* button : page->findChildren<QAbstractButton*>()) {
        if (button->isCheckable())
            connect(button, &QAbstractButton::toggled, this, mark);
    }
    // Only QSpinBox and its subclasses are found here; a QDoubleSpinBox is not one, so it is not
    // watched.
    for (QSpinBox* box : page->findChildren<QSpinBox*>())
        connect(box, &QSpinBox::valueChanged, this, mark);
    for (QAbstractSlider* slider : page->findChildren<QAbstractSlider*>()) {
        if (!qobject_cast<QScrollBar*>(slider)) // scrolling a list changes nothing
            connect(slider, &QAbstractSlider::valueChanged, this, mark);
    }
    for (QComboBox* box : page->findChildren<QComboBox*>())
        connect(box, &QComboBox::currentIndexChanged, this, mark);
    // Fields only; the editors inside spin and combo boxes are watched through their owners, whose
    // refreshes block their signals.
    for (QLineEdit* edit : page->findChildren<QLineEdit*>()) {
        if (!qobject_cast<QAbstractSpinBox*>(edit->parentWidget()) && !qobject_cast<QComboBox*>(edit->parentWidget()))
            connect(edit, &QLineEdit::textChanged, this, mark);
    }
}

void TSettingsFrame::MarkChanged()
{
    FChanged = true;
    FMark->setVisible(true);
}

void TSettingsFrame::ClearChanged()
{
    FChanged = false;
    FMark->setVisible(false);
}

// Leaves FChanged and the mark as they are; this method only passes the save on to the core.
void TSettingsFrame::Save()
{
    SaveSettingsCommand(FCore);
}

// The order matters. The options are reloaded first, the autostart entry then follows the reloaded
// values, and the pages refresh to show them. Clearing the mark last keeps it hidden even if a
// refresh reported a change.
void TSettingsFrame::Cancel()
{
    LoadSettings(FCore);
    ApplyAutostart(FCore);
    if (FRefreshPages)
        FRefreshPages();
    ClearChanged();
}
