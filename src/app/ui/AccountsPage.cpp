// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/AccountsPage.h"

#include "app/AccountProtection.h"
#include "app/ui/AccountImportBox.h"
#include "app/ui/MainWindow.h"
#include "core/PravonCore.h"
#include "core/ui/Controls.h"
#include "integration/ui/NotificationOptions.h"
#include "mailview/MailClient.h"
#include "mailview/ui/ProgramIcon.h"
#include "model/ColorText.h"
#include "platform/CommandLine.h"
#include "retrieval/ConnectionTest.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QShowEvent>
#include <QSpinBox>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The colours offered, in the order of the program's colour list, with their German names.
const struct
{
    // Colour name in the program's text form; ColorText::TextToColor reads it and it is stored as
    // the item's data.
    const char* Text;
    // German name shown in the combo box.
    const char* Caption;
} kColors[] = {{"clBlack", "Schwarz"},   {"clMaroon", "Kastanienbraun"},
               {"clGreen", "Grün"},      {"clOlive", "Oliv"},
               {"clNavy", "Marineblau"}, {"clPurple", "Purpur"},
               {"clTeal", "Blaugrün"},   {"clGray", "Grau"},
               {"clSilver", "Silber"},   {"clRed", "Rot"},
               {"clLime", "Hellgrün"},   {"clYellow", "Gelb"},
               {"clBlue", "Blau"},       {"clFuchsia", "Fuchsia"},
               {"clAqua", "Aquamarin"},  {"clWhite", "Weiß"}};

QColor ToQColor(uint32_t value)
{
    // The value holds red in the lowest byte, green in the next and blue in the third. For
    // example, 0x0000FF gives pure red and 0xFF0000 pure blue.
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

QIcon Swatch(uint32_t value)
{
    // A 16 by 12 swatch. drawRect(0, 0, 15, 11) outlines its outermost pixels in black, so white
    // and silver stay visible.
    QPixmap pixmap(16, 12);
    pixmap.fill(ToQColor(value));
    QPainter painter(&pixmap);
    painter.setPen(Qt::black);
    painter.drawRect(0, 0, 15, 11);
    return QIcon(pixmap);
}

// Gives a widget its object name and accessible name and returns it, so creating and naming fit in
// one expression.
template <typename T> T* Named(T* widget, const QString& name, const QString& accessible)
{
    widget->setObjectName(name);
    widget->setAccessibleName(accessible);
    return widget;
}

QToolButton* MakeToolButton(QWidget* parent, const QString& name, const QString& caption, const QString& hint)
{
    // The hint serves as both accessible name and tooltip; the caption is only the visible text.
    auto* button = Named(new QToolButton(parent), name, hint);
    button->setText(caption);
    button->setToolTip(hint);
    return button;
}

QLabel* Buddy(QWidget* parent, const QString& caption, QWidget* field)
{
    auto* label = new QLabel(caption, parent);
    // The buddy makes the label's "&" mnemonic move focus to the field.
    label->setBuddy(field);
    return label;
}

} // namespace

TAccountsPage::TAccountsPage(TPravonCore& core, TfmMain& window) : FCore(core), FWindow(window), FEditor(core)
{
    // The controls must exist before the editor's callbacks below can reach them. The editor
    // drives the page only through these View functions.
    BuildControls();
    TAccountEditor::TView& view = FEditor.View;
    view.showFields = [this] { ShowFields(); };
    view.refreshState = [this] { RefreshState(); };
    view.rebuildTabs = [this] { RebuildTabs(); };
    view.focusName = [this] { FName->setFocus(Qt::OtherFocusReason); };
    // Adding an account asks for its provider through the import box's dialog.
    view.chooseProvider = [this] {
        TProviderChoice choice;
        FImportBox->ChooseProvider(&choice);
        return choice;
    };
    // The default chooser. The sound field and ChooseMailProgram both call through this member, so
    // replacing it covers both.
    chooseFile = [this](const QString& title, const QString& folder, const QString& filter) {
        return QFileDialog::getOpenFileName(this, title, folder, filter);
    };
    // Returns -1 when cancelled, otherwise the chosen AccountProtection value.
    chooseProtection = [this](int current) { return RunProtectionDialog(current); };
    FStateTimer = new QTimer(this);
    // Polled every 300 ms, so buttons and the lock note follow a check's start or end within that
    // time.
    FStateTimer->setInterval(300);
    // Checks start and end outside the page: removing and moving follow the guard flags.
    connect(FStateTimer, &QTimer::timeout, this, [this] { RefreshState(); });
    FStateTimer->start();
    // Sets the state at once instead of waiting for the first timeout.
    RefreshState();
}

void TAccountsPage::BuildControls()
{
    auto* layout = new QVBoxLayout(this);
    // The window's account tab bar is moved into this page. Its movability is set again by
    // RefreshState from the editor's CanMove.
    FTabs = FWindow.AccountTabs();
    FTabs->setParent(this);
    FTabs->setMovable(true);
    FTabs->setUsesScrollButtons(true);
    layout->addWidget(FTabs);
    // Changes and moves of the bar go to the editor through TabChanged and TabMoved. Both ignore
    // what the page does itself while FSyncingTabs is set.
    connect(FTabs, &QTabBar::currentChanged, this, [this](int index) { TabChanged(index); });
    connect(FTabs, &QTabBar::tabMoved, this, [this](int from, int to) { TabMoved(from, to); });

    auto* box = new QGroupBox(QStringLiteral("Kontodaten"), this);
    box->setObjectName(QStringLiteral("gbAccount"));
    auto* grid = new QGridLayout(box);
    layout->addWidget(box);

    FName =
        Named(new QLineEdit(box), QStringLiteral("edtName"), QStringLiteral("Bezeichnung für das Postfach"));
    FActive = Named(new QCheckBox(QStringLiteral("Aktiv"), box), QStringLiteral("cbActive"),
                    QStringLiteral("Aktiv"));
    FColor = Named(new QComboBox(box), QStringLiteral("clrAccount"), QStringLiteral("Farbcode"));
    // Each item has a swatch icon, a German caption and the colour text as data. ReadFields
    // compares that data.
    for (const auto& color : kColors) {
        uint32_t value = 0;
        const QString text = QString::fromLatin1(color.Text);
        ColorText::TextToColor(text, &value);
        FColor->addItem(Swatch(value), QString::fromUtf8(color.Caption), text);
    }
    grid->addWidget(Buddy(box, QStringLiteral("&Bezeichnung für das Postfach"), FName), 0, 0);
    grid->addWidget(FName, 0, 1, 1, 3);
    grid->addWidget(Buddy(box, QStringLiteral("&Farbcode"), FColor), 0, 4);
    grid->addWidget(FColor, 0, 5);
    grid->addWidget(FActive, 0, 6);

    FServer = Named(new QLineEdit(box), QStringLiteral("edtServer"), QStringLiteral("Posteingangsserver"));
    FPort = Named(new QComboBox(box), QStringLiteral("edtPop3Port"), QStringLiteral("Port"));
    // Editable, so a port number can be typed besides the offered entries.
    FPort->setEditable(true);
    FPort->addItems({QStringLiteral("Auto"), QStringLiteral("110"), QStringLiteral("995")});
    // The accessible name also goes on the inner line edit, the part that takes the typing.
    FPort->lineEdit()->setAccessibleName(QStringLiteral("Port"));
    QPushButton* testServer = MakeButton(box, QStringLiteral("btnTestConnection"), QStringLiteral("Testen"),
                                         QStringLiteral("Verbindung zum Posteingangsserver testen"));
    connect(testServer, &QPushButton::clicked, this, [this] { btnTestConnectionClick(); });
    grid->addWidget(Buddy(box, QStringLiteral("Posteingangs&server"), FServer), 1, 0);
    grid->addWidget(FServer, 1, 1, 1, 3);
    grid->addWidget(Buddy(box, QStringLiteral("P&ort"), FPort), 1, 4);
    grid->addWidget(FPort, 1, 5);
    grid->addWidget(testServer, 1, 6);

    FSsl = Named(new QComboBox(box), QStringLiteral("SslTypeComboBox"), QStringLiteral("Verschlüsselung"));
    FSsl->addItems({QStringLiteral("keine Verschlüsselung (Klartext)"), QStringLiteral("SSL/TLS"),
                    QStringLiteral("STARTTLS")});
    FAuth = Named(new QComboBox(box), QStringLiteral("AuthComboBox"), QStringLiteral("Authentifizierung"));
    FAuth->addItems({QStringLiteral("Nutzername/Passwort"), QStringLiteral("APOP"), QStringLiteral("SASL")});
    grid->addWidget(Buddy(box, QStringLiteral("&Verschlüsselung"), FSsl), 2, 0);
    grid->addWidget(FSsl, 2, 1);
    grid->addWidget(Buddy(box, QStringLiteral("&Authentifizierung"), FAuth), 2, 2);
    grid->addWidget(FAuth, 2, 3);

    FLogin = Named(new QLineEdit(box), QStringLiteral("edtLogin"), QStringLiteral("Benutzername"));
    FPassword = Named(new QLineEdit(box), QStringLiteral("edtPassword"), QStringLiteral("Passwort"));
    // Hidden by default; FShowPassword switches the echo mode.
    FPassword->setEchoMode(QLineEdit::Password);
    FShowPassword = MakeToolButton(box, QStringLiteral("btnShowPassword"), QStringLiteral("*"),
                                   QStringLiteral("Passwort anzeigen"));
    FShowPassword->setCheckable(true);
    connect(FShowPassword, &QToolButton::toggled, this,
            [this](bool plain) { FPassword->setEchoMode(plain ? QLineEdit::Normal : QLineEdit::Password); });
    grid->addWidget(Buddy(box, QStringLiteral("Benutzer&name"), FLogin), 3, 0);
    grid->addWidget(FLogin, 3, 1);
    grid->addWidget(Buddy(box, QStringLiteral("Pass&wort"), FPassword), 3, 2);
    grid->addWidget(FPassword, 3, 3);
    grid->addWidget(FShowPassword, 3, 4);

    FIntervalRow = new QWidget(box);
    FIntervalRow->setObjectName(QStringLiteral("pnlAccountInterval"));
    auto* intervalLayout = new QHBoxLayout(FIntervalRow);
    intervalLayout->setContentsMargins(0, 0, 0, 0);
    FInterval = Named(new QSpinBox(FIntervalRow), QStringLiteral("edtAccountInterval"),
                      QStringLiteral("Prüfintervall"));
    // 0 to 999 minutes. 0 means no automatic check, which the "Nie" button sets.
    FInterval->setRange(0, 999);
    QPushButton* never = MakeButton(FIntervalRow, QStringLiteral("btnNever"), QStringLiteral("&Nie"),
                                    QStringLiteral("Nie automatisch prüfen"));
    // The value change reaches ReadFields like typing does.
    connect(never, &QPushButton::clicked, this, [this] { FInterval->setValue(0); });
    intervalLayout->addWidget(new QLabel(QStringLiteral("Alle"), FIntervalRow));
    intervalLayout->addWidget(FInterval);
    intervalLayout->addWidget(
        new QLabel(QStringLiteral("Minuten auf neue Nachrichten prüfen"), FIntervalRow));
    intervalLayout->addWidget(never);
    intervalLayout->addStretch(1);
    FIntervalLabel = Buddy(box, QStringLiteral("Prüf&intervall"), FInterval);
    grid->addWidget(FIntervalLabel, 4, 0);
    grid->addWidget(FIntervalRow, 4, 1, 1, 6);

    FMailProgram =
        Named(new QLineEdit(box), QStringLiteral("edtAccountProgramm"), QStringLiteral("E-Mail Programm"));
    FMailProgram->setPlaceholderText(AccountEditorText::MailProgramPlaceholder());
    FMailIcon = new QLabel(box);
    FMailIcon->setObjectName(QStringLiteral("imgMailProgram"));
    FMailIcon->setFixedSize(20, 20);
    QToolButton* chooseProgram =
        MakeToolButton(box, QStringLiteral("btnChooseMailProgram"), QStringLiteral("..."),
                       QStringLiteral("E-Mail Programm auswählen"));
    connect(chooseProgram, &QToolButton::clicked, this, [this] { ChooseMailProgram(); });
    QPushButton* testProgram = MakeButton(box, QStringLiteral("btnTestMailProgram"), QStringLiteral("Testen"),
                                          QStringLiteral("E-Mail Programm starten"));
    connect(testProgram, &QPushButton::clicked, this, [this] { btnTestMailProgramClick(); });
    grid->addWidget(Buddy(box, QStringLiteral("E-&Mail Programm"), FMailProgram), 5, 0);
    auto* programRow = new QHBoxLayout;
    programRow->addWidget(FMailIcon);
    programRow->addWidget(FMailProgram, 1);
    grid->addLayout(programRow, 5, 1, 1, 4);
    grid->addWidget(chooseProgram, 5, 5);
    grid->addWidget(testProgram, 5, 6);

    // The sound field of the options: "..." starts in the program's sounds, an empty field plays the default.
    auto* soundField = new TSoundField(QStringLiteral("edtSound"), QStringLiteral("Sounddatei"), true, FWindow, box);
    soundField->SoundDir = FCore.Dirs.SoundDir;
    // Read at call time, so a later change of the global sound is what an empty field plays.
    soundField->defaultSound = [this] { return FCore.Options.Sound; };
    // Forwards to the page's chooseFile when called, so replacing that member later also reaches
    // this field.
    soundField->chooseFile = [this](const QString& title, const QString& folder, const QString& filter) {
        return chooseFile(title, folder, filter);
    };
    // The field's line edit, which ShowFields and ReadFields use like the other edits.
    FSound = soundField->Edit();
    grid->addWidget(Buddy(box, QStringLiteral("S&ounddatei"), FSound), 6, 0);
    grid->addWidget(soundField, 6, 1, 1, 6);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);

    // These controls are switched together by EditorEnabled in RefreshState. Save, Cancel and
    // Delete have their own checks there; Add, Protect and the import box are not switched by the
    // page.
    FEditorControls = {FName,         FActive,   FColor,      FServer,      FPort,
                       testServer,    FSsl,      FAuth,       FLogin,       FPassword,
                       FShowPassword, FInterval, never,       FMailProgram, chooseProgram,
                       testProgram,   soundField};

    auto* buttons = new QHBoxLayout;
    FAdd = MakeButton(this, QStringLiteral("btnAddAccount"), QStringLiteral("Konto &hinzufügen"));
    FDelete = MakeButton(this, QStringLiteral("btnDeleteAccount"), QStringLiteral("Konto &entfernen"));
    FProtect =
        MakeButton(this, QStringLiteral("btnProtectAccounts"), QStringLiteral("Kontodaten schützen..."),
                   QStringLiteral("Schutz der Kontodaten: Benutzerkonto oder Masterpasswort"));
    FSave = MakeButton(this, QStringLiteral("btnSaveAccount"), QStringLiteral("Speichern"));
    FCancel = MakeButton(this, QStringLiteral("btnCancelAccount"), QStringLiteral("Abbruch"));
    connect(FAdd, &QPushButton::clicked, this, [this] { btnAddAccountClick(); });
    connect(FDelete, &QPushButton::clicked, this, [this] { btnDeleteAccountClick(); });
    connect(FProtect, &QPushButton::clicked, this, [this] { btnProtectAccountsClick(); });
    connect(FSave, &QPushButton::clicked, this, [this] { btnSaveAccountClick(); });
    connect(FCancel, &QPushButton::clicked, this, [this] { btnCancelAccountClick(); });
    buttons->addWidget(FAdd);
    buttons->addWidget(FDelete);
    buttons->addWidget(FProtect);
    buttons->addStretch(1);
    buttons->addWidget(FSave);
    buttons->addWidget(FCancel);
    layout->addLayout(buttons);
    // Shown by RefreshState only while accounts exist and are locked.
    FLockNote =
        new QLabel(QStringLiteral("Während einer Prüfung oder Löschung können Konten weder entfernt noch "
                                  "verschoben werden."),
                   this);
    FLockNote->setObjectName(QStringLiteral("lblAccountsLocked"));
    FLockNote->setStyleSheet(QStringLiteral("color: #800000;"));
    FLockNote->setVisible(false);
    layout->addWidget(FLockNote);
    // The import box shares the page's editor, so imported accounts reach the same editor as typed
    // ones.
    FImportBox = new TAccountImportBox(FCore, FEditor, FWindow, this);
    layout->addWidget(FImportBox);
    layout->addStretch(1);

    // Every change of a field, also one made through the accessibility interface, counts as typed.
    for (QLineEdit* edit : {FName, FServer, FLogin, FPassword, FMailProgram, FSound})
        connect(edit, &QLineEdit::textChanged, this, [this] { ReadFields(); });
    // currentTextChanged fires both when an entry is picked and when text is typed into the
    // editable field.
    connect(FPort, &QComboBox::currentTextChanged, this, [this] { ReadFields(); });
    connect(FSsl, &QComboBox::currentIndexChanged, this, [this] { ReadFields(); });
    connect(FAuth, &QComboBox::currentIndexChanged, this, [this] { ReadFields(); });
    connect(FColor, &QComboBox::currentIndexChanged, this, [this] { ReadFields(); });
    connect(FInterval, &QSpinBox::valueChanged, this, [this] { ReadFields(); });
    connect(FActive, &QCheckBox::toggled, this, [this] { ReadFields(); });
    // The icon follows the program field on its own connection, independent of FShowing.
    connect(FMailProgram, &QLineEdit::textChanged, this, [this] { ShowMailProgramIcon(); });

    // Ctrl+Shift+PageUp moves the selected tab left and Ctrl+Shift+PageDown moves it right, while
    // focus is in the page or one of its children.
    auto* left = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_PageUp), this);
    left->setContext(Qt::WidgetWithChildrenShortcut);
    connect(left, &QShortcut::activated, this, [this] { MoveSelectedTab(-1); });
    auto* right = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_PageDown), this);
    right->setContext(Qt::WidgetWithChildrenShortcut);
    connect(right, &QShortcut::activated, this, [this] { MoveSelectedTab(1); });
}

void TAccountsPage::ShowFields()
{
    // FShowing blocks ReadFields while the setters below fire change signals. Without it, each
    // setText would write half-shown fields back and call FieldsEdited.
    FShowing = true;
    const TAccountFields& f = FEditor.Fields;
    FName->setText(f.Name);
    FServer->setText(f.Server);
    FPort->setCurrentText(f.PortText);
    // Clamped to 0..2, the three items, so a stored index out of range shows the nearest item.
    FSsl->setCurrentIndex(std::clamp(f.SslIndex, 0, 2));
    FAuth->setCurrentIndex(std::clamp(f.AuthIndex, 0, 2));
    FLogin->setText(f.Login);
    FPassword->setText(f.Password);
    FInterval->setValue(f.Interval);
    FMailProgram->setText(f.MailProgram);
    FSound->setText(f.Sound);
    FActive->setChecked(f.Active);
    // A colour text that cannot be read shows grey; the text itself stays until another colour is picked.
    uint32_t value = ColorText::EditorColor(f.Color, ColorText::kGray);
    int index = FColor->findData(ColorText::ColorToText(value));
    // A colour outside the list of 16 gets its own item, captioned with its text. findData finds
    // that item the next time, so it is added once.
    if (index < 0) {
        FColor->addItem(Swatch(value), ColorText::ColorToText(value), ColorText::ColorToText(value));
        index = FColor->count() - 1;
    }
    FColor->setCurrentIndex(index);
    FShowing = false;
    // Called after FShowing is cleared; it only sets the icon and touches no field.
    ShowMailProgramIcon();
}

void TAccountsPage::ReadFields()
{
    if (FShowing)
        return;
    TAccountFields& f = FEditor.Fields;
    // The colour text ShowFields showed for the stored value. While the combo still shows it,
    // f.Color keeps its stored text, even an unreadable one shown as grey. Only picking another
    // colour replaces it.
    const QString shownColor = ColorText::ColorToText(ColorText::EditorColor(f.Color, ColorText::kGray));
    f.Name = FName->text();
    f.Server = FServer->text();
    f.PortText = FPort->currentText();
    f.SslIndex = FSsl->currentIndex();
    f.AuthIndex = FAuth->currentIndex();
    f.Login = FLogin->text();
    f.Password = FPassword->text();
    f.Interval = FInterval->value();
    f.MailProgram = FMailProgram->text();
    f.Sound = FSound->text();
    f.Active = FActive->isChecked();
    const QString picked = FColor->currentData().toString();
    if (picked != shownColor)
        f.Color = picked;
    // The editor hears of the change once, after every field has been written.
    FEditor.FieldsEdited();
}

void TAccountsPage::RefreshState()
{
    const bool enabled = FEditor.EditorEnabled();
    for (QWidget* control : FEditorControls)
        control->setEnabled(enabled);
    FSave->setEnabled(FEditor.CanSave());
    FCancel->setEnabled(FEditor.CanCancel());
    FDelete->setEnabled(FEditor.CanRemove());
    FTabs->setMovable(FEditor.CanMove());
    // The note needs at least one account, besides the lock.
    FLockNote->setVisible(FCore.AccountCount() > 0 && AccountsLocked(FCore));
    // One interval for all accounts makes the account's own interval meaningless.
    FIntervalLabel->setVisible(!FCore.Options.CheckGlobal);
    FIntervalRow->setVisible(!FCore.Options.CheckGlobal);
    // The editor's selection wins over the bar; the bar is moved back without telling the editor.
    if (FTabs->currentIndex() != FEditor.Selected() && FEditor.Selected() >= 0)
        SelectTabSilently(FEditor.Selected());
}

void TAccountsPage::RebuildTabs()
{
    // Set during the rebuild, so the bar's signals from rebuilding do not reach the editor.
    FSyncingTabs = true;
    FWindow.RebuildAccountTabs();
    FSyncingTabs = false;
    SelectTabSilently(FEditor.Selected());
}

void TAccountsPage::SelectTabSilently(int index)
{
    // Out-of-range indexes, including -1 when no account is selected, leave the bar untouched.
    if (index < 0 || index >= FTabs->count())
        return;
    FSyncingTabs = true;
    FTabs->setCurrentIndex(index);
    FSyncingTabs = false;
}

void TAccountsPage::TabChanged(int index)
{
    // The bar reports -1 when it becomes empty; there is nothing to select then.
    if (FSyncingTabs || index < 0)
        return;
    // When the editor refuses the switch, the bar goes back to the editor's selection.
    if (!FEditor.SelectTab(index))
        SelectTabSilently(FEditor.Selected());
}

void TAccountsPage::TabMoved(int from, int to)
{
    if (FSyncingTabs)
        return;
    // A refused move is undone by rebuilding the tabs in the editor's order.
    if (!FEditor.MoveTab(from, to))
        RebuildTabs();
}

void TAccountsPage::MoveSelectedTab(int step)
{
    const int from = FEditor.Selected();
    const int to = from + step;
    // For example, the first tab with step -1 gives to = -1, and nothing moves.
    if (from < 0 || to < 0 || to >= FTabs->count() || !FEditor.CanMove())
        return;
    FTabs->moveTab(from, to); // the bar reports the move like a drag
}

void TAccountsPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The window shown again (from the tray, or back after a refused page switch) keeps typed changes.
    if (!event->spontaneous() && !FEditor.Pending()) {
        RebuildTabs();
        FEditor.ShowSelected();
    }
}

void TAccountsPage::PageEntered()
{
    // Unlike showEvent, entering the page reloads without looking at Pending.
    RebuildTabs();
    FEditor.ShowSelected();
}

void TAccountsPage::btnSaveAccountClick()
{
    FEditor.Save();
}

void TAccountsPage::btnCancelAccountClick()
{
    FEditor.Cancel();
}

void TAccountsPage::btnAddAccountClick()
{
    FEditor.AddAccount();
}

void TAccountsPage::btnDeleteAccountClick()
{
    FEditor.RemoveAccount();
}

void TAccountsPage::btnTestConnectionClick()
{
    // The test uses the editor's fields, which ReadFields keeps current, not the widgets.
    TPop3EditorFields fields;
    fields.Server = FEditor.Fields.Server;
    fields.PortText = FEditor.Fields.PortText;
    // The indexes are clamped to 0..2, the three combo items, before the cast.
    fields.SSLType = static_cast<TSslType>(std::clamp(FEditor.Fields.SslIndex, 0, 2));
    fields.AuthType = static_cast<TAuthType>(std::clamp(FEditor.Fields.AuthIndex, 0, 2));
    fields.Login = FEditor.Fields.Login;
    fields.Password = FEditor.Fields.Password;
    const QString before = fields.PortText;
    // The state is refreshed before and after TestConnection, so the controls match each point of
    // the test.
    RefreshState();
    TestConnection(FCore, fields);
    // The local copy of the password is overwritten with "*" of the same length once the test is
    // done.
    fields.Password.fill(QLatin1Char('*'));
    // The test resolved a port the field did not name: the field takes it over.
    if (fields.PortText != before)
        FPort->setCurrentText(fields.PortText);
    RefreshState();
}

void TAccountsPage::btnTestMailProgramClick()
{
    // Starts the mail program for the editor's selected account.
    StartMailClient(FCore, FEditor.Selected());
}

void TAccountsPage::ShowMailProgramIcon()
{
    const QString text = FMailProgram->text().trimmed();
    // An empty field shows the theme's "internet-mail" icon, or "mail-unread" when the theme lacks
    // it. Otherwise it shows the named program's icon.
    const QIcon icon = text.isEmpty() ? QIcon::fromTheme(QStringLiteral("internet-mail"),
                                                         QIcon::fromTheme(QStringLiteral("mail-unread")))
                                      : ProgramIcon(text, true);
    FMailIcon->setPixmap(icon.pixmap(16, 16));
}

void TAccountsPage::ChooseMailProgram()
{
    QString program;
    QString parameters;
    // The parameters are split off, so the dialog opens in the program's folder. An empty program
    // leaves the folder to the dialog.
    SplitCommandLine(FMailProgram->text(), &program, &parameters);
    const QString folder = program.isEmpty() ? QString() : QFileInfo(program).absolutePath();
    const QString chosen =
        chooseFile(QStringLiteral("E-Mailprogramm festlegen"), folder, QStringLiteral("Anwendungen (*)"));
    if (!chosen.isEmpty())
        FMailProgram->setText(QDir::toNativeSeparators(chosen));
}

int TAccountsPage::RunProtectionDialog(int current)
{
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("fmProtectAccounts"));
    dialog.setWindowTitle(QStringLiteral("Kontodaten schützen"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* text =
        new QLabel(QStringLiteral("Wie sollen die Zugangsdaten der Konten geschützt werden?"), &dialog);
    auto* bound = Named(new QRadioButton(QStringLiteral("an dieses &Benutzerkonto gebunden"), &dialog),
                        QStringLiteral("rbBound"), QStringLiteral("an dieses Benutzerkonto gebunden"));
    auto* master = Named(new QRadioButton(QStringLiteral("mit &Masterpasswort"), &dialog),
                         QStringLiteral("rbMasterPassword"), QStringLiteral("mit Masterpasswort"));
    auto* note = new QLabel(
        QStringLiteral("Ist das Masterpasswort bereits gewählt, wird ein neues Masterpasswort festgelegt."),
        &dialog);
    note->setWordWrap(true);
    (current == AccountProtection::kMasterPassword ? master : bound)->setChecked(true);
    auto* box = new QDialogButtonBox(&dialog);
    QPushButton* ok = box->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("btnOk"));
    QPushButton* cancel = box->addButton(QStringLiteral("&Abbruch"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    connect(box, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(text);
    layout->addWidget(bound);
    layout->addWidget(master);
    layout->addWidget(note);
    layout->addWidget(box);
    // -1 marks a cancel, which btnProtectAccountsClick skips.
    if (dialog.exec() != QDialog::Accepted)
        return -1;
    return master->isChecked() ? AccountProtection::kMasterPassword : AccountProtection::kBound;
}

void TAccountsPage::btnProtectAccountsClick()
{
    const int choice = chooseProtection(AccountProtection::CurrentChoice(FCore));
    // Only a chosen value changes the protection. Choosing the master password again still calls
    // ChangeProtection, as the note in the dialog describes.
    if (choice >= 0)
        AccountProtection::ChangeProtection(FCore, choice);
}
