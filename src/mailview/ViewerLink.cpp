// SPDX-License-Identifier: GPL-3.0-or-later
#include "mailview/ViewerLink.h"

#include "core/UiPort.h"

QString LinkDisplayText(const QUrl& target)
{
    if (target.isEmpty())
        return {};
    // Returns the percent-encoded ASCII form; Latin-1 is enough because the encoded URL holds only
    // ASCII.
    return QString::fromLatin1(target.toEncoded());
}

bool IsWebLink(const QString& target)
{
    // Strict parsing rejects malformed input instead of tolerating it. "mailto:a@b" fails on the
    // scheme, and "http:foo" fails because it has no host.
    const QUrl url(target, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

bool OfferLinkInBrowser(
    TUiPort& port, const QString& target,
    const std::function<bool(const QString& program, const QStringList& arguments)>& start)
{
    TDialogRequest request;
    request.Title = QStringLiteral("Halvenstor Pravon");
    // A link that is no web link is only reported as copied; no program is started.
    if (!IsWebLink(target)) {
        request.Message = QStringLiteral("Der Link befindet sich in der Zwischenablage!");
        request.Buttons = DialogButton::OK;
        request.Icon = TDialogIcon::Information;
        port.ShowDialog(request);
        return false;
    }
    request.Message = QStringLiteral("Der Link befindet sich in der Zwischenablage!<br><br>"
                                     "Möchten Sie den Link zusätzlich im Browser öffnen?");
    request.Buttons = DialogButton::Yes | DialogButton::No;
    request.Icon = TDialogIcon::Question;
    // Anything but an explicit Yes, including a closed dialog, starts nothing.
    if (port.ShowDialog(request).Result != TDialogResult::Yes)
        return false;
    // The target is parsed again and passed fully encoded as a single argument. The result is
    // whatever start reports.
    return start(QStringLiteral("xdg-open"), {QUrl(target, QUrl::StrictMode).toString(QUrl::FullyEncoded)});
}
