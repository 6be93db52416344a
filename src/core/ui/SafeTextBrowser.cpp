// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/ui/SafeTextBrowser.h"

#include <QImage>

// The URL is ignored: the answer depends only on the resource type.
QVariant TSafeTextDocument::loadResource(int type, const QUrl& name)
{
    (void)name;
    return TSafeTextBrowser::SafeResource(type);
}

TSafeTextBrowser::TSafeTextBrowser(QWidget* parent) : QTextBrowser(parent)
{
    // Replacing the document routes the document's own resource requests through SafeResource too.
    setDocument(new TSafeTextDocument(this));
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setSearchPaths({});
}

QVariant TSafeTextBrowser::loadResource(int type, const QUrl& name)
{
    (void)name;
    return SafeResource(type);
}

QVariant TSafeTextBrowser::SafeResource(int type)
{
    if (type == QTextDocument::ImageResource) {
        QImage pixel(1, 1, QImage::Format_ARGB32);
        pixel.fill(Qt::transparent);
        return pixel;
    }
    // A QVariant holding an empty string, not an invalid QVariant, so every type gets an answer.
    return QString();
}
