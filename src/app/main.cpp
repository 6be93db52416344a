#include "app/Directories.h"
#include "app/Lifecycle.h"
#include "app/ui/MainWindow.h"
#include "platform/OsVersion.h"
#include "platform/SingleInstance.h"
#include "platform/StandardPaths.h"
#include "platform/TerminationSignals.h"
#include "storage/IniFile.h"

#include <QApplication>
#include <QDateTime>
#include <cstdio>
#include <cstring>

namespace {
const char kUsage[] =
    "Aufruf: Pravon [Optionen]\n"
    "\n"
    "Halvenstor Pravon prüft POP3-Postfächer, bewertet neue Nachrichten und löscht Spam auf dem Server,\n"
    "bevor das E-Mail-Programm ihn abholt.\n"
    "\n"
    "Optionen:\n"
    "  --help       diese Hilfe anzeigen\n"
    "  --version    die Version anzeigen\n"
    "\n"
    "Umgebung:\n"
    "  PRAVON_APPDATA   Ordner, unter dem die Daten (HVPravon3) liegen\n";

bool HasArgument(int argc, char** argv, const char* name)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], name) == 0)
            return true;
    }
    return false;
}
} // namespace

int main(int argc, char** argv)
{
    if (HasArgument(argc, argv, "--version")) {
        std::printf("Pravon %s\n", PRAVON_VERSION);
        return 0;
    }
    if (HasArgument(argc, argv, "--help")) {
        std::fputs(kUsage, stdout);
        return 0;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Halvenstor Pravon"));
    QApplication::setApplicationVersion(QStringLiteral(PRAVON_VERSION));
    QuitOnTerminationSignals();

    TfmMain window;
    if (!IsSupportedOs(CurrentOsVersion())) {
        window.AskQuestion(QStringLiteral("<b>Halvenstor Pravon kann auf diesem Betriebssystem nicht ausgeführt "
                                          "werden!<br><br>Möchten Sie im Internet nachsehen, ob eine Version von "
                                          "Pravon für Ihr Betriebssystem verfügbar ist?"));
        return 1;
    }

    // A second start wakes the running instance and ends without touching any file.
    TSingleInstance instance(StandardPaths::RuntimeFolder());
    if (!instance.Acquire()) {
        instance.SendWakeUp();
        return 0;
    }
    instance.StartReceiver();
    QObject::connect(&instance, &TSingleInstance::WakeUpRequested, &window, [&window] {
        std::fprintf(stderr, "Pravon: Weckruf einer zweiten Programminstanz empfangen\n");
        window.BringToFront();
    });

    const TDirectories dirs = ResolveStandardDirectories(false, &window);
    MigrateOldFile(dirs, dirs.SettingsFile());
    TIniFile settings(dirs.SettingsFile());
    QString error;
    if (!settings.Load(&error))
        window.ShowError(error);
    Lifecycle::WriteStartMarkers(settings, QDateTime::currentDateTime());
    Lifecycle::TakeFirstStart(settings);
    settings.Save();

    window.show();
    const int rc = app.exec();

    Lifecycle::WriteCleanExitMarker(settings);
    settings.Save();
    return rc;
}
