// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class QWidget;

// A one-line input dialog ("edtPrompt") starting with *text; false when cancelled.
bool PromptTextDialog(QWidget* parent, const QString& caption, const QString& prompt, QString* text);
