// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "crypto/KeyboardShuffle.h"

#include <QDialog>
#include <QPointer>
#include <QString>
#include <array>

class QLineEdit;
class QPushButton;
class TPasswordRatingView;

// The on-screen keyboard "TKeyboardEntryDlg": 58 keys of a German QWERTZ keyboard in five rows, a red
// read-only field with one "*" per typed key, "?" to show the text, a layout number that rearranges the
// captions, and the rating of the entry. A key types the caption it shows; Shift and Alt Gr latch for one
// key. Keys of the physical keyboard type nothing. At most 100 characters; further keys are refused with a
// beep. The window title is a random text of 0 to 49 characters.
class TKeyboardEntryDlg : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kMaxLength = 100;
    enum class TLatch
    {
        None,
        Shift,
        AltGr
    };

    explicit TKeyboardEntryDlg(QWidget* parent = nullptr);
    ~TKeyboardEntryDlg() override;

    // What clicking key index (0..57) does.
    void PressKey(int index);
    // The layout "OK" button and "Mischen": the layout number rearranges the captions shown now; 0 (also
    // empty or not a number) restores the initial ones.
    void ApplyLayoutNumber();
    // "Löschen": display, text and rating emptied.
    void ClearEntry();

    // The typed text for TKeyboardDialog; the buffer is zeroed.
    QString TakeText();
    int Length() const { return FLength; }
    TLatch Latch() const { return FLatch; }
    const TKeyboardLayout& Layout() const { return FLayout; }
    QPushButton* Key(int index) const { return FKeys[static_cast<size_t>(index)]; }
    // The caption key index shows now (Shift and Alt Gr latch included).
    QString ShownCaption(int index) const;
    QLineEdit* Display() const { return FDisplay; }
    QLineEdit* LayoutEdit() const { return FLayoutEdit; }
    TPasswordRatingView* Rating() const { return FRating; }

    // The 102 characters the random window title is drawn from.
    static QString TitleAlphabet();

signals:
    // A character key was refused because the entry is full.
    void KeyRefused();

public slots:
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void RefreshCaptions();
    void ShowEntry();
    void ShowTypedText();
    void ZeroBuffer();

    TKeyboardLayout FLayout;
    std::array<QPushButton*, kKeyboardKeyCount> FKeys{};
    // The typed characters: at most 100 plus the terminating zero, as the original's 101-byte buffer.
    std::array<QChar, kMaxLength + 1> FBuffer{};
    int FLength = 0;
    TLatch FLatch = TLatch::None;
    QLineEdit* FDisplay = nullptr;
    QLineEdit* FLayoutEdit = nullptr;
    TPasswordRatingView* FRating = nullptr;
};

// The wrapper "TKeyboardDialog": shows a TKeyboardEntryDlg modally and keeps the accepted text until the
// caller takes it. Its copy is burned on Burn, on cancel and when it goes.
class TKeyboardDialog
{
public:
    explicit TKeyboardDialog(QWidget* parent = nullptr) : FParent(parent) {}
    ~TKeyboardDialog();
    TKeyboardDialog(const TKeyboardDialog&) = delete;
    TKeyboardDialog& operator=(const TKeyboardDialog&) = delete;

    // True when the user accepted with "Eingabe".
    bool Execute();
    const QString& Text() const { return FText; }
    void Burn();

private:
    QPointer<QWidget> FParent;
    QString FText;
};
