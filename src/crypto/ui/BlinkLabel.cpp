// SPDX-License-Identifier: GPL-3.0-or-later
#include "crypto/ui/BlinkLabel.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QHash>
#include <QPainter>
#include <QRegularExpression>
#include <QTextDocumentFragment>
#include <QtMath>

namespace {

// Half a second per phase, so one full blink cycle takes a second.
constexpr int kBlinkIntervalMs = 500;

// An attribute value of the program's HTML as it may enter a style: colours, font names, sizes.
QString CleanValue(const QString& value)
{
    // Keeps only letters, digits, space and "#,.+-", so quotes, semicolons, colons and brackets
    // cannot reach the style or attribute that gets the value.
    static const QRegularExpression unsafe(QStringLiteral("[^#A-Za-z0-9 ,.+-]"));
    return QString(value).remove(unsafe).trimmed();
}

QHash<QString, QString> Attributes(const QString& tag)
{
    // Matches name=value with a double-quoted, single-quoted or unquoted value; group 2 is the
    // default, since an empty double-quoted value also leaves it empty.
    static const QRegularExpression attribute(
        QStringLiteral("([A-Za-z-]+)\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s>]+))"));
    QHash<QString, QString> result;
    auto it = attribute.globalMatch(tag);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        QString value = m.captured(2);
        if (m.capturedStart(3) >= 0)
            value = m.captured(3);
        else if (m.capturedStart(4) >= 0)
            value = m.captured(4);
        // Names are lower-cased; a repeated attribute replaces the earlier one in the hash.
        result.insert(m.captured(1).toLower(), CleanValue(value));
    }
    return result;
}

// Gives the lower-case name with "/" kept for closing tags, as "/font"; empty when the tag has no
// name.
QString TagName(const QString& tag)
{
    static const QRegularExpression name(QStringLiteral("^<\\s*(/?)\\s*([A-Za-z0-9]+)"));
    const QRegularExpressionMatch m = name.match(tag);
    return m.hasMatch() ? m.captured(1) + m.captured(2).toLower() : QString();
}

// Keeps only face, size and color on the font; bgcolor turns into the background of an inner span.
// Every opened font is therefore closed as "</span></font>".
QString FontTag(const QString& tag)
{
    const QHash<QString, QString> attributes = Attributes(tag);
    QString font = QStringLiteral("<font");
    for (const char* name : {"face", "size", "color"}) {
        const QString value = attributes.value(QString::fromLatin1(name));
        if (!value.isEmpty())
            font += QStringLiteral(" %1=\"%2\"").arg(QString::fromLatin1(name), value);
    }
    font += QLatin1Char('>');
    const QString background = attributes.value(QStringLiteral("bgcolor"));
    if (background.isEmpty())
        return font + QStringLiteral("<span>");
    return font + QStringLiteral("<span style=\"background-color:%1\">").arg(background);
}

} // namespace

// Rewrites the HTML for one blink phase: blink tags are dropped, font tags rebuilt by FontTag,
// other tags kept as written. For example, bgcolor "#FF0000" on a font becomes a span with that
// background.
QString BlinkPhaseHtml(const QString& html, bool blinkVisible)
{
    static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
    QString out;
    int blinkDepth = 0;
    int openFonts = 0;
    qsizetype at = 0;
    const auto text = [&](qsizetype from, qsizetype to) {
        if (to <= from)
            return;
        const QString run = html.mid(from, to - from);
        // In the hidden phase blinking text is made transparent instead of removed, so it keeps
        // its place and the layout does not shift between phases.
        if (blinkDepth > 0 && !blinkVisible)
            out += QStringLiteral("<span style=\"color:transparent; background-color:transparent\">") + run +
                   QStringLiteral("</span>");
        else
            out += run;
    };
    auto it = tags.globalMatch(html);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        text(at, m.capturedStart());
        at = m.capturedEnd();
        const QString tag = m.captured();
        const QString name = TagName(tag);
        if (name == QLatin1String("blink")) {
            ++blinkDepth;
        } else if (name == QLatin1String("/blink")) {
            // A closing blink tag without an opening one is ignored.
            blinkDepth = qMax(0, blinkDepth - 1);
        } else if (name == QLatin1String("font")) {
            ++openFonts;
            out += FontTag(tag);
        } else if (name == QLatin1String("/font")) {
            // A closing font tag without a matching opening one is dropped, so no unmatched
            // "</span></font>" is written.
            if (openFonts > 0) {
                --openFonts;
                out += QStringLiteral("</span></font>");
            }
        } else {
            out += tag;
        }
    }
    // Text after the last tag is emitted under the blink state reached at the end.
    text(at, html.size());
    return out;
}

bool HasBlink(const QString& html)
{
    // A case-insensitive substring test; it decides only whether the timer runs.
    return html.contains(QLatin1String("<blink"), Qt::CaseInsensitive);
}

TBlinkLabel::TBlinkLabel(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Parented so the timer belongs to the widget's object tree and thread.
    FTimer.setParent(this);
    FTimer.setObjectName(QStringLiteral("tmrBlink"));
    FTimer.setInterval(kBlinkIntervalMs);
    connect(&FTimer, &QTimer::timeout, this, &TBlinkLabel::Toggle);
    for (QTextDocument* document : {&FShown, &FHidden})
        document->setDocumentMargin(2);
}

void TBlinkLabel::SetHtml(const QString& html)
{
    FHtml = html;
    FVisiblePhase = true;
    // Readers of the accessible name get the plain text with whitespace collapsed, not the markup.
    setAccessibleName(QTextDocumentFragment::fromHtml(html).toPlainText().simplified());
    Rebuild();
}

QString TBlinkLabel::PhaseHtml() const
{
    return BlinkPhaseHtml(FHtml, FVisiblePhase);
}

void TBlinkLabel::Toggle()
{
    // Only swaps which prebuilt document is painted; nothing is parsed again.
    FVisiblePhase = !FVisiblePhase;
    update();
}

void TBlinkLabel::Rebuild()
{
    for (QTextDocument* document : {&FShown, &FHidden})
        document->setDefaultFont(font());
    // Both phases are built in advance so that each blink only repaints.
    FShown.setHtml(BlinkPhaseHtml(FHtml, true));
    FHidden.setHtml(BlinkPhaseHtml(FHtml, false));
    // The timer runs only for HTML with a blink tag and while the widget is visible; showEvent
    // covers a later show.
    if (HasBlink(FHtml) && isVisible())
        FTimer.start();
    else
        FTimer.stop();
    updateGeometry();
    update();
}

QSize TBlinkLabel::sizeHint() const
{
    // Setting the text width changes the document's layout, hence the const_cast in a const
    // method.
    QTextDocument& document = const_cast<QTextDocument&>(FShown);
    document.setTextWidth(-1);
    // Width without wrapping, capped at 560 pixels; the height follows from that width.
    const int width = qMin(qCeil(document.idealWidth()), 560);
    return QSize(width, heightForWidth(width));
}

QSize TBlinkLabel::minimumSizeHint() const
{
    return QSize(60, heightForWidth(60));
}

int TBlinkLabel::heightForWidth(int width) const
{
    QTextDocument& document = const_cast<QTextDocument&>(FShown);
    document.setTextWidth(width);
    return qCeil(document.size().height());
}

void TBlinkLabel::paintEvent(QPaintEvent*)
{
    QTextDocument& document = FVisiblePhase ? FShown : FHidden;
    // Lays the document out at the current width before measuring and drawing.
    document.setTextWidth(width());
    // Vertically centred in the space the layout gave.
    const qreal top = qMax<qreal>(0, (height() - document.size().height()) / 2);
    QPainter painter(this);
    painter.translate(0, top);
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette = palette();
    // Draws the text in the widget's foreground colour instead of the palette's text colour.
    context.palette.setColor(QPalette::Text, palette().color(foregroundRole()));
    document.documentLayout()->draw(&painter, context);
}

void TBlinkLabel::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The documents carry the widget font as their default, so a font change has to rebuild them.
    if (event->type() == QEvent::FontChange)
        Rebuild();
}

void TBlinkLabel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (HasBlink(FHtml))
        FTimer.start();
}

void TBlinkLabel::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    FTimer.stop();
    // A hidden label comes back showing its text, not stuck in the invisible phase.
    FVisiblePhase = true;
}
