// SPDX-License-Identifier: GPL-3.0-or-later
#include "crypto/PasswordRating.h"

#include "crypto/THVPasswordGenerator.h"

#include <array>
#include <cmath>
#include <vector>

namespace {

// The German keyboard, unshifted rows first; as Windows-1252 bytes. Position = index + 1.
const QByteArray& KeyboardSequence()
{
    // Built once on first use and kept for the life of the program.
    static const QByteArray sequence = [] {
        const char16_t text[] = u"^1234567890\u00DF\u00B4"
                                u"qwertzuiop\u00FC+"
                                u"asdfghjkl\u00F6\u00E4#"
                                u"<yxcvbnm,.-"
                                u"\u00B0!\"\u00A7$%&/()=?`"
                                u"QWERTZUIOP\u00DC*"
                                u"ASDFGHJKL\u00D6\u00C4'"
                                u">YXCVBNM;:_";
        QByteArray bytes;
        // Each char16_t is narrowed to one byte; the loop stops at the terminating zero.
        for (const char16_t* c = text; *c != 0; ++c)
            bytes.append(static_cast<char>(*c)); // all of them are Latin-1, which Windows-1252 shares here
        return bytes;
    }();
    return sequence;
}

// Gives the 1-based place of a byte in the keyboard sequence, so neighbouring keys differ by small
// amounts; a byte not on it falls back to its own value.
int KeyPosition(unsigned char byte)
{
    const qsizetype at = KeyboardSequence().indexOf(static_cast<char>(byte));
    return at >= 0 ? static_cast<int>(at) + 1 : byte;
}

// Shannon entropy in bits per symbol over the byte values; a template so it serves both the
// password and the vectors of differences. For "abc" it is log2 3, about 1.585.
template <typename Bytes> double Entropy(const Bytes& values)
{
    if (values.size() == 0)
        return 0.0;
    std::array<int, 256> counts{};
    for (unsigned char v : values)
        ++counts[v];
    double h = 0.0;
    const double total = static_cast<double>(values.size());
    // Bytes that never occur are skipped, since their term would be zero and log2(0) is undefined.
    for (int c : counts) {
        if (c == 0)
            continue;
        const double p = c / total;
        h -= p * std::log2(p);
    }
    return h;
}

} // namespace

// Maps a score to a verdict by fixed thresholds, from below 40 up to 256 and more; the first
// threshold the score is below decides.
QString PasswordRatingText(int score)
{
    if (score < 40)
        return QStringLiteral("Das Passwort bietet keinerlei Schutz");
    if (score < 64)
        return QStringLiteral(
            "Das Passwort bietet für extrem kurzlebige Informationen Schutz. Zum Beispiel kann ein Passwort "
            "dieser "
            "Güte für militärtaktische Informationen genutzt werden, die nach Minuten oder Stunden ihre "
            "Geheimhaltungsbedürftigkeit verlieren");
    if (score < 80)
        return QStringLiteral(
            "Das Passwort bietet Schutz für Informationen, die für einige Tage bis Wochen geschützt werden "
            "sollen. "
            "Ein Passwort dieser Güte ist geeignet um z.B. Informationen über neue Produkte, "
            "Firmenzusammenschlüsse oder Zinssatzänderungen zu verschlüsseln");
    if (score < 96)
        return QStringLiteral(
            "Das Passwort bietet für Informationen Schutz, die über Jahre hinweg geheimgehalten werden "
            "sollen. "
            "Langfristige Geschäftsplannungen könnten mit einem solchen Passwort geschützt werden");
    if (score < 128)
        return QStringLiteral("Das Passwort bietet Schutz für Informationen, die für Jahrzehnte "
                              "geheimgehalten werden sollen. Das "
                              "Passwort ist gut geeignet, um Wirtschaftsgeheimnisse wie z.B. das Rezept für "
                              "Coca-Cola zu schützen.");
    if (score < 160)
        return QStringLiteral("Das Passwort bietet Schutz um Daten über einen Zeitraum von ca. 40 Jahren zu "
                              "schützen. Daten über die "
                              "Wasserstoffbombe haben eine entsprechende Sicherheitsanforderung.");
    if (score < 196)
        return QStringLiteral("Das Passwort bietet Schutz um Daten über einen Zeitraum von ca. 50 Jahren zu "
                              "schützen. Daten mit "
                              "entsprechenden Sicherheitsanforderungen sind z.B. personenbezogene Daten.");
    if (score < 256)
        return QStringLiteral(
            "Das Passwort bietet guten Schutz. Daten aus dem Bereich der Geheimdiplomatie besitzen "
            "eine entsprechende Sicherheitsanforderung.");
    return QStringLiteral("Das Passwort bietet maximalen Schutz");
}

TPasswordRating RatePassword(const QByteArray& password)
{
    const qsizetype n = password.size();
    if (n == 0)
        return {0, QStringLiteral("Sie haben kein Passwort angegeben")};

    // Sorts every byte into one of five classes; each class found adds its size to the alphabet
    // below.
    bool small = false, capital = false, digit = false, special = false, other = false;
    for (char ch : password) {
        const auto b = static_cast<unsigned char>(ch);
        if (b >= 'a' && b <= 'z')
            small = true;
        else if (b >= 'A' && b <= 'Z')
            capital = true;
        else if (b >= '0' && b <= '9')
            digit = true;
        else if (THVPasswordGenerator::IsSpecial(b) || b == 0x23)
            special = true;
        else
            other = true;
    }
    const int alphabet =
        (small ? 26 : 0) + (digit ? 10 : 0) + (capital ? 26 : 0) + (special ? 43 : 0) + (other ? 151 : 0);
    // Bits are the length times log2 of the alphabet, rounded up; for "abc" that is ceil(3 × 4.70)
    // = 15. An alphabet of 0 or 1 gives 0.
    const int bits =
        alphabet > 1 ? static_cast<int>(std::ceil(static_cast<double>(n) * std::log2(alphabet))) : 0;

    const double h = Entropy(password);
    double q = 0.0;
    // A password made of one repeated byte has h = 0 and keeps quality 0.
    if (h > 0.0) {
        std::vector<unsigned char> keyDiffs;
        std::vector<unsigned char> byteDiffs;
        for (qsizetype i = 1; i < n; ++i) {
            const auto prev = static_cast<unsigned char>(password[i - 1]);
            const auto cur = static_cast<unsigned char>(password[i]);
            // Differences wrap to 0..255. For "abc" the key positions are 26, 43, 41, giving
            // differences 17 and 254 (entropy 1), while the byte differences are 1, 1 (entropy 0).
            keyDiffs.push_back(static_cast<unsigned char>(KeyPosition(cur) - KeyPosition(prev)));
            byteDiffs.push_back(static_cast<unsigned char>(cur - prev));
        }
        const double d = Entropy(keyDiffs) + Entropy(byteDiffs);
        // The quality factor is capped at 1. For "abc": 1.585 × log10 3 × 1 / 64 ≈ 0.0118.
        q = std::min(1.0, std::fabs(h * std::log10(static_cast<double>(n)) * d / 64.0));
    }
    const int quality = static_cast<int>(std::trunc(100.0 * q));
    // Equals quality plus half the bits, rounded down; "abc" gives (2 × 1 + 15) / 2 = 8, which
    // falls under the lowest verdict.
    const int score = (2 * quality + bits) / 2;
    return {score, PasswordRatingText(score)};
}
