// SPDX-License-Identifier: GPL-3.0-or-later
#include "classify/WildcardExpression.h"

#include <QHash>
#include <QList>
#include <algorithm>
#include <array>
#include <cstdint>

namespace {

// Both sentinels lie above the largest Unicode code point, 0x10FFFF, so no folded text character
// can equal them; they occur only in term token lists.
constexpr char32_t kAnyChar = 0xFFFFFFFFu; // "?"
constexpr char32_t kAnyRun = 0xFFFFFFFEu;  // "*"
// Every whitespace character, in terms and in text, folds to this one value, and the "?" and "*"
// wildcards refuse it, so a wildcard never reaches across a word gap.
constexpr char32_t kBlank = U' ';
// Only TTerm::Spans spends it, at term length plus one per text character read. One Matches call
// shares it across every NEAR search, and once it goes negative the NEAR it fed counts as not
// matching.
constexpr qint64 kPositionBudget = 16'000'000; // automaton steps for the positions NEAR needs
// Once the per-thread cache in CachedExpression holds this many expressions, it is emptied as a
// whole rather than trimmed.
constexpr int kCacheLimit = 1024;

// Folds one code point the same way for terms and text. ASCII tab to carriage return and space
// become kBlank, and A to Z move up by 32, so 'Q', 81, becomes 'q', 113. Other ASCII is kept, and
// beyond ASCII Qt's whitespace test and case folding decide.
char32_t FoldChar(char32_t c)
{
    if (c < 128) {
        if (c == U' ' || (c >= U'\t' && c <= U'\r'))
            return kBlank;
        return (c >= U'A' && c <= U'Z') ? c + 32 : c;
    }
    return QChar::isSpace(c) ? kBlank : QChar::toCaseFolded(c);
}

// A half-open range of positions in the prepared text, which begins with a padding blank, so
// position 1 is the first character of the caller's text.
struct TSpan
{
    qint64 start;
    qint64 end; // exclusive
};

using TText = std::vector<char32_t>;

// One word or phrase as a small automaton: state i means "the first i tokens are matched".
class TTerm
{
public:
    // Builds shift-and tables where bit i of a state vector means the first i tokens are matched.
    // A character mask holds bit i+1 for every token i it satisfies, and FStar holds bit i for a
    // star at token i, the state that may stay put. A term of m tokens needs bits 0 to m, hence
    // m/64+1 words; m = 64 gives two words.
    explicit TTerm(const QString& text)
    {
        const QList<uint> chars = text.toUcs4();
        for (uint raw : chars) {
            // A space inside a quoted phrase folds to kBlank like text whitespace, so it matches
            // exactly one whitespace character of the text.
            const char32_t c = raw == '?' ? kAnyChar : raw == '*' ? kAnyRun : FoldChar(raw);
            // Consecutive stars match the same as one, and collapsing them lets Closure carry a
            // state across a star in a single pass.
            if (c == kAnyRun && !FTokens.empty() && FTokens.back() == kAnyRun)
                continue;
            FTokens.push_back(c);
        }
        FWords = static_cast<int>(FTokens.size() / 64 + 1);
        FStar.assign(static_cast<std::size_t>(FWords), 0);
        FAny.assign(static_cast<std::size_t>(FWords), 0);
        FAscii.assign(static_cast<std::size_t>(128 * FWords), 0);
        for (std::size_t i = 0; i < FTokens.size(); ++i) {
            const char32_t t = FTokens[i];
            if (t == kAnyRun) {
                SetBit(FStar.data(), i);
            } else if (t == kAnyChar) {
                SetBit(FAny.data(), i + 1);
            } else if (t < 128) {
                SetBit(FAscii.data() + t * static_cast<std::size_t>(FWords), i + 1);
            } else {
                // Non-ASCII characters get a mask on demand in the hash; characters the term never
                // uses fall back to FZero in LiteralMask.
                auto& mask = FOther[t];
                if (mask.empty())
                    mask.assign(static_cast<std::size_t>(FWords), 0);
                SetBit(mask.data(), i + 1);
            }
        }
        // All-zero mask that LiteralMask returns for a non-ASCII character missing from the term,
        // so no state advances on it.
        FZero.assign(static_cast<std::size_t>(FWords), 0);
    }

    // Whether the term occurs anywhere in text; linear in the text (times term length / 64).
    bool Occurs(const TText& text) const
    {
        const std::size_t words = static_cast<std::size_t>(FWords);
        const std::size_t m = FTokens.size();
        std::vector<uint64_t> d(words, 0), next(words, 0);
        // The skip-ahead below holds only when the first token is a literal; a leading wildcard
        // could start a match at any character.
        const bool literalFirst = m > 0 && FTokens[0] != kAnyChar && FTokens[0] != kAnyRun;
        // With no state live, p jumps to the next copy of the first token, or to text.size() when
        // there is none. There the end test returns false, because with only bit 0 live and a
        // literal first token bit m cannot be set.
        for (std::size_t p = 0;; ++p) {
            // With no match under way, only the term's first character can start one.
            if (literalFirst && std::all_of(d.begin(), d.end(), [](uint64_t w) { return w == 0; }))
                p = static_cast<std::size_t>(std::find(text.begin() + static_cast<std::ptrdiff_t>(p), text.end(),
                                                       FTokens[0]) -
                                             text.begin());
            // Setting bit 0 at every position lets a match begin anywhere in the text.
            d[0] |= 1;
            Closure(d.data());
            // Tested before reading the next character, so a match ending at the last character is
            // still seen on the final pass, where p equals text.size().
            if (TestBit(d.data(), m))
                return true;
            if (p == text.size())
                return false;
            const char32_t c = text[p];
            const uint64_t* literal = LiteralMask(c);
            // A blank advances states only through a literal blank token; "?" and "*" both reject
            // it.
            const bool blank = c == kBlank;
            uint64_t carry = 0;
            for (std::size_t w = 0; w < words; ++w) {
                const uint64_t v = d[w];
                uint64_t accept = literal[w];
                if (!blank)
                    accept |= FAny[w];
                // The shift moves every live state one token on, carrying each word's top bit into
                // the next word, and the mask keeps only states whose token accepts c. For the
                // term "ab" read over "xab", bit 1 is live after 'a' and bit 2 after 'b'.
                uint64_t n = ((v << 1) | carry) & accept;
                // A star state stays live on any non-blank character, which is how "*" consumes a
                // run of characters.
                if (!blank)
                    n |= v & FStar[w];
                carry = v >> 63;
                next[w] = n;
            }
            d.swap(next);
        }
    }

    // Every shortest occurrence (one per end position); false when the budget ran out.
    bool Spans(const TText& text, qint64* budget, std::vector<TSpan>* out) const
    {
        // Keeps per state the latest start position from which the first i tokens match up to p,
        // with -1 for none. Taking the latest start yields the shortest occurrence for each end
        // position.
        const std::size_t m = FTokens.size();
        std::vector<qint64> latest(m + 1, -1), next(m + 1, -1);
        for (std::size_t p = 0;; ++p) {
            // An empty prefix matches starting at the current position.
            latest[0] = static_cast<qint64>(p);
            // A star may match nothing, so its start is copied forward; ascending order lets a
            // chain of states pass it along in one pass.
            for (std::size_t i = 0; i < m; ++i) {
                if (FTokens[i] == kAnyRun && latest[i] > latest[i + 1])
                    latest[i + 1] = latest[i];
            }
            // Spans are appended in order of end position, not start, so callers sort them. For
            // "ab" in the prepared text " xab ", the full match appears at p = 4 and is recorded
            // as {2, 4}.
            if (latest[m] >= 0)
                out->push_back({latest[m], static_cast<qint64>(p)});
            if (p == text.size())
                return true;
            *budget -= static_cast<qint64>(m + 1);
            // The budget is charged before each character is read; running out aborts, leaving the
            // spans already appended in out.
            if (*budget < 0)
                return false;
            const char32_t c = text[p];
            const bool blank = c == kBlank;
            std::fill(next.begin(), next.end(), -1);
            // A token that accepts c moves the start from state i to state i+1, while a star keeps
            // it at i. Where two paths meet, max keeps the later start.
            for (std::size_t i = 0; i < m; ++i) {
                const char32_t t = FTokens[i];
                if (t == kAnyRun) {
                    if (!blank)
                        next[i] = std::max(next[i], latest[i]);
                } else if (t == kAnyChar ? !blank : t == c) {
                    next[i + 1] = std::max(next[i + 1], latest[i]);
                }
            }
            latest.swap(next);
        }
    }

private:
    static void SetBit(uint64_t* bits, std::size_t i) { bits[i / 64] |= uint64_t{1} << (i % 64); }
    static bool TestBit(const uint64_t* bits, std::size_t i) { return (bits[i / 64] >> (i % 64)) & 1u; }

    // A "*" may also match nothing: its state reaches the next one without reading. Runs of "*" are
    // collapsed, so one pass suffices.
    void Closure(uint64_t* d) const
    {
        uint64_t carry = 0;
        for (std::size_t w = 0; w < static_cast<std::size_t>(FWords); ++w) {
            const uint64_t s = d[w] & FStar[w];
            d[w] |= (s << 1) | carry;
            carry = s >> 63;
        }
    }

    // Returns the word row for c: a slice of the flat ASCII table, the hashed mask, or FZero.
    const uint64_t* LiteralMask(char32_t c) const
    {
        if (c < 128)
            return FAscii.data() + c * static_cast<std::size_t>(FWords);
        const auto it = FOther.constFind(c);
        return it == FOther.constEnd() ? FZero.data() : it->data();
    }

    // The folded term, with "?" and "*" turned into kAnyChar and kAnyRun.
    std::vector<char32_t> FTokens;
    // Number of 64-bit words in each mask.
    int FWords = 1;
    std::vector<uint64_t> FStar;  // bit i: token i is "*"
    std::vector<uint64_t> FAny;   // bit i + 1: token i is "?"
    std::vector<uint64_t> FAscii; // per ASCII character: bit i + 1 where token i is that character
    QHash<char32_t, std::vector<uint64_t>> FOther;
    std::vector<uint64_t> FZero;
};

// One node of the parsed expression. children and term are indices into TImpl::nodes and
// TImpl::terms, and only Term nodes use term.
struct TNode
{
    enum Kind
    {
        Term,
        And,
        Or,
        Not,
        Near
    };
    Kind kind = Term;
    std::vector<int> children;
    int term = -1;
};

// text is filled only for Word and Phrase tokens.
struct TToken
{
    enum Kind
    {
        Word,
        Phrase,
        LParen,
        RParen,
        And,
        Or,
        Not,
        Near,
        End
    };
    Kind kind = End;
    QString text;
};

// A word runs until whitespace, a parenthesis or a double quote, so "a(b" splits into a, (, b.
bool IsWordChar(QChar c)
{
    return !c.isSpace() && c != QLatin1Char('(') && c != QLatin1Char(')') && c != QLatin1Char('"');
}

// A phrase is taken verbatim between two double quotes with no escape, and it must be closed and
// non-empty. A word equal to AND, OR, NOT or NEAR in any letter case becomes that operator, so
// searching for such a word needs quotes. Success always appends End, so Peek never reads past the
// list.
bool Tokenize(const QString& s, std::vector<TToken>* tokens, QString* error)
{
    qsizetype i = 0;
    while (i < s.size()) {
        const QChar c = s.at(i);
        if (c.isSpace()) {
            ++i;
        } else if (c == QLatin1Char('(')) {
            tokens->push_back({TToken::LParen, {}});
            ++i;
        } else if (c == QLatin1Char(')')) {
            tokens->push_back({TToken::RParen, {}});
            ++i;
        } else if (c == QLatin1Char('"')) {
            const qsizetype close = s.indexOf(QLatin1Char('"'), i + 1);
            if (close < 0) {
                *error = QStringLiteral("Anführungszeichen nicht geschlossen");
                return false;
            }
            if (close == i + 1) {
                *error = QStringLiteral("Leerer Begriff in Anführungszeichen");
                return false;
            }
            tokens->push_back({TToken::Phrase, s.mid(i + 1, close - i - 1)});
            i = close + 1;
        } else {
            qsizetype end = i;
            while (end < s.size() && IsWordChar(s.at(end)))
                ++end;
            const QString word = s.mid(i, end - i);
            TToken::Kind kind = TToken::Word;
            if (word.compare(QLatin1String("AND"), Qt::CaseInsensitive) == 0)
                kind = TToken::And;
            else if (word.compare(QLatin1String("OR"), Qt::CaseInsensitive) == 0)
                kind = TToken::Or;
            else if (word.compare(QLatin1String("NOT"), Qt::CaseInsensitive) == 0)
                kind = TToken::Not;
            else if (word.compare(QLatin1String("NEAR"), Qt::CaseInsensitive) == 0)
                kind = TToken::Near;
            tokens->push_back({kind, kind == TToken::Word ? word : QString()});
            i = end;
        }
    }
    tokens->push_back({TToken::End, {}});
    return true;
}

} // namespace

// Holds the tree as a flat node list whose top index is root, plus transient parse state. A
// recursive-descent parser builds it with precedence, lowest first, OR, AND, NEAR, NOT; Truth and
// Spans then evaluate it.
struct TWildcardExpression::TImpl
{
    std::vector<TNode> nodes;
    std::vector<TTerm> terms;
    int root = -1;

    // --- Parsing ---
    std::vector<TToken> tokens;
    // Index of the current token in tokens.
    std::size_t pos = 0;
    // Nesting counter checked against kMaxDepth by Enter. The grammar recurses only through
    // ParseOr (groups) and ParseNot, and both count a level.
    int depth = 0;
    QString error;

    const TToken& Peek() const { return tokens[pos]; }

    // Returns the new node's index; nodes link to each other only by index, so growing the vector
    // leaves earlier links intact.
    int Add(TNode node)
    {
        nodes.push_back(std::move(node));
        return static_cast<int>(nodes.size() - 1);
    }

    // Keeps the first reason reported, so the caller sees the innermost failure.
    bool Fail(const QString& reason)
    {
        if (error.isEmpty())
            error = reason;
        return false;
    }

    bool Enter()
    {
        if (++depth > kMaxDepth)
            return Fail(QStringLiteral("Ausdruck zu tief verschachtelt"));
        return true;
    }

    // A chain with one child yields that child directly rather than a one-child Or node; AND and
    // NEAR do the same.
    bool ParseOr(int* out)
    {
        if (!Enter())
            return false;
        int first = -1;
        if (!ParseAnd(&first))
            return false;
        TNode node{TNode::Or, {first}, -1};
        while (Peek().kind == TToken::Or) {
            ++pos;
            int next = -1;
            if (!ParseAnd(&next))
                return false;
            node.children.push_back(next);
        }
        *out = node.children.size() == 1 ? first : Add(std::move(node));
        --depth;
        return true;
    }

    // ParseAnd treats any of these tokens right after an operand as an implicit AND, so "a b OR c"
    // parses as (a AND b) OR c.
    static bool StartsOperand(TToken::Kind kind)
    {
        return kind == TToken::Word || kind == TToken::Phrase || kind == TToken::LParen ||
               kind == TToken::Not;
    }

    bool ParseAnd(int* out)
    {
        int first = -1;
        if (!ParseNear(&first))
            return false;
        TNode node{TNode::And, {first}, -1};
        while (Peek().kind == TToken::And || StartsOperand(Peek().kind)) {
            if (Peek().kind == TToken::And)
                ++pos;
            int next = -1;
            if (!ParseNear(&next))
                return false;
            node.children.push_back(next);
        }
        *out = node.children.size() == 1 ? first : Add(std::move(node));
        return true;
    }

    // NEAR binds tighter than AND, so "a NEAR b c" parses as (a NEAR b) AND c.
    bool ParseNear(int* out)
    {
        int first = -1;
        if (!ParseNot(&first))
            return false;
        TNode node{TNode::Near, {first}, -1};
        while (Peek().kind == TToken::Near) {
            ++pos;
            int next = -1;
            if (!ParseNot(&next))
                return false;
            node.children.push_back(next);
        }
        if (node.children.size() == 1) {
            *out = first;
            return true;
        }
        // A NOT operand is refused even inside parentheses, since a one-element group collapses to
        // that element. Spans gives a NOT no position, so it could never be near anything.
        for (int child : node.children) {
            if (nodes[static_cast<std::size_t>(child)].kind == TNode::Not)
                return Fail(QStringLiteral("NOT kann nicht direkt mit NEAR verbunden werden"));
        }
        *out = Add(std::move(node));
        return true;
    }

    // Each NOT counts one nesting level, since "NOT NOT x" recurses once per operator.
    bool ParseNot(int* out)
    {
        if (Peek().kind != TToken::Not)
            return ParsePrimary(out);
        ++pos;
        if (!Enter())
            return false;
        int child = -1;
        if (!ParseNot(&child))
            return false;
        --depth;
        *out = Add(TNode{TNode::Not, {child}, -1});
        return true;
    }

    bool ParsePrimary(int* out)
    {
        const TToken& token = Peek();
        switch (token.kind) {
        case TToken::LParen: {
            // The group is parsed again from the lowest precedence, and ParseOr counts its depth.
            ++pos;
            if (!ParseOr(out))
                return false;
            if (Peek().kind != TToken::RParen)
                return Fail(QStringLiteral("Schließende Klammer fehlt"));
            ++pos;
            return true;
        }
        case TToken::Word:
        case TToken::Phrase:
            // Each occurrence of a word gets its own automaton, even when the same word appears
            // twice.
            terms.emplace_back(token.text);
            *out = Add(TNode{TNode::Term, {}, static_cast<int>(terms.size() - 1)});
            ++pos;
            return true;
        case TToken::End:
            return Fail(QStringLiteral("Ausdruck unvollständig"));
        case TToken::RParen:
            return Fail(QStringLiteral("Klammer ohne öffnende Klammer"));
        // The remaining kinds are AND, OR and NEAR standing where an operand belongs, as in "AND
        // x" or "a OR AND b".
        default:
            return Fail(QStringLiteral("Operator ohne Begriff"));
        }
    }

    // --- Matching ---
    struct TContext
    {
        // The prepared text from Matches, padded with a blank at each end.
        const TText& text;
        // Largest gap in characters allowed between NEAR operands; never negative.
        qint64 window;
        // Work left for span searches in this call.
        qint64 budget;
    };

    // And and Or stop at the first child that decides. A Near node is true when at least one span
    // survives and the budget held.
    bool Truth(int index, TContext& ctx) const
    {
        const TNode& node = nodes[static_cast<std::size_t>(index)];
        switch (node.kind) {
        case TNode::Term:
            return terms[static_cast<std::size_t>(node.term)].Occurs(ctx.text);
        case TNode::And:
            return std::all_of(node.children.begin(), node.children.end(),
                               [&](int child) { return Truth(child, ctx); });
        case TNode::Or:
            return std::any_of(node.children.begin(), node.children.end(),
                               [&](int child) { return Truth(child, ctx); });
        case TNode::Not:
            return !Truth(node.children.front(), ctx);
        case TNode::Near: {
            std::vector<TSpan> spans;
            return Spans(index, ctx, &spans) && !spans.empty();
        }
        }
        return false;
    }

    // Orders by start, then by end; MarkNear needs the start order for its binary search over
    // partners.
    static void SortByStart(std::vector<TSpan>* spans)
    {
        std::sort(spans->begin(), spans->end(), [](const TSpan& a, const TSpan& b) {
            return a.start != b.start ? a.start < b.start : a.end < b.end;
        });
    }

    // Marks the spans of a that have a partner in b at most window characters away. b sorted by start.
    static void MarkNear(const std::vector<TSpan>& a, const std::vector<TSpan>& b, qint64 window,
                         std::vector<TSpan>* out)
    {
        // maxEnd[i] is the largest end among b[0..i]. With b sorted by start, this answers "is
        // there a partner" with one binary search per span.
        std::vector<qint64> maxEnd(b.size());
        qint64 running = -1;
        for (std::size_t i = 0; i < b.size(); ++i)
            maxEnd[i] = running = std::max(running, b[i].end);
        for (const TSpan& span : a) {
            // Partners start no later than window after span ends and end no earlier than window
            // before it starts.
            const auto limit = std::upper_bound(b.begin(), b.end(), span.end + window,
                                                [](qint64 value, const TSpan& s) { return value < s.start; });
            const std::size_t count = static_cast<std::size_t>(limit - b.begin());
            // Example with window 5: for span {10,13} against b = {0,2}, {17,20}, {30,33}, the
            // starts up to 18 leave two candidates. Their largest end, 20, is at least 5, so the
            // span is kept.
            if (count > 0 && maxEnd[count - 1] >= span.start - window)
                out->push_back(span);
        }
    }

    // Occurrence positions of a node; false when the work budget ran out.
    bool Spans(int index, TContext& ctx, std::vector<TSpan>* out) const
    {
        const TNode& node = nodes[static_cast<std::size_t>(index)];
        switch (node.kind) {
        case TNode::Term: {
            const TTerm& term = terms[static_cast<std::size_t>(node.term)];
            // The cheap test first: a term that does not occur costs no position search.
            return !term.Occurs(ctx.text) || term.Spans(ctx.text, &ctx.budget, out);
        }
        case TNode::Not:
            return true; // an absence has no position
        // An And has positions only when the whole conjunction holds; it then pools its children's
        // spans like an Or.
        case TNode::And:
            if (!Truth(index, ctx))
                return true;
            [[fallthrough]];
        // An Or pools its children's spans; a child that does not occur adds none.
        case TNode::Or:
            for (int child : node.children) {
                if (!Spans(child, ctx, out))
                    return false;
            }
            SortByStart(out);
            return true;
        case TNode::Near: {
            // Starts with the first operand's spans and narrows them one operand at a time.
            std::vector<TSpan> current;
            if (!Spans(node.children.front(), ctx, &current))
                return false;
            SortByStart(&current);
            // Each further operand keeps, from both sides, only spans with a partner within the
            // window. So in "a NEAR b NEAR c", c must lie near a span that survived the a/b step.
            // The loop stops once nothing is left.
            for (std::size_t i = 1; i < node.children.size() && !current.empty(); ++i) {
                std::vector<TSpan> other;
                if (!Spans(node.children[i], ctx, &other))
                    return false;
                SortByStart(&other);
                std::vector<TSpan> joined;
                MarkNear(current, other, ctx.window, &joined);
                MarkNear(other, current, ctx.window, &joined);
                SortByStart(&joined);
                current.swap(joined);
            }
            // The survivors become this node's positions, which lets a Near nest inside another
            // Near.
            out->insert(out->end(), current.begin(), current.end());
            return true;
        }
        }
        return true;
    }
};

TWildcardExpression::TWildcardExpression() : FImpl(std::make_unique<TImpl>()) {}
TWildcardExpression::~TWildcardExpression() = default;
TWildcardExpression::TWildcardExpression(TWildcardExpression&&) noexcept = default;
TWildcardExpression& TWildcardExpression::operator=(TWildcardExpression&&) noexcept = default;

bool TWildcardExpression::Parse(const QString& expression, QString* error)
{
    // Starts from a fresh implementation, so a failed Parse also drops any expression parsed
    // before.
    FImpl = std::make_unique<TImpl>();
    TImpl& impl = *FImpl;
    bool ok = false;
    if (expression.size() > kMaxLength)
        impl.error = QStringLiteral("Ausdruck zu lang");
    else if (Tokenize(expression, &impl.tokens, &impl.error)) {
        int root = -1;
        // Only End is left when the expression is empty or all whitespace.
        if (impl.Peek().kind == TToken::End)
            impl.error = QStringLiteral("Leerer Ausdruck");
        else if (impl.ParseOr(&root)) {
            // ParseOr stops only at a token no rule can continue with, which is End or a closing
            // parenthesis, hence this message.
            if (impl.Peek().kind != TToken::End)
                impl.Fail(QStringLiteral("Klammer ohne öffnende Klammer"));
            else {
                impl.root = root;
                ok = true;
            }
        }
    }
    // Tokens are needed only while parsing.
    impl.tokens.clear();
    // On failure the partial tree is dropped and root set to -1, so IsValid reports false and
    // Matches returns false; error may be null.
    if (!ok) {
        if (error)
            *error = impl.error;
        impl.nodes.clear();
        impl.terms.clear();
        impl.root = -1;
    }
    return ok;
}

bool TWildcardExpression::IsValid() const
{
    // FImpl is empty on an object whose contents were moved away.
    return FImpl && FImpl->root >= 0;
}

bool TWildcardExpression::Matches(const QString& text, int nearWindow) const
{
    if (!IsValid())
        return false;
    // The same text is usually tested by many rules in a row.
    thread_local QString lastText;
    // The last text is kept per thread, so each thread prepares its own copy and later calls with
    // the same text skip the work.
    thread_local TText prepared;
    thread_local bool havePrepared = false;
    // The size check is cheap and rejects most changes before a full comparison.
    if (!havePrepared || lastText.size() != text.size() || lastText != text) {
        lastText = text;
        // The code points of the text as QString::toUcs4 gives them (a lone surrogate becomes U+FFFD),
        // folded, read straight from the UTF-16 units: the text is the subject or the whole message.
        prepared.resize(static_cast<std::size_t>(text.size()) + 2);
        // The buffer holds at most one code point per UTF-16 unit plus two padding blanks, and the
        // resize below trims it after surrogate pairs. The padding lets a phrase with a leading or
        // trailing space match at the very start or end.
        char32_t* out = prepared.data();
        *out++ = kBlank;
        // Built once, on first use.
        static const std::array<char32_t, 128> asciiFold = [] {
            std::array<char32_t, 128> table{};
            for (char32_t c = 0; c < 128; ++c)
                table[c] = FoldChar(c);
            return table;
        }();
        const auto* units = reinterpret_cast<const char16_t*>(text.utf16());
        const qsizetype size = text.size();
        for (qsizetype i = 0; i < size; ++i) {
            char32_t c = units[i];
            if (c < 128) {
                *out++ = asciiFold[c];
                continue;
            }
            // A valid surrogate pair becomes one code point and consumes two units.
            if (QChar::isSurrogate(c)) {
                if (QChar::isHighSurrogate(c) && i + 1 < size && QChar::isLowSurrogate(units[i + 1]))
                    c = QChar::surrogateToUcs4(char16_t(c), units[++i]);
                else
                    c = QChar::ReplacementCharacter;
            }
            *out++ = FoldChar(c);
        }
        *out++ = kBlank;
        prepared.resize(static_cast<std::size_t>(out - prepared.data()));
        havePrepared = true;
    }
    // A negative window is clamped to zero, and each call starts with a full budget.
    TImpl::TContext ctx{prepared, std::max(0, nearWindow), kPositionBudget};
    return FImpl->Truth(FImpl->root, ctx);
}

namespace {
// Parses each distinct expression string once per thread. Invalid expressions are cached too, so
// repeating one costs only a lookup. The returned reference points into the cache, and the callers
// below use it at once.
const TWildcardExpression& CachedExpression(const QString& expression)
{
    thread_local QHash<QString, std::shared_ptr<TWildcardExpression>> cache;
    auto it = cache.constFind(expression);
    if (it != cache.constEnd())
        return **it;
    // Clearing drops every cached expression, including ones still in frequent use.
    if (cache.size() >= kCacheLimit)
        cache.clear();
    auto parsed = std::make_shared<TWildcardExpression>();
    parsed->Parse(expression);
    return **cache.insert(expression, parsed);
}
} // namespace

// Returns false for an expression that does not parse.
bool MatchWildcardExpression(const QString& text, const QString& expression, int nearWindow)
{
    return CachedExpression(expression).Matches(text, nearWindow);
}

// The parse is cached, so a later MatchWildcardExpression with the same string reuses it.
bool IsValidWildcardExpression(const QString& expression)
{
    return CachedExpression(expression).IsValid();
}
