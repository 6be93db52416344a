// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <memory>
#include <vector>

// The wildcard/logic expressions of the rule comparison "enthält Ausdruck" and of the attachment name
// patterns. Grammar (keywords in any letter case; precedence NOT > NEAR > AND > OR):
//
//   expression := or
//   or         := and { "OR" and }
//   and        := near { [ "AND" ] near }          adjacent terms without an operator mean AND
//   near       := not { "NEAR" not }               an operand of NEAR must not be a bare NOT
//   not        := "NOT" not | primary
//   primary    := "(" or ")" | word | phrase
//   word       := characters other than blanks, parentheses and double quotes, not a keyword
//   phrase     := '"' any characters but '"' '"'   blanks and keywords are plain text inside
//
// In words and phrases "?" stands for one character and "*" for any run of characters (also none);
// neither stands for a blank, so a wildcard never reaches across a word boundary. A term matches anywhere
// in the text, ignoring letter case (Unicode case folding), not only at word boundaries; the text is padded
// with one blank on each side, so a phrase such as " Preis" also finds the first word. Every kind of blank
// (tab, CR, LF) in the text equals a blank in a phrase. "a NEAR b" holds when an occurrence of a and one of
// b are at most the near window apart: the characters between them are counted, overlapping occurrences
// are near. A chain "a NEAR b NEAR c" needs c near an occurrence of a or b that is itself near the other.
//
// Work is bounded: expressions longer than kMaxLength or nested deeper than kMaxDepth do not parse, and
// term tests run in time linear in the text (a bit-parallel automaton). Occurrence positions for NEAR cost
// text length times term length and stop at a budget; a NEAR beyond it is false.
class TWildcardExpression
{
public:
    static constexpr int kMaxLength = 4096;
    static constexpr int kMaxDepth = 64;

    TWildcardExpression();
    ~TWildcardExpression();
    TWildcardExpression(TWildcardExpression&&) noexcept;
    TWildcardExpression& operator=(TWildcardExpression&&) noexcept;

    // False, with a short German reason, when the expression does not parse.
    bool Parse(const QString& expression, QString* error = nullptr);
    bool IsValid() const;
    // False for an expression that did not parse.
    bool Matches(const QString& text, int nearWindow) const;

private:
    struct TImpl;
    std::unique_ptr<TImpl> FImpl;
};

// Parses (cached by expression text) and matches; an expression that does not parse never matches.
bool MatchWildcardExpression(const QString& text, const QString& expression, int nearWindow);
// True when the expression parses; for the editor's expression builder.
bool IsValidWildcardExpression(const QString& expression);
