// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QTextBrowser>
#include <QTextDocument>

// The document of a safe view: every resource it asks for is answered here, so it never falls back to
// reading a file itself (an empty answer would let it do so).
class TSafeTextDocument : public QTextDocument
{
public:
    explicit TSafeTextDocument(QObject* parent = nullptr) : QTextDocument(parent) {}
    QVariant loadResource(int type, const QUrl& name) override;
};

// A rich-text view that loads nothing its HTML names: every picture is a transparent pixel, every style
// sheet and every other resource empty, so neither local files nor the network are read. Links are
// reported, never followed; there is no source and no search path to resolve names against.
class TSafeTextBrowser : public QTextBrowser
{
public:
    explicit TSafeTextBrowser(QWidget* parent = nullptr);
    QVariant loadResource(int type, const QUrl& name) override;

    // What both answer for a resource of the given type.
    static QVariant SafeResource(int type);
};
