// SPDX-License-Identifier: GPL-3.0-or-later
#include "classify/ui/ExpressionBuilder.h"

#include "classify/WildcardExpression.h"
#include "core/ui/Controls.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

// FNearWindow is kept for every live test in Evaluate; the same value also appears in the help
// text.
TExpressionBuilderDlg::TExpressionBuilderDlg(const QString& expression, int nearWindow, QWidget* parent)
    : QDialog(parent), FNearWindow(nearWindow)
{
    setObjectName(QStringLiteral("TExpressionBuilderDlg"));
    setWindowTitle(QStringLiteral("Suchausdruck erstellen"));

    auto* expressionLabel = new QLabel(QStringLiteral("&Ausdruck:"), this);
    FExpression = new QLineEdit(expression, this);
    FExpression->setObjectName(QStringLiteral("edtExpression"));
    FExpression->setAccessibleName(QStringLiteral("Ausdruck"));
    // The line edit cannot hold more characters than the parser accepts, so length is never the
    // parse error.
    FExpression->setMaxLength(TWildcardExpression::kMaxLength);
    expressionLabel->setBuddy(FExpression);

    // Each row gives the text to insert and "back", the number of characters the cursor steps back
    // afterwards. "()" with back 1 leaves the cursor between the brackets, and '""' with back 1
    // leaves it between the quotes.
    const struct
    {
        const char* name;
        const char* caption;
        const char* hint;
        const char* insert;
        int back;
    } buttons[] = {
        {"btnAnd", "AND", "Beide Begriffe müssen vorkommen", " AND ", 0},
        {"btnOr", "OR", "Einer der Begriffe muss vorkommen", " OR ", 0},
        {"btnNot", "NOT", "Der folgende Begriff darf nicht vorkommen", "NOT ", 0},
        {"btnNear", "NEAR", "Beide Begriffe stehen nahe beieinander", " NEAR ", 0},
        {"btnBrackets", "( )", "Klammern fassen Begriffe zusammen", "()", 1},
        {"btnPhrase", "\" \"", "Wortgruppe: Leerzeichen und Schlüsselwörter gelten als Text", "\"\"", 1},
        {"btnAnyChars", "*", "Beliebig viele Zeichen (auch keines)", "*", 0},
        {"btnOneChar", "?", "Genau ein Zeichen", "?", 0},
    };
    auto* operators = new QHBoxLayout;
    for (const auto& button : buttons) {
        QPushButton* control = MakeButton(this, QString::fromLatin1(button.name), QString::fromLatin1(button.caption),
                                          QString::fromUtf8(button.hint));
        // This keeps an operator button from becoming the dialog's default button when it takes
        // focus, so Enter stays with OK.
        control->setAutoDefault(false);
        const QString insert = QString::fromLatin1(button.insert);
        const int back = button.back;
        // The lambda captures copies of insert and back, because the buttons table is local and
        // ends with the constructor.
        connect(control, &QPushButton::clicked, this, [this, insert, back] { Insert(insert, back); });
        operators->addWidget(control);
    }
    operators->addStretch(1);

    auto* sampleLabel = new QLabel(QStringLiteral("&Probetext:"), this);
    FSample = new QPlainTextEdit(this);
    FSample->setObjectName(QStringLiteral("edtSample"));
    FSample->setAccessibleName(QStringLiteral("Probetext"));
    FSample->setTabChangesFocus(true);
    sampleLabel->setBuddy(FSample);
    FResult = new QLabel(this);
    FResult->setObjectName(QStringLiteral("lblExpressionResult"));
    FResult->setWordWrap(true);

    FButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    FButtons->setObjectName(QStringLiteral("btnsExpression"));
    NameControl(FButtons->button(QDialogButtonBox::Ok), QStringLiteral("btnExpressionOK"), QStringLiteral("OK"));
    FButtons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    NameControl(FButtons->button(QDialogButtonBox::Cancel), QStringLiteral("btnExpressionCancel"),
                QStringLiteral("Abbrechen"));
    FButtons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Abbrechen"));
    connect(FButtons, &QDialogButtonBox::accepted, this, [this] {
        // Accepting checks the expression again, so OK closes the dialog only while the expression
        // parses.
        if (CanAccept())
            accept();
    });
    connect(FButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* help = new QLabel(QStringLiteral("Groß- und Kleinschreibung spielen keine Rolle. Begriffe ohne Operator "
                                           "müssen beide vorkommen. NEAR: höchstens %1 Zeichen Abstand.")
                                .arg(nearWindow),
                            this);
    help->setObjectName(QStringLiteral("lblExpressionHelp"));
    help->setWordWrap(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(expressionLabel);
    layout->addWidget(FExpression);
    layout->addLayout(operators);
    layout->addWidget(help);
    layout->addWidget(sampleLabel);
    layout->addWidget(FSample, 1);
    layout->addWidget(FResult);
    layout->addWidget(FButtons);
    resize(560, 360);

    // Both the expression and the sample trigger a new test on every keystroke. The direct call
    // below sets the first result and the OK state.
    connect(FExpression, &QLineEdit::textChanged, this, [this] { Evaluate(); });
    connect(FSample, &QPlainTextEdit::textChanged, this, [this] { Evaluate(); });
    Evaluate();
}

QString TExpressionBuilderDlg::Expression() const
{
    return FExpression->text();
}

void TExpressionBuilderDlg::SetSample(const QString& text)
{
    FSample->setPlainText(text);
}

QString TExpressionBuilderDlg::ResultText() const
{
    return FResult->text();
}

bool TExpressionBuilderDlg::CanAccept() const
{
    // This parses again through the free function, which caches by expression text.
    return IsValidWildcardExpression(Expression());
}

void TExpressionBuilderDlg::Insert(const QString& text, int cursorBack)
{
    // The text goes in at the cursor, and QLineEdit::insert replaces a selection.
    FExpression->insert(text);
    // The cursor steps back from just after the inserted text. For "()" at position 5, the cursor
    // lands at 7 − 1 = 6, between the brackets.
    FExpression->setCursorPosition(FExpression->cursorPosition() - cursorBack);
    // Clicking the button took the focus, so typing resumes in the expression.
    FExpression->setFocus();
}

void TExpressionBuilderDlg::Evaluate()
{
    // A local parse gives the German error text and the OK state. The match below parses again
    // through the cached free function, with the same expression text.
    TWildcardExpression expression;
    QString error;
    const bool valid = expression.Parse(Expression(), &error);
    FButtons->button(QDialogButtonBox::Ok)->setEnabled(valid);
    QString text;
    // The cases are checked in order: a parse error first, then an empty sample with a prompt to
    // type one, then the match result.
    if (!valid)
        text = QStringLiteral("Fehler im Suchausdruck: ") + error;
    else if (FSample->toPlainText().isEmpty())
        text = QStringLiteral("Ausdruck in Ordnung. Geben Sie einen Probetext ein, um ihn zu testen.");
    else if (MatchWildcardExpression(FSample->toPlainText(), Expression(), FNearWindow))
        text = QStringLiteral("Der Probetext erfüllt den Ausdruck.");
    else
        text = QStringLiteral("Der Probetext erfüllt den Ausdruck nicht.");
    FResult->setText(text);
    // The accessible name repeats the result, so screen readers hear the change.
    FResult->setAccessibleName(text);
}
