// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLineEdit>
#include <functional>

// A field "hkHotKeyN" that takes one key combination as it is pressed and shows it ("Strg+Alt+P").
// Rücktaste or Entf alone empties it. Combinations that may not be hot keys (a letter without Strg or Alt)
// are not taken.
class THotKeyEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit THotKeyEdit(QWidget* parent = nullptr);

    int Value() const { return FValue; }
    // Without an edit signal: refreshing is not an edit.
    void SetValue(int stored);

    // The user pressed a combination (or emptied the field).
    std::function<void(int stored)> edited;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    int FValue = 0;
};
