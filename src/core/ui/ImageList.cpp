// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/ui/ImageList.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>
#include <cmath>

// Every picture is drawn in a 16x16 design space; the painter's scale does the rest. Coordinates on
// half units put one-unit strokes on whole pixels at 16 px.
namespace {

// Paper colours shared by the envelopes: the closed envelope's fill and outline, and the open
// envelope's pocket, whose back is this paper darkened.
const QColor kPaper(0xff, 0xf6, 0xd5);
const QColor kPaperEdge(0x5a, 0x4a, 0x2a);
const QColor kWhite(Qt::white);

// Round caps and joins make line ends and polyline corners, such as the envelope flap and the
// cross arms, end in curves instead of square or mitred points.
QPen Stroke(const QColor& color, qreal width)
{
    return QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

void Disc(QPainter& p, QPointF centre, qreal radius, const QColor& fill, const QColor& edge = Qt::transparent)
{
    p.setPen(edge == Qt::transparent ? QPen(Qt::NoPen) : Stroke(edge, 1.0));
    p.setBrush(fill);
    p.drawEllipse(centre, radius, radius);
}

void Bar(QPainter& p, const QRectF& rect, const QColor& fill)
{
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    // A corner radius of half the width turns both short ends into semicircles, giving a pill; a
    // 1.8-wide bar gets radius 0.9.
    p.drawRoundedRect(rect, rect.width() / 2, rect.width() / 2);
}

void Exclamation(QPainter& p, const QColor& color, qreal top = 3.5)
{
    // The bar's bottom stays at 10 whatever top is, because its height is 10 - top. The dot at
    // 12.2 with radius 1.1 starts at 11.1, which leaves a gap of 1.1.
    Bar(p, QRectF(7.1, top, 1.8, 10.0 - top), color);
    Disc(p, QPointF(8, 12.2), 1.1, color);
}

void Question(QPainter& p, const QColor& color)
{
    QPainterPath hook;
    const QRectF bow(5.6, 3.0, 4.8, 5.0);
    // Qt measures arc angles counter-clockwise from three o'clock, with y pointing down. Sweeping
    // -250 from 160 ends at 270, the bottom of bow at (8, 8.0), and the stem continues straight
    // down from there to 9.6.
    hook.arcMoveTo(bow, 160);
    hook.arcTo(bow, 160, -250);
    hook.lineTo(8.0, 9.6);
    p.setPen(Stroke(color, 1.8));
    p.setBrush(Qt::NoBrush);
    p.drawPath(hook);
    Disc(p, QPointF(8, 12.3), 1.1, color);
}

// half is the offset on each axis from centre to each arm end, so DialogError's half of 3 fills a
// 6 by 6 square; the colour is always white.
void Cross(QPainter& p, QPointF centre, qreal half, qreal width)
{
    p.setPen(Stroke(kWhite, width));
    p.drawLine(centre + QPointF(-half, -half), centre + QPointF(half, half));
    p.drawLine(centre + QPointF(half, -half), centre + QPointF(-half, half));
}

void ClosedEnvelope(QPainter& p, const QColor& fill, const QColor& edge)
{
    p.setPen(Stroke(edge, 1.0));
    p.setBrush(fill);
    p.drawRect(QRectF(1.5, 3.5, 13, 10));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF({QPointF(1.5, 3.5), QPointF(8, 9), QPointF(14.5, 3.5)}));
}

// Drawn back to front: the back, then the letter, then the pocket. The pocket's V-shaped top edge,
// at 6.5 at the sides and 11 in the middle, covers the letter's lower part, so only the letter
// above the V shows.
void OpenEnvelope(QPainter& p)
{
    p.setPen(Stroke(kPaperEdge, 1.0));
    p.setBrush(kPaper.darker(112));
    p.drawRect(QRectF(1.5, 6.5, 13, 8));
    // The letter sticking out.
    p.setBrush(kWhite);
    p.setPen(Stroke(QColor(0x60, 0x60, 0x60), 1.0));
    p.drawRect(QRectF(3.5, 1.5, 9, 9));
    p.setPen(Stroke(QColor(0x30, 0x60, 0xc0), 1.0));
    p.drawLine(QPointF(5.5, 3.5), QPointF(10.5, 3.5));
    p.drawLine(QPointF(5.5, 5.5), QPointF(10.5, 5.5));
    // The front pocket.
    p.setPen(Stroke(kPaperEdge, 1.0));
    p.setBrush(kPaper);
    p.drawPolygon(QPolygonF(
        {QPointF(1.5, 6.5), QPointF(8, 11), QPointF(14.5, 6.5), QPointF(14.5, 14.5), QPointF(1.5, 14.5)}));
}

void Face(QPainter& p, const QColor& fill, const QColor& edge, bool smile)
{
    Disc(p, QPointF(8, 8), 6.8, fill, edge);
    Disc(p, QPointF(5.8, 6.2), 1.0, edge);
    Disc(p, QPointF(10.2, 6.2), 1.0, edge);
    QPainterPath mouth;
    // A smile takes the lower arc of a box whose bottom is at 11.5: from 200 degrees a +140 sweep
    // reaches 340 and passes 270, the bottom. A frown takes the upper arc from 20 to 160, which
    // passes 90, the top edge at y = 10.
    const QRectF bow = smile ? QRectF(4.5, 5.0, 7.0, 6.5) : QRectF(4.5, 10.0, 7.0, 6.0);
    const qreal start = smile ? 200 : 20;
    mouth.arcMoveTo(bow, start);
    mouth.arcTo(bow, start, 140);
    p.setPen(Stroke(edge, 1.3));
    p.setBrush(Qt::NoBrush);
    p.drawPath(mouth);
}

void Padlock(QPainter& p)
{
    // The shackle is drawn first so that the body, whose top is at 7.0, covers its two feet, which
    // end at 7.5.
    QPainterPath shackle;
    shackle.moveTo(4.8, 7.5);
    shackle.lineTo(4.8, 5.0);
    // The arc starts at 180 degrees, the left point (4.8, 5.0) where the line ended, and a -180
    // sweep runs clockwise over the top to the right point (11.2, 5.0).
    shackle.arcTo(QRectF(4.8, 1.5, 6.4, 7.0), 180, -180);
    shackle.lineTo(11.2, 7.5);
    p.setPen(Stroke(QColor(0x50, 0x50, 0x50), 1.6));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shackle);
    p.setPen(Stroke(QColor(0x7a, 0x5a, 0x00), 1.0));
    p.setBrush(QColor(0xe0, 0xa8, 0x00));
    p.drawRoundedRect(QRectF(2.5, 7.0, 11, 8), 1.2, 1.2);
    Disc(p, QPointF(8, 10.3), 1.2, QColor(0x40, 0x30, 0x00));
    Bar(p, QRectF(7.45, 10.5, 1.1, 2.8), QColor(0x40, 0x30, 0x00));
}

void PaperClip(QPainter& p)
{
    // One path of four straight legs joined by three arcs. Each arc starts exactly where the
    // previous leg ended, so arcTo adds no joining line: (9, 11.5) round to (6, 11.5), up to (6,
    // 3.5), over to (11, 3.5), down to (11, 12.5), round to (4, 12.5), then up to (4, 7).
    QPainterPath clip;
    clip.moveTo(9.0, 5.0);
    clip.lineTo(9.0, 11.5);
    clip.arcTo(QRectF(6.0, 10.0, 3.0, 3.0), 0, -180);
    clip.lineTo(6.0, 3.5);
    clip.arcTo(QRectF(6.0, 1.0, 5.0, 5.0), 180, -180);
    clip.lineTo(11.0, 12.5);
    clip.arcTo(QRectF(4.0, 10.0, 7.0, 5.0), 0, -180);
    clip.lineTo(4.0, 7.0);
    p.setPen(Stroke(QColor(0x40, 0x40, 0x48), 1.3));
    p.setBrush(Qt::NoBrush);
    p.drawPath(clip);
}

QPolygonF Octagon(QPointF centre, qreal radius)
{
    QPolygonF shape;
    for (int k = 0; k < 8; ++k) {
        // Starting at 22.5 degrees and stepping by 45 puts flat edges, not corners, at the top,
        // bottom and sides. With radius 7.3 those edges lie 7.3 * cos 22.5 ≈ 6.74 from the centre.
        const double angle = (22.5 + 45.0 * k) * M_PI / 180.0;
        shape << centre + QPointF(radius * std::cos(angle), radius * std::sin(angle));
    }
    return shape;
}

void WarningTriangle(QPainter& p)
{
    p.setPen(Stroke(QColor(0x8a, 0x6d, 0x00), 1.0));
    p.setBrush(QColor(0xff, 0xd2, 0x1f));
    p.drawPolygon(QPolygonF({QPointF(8, 1.0), QPointF(15.2, 14.5), QPointF(0.8, 14.5)}));
    Bar(p, QRectF(7.2, 5.2, 1.6, 5.3), Qt::black);
    Disc(p, QPointF(8, 12.4), 1.0, Qt::black);
}

// Warning and DialogWarning share one picture. NoAttachment draws nothing, so its image stays
// transparent, and a value that matches no case also draws nothing.
void Paint(QPainter& p, TImage id)
{
    switch (id) {
    case TImage::Important:
        Bar(p, QRectF(6.5, 0.8, 3.0, 10.0), QColor(0xd0, 0x10, 0x10));
        Disc(p, QPointF(8, 13.6), 1.8, QColor(0xd0, 0x10, 0x10));
        break;
    case TImage::Friend:
        Face(p, QColor(0x3c, 0xb0, 0x43), QColor(0x10, 0x40, 0x14), true);
        break;
    case TImage::Foe:
        Face(p, QColor(0xe0, 0x30, 0x30), QColor(0x50, 0x08, 0x08), false);
        break;
    case TImage::Protected:
        Padlock(p);
        break;
    case TImage::Warning:
    case TImage::DialogWarning:
        WarningTriangle(p);
        break;
    case TImage::Failure:
        Disc(p, QPointF(8, 8), 7.0, QColor(0xd0, 0x20, 0x20));
        Exclamation(p, kWhite);
        break;
    case TImage::NoVerdict:
        Disc(p, QPointF(8, 8), 3.0, QColor(0xb0, 0xb0, 0xb0), QColor(0x70, 0x70, 0x70));
        break;
    case TImage::NoAttachment:
        break;
    case TImage::Attachment:
        PaperClip(p);
        break;
    case TImage::Spam:
        p.setPen(Stroke(QColor(0x70, 0x08, 0x08), 1.0));
        p.setBrush(QColor(0xd4, 0x20, 0x20));
        p.drawPolygon(Octagon(QPointF(8, 8), 7.3));
        Bar(p, QRectF(3.5, 6.8, 9.0, 2.4), kWhite);
        break;
    case TImage::Suspicious:
        p.setPen(Stroke(QColor(0x80, 0x3c, 0x00), 1.0));
        p.setBrush(QColor(0xf0, 0x78, 0x00));
        p.drawPolygon(QPolygonF({QPointF(8, 0.6), QPointF(15.4, 8), QPointF(8, 15.4), QPointF(0.6, 8)}));
        Question(p, kWhite);
        break;
    case TImage::MailOpen:
        OpenEnvelope(p);
        break;
    case TImage::MailClosed:
        ClosedEnvelope(p, kPaper, kPaperEdge);
        break;
    case TImage::MailDisabled:
        ClosedEnvelope(p, QColor(0xd8, 0xd8, 0xd8), QColor(0x90, 0x90, 0x90));
        break;
    case TImage::MailFlash:
        ClosedEnvelope(p, kPaper, kPaperEdge);
        p.setPen(Stroke(QColor(0x80, 0x50, 0x00), 0.8));
        p.setBrush(QColor(0xff, 0xd0, 0x00));
        p.drawPolygon(QPolygonF({QPointF(9.5, 0.5), QPointF(5.5, 8.5), QPointF(8.5, 8.5), QPointF(6.5, 15.5),
                                 QPointF(12.5, 6.5), QPointF(9.5, 6.5), QPointF(11.5, 0.5)}));
        break;
    case TImage::MailError:
        ClosedEnvelope(p, kPaper, kPaperEdge);
        Disc(p, QPointF(11, 11), 4.6, QColor(0xd0, 0x20, 0x20), kWhite);
        Cross(p, QPointF(11, 11), 1.8, 1.5);
        break;
    case TImage::DialogInformation:
        Disc(p, QPointF(8, 8), 7.0, QColor(0x1e, 0x64, 0xc8));
        Disc(p, QPointF(8, 4.4), 1.1, kWhite);
        Bar(p, QRectF(7.1, 6.4, 1.8, 6.4), kWhite);
        break;
    case TImage::DialogError:
        Disc(p, QPointF(8, 8), 7.0, QColor(0xd0, 0x20, 0x20));
        Cross(p, QPointF(8, 8), 3.0, 2.0);
        break;
    case TImage::DialogQuestion:
        Disc(p, QPointF(8, 8), 7.0, QColor(0x2d, 0x8a, 0x4e));
        Question(p, kWhite);
        break;
    }
}

bool Known(int index)
{
    // The enum values are sparse (4, 7, 10 to 18, 100 to 108), so a range test would accept gaps
    // such as 5. Each enumerator is listed here, and any int that matches none returns false; a
    // new TImage needs a case here, or PravonImage(int) gives an empty icon for it.
    switch (static_cast<TImage>(index)) {
    case TImage::Important:
    case TImage::Friend:
    case TImage::Protected:
    case TImage::Warning:
    case TImage::Failure:
    case TImage::NoVerdict:
    case TImage::NoAttachment:
    case TImage::Attachment:
    case TImage::Spam:
    case TImage::Foe:
    case TImage::Suspicious:
    case TImage::MailOpen:
    case TImage::MailClosed:
    case TImage::MailDisabled:
    case TImage::MailFlash:
    case TImage::MailError:
    case TImage::DialogWarning:
    case TImage::DialogInformation:
    case TImage::DialogError:
    case TImage::DialogQuestion:
        return true;
    }
    return false;
}

} // namespace

void PaintPravonImage(QPainter& painter, const QRectF& target, TImage id)
{
    // save and restore return the caller's transform and render hints to what they were. Each axis
    // scales on its own: a 24x24 target at (10, 10) gets scale 1.5, so design point (8, 8) lands
    // at (22, 22), and a non-square target stretches the picture.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(target.topLeft());
    painter.scale(target.width() / 16.0, target.height() / 16.0);
    Paint(painter, id);
    painter.restore();
}

QImage RenderPravonImage(TImage id, int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    PaintPravonImage(painter, QRectF(0, 0, size, size), id);
    return image;
}

QIcon PravonImage(TImage id)
{
    // A function-local static that lives until the program ends, so each id is rendered only the
    // first time it is asked for.
    static QHash<int, QIcon> cache;
    const int key = static_cast<int>(id);
    auto found = cache.constFind(key);
    if (found != cache.constEnd())
        return *found;
    QIcon icon;
    // Four sizes at two ratios make eight pixmaps. A 32-pixel image with ratio 2 counts as 16
    // logical pixels, which lets the icon pick a sharp pixmap on high-density screens.
    for (int size : {16, 24, 32, 48}) {
        for (int scale : {1, 2}) {
            QPixmap pixmap = QPixmap::fromImage(RenderPravonImage(id, size * scale));
            pixmap.setDevicePixelRatio(scale);
            icon.addPixmap(pixmap);
        }
    }
    cache.insert(key, icon);
    return icon;
}

QIcon PravonImage(int index)
{
    return Known(index) ? PravonImage(static_cast<TImage>(index)) : QIcon();
}
