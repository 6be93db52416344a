// SPDX-License-Identifier: GPL-3.0-or-later
#include "integration/UpdateCheck.h"

#include "core/PravonCore.h"
#include "integration/HttpsDownload.h"
#include "storage/IniFile.h"

#include <QStringList>
#include <algorithm>
#include <QUrl>

namespace UpdateCheck {

QString BaseUrl(const TPravonCore& core)
{
    QString base = core.Options.UpdateBaseUrl.trimmed();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base;
}

// Missing and non-numeric parts count as 0. So "3.2" against "3.10" compares 2 with 10 and gives
// -1, while "3.1" against "3.1.0" gives 0.
int CompareVersions(const QString& a, const QString& b)
{
    const QStringList left = a.trimmed().split(QLatin1Char('.'));
    const QStringList right = b.trimmed().split(QLatin1Char('.'));
    for (qsizetype i = 0; i < std::max(left.size(), right.size()); ++i) {
        const int x = left.value(i).toInt();
        const int y = right.value(i).toInt();
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

namespace {

// The bytes are parsed afresh on each call. A missing key gives an empty string.
QString IniValue(const QByteArray& bytes, const QString& section, const QString& key)
{
    TIniFile ini;
    ini.LoadFromBytes(bytes);
    return ini.ReadString(section, key, QString()).trimmed();
}

} // namespace

TControlFile ParseControlFile(const QByteArray& bytes)
{
    return {IniValue(bytes, QStringLiteral("Update"), QStringLiteral("Version")),
            IniValue(bytes, QStringLiteral("Update"), QStringLiteral("Url"))};
}

QString ParseMainVersionFile(const QByteArray& bytes)
{
    return IniValue(bytes, QStringLiteral("new"), QStringLiteral("newurl"));
}

bool MainVersionDue(const QDateTime& lastCheck, const QDateTime& now)
{
    // Whole days by integer division: 13 days 23 hours gives 13, which is not yet due. A last
    // check in the future gives a negative count and is never due.
    return !lastCheck.isValid() || lastCheck.secsTo(now) / 86400 >= 14;
}

bool IsWebLink(const QString& url)
{
    // Strict parsing plus the host test rejects strings like "https:foo". Only http and https
    // schemes, in any letter case, pass.
    const QUrl parsed(url, QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    return parsed.isValid() && !parsed.host().isEmpty() && (scheme == QStringLiteral("https") || scheme == QStringLiteral("http"));
}

} // namespace UpdateCheck

namespace {

THttpsResponse Fetch(TPravonCore& core, const QString& url, const QString& agent, const QString& caFile)
{
    THttpsRequest request;
    request.Url = url;
    request.UserAgent = agent;
    request.CaFile = caFile;
    // Only address, agent and CA file are set; size limit and timeouts keep the THttpsRequest
    // defaults.
    return HttpsGet(request, [&core] { core.Port().PumpMessages(); });
}

} // namespace

bool CheckForUpdate(TPravonCore& core, bool manual, const TUpdateActions& actions)
{
    if (core.FChecking || core.FBusy)
        return false;
    const QString base = UpdateCheck::BaseUrl(core);
    if (base.isEmpty()) {
        if (manual)
            core.Port().SetStatusText(QStringLiteral("Keine Update-Adresse eingestellt"));
        return false;
    }
    // Both flags are held during the fetch so pumped events cannot start another check or
    // download. They are cleared before any dialog opens.
    core.FChecking = true;
    core.FBusy = true;
    const THttpsResponse response =
        Fetch(core, base + QStringLiteral("/files/pravon3/control.inf"), QStringLiteral("Halvenstor Pravon"), actions.CaFile);
    core.FChecking = false;
    core.FBusy = false;
    if (!response.Complete || response.Status != 200) {
        if (manual)
            core.Port().SetStatusText(QStringLiteral("Die Update-Prüfung ist fehlgeschlagen: ") +
                                      (response.Complete ? QStringLiteral("Antwort %1").arg(response.Status) : response.Error));
        return false;
    }
    const UpdateCheck::TControlFile control = UpdateCheck::ParseControlFile(response.Body);
    // A missing version counts as up to date, the same as a version that is not newer; both return
    // false.
    if (control.Version.isEmpty() || UpdateCheck::CompareVersions(control.Version, QStringLiteral(PRAVON_VERSION)) <= 0) {
        core.Port().AddMiniLog(QStringLiteral("Info:"), QStringLiteral("Pravon ist ist auf dem aktuellen Stand"), QString(),
                               0x00008000);
        if (manual)
            core.Port().ShowInfo(QStringLiteral("<b>Ihre Version ist auf dem neusten Stand!</b>"));
        return false;
    }
    // The page comes from the server: only a web address becomes a link.
    const QString url = UpdateCheck::IsWebLink(control.Url) ? control.Url : QString();
    core.Port().AddMiniLog(QStringLiteral("Info:"), QStringLiteral("Eine neue Version von Pravon ist verfügbar"), QString(),
                           0x000000FF);
    if (actions.showBanner)
        actions.showBanner(url);
    // The question is asked even without a usable address. The page opens only on Yes, with a
    // non-empty address and a set hook.
    if (core.Port().AskQuestion(QStringLiteral("<b>Es ist eine neue Version verfügbar!</b><br><br>Möchten Sie diese laden?")) ==
            TDialogResult::Yes &&
        !url.isEmpty() && actions.openUrl)
        actions.openUrl(url);
    return true;
}

void CheckMainVersion(TPravonCore& core, const TUpdateActions& actions)
{
    // Once showMainVersion has set ShowMain, this check never runs again.
    if (core.Options.ShowMain || core.FBusy)
        return;
    const QDateTime now = core.Now();
    if (!UpdateCheck::MainVersionDue(core.Options.LastCheck, now))
        return;
    // LastCheck is stored before the address test and the fetch, so a failure also waits another
    // 14 days.
    core.Options.LastCheck = now;
    const QString base = UpdateCheck::BaseUrl(core);
    if (base.isEmpty())
        return;
    core.FBusy = true;
    const THttpsResponse file =
        Fetch(core, base + QStringLiteral("/files/pravon3/PravonNew.ini"), QStringLiteral("WebCopy"), actions.CaFile);
    const QString page = file.Complete && file.Status == 200 ? UpdateCheck::ParseMainVersionFile(file.Body) : QString();
    THttpsResponse html;
    // Only an https page is fetched; an http address in the file leaves html empty.
    if (page.startsWith(QStringLiteral("https://"), Qt::CaseInsensitive))
        html = Fetch(core, page, QStringLiteral("WebCopy"), actions.CaFile);
    // The busy flag is cleared before the callback, so the interface it shows is not blocked.
    core.FBusy = false;
    if (html.Complete && html.Status == 200 && actions.showMainVersion)
        core.Options.ShowMain = actions.showMainVersion(QString::fromUtf8(html.Body), page);
}
