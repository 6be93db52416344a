// SPDX-License-Identifier: GPL-3.0-or-later
#include "mime/AddressParser.h"

namespace {

// Blank-trimming as the rest of the header code does it: every control character and blank.
QStringView TrimBlanks(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin) <= u' ')
        ++begin;
    while (end > begin && text.at(end - 1) <= u' ')
        --end;
    return text.mid(begin, end - begin);
}

// Characters the scan stops at before anything is known; '.' and '>' count only once an address
// has begun.
constexpr QStringView kBlankTab = u" \t";
constexpr QStringView kStartSet = u"(\"< @\t";

// The rest of the value still to read; "dropping" moves its start, which keeps the pass linear.
class TAddressScanner
{
public:
    explicit TAddressScanner(QStringView value) : FRest(value) {}

    // On empty input both outputs stay empty; a value with none of the start characters is taken
    // whole as the address, "postmaster" giving that address and an empty name.
    void Run(QString* address, QString* name)
    {
        if (FRest.isEmpty())
            return;
        qsizetype p = FirstOfSet(kStartSet, FRest);
        if (p == 0) {
            address->append(FRest);
            return;
        }
        while (p != 0) {
            if (!Act(p, address, name))
                return;
            p = FirstOfSet(NextSet(), FRest);
        }
        if (FAddressMode && !FInAngle)
            address->append(TrimSet(kBlankTab, TrimBlanks(FRest)));
    }

private:
    // Before excludes the character at 1-based p, UpTo includes it; Drop clamps, so dropping past
    // the end leaves the rest empty.
    QStringView Before(qsizetype p) const { return FRest.left(p - 1); }
    QStringView UpTo(qsizetype p) const { return FRest.left(p); }
    void Drop(qsizetype count) { FRest = FRest.mid(qMin(count, FRest.size())); }

    QStringView NextSet() const
    {
        // Inside a comment only parentheses and backslash count, so quotes there are ignored;
        // inside quotes only the closing quote and backslash count.
        if (FDepth > 0)
            return u"()\\";
        if (FInQuote)
            return u"\"\\";
        if (FAfterAt && FInAngle)
            return u".>(";
        if (FAfterAt)
            return u".( ";
        if (FAddressMode)
            return u"\"(@>";
        return kStartSet;
    }

    // Acts on the character at 1-based position p; false ends the whole parse.
    bool Act(qsizetype p, QString* address, QString* name)
    {
        switch (FRest.at(p - 1).unicode()) {
        case u' ':
        case u'\t':
            if (p == 1) {
                Drop(1);
            } else {
                if (FAfterAt)
                    address->append(TrimBlanks(Before(p)));
                else
                    name->append(UpTo(p));
                Drop(p);
            }
            break;
        case u'"':
            if (FInQuote) {
                (FInAngle ? address : name)->append(TrimBlanks(Before(p)));
                Drop(p);
                FInQuote = false;
            } else {
                FInQuote = true;
                Drop(1);
            }
            break;
        // Text before a comment goes to the address in address mode, else to the name at depth
        // zero; the comment itself is dropped.
        case u'(':
            if (p >= 2) {
                if (FAddressMode)
                    address->append(TrimBlanks(Before(p)));
                else if (FDepth == 0)
                    name->append(Before(p));
            }
            Drop(p);
            ++FDepth;
            break;
        case u')':
            Drop(p);
            --FDepth;
            break;
        case u'.':
            // Inside angle brackets the part before each dot is trimmed and blanks and control
            // characters after it are skipped.
            if (FInAngle) {
                address->append(TrimSet(kBlankTab, TrimBlanks(Before(p))));
                address->append(u'.');
                Drop(p);
                while (!FRest.isEmpty() && FRest.at(0) <= u' ')
                    Drop(1);
            } else {
                address->append(UpTo(p));
                Drop(p);
            }
            break;
        case u'<':
            if (p > 1)
                name->append(Before(p));
            *name = TrimSet(kBlankTab, TrimBlanks(*name));
            FInAngle = true;
            FAddressMode = true;
            Drop(p);
            break;
        case u'>':
            FAddressMode = false;
            FAfterAt = false;
            address->append(TrimSet(kBlankTab, TrimBlanks(Before(p))));
            Drop(p);
            break;
        case u'@':
            FAfterAt = true;
            // A further '@' after a closed angle address ends the parse, keeping the first
            // address.
            if (!FAddressMode && FInAngle)
                return false;
            FAddressMode = true;
            address->append(UpTo(p));
            Drop(p);
            break;
        case u'\\':
            // Inside quotes the escaped character is copied and the backslash dropped; outside,
            // both are dropped.
            if (FInQuote) {
                QString* target = FAddressMode ? address : name;
                target->append(Before(p));
                if (p < FRest.size())
                    target->append(FRest.at(p));
            }
            Drop(p + 1);
            break;
        default:
            Drop(p);
            break;
        }
        return true;
    }

    QStringView FRest;
    bool FInQuote = false;
    bool FInAngle = false;
    bool FAddressMode = false;
    bool FAfterAt = false;
    int FDepth = 0;
};

} // namespace

namespace {
// The sets are a few characters; a plain loop beats a string search per character.
bool InSet(QStringView set, QChar c)
{
    for (const QChar member : set) {
        if (member == c)
            return true;
    }
    return false;
}
} // namespace

// 1-based so that 0 can mean no match.
qsizetype FirstOfSet(QStringView set, QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (InSet(set, text.at(i)))
            return i + 1;
    }
    return 0;
}

QString TrimSet(QStringView set, QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && InSet(set, text.at(begin)))
        ++begin;
    while (end > begin && InSet(set, text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin).toString();
}

void ParseAddress(const QString& value, QString* address, QString* name)
{
    address->clear();
    name->clear();
    // The value is cut to kMaxAddressChars before trimming, keeping the scan bounded.
    TAddressScanner scanner(TrimBlanks(QStringView(value).left(kMaxAddressChars)));
    scanner.Run(address, name);
}
