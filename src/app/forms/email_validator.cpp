/*
 * Decides whether a string is an e-mail address by splitting it at the first @ outside a leading
 * quoted string. The local part is then checked as dot-separated atoms or as one quoted string,
 * and the domain as a dotted host name or a bracketed IPv4 or IPv6 literal. Every check works on
 * UCS-4 code points, so a character outside the Basic Multilingual Plane counts once toward the
 * limits of 254 overall and 64 for the local part. Code points 128 and above pass as atom and
 * label characters.
 */
#include "forms/email_validator.h"

#include <QList>

namespace lyra {

namespace {

using Text = QList<uint>;

bool isAsciiLetter(char32_t c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigit(char32_t c)
{
    return c >= '0' && c <= '9';
}

bool isHexDigit(char32_t c)
{
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool isAtomChar(char32_t c)
{
    // The array's trailing null terminator is skipped by the s check below.
    static const char32_t specials[] = U"!#$%&'*+-/=?^_`{|}~";
    if (isAsciiLetter(c) || isDigit(c) || c >= 128)
        return true;
    for (char32_t s : specials) {
        if (s && s == c)
            return true;
    }
    return false;
}

// Dot-separated non-empty atoms.
bool isDotAtom(const Text &local)
{
    if (local.isEmpty())
        return false;
    // Starting true makes a leading dot fail; "a..b" fails at the second dot, and "a." fails at
    // the end.
    bool atomEmpty = true;
    for (char32_t c : local) {
        if (c == '.') {
            if (atomEmpty)
                return false;
            atomEmpty = true;
        } else if (isAtomChar(c)) {
            atomEmpty = false;
        } else {
            return false;
        }
    }
    return !atomEmpty;
}

// A double-quoted string with backslash escapes, as the whole local part.
bool isQuotedString(const Text &local)
{
    if (local.size() < 2 || local.front() != '"' || local.back() != '"')
        return false;
    for (qsizetype i = 1; i < local.size() - 1; ++i) {
        const char32_t c = local[i];
        if (c == '\\') {
            // For the local part "a\" with its two quotes, the backslash is the last inner
            // character and fails here.
            if (i + 1 >= local.size() - 1)
                return false; // the escape would swallow the closing quote
            ++i;
        } else if (c == '"') {
            return false;
        }
    }
    return true;
}

bool isLabelChar(char32_t c)
{
    return isAsciiLetter(c) || isDigit(c) || c == '-' || c >= 128;
}

bool isHostName(const Text &domain)
{
    // Starts with one empty label, so "example.com" gives two labels and a trailing dot gives an
    // empty last label that fails below.
    QList<Text> labels{Text()};
    for (char32_t c : domain) {
        if (c == '.')
            labels.append(Text());
        else
            labels.back().append(c);
    }
    // A single label such as "localhost" is refused.
    if (labels.size() < 2)
        return false;
    for (const Text &label : labels) {
        if (label.isEmpty() || label.size() > 63)
            return false;
        for (char32_t c : label) {
            if (!isLabelChar(c))
                return false;
        }
        if (label.front() == '-' || label.back() == '-')
            return false;
    }
    return !isDigit(labels.back().back());
}

bool isIpv4(const Text &text)
{
    int parts = 0;
    qsizetype i = 0;
    while (true) {
        int digits = 0;
        int value = 0;
        // Reading at most four digits keeps value small; a fourth digit then fails the part below,
        // e.g. "1234".
        while (i < text.size() && isDigit(text[i]) && digits < 4) {
            value = value * 10 + int(text[i] - '0');
            ++digits;
            ++i;
        }
        if (digits < 1 || digits > 3 || value > 255)
            return false;
        ++parts;
        if (i == text.size())
            return parts == 4;
        // Text after the fourth part, as in "1.2.3.4.", fails here.
        if (text[i] != '.' || parts == 4)
            return false;
        ++i;
    }
}

// Groups of one to four hex digits separated by ":"; the last may be an IPv4
// address (counting as two groups). Returns the group count, -1 when malformed.
int ipv6Groups(const Text &text, bool ipv4AllowedAtEnd)
{
    // An empty side of "::" counts as zero groups.
    if (text.isEmpty())
        return 0;
    QList<Text> groups{Text()};
    for (char32_t c : text) {
        if (c == ':')
            groups.append(Text());
        else
            groups.back().append(c);
    }
    int count = 0;
    for (qsizetype g = 0; g < groups.size(); ++g) {
        const Text &group = groups[g];
        if (ipv4AllowedAtEnd && g == groups.size() - 1 && group.contains(U'.')) {
            if (!isIpv4(group))
                return -1;
            count += 2;
            continue;
        }
        if (group.isEmpty() || group.size() > 4)
            return -1;
        for (char32_t c : group) {
            if (!isHexDigit(c))
                return -1;
        }
        ++count;
    }
    return count;
}

// Eight groups, or fewer with one "::" standing for one or more zero groups.
bool isIpv6(const Text &text)
{
    // Only the first "::" is taken; a second one leaves an empty group in the right side, so
    // "1::2::3" gets -1.
    qsizetype gap = -1;
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == ':' && text[i + 1] == ':') {
            gap = i;
            break;
        }
    }
    if (gap < 0)
        return ipv6Groups(text, true) == 8;
    const Text left = text.first(gap);
    const Text right = text.mid(gap + 2);
    const int l = ipv6Groups(left, false);
    const int r = ipv6Groups(right, true);
    // At most seven explicit groups, so "::" stands for at least one; "1::2" gives 1 + 1 = 2 and
    // passes.
    return l >= 0 && r >= 0 && l + r <= 7;
}

bool isAddressLiteral(const Text &domain)
{
    if (domain.size() < 2 || domain.front() != '[' || domain.back() != ']')
        return false;
    const Text inner = domain.mid(1, domain.size() - 2);
    // Compares the first five characters case-insensitively, so "[IPv6:::1]" checks "::1";
    // "[ipv6:]" is too short and falls to IPv4, which fails.
    static const char32_t prefix[] = U"ipv6:";
    if (inner.size() > 5) {
        bool hasPrefix = true;
        for (int i = 0; i < 5; ++i) {
            char32_t c = inner[i];
            if (c >= 'A' && c <= 'Z')
                c += 'a' - 'A';
            if (c != prefix[i])
                hasPrefix = false;
        }
        if (hasPrefix)
            return isIpv6(inner.mid(5));
    }
    return isIpv4(inner);
}

} // namespace

bool isValidEmail(const QString &input)
{
    const Text text = input.toUcs4();
    if (text.isEmpty() || text.size() > 254)
        return false;

    // The local part ends at the first "@" outside a quoted string.
    qsizetype at = -1;
    // For a quoted local part, scan to the closing quote, skipping each escaped character; the @
    // must follow that quote directly or at stays -1.
    if (text.front() == '"') {
        for (qsizetype i = 1; i < text.size(); ++i) {
            if (text[i] == '\\') {
                ++i;
            } else if (text[i] == '"') {
                if (i + 1 < text.size() && text[i + 1] == '@')
                    at = i + 1;
                break;
            }
        }
    } else {
        // Unquoted, the first @ splits, so any later @ lands in the domain and fails its checks.
        at = text.indexOf(U'@');
    }
    // Zero means an empty local part, -1 no usable @.
    if (at <= 0)
        return false;

    const Text local = text.first(at);
    const Text domain = text.mid(at + 1);
    if (local.size() > 64)
        return false;
    if (!(local.front() == '"' ? isQuotedString(local) : isDotAtom(local)))
        return false;
    if (domain.isEmpty())
        return false;
    return domain.front() == '[' ? isAddressLiteral(domain) : isHostName(domain);
}

} // namespace lyra
