// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/AccountImportBox.h"

#include "app/AccountEditor.h"
#include "app/ImportCommands.h"
#include "app/ui/MainWindow.h"
#include "core/PravonCore.h"
#include "core/UiPort.h"
#include "core/ui/Controls.h"
#include "integration/AccountImport.h"
#include "integration/ui/PredefinedAccounts.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace {

// Tooltip and accessible description of the Outlook button, which stays disabled on this system.
QString OutlookMissing()
{
    return QStringLiteral(
        "Outlook gibt es unter Linux nicht: es gibt keine Konten, die übernommen werden könnten.");
}

} // namespace

TAccountImportBox::TAccountImportBox(TPravonCore& core, TAccountEditor& editor, TfmMain& window,
                                     QWidget* parent)
    : QGroupBox(QStringLiteral("Import von E-Mail Konten"), parent), FCore(core), FEditor(editor),
      FWindow(window)
{
    setObjectName(QStringLiteral("gbImportAccounts"));
    FOutlook = MakeButton(this, QStringLiteral("btnImportOutlookAccounts"), QStringLiteral("Outlook"));
    // The button is always disabled; the tooltip and accessible description tell the user and
    // screen readers why.
    FOutlook->setEnabled(false);
    FOutlook->setToolTip(OutlookMissing());
    FOutlook->setAccessibleDescription(OutlookMissing());
    FLiveMail =
        MakeButton(this, QStringLiteral("btnImportLiveMailAccounts"), QStringLiteral("Windows Live Mail"),
                   QStringLiteral("Konten aus .oeaccount-Dateien übernehmen (Shift+Linksklick: einen "
                                  "Ordner mit seinen Unterordnern durchsuchen)"));
    FThunderbird =
        MakeButton(this, QStringLiteral("btnImportThunderbirdAccounts"), QStringLiteral("Thunderbird"),
                   QStringLiteral("Konten aus Thunderbird übernehmen (Shift gedrückt halten, um die "
                                  "Datei prefs.js selbst anzugeben, z.B. für ein portables "
                                  "Thunderbird)"));
    FThunderbirdNote =
        new QLabel(QStringLiteral("Keine Installation gefunden - Shift+Linksklick für Dateiauswahl"), this);
    FThunderbirdNote->setObjectName(QStringLiteral("lblThunderbirdNote"));
    // The accessible name repeats the text, so screen readers read the note.
    FThunderbirdNote->setAccessibleName(FThunderbirdNote->text());
    // The modifier state is read when the click arrives, so Shift held during the click chooses
    // the picker path.
    connect(FThunderbird, &QPushButton::clicked, this, [this] {
        btnImportThunderbirdAccountsClick(QGuiApplication::keyboardModifiers().testFlag(Qt::ShiftModifier));
    });
    connect(FLiveMail, &QPushButton::clicked, this, [this] {
        btnImportLiveMailAccountsClick(QGuiApplication::keyboardModifiers().testFlag(Qt::ShiftModifier));
    });
    auto* grid = new QGridLayout(this);
    grid->addWidget(FThunderbird, 0, 0);
    grid->addWidget(FThunderbirdNote, 0, 1);
    grid->addWidget(FLiveMail, 1, 0);
    grid->addWidget(FOutlook, 2, 0);
    grid->setColumnStretch(1, 1);

    // Default chooser. With folder set it asks for one folder and returns it as a one-entry list.
    // Otherwise it returns any number of files. Cancelling either dialog gives an empty list.
    chooseOeAccounts = [this](bool folder) {
        const QString start = QDir::homePath();
        if (folder) {
            const QString chosen =
                QFileDialog::getExistingDirectory(this, QStringLiteral("Windows Live Mail Konten"), start);
            return chosen.isEmpty() ? QStringList() : QStringList{chosen};
        }
        return QFileDialog::getOpenFileNames(
            this, QStringLiteral("Windows Live Mail Konten"), start,
            QStringLiteral("Windows Live Mail Konten (*.oeaccount);;Alle Dateien (*)"));
    };
    // The note is set once here; later calls of RefreshDetection update it when the installation
    // changes.
    RefreshDetection();
}

void TAccountImportBox::RefreshDetection()
{
    // The note shows only when no Thunderbird installation is found under the home folder.
    FThunderbirdNote->setVisible(!AccountImport::ThunderbirdInstalled(QDir::homePath()));
}

TImportContext TAccountImportBox::Context()
{
    // Built anew for each import with the current home path and the provider list, which loads on
    // its first use. File choosing goes through the main window.
    return TImportContext{FCore, FEditor, Providers(), QDir::homePath(),
                          [this](const QString& title, const QString& folder, const QString& filter) {
                              return FWindow.ChooseFile(title, folder, filter);
                          }};
}

const TProviderList& TAccountImportBox::Providers()
{
    // The flag is set before loading, so a failed load reports its error only once. Later calls
    // return whatever FProviders then holds.
    if (!FProvidersLoaded) {
        FProvidersLoaded = true;
        QString error;
        // Named like the program; a program started under another name (a test) finds the shipped file.
        QString file = FCore.Dirs.ProgramFile(FCore.Dirs.ProgramName + QStringLiteral(".pdn"));
        // A file named after another program name is not found, so the shipped "Pravon.pdn" is
        // used instead.
        if (!QFileInfo::exists(file))
            file = FCore.Dirs.ProgramFile(QStringLiteral("Pravon.pdn"));
        // The error is escaped for HTML, so a path containing "<" or "&" is shown as text and not
        // read as markup.
        if (!FProviders.Load(file, &error))
            FCore.Port().ShowError(error.toHtmlEscaped());
    }
    return FProviders;
}

void TAccountImportBox::ChooseProvider(TProviderChoice* choice)
{
    const TProviderList& providers = Providers();
    // The dialog takes the main window as parent only while the window is visible; otherwise it
    // has no parent.
    TfmPredefinedAccounts dialog(providers.SectionNames(), FWindow.isVisible() ? &FWindow : nullptr);
    QString section;
    TProviderInfo provider;
    switch (dialog.Run(&section)) {
    case TfmPredefinedAccounts::Chosen:
        // A chosen section that cannot be read ends like "not listed": the caller gets a default
        // choice.
        if (providers.ReadProvider(section, &provider)) {
            *choice = ImportCommands::ChoiceOfProvider(provider);
            return;
        }
        *choice = TProviderChoice{};
        return;
    case TfmPredefinedAccounts::NotListed:
        *choice = TProviderChoice{};
        return;
    case TfmPredefinedAccounts::Cancelled:
        // Only Kind is set on cancel; the caller's other fields stay as they were.
        choice->Kind = TProviderChoice::Cancelled;
        return;
    }
}

void TAccountImportBox::btnImportThunderbirdAccountsClick(bool shift)
{
    TImportContext context = Context();
    ImportCommands::ImportThunderbirdAccounts(context, shift);
}

void TAccountImportBox::btnImportLiveMailAccountsClick(bool shift)
{
    // With no chooser set, the list is empty, which ends the import like a cancel.
    const QStringList paths = chooseOeAccounts ? chooseOeAccounts(shift) : QStringList();
    if (paths.isEmpty())
        return;
    TImportContext context = Context();
    ImportCommands::ImportLiveMailAccounts(context, paths);
}

void TAccountImportBox::AskForImports()
{
    // The answer is kept in FImportRequested until OfferRequestedImports runs.
    FImportRequested = ImportCommands::AskForImports(FCore, QDir::homePath());
}

void TAccountImportBox::OfferRequestedImports()
{
    // Asked once: showing the window again later offers nothing.
    if (!FImportRequested)
        return;
    // Cleared before scheduling, so a second show before the timer fires offers nothing.
    FImportRequested = false;
    // A zero-delay timer runs the offer once the current event handling, the showing of the
    // window, has finished.
    QTimer::singleShot(0, this, [this] {
        TImportContext context = Context();
        ImportCommands::OfferImports(context);
    });
}
