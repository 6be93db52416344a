// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/OptionsPages.h"

#include "app/Settings.h"
#include "app/ui/MailPage.h"
#include "app/ui/MainWindow.h"
#include "classify/Signatures.h"
#include "classify/ui/ContentFilterPage.h"
#include "classify/ui/ExternalSourcesPage.h"
#include "classify/ui/FriendFoePage.h"
#include "classify/ui/LevelPage.h"
#include "classify/ui/RulesPage.h"
#include "core/PravonCore.h"
#include "core/ui/Controls.h"
#include "integration/SignatureDownload.h"
#include "integration/UpdateCheck.h"
#include "integration/ui/GlobalHotKeys.h"
#include "integration/ui/HotKeyEdit.h"
#include "integration/ui/NotificationOptions.h"
#include "mailview/MailClient.h"
#include "retrieval/CheckTimers.h"
#include "storage/OptionsTable.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <climits>
#include <memory>

namespace {

// Looks up the declared range of an int option by matching member addresses: a default TOptions is
// built, each OptionsTable entry is asked for its field on it, and the entry whose int pointer is
// the same address as probe.*field gives its Range; a field with no entry, or whose entry has no
// Range, falls back to 0..INT_MAX.
TOptionRange RangeOf(int TOptions::*field)
{
    // Only used as an address to compare against, so its values never matter.
    TOptions probe;
    for (const TOptionEntry& entry : OptionsTable()) {
        TOptionField target = entry.field(probe);
        // Entries that point at a field of another type fail std::get_if and are skipped, as are
        // int entries without a Range, so the search goes on to the next entry.
        if (int* const* value = std::get_if<int*>(&target); value && *value == &(probe.*field) && entry.Range)
            return *entry.Range;
    }
    // With the fallback, a spin box built on an unlisted field accepts any value from 0 upward.
    return TOptionRange{0, INT_MAX, {}};
}

// The widgets, children of page already, one below the other.
QWidget* Column(QWidget* page, const std::vector<QWidget*>& widgets)
{
    // The layout is installed on page itself, so the caller gets page back and can still reach
    // this layout through page->layout().
    auto* layout = new QVBoxLayout(page);
    for (QWidget* widget : widgets)
        layout->addWidget(widget);
    // The stretch after the last widget keeps the column packed at the top when the page is taller
    // than its content.
    layout->addStretch(1);
    return page;
}

} // namespace

// Binds a check box both ways to a bool option: user toggles write it at once, and the refresher
// copies the option back into the box.
QCheckBox* TOptionBinder::Check(QWidget* parent, const QString& name, const QString& caption, bool TOptions::*field,
                                const QString& hint, std::function<void(bool)> changed)
{
    QCheckBox* box = MakeCheckBox(parent, name, caption, hint);
    // The changed callback runs only on user toggles, after the option is written, so it already
    // sees the new value.
    QObject::connect(box, &QCheckBox::toggled, box, [this, field, changed](bool on) {
        FCore.Options.*field = on;
        if (changed)
            changed(on);
    });
    // The signal blocker means neither the option write nor changed runs here, so any widget state
    // that changed sets (visibility, hints) needs its own refresher.
    AddRefresh([this, box, field] {
        const QSignalBlocker block(box);
        box->setChecked(FCore.Options.*field);
    });
    return box;
}

// Binds a pair of radio buttons to one bool: whenTrue checked means true, whenFalse checked means
// false.
void TOptionBinder::Choice(QWidget* parent, QRadioButton* whenTrue, QRadioButton* whenFalse, bool TOptions::*field)
{
    // The pair excludes only its partner, whatever else stands on the page.
    auto* group = new QButtonGroup(parent);
    group->addButton(whenTrue);
    group->addButton(whenFalse);
    // Only whenTrue is connected: checking whenFalse makes the exclusive group uncheck whenTrue,
    // whose toggled(false) then writes false.
    QObject::connect(whenTrue, &QRadioButton::toggled, whenTrue, [this, field](bool on) { FCore.Options.*field = on; });
    // Both buttons are blocked because setChecked on one makes the group uncheck the other, and an
    // unblocked toggle would write the option back.
    AddRefresh([this, whenTrue, whenFalse, field] {
        const QSignalBlocker blockTrue(whenTrue);
        const QSignalBlocker blockFalse(whenFalse);
        (FCore.Options.*field ? whenTrue : whenFalse)->setChecked(true);
    });
}

// Binds a spin box to an int option, with its limits taken from the options table through RangeOf.
QSpinBox* TOptionBinder::Spin(QWidget* parent, const QString& name, const QString& accessibleName, int TOptions::*field)
{
    auto* box = new QSpinBox(parent);
    box->setObjectName(name);
    box->setAccessibleName(accessibleName);
    // The range is set before any refresh, so a stored value outside it is clamped by QSpinBox
    // when shown, while the option itself keeps its stored value until the user changes the box.
    const TOptionRange range = RangeOf(field);
    box->setRange(range.Min, range.Max);
    // Every step of the box writes the option at once; there is no separate apply step.
    QObject::connect(box, &QSpinBox::valueChanged, box, [this, field](int value) { FCore.Options.*field = value; });
    AddRefresh([this, box, field] {
        const QSignalBlocker block(box);
        box->setValue(FCore.Options.*field);
    });
    return box;
}

// Binds a line edit to a text option; every keystroke and every programmatic setText outside a
// refresh writes the option.
QLineEdit* TOptionBinder::Text(QWidget* parent, const QString& name, const QString& accessibleName,
                               QString TOptions::*field)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setAccessibleName(accessibleName);
    // textChanged, unlike textEdited, also fires on setText, so buttons that fill the edit (such
    // as a reset button) update the option without their own write.
    QObject::connect(edit, &QLineEdit::textChanged, edit, [this, field](const QString& text) { FCore.Options.*field = text; });
    AddRefresh([this, edit, field] {
        const QSignalBlocker block(edit);
        edit->setText(FCore.Options.*field);
    });
    return edit;
}

// Runs the refreshers in the order they were added, so a refresher added after a control's own one
// sees that control already updated.
void TOptionBinder::Refresh()
{
    for (const auto& refresh : FRefreshers)
        refresh();
}

namespace {

// The "Löschen" tab: three check boxes, the middle one also recomputes the setting hints on each
// toggle.
QWidget* DeletingPage(TOptionBinder& bind, TPravonCore& core)
{
    auto* page = new QWidget;
    return Column(page, {bind.Check(page, QStringLiteral("cbKillSecure"), QStringLiteral("Nachrichten vor dem Löschen lokal sichern"),
                              &TOptions::KillSecure),
                   bind.Check(page, QStringLiteral("cbAutoCleanSpam"), QStringLiteral("Spam automatisch löschen"),
                              &TOptions::AutoCleanSpam, {}, [&core](bool) { RefreshSettingHints(core); }),
                   bind.Check(page, QStringLiteral("cbDeleteConfirm"), QStringLiteral("Löschen von Nachrichten bestätigen"),
                              &TOptions::DeleteComfirm)});
}

// The "Sonstiges" tab: popup options, attachment patterns, start and info switches and the DNS
// server for bounces.
QWidget* OtherPage(TOptionBinder& bind, TPravonCore& core)
{
    auto* page = new QWidget;
    // The popup options widget reads and writes the core itself; the binder only tells it when to
    // reload.
    auto* popup = new TPopupOptions(core, page);
    bind.AddRefresh([popup] { popup->Refresh(); });

    auto* patternsLabel = new QLabel(QStringLiteral("Verdächtige Dateianhänge:"), page);
    QLineEdit* patterns =
        bind.Text(page, QStringLiteral("edVirusSignatur"), QStringLiteral("Verdächtige Dateianhänge"), &TOptions::VirusSignatur);
    patternsLabel->setBuddy(patterns);
    QPushButton* reset = MakeButton(page, QStringLiteral("btnVirusReset"), QStringLiteral("Reset"),
                                QStringLiteral("Verdächtige Dateianhänge zurücksetzen"));
    // Filling the edit is enough: its textChanged binding stores the default patterns in the
    // options.
    QObject::connect(reset, &QPushButton::clicked, patterns, [patterns] { patterns->setText(AttachmentPatterns::ResetDefault()); });
    auto* patternRow = new QHBoxLayout;
    patternRow->addWidget(patternsLabel);
    patternRow->addWidget(patterns, 1);
    patternRow->addWidget(reset);

    auto* always = MakeRadioButton(page, QStringLiteral("rbAlways"), QStringLiteral("immer"));
    auto* onNew = MakeRadioButton(page, QStringLiteral("rbOnNewMails"), QStringLiteral("nur bei neuen Nachrichten"));
    bind.Choice(page, always, onNew, &TOptions::ShowInfoAlways);
    // The two radio buttons show only while "Info anzeigen" is on; their Choice binding stays in
    // place while they are hidden.
    const auto showChoice = [always, onNew](bool on) {
        always->setVisible(on);
        onNew->setVisible(on);
    };
    QCheckBox* info = bind.Check(page, QStringLiteral("chkShowBallon"), QStringLiteral("Nach Postfachprüfung Info anzeigen"),
                                 &TOptions::ShowInfo, {}, showChoice);
    // Needed because the check box's own refresher blocks its signal, so showChoice would not run
    // when options are reloaded.
    bind.AddRefresh([&core, showChoice] { showChoice(core.Options.ShowInfo); });
    auto* infoRow = new QHBoxLayout;
    infoRow->addWidget(info);
    infoRow->addWidget(always);
    infoRow->addWidget(onNew);
    infoRow->addStretch(1);

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(popup);
    layout->addLayout(patternRow);
    for (QWidget* box :
         {bind.Check(page, QStringLiteral("cbVirus"), QStringLiteral("Hinweis auf mögliche Viren/Trojaner etc."), &TOptions::VirusActive),
          bind.Check(page, QStringLiteral("cbAutoStart"), QStringLiteral("Beim Anmelden starten"), &TOptions::AutoStart),
          bind.Check(page, QStringLiteral("cbStartMinimized"), QStringLiteral("Starte minimiert"), &TOptions::StartMinimized),
          bind.Check(page, QStringLiteral("cbNoError"), QStringLiteral("Keine Fehlermeldungen anzeigen"), &TOptions::NoError),
          bind.Check(page, QStringLiteral("chkHTMLPreview"), QStringLiteral("HTML Vorschau anzeigen"), &TOptions::HTMLPreview)})
        layout->addWidget(box);
    layout->addLayout(infoRow);
    layout->addWidget(bind.Check(page, QStringLiteral("cbUseMAPI"), QStringLiteral("Direktmail nutzen bei Antwort"), &TOptions::MAPI));
    // Where "Bounce..." looks up the sender's mail servers; empty: the system's resolver.
    auto* bounceLabel = new QLabel(QStringLiteral("DNS-Server für Bounce:"), page);
    QLineEdit* bounceServer = bind.Text(page, QStringLiteral("edBounceDnsServer"), QStringLiteral("DNS-Server für Bounce"),
                                        &TOptions::BounceDnsServer);
    bounceServer->setPlaceholderText(QStringLiteral("leer: DNS-Server des Systems"));
    bounceLabel->setBuddy(bounceServer);
    auto* bounceRow = new QHBoxLayout;
    bounceRow->addWidget(bounceLabel);
    bounceRow->addWidget(bounceServer, 1);
    layout->addLayout(bounceRow);
    layout->addStretch(1);
    return page;
}

// The "Updates/Upgrades" tab: start-up switches, the update address and two buttons that act at
// once.
QWidget* UpdatesPage(TfmMain& window, TOptionBinder& bind, TPravonCore& core)
{
    auto* page = new QWidget;
    QPushButton* update = MakeButton(page, QStringLiteral("btnCheckUpdate"), QStringLiteral("Prüfe ob Update vorhanden ist"),
                                     QStringLiteral("Prüft, ob eine neuere Version von Pravon existiert 3.x"));
    // Stopping the timer first keeps its silent check from running after this one.
    QObject::connect(update, &QPushButton::clicked, page, [&window, &core] {
        window.StopUpdateTimer();
        CheckForUpdate(core, true, window.UpdateActions());
    });
    QPushButton* signatures = MakeButton(page, QStringLiteral("btnLoadSignatures"),
                                         QStringLiteral("Signaturen für verdächtige Inhalte laden"), QStringLiteral("Viren und Trojaner"));
    // Starts the signature download now with the second argument true, whatever the start-up
    // switch says.
    QObject::connect(signatures, &QPushButton::clicked, page, [&core] { DownloadSignatures(core, true); });
    auto* addressLabel = new QLabel(QStringLiteral("Update-Adresse (https://...)"), page);
    QLineEdit* address = bind.Text(page, QStringLiteral("edUpdateBaseUrl"), QStringLiteral("Update-Adresse"), &TOptions::UpdateBaseUrl);
    address->setPlaceholderText(QStringLiteral("keine: es wird nichts geladen"));
    addressLabel->setBuddy(address);
    auto* addressRow = new QHBoxLayout;
    addressRow->addWidget(addressLabel);
    addressRow->addWidget(address, 1);
    QWidget* column = Column(page, {bind.Check(page, QStringLiteral("cbCheckUpdate"), QStringLiteral("Beim Start von Pravon nach Updates suchen"),
                                               &TOptions::CheckUpdate),
                                    bind.Check(page, QStringLiteral("cbLoadSignatures"),
                                               QStringLiteral("Beim Start von Pravon Signaturen für verdächtige Inhalte laden"),
                                               &TOptions::CheckVirus),
                                    update, signatures});
    // Column gave the page a QVBoxLayout, which makes this cast hold; index 0 puts the address row
    // above the check boxes.
    static_cast<QBoxLayout*>(column->layout())->insertLayout(0, addressRow);
    return column;
}

// The "Allgemeines" settings page: mail program row, default sound and an inner tab widget for
// four sub-tabs.
QWidget* GeneralPage(TfmMain& window, TOptionBinder& bind, TPravonCore& core)
{
    auto* page = new QWidget;
    auto* programLabel = new QLabel(QStringLiteral("Standard E-Mail Programm"), page);
    QLineEdit* program =
        bind.Text(page, QStringLiteral("edProgram"), QStringLiteral("Standard E-Mail Programm"), &TOptions::Program);
    programLabel->setBuddy(program);
    QPushButton* choose = MakeChooseButton(page, QStringLiteral("btnEdProgram"), QStringLiteral("E-Mailprogramm festlegen"));
    // The dialog opens in the folder of the path now entered; an empty answer (cancelled) leaves
    // the edit as it is.
    QObject::connect(choose, &QPushButton::clicked, program, [program, &window] {
        const QString folder = QFileInfo(program->text()).absolutePath();
        const QString chosen =
            window.ChooseFile(QStringLiteral("E-Mailprogramm festlegen"), folder, QStringLiteral("Anwendungen (*)"));
        // Setting the text goes through the Text binding, so the chosen path is stored in
        // Options.Program.
        if (!chosen.isEmpty())
            program->setText(chosen);
    });
    QPushButton* test = MakeButton(page, QStringLiteral("btnTest"), QStringLiteral("Test"), QStringLiteral("E-Mail Programm testen"));
    // The test starts the mail client through the core with -1 as the second argument.
    QObject::connect(test, &QPushButton::clicked, &window, [&core] { StartMailClient(core, -1); });
    auto* programRow = new QHBoxLayout;
    programRow->addWidget(programLabel);
    programRow->addWidget(program, 1);
    programRow->addWidget(choose);
    programRow->addWidget(test);

    auto* sound = new TDefaultSoundOptions(core, window, page);
    // The sound field reads the default sound from the options each time it asks, so it follows
    // later changes without a rebind.
    sound->Field()->defaultSound = [&core] { return core.Options.Sound; };
    bind.AddRefresh([sound] { sound->Refresh(); });

    auto* inner = new QTabWidget(page);
    inner->setObjectName(QStringLiteral("pcGeneral"));
    inner->setAccessibleName(QStringLiteral("Allgemeines"));
    inner->addTab(DeletingPage(bind, core), QStringLiteral("Löschen"));
    // Created without a parent; addTab below reparents it into the inner tab widget.
    auto* speech = new TSpeechOptionsPage(core, window);
    bind.AddRefresh([speech] { speech->Refresh(); });
    inner->addTab(speech, QStringLiteral("Sprachausgabe"));
    inner->addTab(OtherPage(bind, core), QStringLiteral("Sonstiges"));
    inner->addTab(UpdatesPage(window, bind, core), QStringLiteral("Updates/Upgrades"));
    // Names pair with tabs by index, so this array needs one name per addTab above in the same
    // order; a tab added without a name here would read past its end.
    const char* names[] = {"tsDeleting", "tsSpeech", "tsOther", "tsUpdates"};
    for (int i = 0; i < inner->count(); ++i) {
        inner->widget(i)->setObjectName(QString::fromLatin1(names[i]));
        inner->widget(i)->setAccessibleName(inner->tabText(i));
    }

    auto* layout = new QVBoxLayout(page);
    layout->addLayout(programRow);
    layout->addWidget(sound);
    layout->addWidget(inner, 1);
    return page;
}

// The "Intervall" page: global interval, online check mode, connection timeout and a link to the
// account's own interval.
QWidget* IntervalPage(TfmMain& window, TOptionBinder& bind, TPravonCore& core)
{
    auto* page = new QWidget;
    auto* globalPanel = new QWidget(page);
    globalPanel->setObjectName(QStringLiteral("pnlGlobalInterval"));
    QSpinBox* minutes =
        bind.Spin(globalPanel, QStringLiteral("udInterval"), QStringLiteral("Prüfintervall in Minuten"), &TOptions::Interval);
    // Connected after the binding, so Qt runs it after the option holds the new minutes and the
    // timers are re-armed with it.
    QObject::connect(minutes, &QSpinBox::valueChanged, page, [&core] { ArmCheckTimers(core); });
    QPushButton* never = MakeButton(globalPanel, QStringLiteral("btnGlobalNever"), QStringLiteral("&Nie"),
                                QStringLiteral("Nie automatisch prüfen"));
    // Setting 0 stores it through the binding and re-arms the timers; when the box already shows 0
    // no signal fires and nothing changes.
    QObject::connect(never, &QPushButton::clicked, minutes, [minutes] { minutes->setValue(0); });
    auto* globalRow = new QHBoxLayout(globalPanel);
    globalRow->addWidget(new QLabel(QStringLiteral("Alle"), globalPanel));
    globalRow->addWidget(minutes);
    globalRow->addWidget(new QLabel(QStringLiteral("Minuten auf neue Nachrichten prüfen"), globalPanel));
    globalRow->addWidget(never);
    globalRow->addStretch(1);

    // Turning this on or off shows the global row, re-arms the timers and reloads every option
    // page; the reload blocks signals, so it does not call back into this handler.
    QCheckBox* global = bind.Check(page, QStringLiteral("cbCheckGlobal"),
                                   QStringLiteral("Alle Postfächer in gleichem Zeitabstand prüfen"), &TOptions::CheckGlobal,
                                   {}, [globalPanel, &core, &window](bool on) {
                                       globalPanel->setVisible(on);
                                       ArmCheckTimers(core);
                                       // The account editor hides its own interval.
                                       window.RefreshOptionPages();
                                   });
    // Keeps the row's visibility right after a reload, which the blocked check box signal cannot
    // do.
    bind.AddRefresh([globalPanel, &core] { globalPanel->setVisible(core.Options.CheckGlobal); });

    auto* standard = MakeRadioButton(page, QStringLiteral("rbStandardCheck"), QStringLiteral("Standard-Check"));
    auto* extended = MakeRadioButton(page, QStringLiteral("rbExtendedCheck"), QStringLiteral("Extended-Check"));
    bind.Choice(page, standard, extended, &TOptions::OnlineCheckStandard);
    auto* onlineRow = new QHBoxLayout;
    onlineRow->addWidget(bind.Check(page, QStringLiteral("cbCheckOnline"), QStringLiteral("&Online Status Prüfen"), &TOptions::CheckOnline));
    onlineRow->addWidget(standard);
    onlineRow->addWidget(extended);
    onlineRow->addStretch(1);

    auto* timeoutLabel = new QLabel(QStringLiteral("Timeout für Verbindung:"), page);
    QLineEdit* timeout = bind.Text(page, QStringLiteral("edTimeOut"), QStringLiteral("Timeout für Verbindung in Sekunden"), &TOptions::TimeOut);
    timeout->setMaximumWidth(80);
    timeoutLabel->setBuddy(timeout);
    auto* timeoutRow = new QHBoxLayout;
    timeoutRow->addWidget(timeoutLabel);
    timeoutRow->addWidget(timeout);
    timeoutRow->addWidget(new QLabel(QStringLiteral("Sek."), page));
    timeoutRow->addStretch(1);

    auto* link = new QLabel(QStringLiteral("<a href=\"accounts\">Einstellung E-Mail-Konten </a>"), page);
    link->setObjectName(QStringLiteral("lblAccountSettings"));
    link->setAccessibleName(QStringLiteral("Einstellung E-Mail-Konten"));
    // Jumps to the accounts page and points at its interval control by object name.
    QObject::connect(link, &QLabel::linkActivated, &window, [&window] { window.ShowPage(TPageId::Accounts, QStringLiteral("edtAccountInterval")); });

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(bind.Check(page, QStringLiteral("cbCheckOnProgramStart"), QStringLiteral("Bei Programmstart E-Mails abrufen"),
                                 &TOptions::CheckOnProgramStart));
    layout->addWidget(global);
    layout->addWidget(globalPanel);
    layout->addLayout(onlineRow);
    layout->addLayout(timeoutRow);
    layout->addWidget(link);
    layout->addStretch(1);
    return page;
}

// One row per hot key: a label, the action combo (seven actions, the index is stored) and the key
// editor.
QWidget* HotKeysPage(TOptionBinder& bind, TPravonCore& core)
{
    static const char* const actions[] = {"Keine Aktion",           "E-Mails anzeigen", "E-Mails abrufen",
                                          "Info anzeigen",          "Spam löschen",     "E-Mail Programm starten",
                                          "Anzeigen/Verbergen"};
    auto* page = new QWidget;
    auto* grid = new QGridLayout;
    for (int i = 0; i < TOptions::kHotKeys; ++i) {
        const QString caption = QStringLiteral("Tastaturkürzel %1").arg(i + 1);
        auto* label = new QLabel(caption, page);
        auto* action = new QComboBox(page);
        action->setObjectName(QStringLiteral("cmbAction%1").arg(i + 1));
        action->setAccessibleName(caption + QStringLiteral(" Aktion"));
        for (const char* text : actions)
            action->addItem(QString::fromUtf8(text));
        label->setBuddy(action);
        // The index is -1 only when the combo has no current item; that case leaves the stored
        // action alone.
        QObject::connect(action, &QComboBox::currentIndexChanged, page, [&core, i](int index) {
            if (index >= 0)
                core.Options.HotKeyAction[size_t(i)] = index;
        });
        bind.AddRefresh([&core, action, i] {
            const QSignalBlocker block(action);
            // A stored action outside the list is shown clamped, e.g. 9 shows index 6
            // "Anzeigen/Verbergen"; the stored value stays 9 because the signals are blocked.
            action->setCurrentIndex(std::clamp(core.Options.HotKeyAction[size_t(i)], 0, action->count() - 1));
        });
        auto* key = new THotKeyEdit(page);
        key->setObjectName(QStringLiteral("hkHotKey%1").arg(i + 1));
        key->setAccessibleName(caption);
        // The editor reports the key in its stored form, written straight into the option slot of
        // this row.
        key->edited = [&core, i](int stored) { core.Options.HotKey[size_t(i)] = stored; };
        bind.AddRefresh([&core, key, i] {
            const QSignalBlocker block(key);
            key->SetValue(core.Options.HotKey[size_t(i)]);
        });
        // Wayland gives no program keys of the whole desktop; the stored values stay.
        key->setEnabled(TGlobalHotKeys::Available());
        grid->addWidget(label, i, 0);
        grid->addWidget(action, i, 1);
        grid->addWidget(key, i, 2);
    }
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(grid);
    auto* note = new QLabel(page);
    note->setObjectName(QStringLiteral("lblHotKeyNote"));
    note->setWordWrap(true);
    note->setText(TGlobalHotKeys::Note());
    layout->addWidget(note);
    layout->addStretch(1);
    return page;
}

// The "Ansicht" page: column switches, presort field with direction and the layout switches; the
// sort combo is bound by the caller.
QWidget* LookPage(TOptionBinder& bind)
{
    auto* page = new QWidget;
    auto* columns = new QGroupBox(QStringLiteral("Spalten"), page);
    auto* columnGrid = new QGridLayout(columns);
    const struct
    {
        const char* Name;
        const char* Caption;
        bool TOptions::*Field;
    } switches[] = {
        {"cbColFrom", "Von", &TOptions::ShowColFrom},
        {"cbColTo", "An", &TOptions::ShowColTo},
        {"cbColAttachments", "Anlagen", &TOptions::ShowColAttachments},
        {"cbColSize", "Größe", &TOptions::ShowColSize},
        {"cbColReceived", "Erhalten am", &TOptions::ShowColReceived},
        {"cbColAccount", "Konto", &TOptions::ShowColAccount},
        {"cbColSpamPoints", "Spampunkte", &TOptions::ShowColSpamPoints},
        {"cbColBayesPoints", "Bewertung durch intelligenten Filter", &TOptions::ShowColBayesPoints},
    };
    int row = 0;
    // Two switches per grid row: entry 5 ("Konto") goes to row 5 / 2 = 2, column 5 % 2 = 1.
    for (const auto& entry : switches) {
        columnGrid->addWidget(bind.Check(columns, QString::fromLatin1(entry.Name), QString::fromUtf8(entry.Caption), entry.Field),
                              row / 2, row % 2);
        ++row;
    }

    // The combo index is what gets stored in Options.SortSettings, so the order of these items
    // defines the stored numbers.
    static const char* const sortItems[] = {"Kategorie", "Löschen",  "Von",       "An",          "Betreff",   "Erhalten am",
                                            "Größe",     "Konto",    "Anlage(n)", "K.I. Filter", "Spampunkte"};
    auto* sortLabel = new QLabel(QStringLiteral("Vorsortieren nach"), page);
    auto* sort = new QComboBox(page);
    sort->setObjectName(QStringLiteral("rgpSortSettings"));
    sort->setAccessibleName(QStringLiteral("Vorsortieren nach"));
    for (const char* item : sortItems)
        sort->addItem(QString::fromUtf8(item));
    sortLabel->setBuddy(sort);
    auto* ascending = MakeRadioButton(page, QStringLiteral("rbAscending"), QStringLiteral("aufsteigend"));
    auto* descending = MakeRadioButton(page, QStringLiteral("rbdescending"), QStringLiteral("absteigend"));
    bind.Choice(page, ascending, descending, &TOptions::SortDirection);
    auto* sortRow = new QHBoxLayout;
    sortRow->addWidget(sortLabel);
    sortRow->addWidget(sort);
    sortRow->addWidget(ascending);
    sortRow->addWidget(descending);
    sortRow->addStretch(1);

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(columns);
    layout->addWidget(bind.Check(page, QStringLiteral("cbSearchFooter"), QStringLiteral("Suchen-Leiste anzeigen"), &TOptions::SearchFooter));
    layout->addLayout(sortRow);
    layout->addWidget(bind.Check(page, QStringLiteral("cbHideTitle"), QStringLiteral("Titelleiste ausblenden"), &TOptions::HideTitle));
    layout->addWidget(bind.Check(page, QStringLiteral("cbHideStatistik"), QStringLiteral("Statistik + Fortschritt ausblenden"),
                                 &TOptions::HideStatistik));
    layout->addStretch(1);
    return page;
}

} // namespace

// Builds all option and rule sub-pages on one shared binder, installs them in their placeholders,
// fills them once and registers the binder's refresh with the window.
void InstallOptionsPages(TfmMain& window, TPravonCore& core)
{
    // Shared so the lambda given to AddOptionsRefresh keeps the binder alive; its connections
    // capture it by raw pointer.
    auto binder = std::make_shared<TOptionBinder>(core);
    TOptionBinder& bind = *binder;
    QWidget* look = LookPage(bind);
    // Found by object name, so renaming the combo in LookPage leaves sort null here.
    auto* sort = look->findChild<QComboBox*>(QStringLiteral("rgpSortSettings"));
    QObject::connect(sort, &QComboBox::currentIndexChanged, sort, [&core](int index) {
        if (index >= 0)
            core.Options.SortSettings = index;
    });
    bind.AddRefresh([&core, sort] {
        const QSignalBlocker block(sort);
        sort->setCurrentIndex(std::clamp(core.Options.SortSettings, 0, sort->count() - 1));
    });
    // Each InstallPage replaces the placeholder the window made for that page id.
    window.InstallPage(TPageId::SettingsGeneral, GeneralPage(window, bind, core));
    window.InstallPage(TPageId::SettingsInterval, IntervalPage(window, bind, core));
    window.InstallPage(TPageId::SettingsHotKeys, HotKeysPage(bind, core));
    window.InstallPage(TPageId::SettingsLook, look);
    auto* external = new TExternalSourcesPage(core);
    window.InstallPage(TPageId::RulesExternal, external);
    bind.AddRefresh([external] { external->Refresh(); });
    auto* friendFoe = new TFriendFoePage(core);
    window.InstallPage(TPageId::RulesFriendFoe, friendFoe);
    // Routes the page's file dialogs through the window, so the window's chooseFile replacement
    // also covers this page.
    friendFoe->chooseFile = [&window](const QString& title, const QString& folder, const QString& filter) {
        return window.ChooseFile(title, folder, filter);
    };
    bind.AddRefresh([friendFoe] { friendFoe->Refresh(); });
    auto* content = new TContentFilterPage(core);
    window.InstallPage(TPageId::RulesContentFilter, content);
    bind.AddRefresh([content] { content->Refresh(); });
    auto* rules = new TRulesPage(core, window);
    window.InstallPage(TPageId::RulesRules, rules);
    rules->chooseFile = [&window](const QString& title, const QString& folder, const QString& filter) {
        return window.ChooseFile(title, folder, filter);
    };
    // Leaving the rules page, or closing the window while it is shown, asks the rules page first;
    // false keeps the page.
    window.SetPageLeaveGuard(TPageId::RulesRules, [rules] { return rules->MayLeavePage(); });
    // Rule changes made elsewhere are passed to the rules editor with the rule's index and whether
    // they were saved.
    window.Hooks.Classify.rulesChanged = [rules](int index, bool saved) {
        rules->Editor().RulesChangedElsewhere(index, saved);
    };
    bind.AddRefresh([rules] { rules->Refresh(); });
    auto* level = new TLevelPage(core);
    window.InstallPage(TPageId::RulesLevel, level);
    // The stages' sub-pages show while their switch is on; the main page names the level.
    const auto showStages = [&window, &core] {
        // Each stage's tab follows its own switch; the level page is always shown.
        window.SetPageVisible(TPageId::RulesRules, core.Options.UseRules);
        window.SetPageVisible(TPageId::RulesContentFilter, core.Options.AIFilter);
        window.SetPageVisible(TPageId::RulesFriendFoe, core.Options.FriendFoe);
        window.SetPageVisible(TPageId::RulesExternal, core.Options.BlacklistActivated);
        // The mail page may not exist yet; then only the tabs are updated.
        if (window.MailPage())
            window.MailPage()->UpdateLevelLabel();
    };
    // A switch change on the level page reloads all option pages, which also runs showStages
    // through the refresher below.
    level->stagesChanged = [&window] { window.RefreshOptionPages(); };
    // The stages are shown after the level page has reloaded, from the options as they stand then.
    bind.AddRefresh([level, showStages] {
        level->Refresh();
        showStages();
    });
    // Fills every control from the current options once, with signals blocked, before the pages
    // are first seen.
    bind.Refresh();
    // Later reloads (after loading the settings or "Abbruch") come through the window and run the
    // same refreshers.
    window.AddOptionsRefresh([binder] { binder->Refresh(); });
}
