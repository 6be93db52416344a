// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/ui/Controls.h"

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>

namespace {

// Captions mark words bold or italic ("<i>%sub%</I>"); check boxes and screen readers get plain text.
QString WithoutTags(const QString& caption)
{
    // The static expression is built once; it removes <b>, </b>, <i> and </i> in any case and
    // leaves other tags in place.
    static const QRegularExpression tags(QStringLiteral("</?[bi]>"), QRegularExpression::CaseInsensitiveOption);
    return QString(caption).remove(tags);
}

} // namespace

QString PlainCaption(const QString& caption)
{
    // Example: "&Datei <b>neu</b>" becomes "Datei neu". Every "&" is removed, including both
    // characters of a doubled "&&".
    return WithoutTags(caption).remove(QLatin1Char('&'));
}

void NameControl(QWidget* control, const QString& name, const QString& caption, const QString& hint)
{
    control->setObjectName(name);
    if (!hint.isEmpty())
        control->setToolTip(hint);
    // When a hint is given it becomes both the tool tip and the accessible name, replacing the
    // caption.
    control->setAccessibleName(hint.isEmpty() ? PlainCaption(caption) : hint);
}

QPushButton* MakeButton(QWidget* parent, const QString& name, const QString& caption, const QString& hint)
{
    auto* button = new QPushButton(caption, parent);
    NameControl(button, name, caption, hint);
    return button;
}

QPushButton* MakeChooseButton(QWidget* parent, const QString& name, const QString& hint)
{
    QPushButton* button = MakeButton(parent, name, QStringLiteral("..."), hint);
    // The width is capped at four dots plus 16 pixels, so the three-dot caption fits and the
    // button stays narrow.
    button->setMaximumWidth(button->fontMetrics().horizontalAdvance(QStringLiteral("....")) + 16);
    return button;
}

QCheckBox* MakeCheckBox(QWidget* parent, const QString& name, const QString& caption, const QString& hint)
{
    // Only the tags are removed here and "&" is kept, so the mnemonic still works; buttons and
    // radio buttons get their captions unchanged.
    auto* box = new QCheckBox(WithoutTags(caption), parent);
    NameControl(box, name, caption, hint);
    return box;
}

QRadioButton* MakeRadioButton(QWidget* parent, const QString& name, const QString& caption)
{
    auto* button = new QRadioButton(caption, parent);
    NameControl(button, name, caption);
    return button;
}
