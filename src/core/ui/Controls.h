// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class QCheckBox;
class QPushButton;
class QRadioButton;
class QWidget;

// How code and screen readers find a control: the objectName (the program's control name), the hint as
// tool tip, and the accessible name (the hint, else the caption as read: without "&" and bold or italic tags).
QString PlainCaption(const QString& caption);
void NameControl(QWidget* control, const QString& name, const QString& caption, const QString& hint = {});

QPushButton* MakeButton(QWidget* parent, const QString& name, const QString& caption, const QString& hint = {});
// The narrow "..." button beside a field that opens a chooser; the hint names what it chooses.
QPushButton* MakeChooseButton(QWidget* parent, const QString& name, const QString& hint);
// A check box shows plain text only: the caption's bold and italic tags are left out.
QCheckBox* MakeCheckBox(QWidget* parent, const QString& name, const QString& caption, const QString& hint = {});
QRadioButton* MakeRadioButton(QWidget* parent, const QString& name, const QString& caption);
