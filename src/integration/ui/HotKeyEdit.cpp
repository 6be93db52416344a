// SPDX-License-Identifier: GPL-3.0-or-later
#include "integration/ui/HotKeyEdit.h"

#include "integration/HotKeys.h"

#include <QKeyEvent>

THotKeyEdit::THotKeyEdit(QWidget* parent) : QLineEdit(parent)
{
    // Read-only so pressed keys never enter the text; only SetValue changes it.
    setReadOnly(true);
    setPlaceholderText(QStringLiteral("keine Tastenkombination"));
    setToolTip(QStringLiteral("Systemweiter Hotkey"));
}

void THotKeyEdit::SetValue(int stored)
{
    FValue = stored;
    setText(HotKeys::Text(stored));
}

void THotKeyEdit::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    // Tab moves on as in any field.
    if ((key == Qt::Key_Tab || key == Qt::Key_Backtab) && !(modifiers & (Qt::ControlModifier | Qt::AltModifier))) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    // −1 means the press is ignored; 0 empties the field.
    int stored = -1;
    if ((key == Qt::Key_Backspace || key == Qt::Key_Delete) && !(modifiers & (Qt::ControlModifier | Qt::AltModifier)))
        stored = 0;
    else if (const int value = HotKeys::FromQtKey(key, modifiers); value != 0)
        stored = value;
    // The press is accepted in every case, so it goes no further up to the parent widgets.
    event->accept();
    // Pressing the combination already shown calls edited neither.
    if (stored < 0 || stored == FValue)
        return;
    SetValue(stored);
    if (edited)
        edited(stored);
}
