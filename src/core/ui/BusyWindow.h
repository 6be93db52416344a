// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QPointer>
#include <functional>

class QLabel;
class QPushButton;

// The small window over the main window while data are copied: a running bar, a message and, when the
// operation can be cancelled, "Abbruch" (also Esc). It blocks input to the other windows but not the events
// that the operation pumps between its steps.
class TfmBusy : public QDialog
{
    Q_OBJECT
public:
    explicit TfmBusy(QWidget* parent);

    void SetMessage(const QString& text);
    void SetCancel(std::function<void()> cancel);

protected:
    void reject() override;

private:
    QLabel* FMessage = nullptr;
    QPushButton* FCancel = nullptr;
    std::function<void()> FOnCancel;
};

namespace Busy {

// Nested uses count: the window goes with the last HideBusy. parent centres it (the main window).
void ShowBusy(QWidget* parent, const QString& text, std::function<void()> cancel = {});
void HideBusy();
// The window while shown, for tests.
TfmBusy* Current();

} // namespace Busy
