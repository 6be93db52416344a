// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/ui/BusyWindow.h"

#include "core/ui/Controls.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The QPointer becomes null by itself if the dialog is destroyed elsewhere, for example together
// with its parent, so gWindow is not left pointing at a deleted window.
QPointer<TfmBusy> gWindow;
// Nesting depth: each ShowBusy adds one, and HideBusy removes one but never goes below zero.
int gCount = 0;
} // namespace

TfmBusy::TfmBusy(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("fmBusy"));
    setAccessibleName(QStringLiteral("Halvenstor Pravon"));
    setWindowTitle(QStringLiteral("Halvenstor Pravon"));
    setWindowModality(Qt::ApplicationModal);

    auto* frame = new QFrame(this);
    frame->setFrameShape(QFrame::StyledPanel);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame);

    auto* layout = new QVBoxLayout(frame);
    auto* heading = new QLabel(QStringLiteral("<b>Halvenstor Pravon</b>"), frame);
    heading->setObjectName(QStringLiteral("lblBusyHeading"));
    auto* transfer = new QLabel(QStringLiteral("Datenübertragung ..."), frame);
    transfer->setObjectName(QStringLiteral("lblBusyTransfer"));
    auto* bar = new QProgressBar(frame);
    bar->setObjectName(QStringLiteral("pbBusy"));
    bar->setAccessibleName(QStringLiteral("Datenübertragung läuft"));
    bar->setRange(0, 0); // running without an end known
    bar->setTextVisible(false);
    FMessage = new QLabel(QStringLiteral("Verarbeite Daten..."), frame);
    FMessage->setObjectName(QStringLiteral("lblBusyMessage"));
    FMessage->setWordWrap(true);
    FCancel = MakeButton(frame, QStringLiteral("btnBusyCancel"), QStringLiteral("Abbruch"));
    FCancel->setVisible(false);
    connect(FCancel, &QPushButton::clicked, this, &TfmBusy::reject);

    layout->addWidget(heading);
    layout->addWidget(transfer);
    layout->addWidget(bar);
    layout->addWidget(FMessage);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(FCancel);
    layout->addLayout(buttons);
    // The minimum width of 48 average characters gives the word-wrapped message a readable line
    // length.
    setMinimumWidth(fontMetrics().averageCharWidth() * 48);
}

void TfmBusy::SetMessage(const QString& text)
{
    FMessage->setText(text);
}

// An empty function hides the button. Each call replaces the earlier handler and enables the
// button again, so a nested ShowBusy takes over cancelling.
void TfmBusy::SetCancel(std::function<void()> cancel)
{
    FOnCancel = std::move(cancel);
    FCancel->setVisible(static_cast<bool>(FOnCancel));
    FCancel->setEnabled(true);
    if (FOnCancel)
        FCancel->setFocus();
}

void TfmBusy::reject()
{
    // The window stays until the operation has stopped and hides it; without a handler Esc does nothing.
    if (FOnCancel) {
        // The button is disabled before the handler runs, so it cannot be clicked again while the
        // operation is stopping.
        FCancel->setEnabled(false);
        FOnCancel();
    }
}

namespace Busy {

// Nested calls reuse the one window: the newest text and cancel handler replace the earlier ones
// and stay in place after the inner HideBusy.
void ShowBusy(QWidget* parent, const QString& text, std::function<void()> cancel)
{
    ++gCount;
    if (!gWindow)
        gWindow = new TfmBusy(parent);
    gWindow->SetMessage(text.isEmpty() ? QStringLiteral("Verarbeite Daten...") : text);
    gWindow->SetCancel(std::move(cancel));
    gWindow->adjustSize();
    // Without a parent the window keeps the position Qt gives it.
    if (parent) {
        const QPoint centre = parent->mapToGlobal(parent->rect().center());
        gWindow->move(centre - QPoint(gWindow->width() / 2, gWindow->height() / 2));
    }
    gWindow->show();
    gWindow->raise();
    QApplication::processEvents(); // painted before the first step runs
}

void HideBusy()
{
    if (gCount > 0)
        --gCount;
    if (gCount == 0 && gWindow) {
        gWindow->hide();
        // deleteLater postpones destruction until the event loop runs, so a HideBusy made from
        // inside the cancel handler does not destroy the dialog while its reject is still running.
        gWindow->deleteLater();
        gWindow = nullptr;
    }
}

TfmBusy* Current()
{
    // Null when no busy window is shown, or after the last HideBusy.
    return gWindow;
}

} // namespace Busy
