// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QTextDocument>
#include <QTimer>
#include <QWidget>

// Qt's rich text renders neither <BLINK> nor the FONT attribute bgcolor of the program's HTML. This turns
// the program's HTML into Qt rich text for one phase of the blinking: FONT becomes a font tag (face, size)
// with a styled span (color, background-color); in the hidden phase the text inside <BLINK> keeps its
// place but is drawn transparent, its colours and background dropped. Other tags pass unchanged.
QString BlinkPhaseHtml(const QString& html, bool blinkVisible);
// Whether the HTML has any <BLINK> part.
bool HasBlink(const QString& html);

// A centred rich-text line that blinks its <BLINK> parts every 500 ms ("hint label", Caps Lock warning).
// It paints the two phases itself, so its text, size and accessible name stay put while it blinks.
class TBlinkLabel : public QWidget
{
    Q_OBJECT
public:
    explicit TBlinkLabel(QWidget* parent = nullptr);

    // The program's HTML; the accessible name becomes its plain text.
    void SetHtml(const QString& html);
    QString Html() const { return FHtml; }
    // Qt rich text of the phase shown now (tests read it).
    QString PhaseHtml() const;
    bool BlinkVisible() const { return FVisiblePhase; }
    // One blink step: the hidden and the shown phase alternate.
    void Toggle();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void Rebuild();

    QString FHtml;
    QTextDocument FShown;
    QTextDocument FHidden;
    QTimer FTimer;
    bool FVisiblePhase = true;
};
