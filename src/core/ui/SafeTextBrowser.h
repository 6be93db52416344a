// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QTextBrowser>

// A rich-text view that loads nothing its HTML names: every picture is a transparent pixel, every style
// sheet empty, so neither local files nor the network are read. Links are reported, never followed.
class TSafeTextBrowser : public QTextBrowser
{
public:
    explicit TSafeTextBrowser(QWidget* parent = nullptr);
    QVariant loadResource(int type, const QUrl& name) override;
};
