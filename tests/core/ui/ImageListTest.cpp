// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/ui/ImageList.h"

#include <QPixmap>
#include <gtest/gtest.h>

namespace {

// Counts every pixel that is not fully transparent, whatever its colour.
int OpaquePixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            count += image.pixelColor(x, y).alpha() > 0;
    }
    return count;
}

} // namespace

TEST(ImageList, EveryPictureIsDrawnAndTellsItselfApart)
{
    // Each picture is rendered at 16 pixels and must show more than 10 visible pixels. It must
    // also differ from every picture before it, so no two ids can share a drawing.
    const TImage pictures[] = {TImage::Important,
                               TImage::Friend,
                               TImage::Protected,
                               TImage::Warning,
                               TImage::Failure,
                               TImage::NoVerdict,
                               TImage::Attachment,
                               TImage::Spam,
                               TImage::Foe,
                               TImage::Suspicious,
                               TImage::MailOpen,
                               TImage::MailClosed,
                               TImage::MailDisabled,
                               TImage::MailFlash,
                               TImage::MailError,
                               TImage::DialogError,
                               TImage::DialogInformation,
                               TImage::DialogQuestion};
    std::vector<QImage> drawn;
    for (TImage id : pictures) {
        const QImage image = RenderPravonImage(id, 16);
        EXPECT_GT(OpaquePixels(image), 10) << int(id);
        // Every new image is compared with all earlier ones, and a failure prints both ids.
        for (size_t i = 0; i < drawn.size(); ++i)
            EXPECT_NE(image, drawn[i]) << int(id) << " looks like " << int(pictures[i]);
        drawn.push_back(image);
    }
    // NoAttachment renders fully transparent, leaving an empty cell.
    EXPECT_EQ(OpaquePixels(RenderPravonImage(TImage::NoAttachment, 16)), 0);
}

TEST(ImageList, IconsByIndexAndPixelRatio)
{
    // The integer form maps some indices to icons. 15 and 14 give icons, while 5 and -1 give null
    // icons.
    EXPECT_FALSE(PravonImage(15).isNull());
    EXPECT_FALSE(PravonImage(14).isNull()) << "the empty picture still fills its column";
    EXPECT_TRUE(PravonImage(5).isNull());
    EXPECT_TRUE(PravonImage(-1).isNull());

    // With ratio 2 the pixmap is 32 by 32 pixels and is compared with a direct rendering at 32.
    for (qreal ratio : {1.0, 2.0}) {
        const QPixmap pixmap = PravonImage(TImage::Attachment).pixmap(QSize(16, 16), ratio);
        EXPECT_EQ(pixmap.size(), QSize(16, 16) * ratio) << ratio;
        // Drawn for the size, not scaled up from a smaller one: identical to a direct rendering.
        EXPECT_EQ(pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
                  RenderPravonImage(TImage::Attachment, qRound(16 * ratio)))
            << ratio;
    }
}
