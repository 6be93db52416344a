// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/ui/SafeTextBrowser.h"

#include <QImage>
#include <QTextDocument>

TSafeTextBrowser::TSafeTextBrowser(QWidget* parent) : QTextBrowser(parent)
{
    setOpenLinks(false);
    setOpenExternalLinks(false);
}

QVariant TSafeTextBrowser::loadResource(int type, const QUrl& name)
{
    (void)name;
    // An empty answer would let the document fall back to reading local files itself.
    if (type == QTextDocument::ImageResource) {
        QImage pixel(1, 1, QImage::Format_ARGB32);
        pixel.fill(Qt::transparent);
        return pixel;
    }
    return QString();
}
