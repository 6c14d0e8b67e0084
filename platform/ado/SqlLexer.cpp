/*
 * Breaks SQL text into tokens: words, numbers, parameters, quoted strings and identifiers, and
 * operators. It also offers helpers over token lists for quoting, rendering back to text, matching
 * parentheses and splitting at top-level operators. White space and comments produce no tokens but
 * set the next token's spaceBefore flag. Most token texts point into the source string without
 * copying it, so the source must stay alive and unchanged while the tokens are used.
 */
#include "ado/SqlLexer.h"
#include "ado/MensagensAdo.h"

#include <algorithm>
#include <array>

namespace ado::sql {

using mensagens::Texto;

using rtl::String;

namespace {

// Classes of the ASCII characters, which make up nearly every statement; the others
// are classified by QChar, as before.
enum : std::uint8_t { Space = 1, IdentStart = 2, IdentPart = 4, Digit = 8 };

// Builds the 128-entry table at compile time. Space covers ' ' and 0x09 to 0x0D, names start with
// a letter or underscore, and names continue with letters, digits, _, $ or #.
constexpr std::array<std::uint8_t, 128> asciiClasses() {
    std::array<std::uint8_t, 128> t{};
    for (int c = 0; c < 128; ++c) {
        std::uint8_t k = 0;
        if (c == ' ' || (c >= 0x09 && c <= 0x0d)) k |= Space;
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool digit = c >= '0' && c <= '9';
        if (letter || c == '_') k |= IdentStart;
        if (letter || digit || c == '_' || c == '$' || c == '#') k |= IdentPart;
        if (digit) k |= Digit;
        t[std::size_t(c)] = k;
    }
    return t;
}
constexpr std::array<std::uint8_t, 128> kClasses = asciiClasses();

// Characters below 0x80 use the table; all others use QChar's Unicode classes, so non-ASCII
// letters can start and continue a name.
inline bool isSpace(char16_t c) { return c < 0x80 ? (kClasses[c] & Space) != 0 : QChar(c).isSpace(); }
inline bool identStart(char16_t c) { return c < 0x80 ? (kClasses[c] & IdentStart) != 0 : QChar(c).isLetter(); }
inline bool identPart(char16_t c) { return c < 0x80 ? (kClasses[c] & IdentPart) != 0 : QChar(c).isLetterOrNumber(); }
inline bool isDigit(char16_t c) { return c < 0x80 ? (kClasses[c] & Digit) != 0 : QChar(c).isDigit(); }

// The two-character operators: <> != <= >= || := => ==
inline bool twoCharOp(char16_t a, char16_t b) {
    // Any pair not listed here becomes two single-character operators.
    switch (a) {
    case u'<': return b == u'>' || b == u'=';
    case u'!':
    case u'>':
    case u':': return b == u'=';
    case u'|': return b == u'|';
    case u'=': return b == u'>' || b == u'=';
    default: return false;
    }
}

}  // namespace

Tokens Tokenize(const String& s) {
    Tokens out;
    Tokenize(s, out);
    return out;
}

void Tokenize(const String& s, Tokens& out) {
    // The list's storage is reused. Cut shrinks it to the tokens actually written on every exit,
    // including the exceptions for an unclosed quote or comment.
    out.clear();
    const char16_t* const d = reinterpret_cast<const char16_t*>(s.constData());
    const qsizetype n = s.size();
    qsizetype i = 0;
    bool space = false;
    // Tokens are written in place into a list grown ahead by halves, and the list cut to
    // what was read at the end: an append per token costs more than reading it.
    qsizetype count = 0;
    Token* w = nullptr;
    struct Cut {
        Tokens& out;
        qsizetype& count;
        ~Cut() { out.resize(count); }
    } cut{out, count};
    auto next = [&]() __attribute__((always_inline)) -> Token& {
        if (count == out.size()) {
            // Example: a 1000-character text starts with room for max(16, 125, 0) = 125 tokens,
            // and each refill grows the list by half. w is refreshed because resizing may move the
            // storage.
            out.resize(std::max<qsizetype>({16, n / 8, out.size() * 3 / 2}));  // a batch has about a token in 8 characters
            w = out.data();
        }
        return w[count++];
    };
    auto put = [&](Tok k, String&& text) __attribute__((always_inline)) {
        Token& t = next();
        t.text = std::move(text);
        t.kind = k;
        t.spaceBefore = space;
        space = false;
    };
    // Token texts point into s: no copy per token.
    auto push = [&](Tok k, qsizetype from, qsizetype length) __attribute__((always_inline)) { put(k, String::fromRawData(s.constData() + from, length)); };
    // Reads the quoted text whose opening quote is at i; i ends after the closing quote.
    auto readQuoted = [&](Tok k, char16_t close, const char* what) {
        // A closing character is escaped by doubling it. Without a doubled quote the token points
        // into s; with one, the text is copied and each pair is collapsed, so 'it''s' gives it's.
        const qsizetype from = ++i;
        bool doubled = false;
        while (i < n) {
            if (d[i] == close) {
                if (i + 1 < n && d[i + 1] == close) { doubled = true; i += 2; continue; }
                ++i;
                if (!doubled) {
                    push(k, from, i - 1 - from);
                } else {
                    String v = s.mid(from, i - 1 - from);
                    v.replace(String(2, QChar(close)), String(QChar(close)));
                    put(k, std::move(v));
                }
                return;
            }
            ++i;
        }
        // The text ends before the closing character, and the message names the kind of quoted
        // text left open.
        throw rtl::EOleException(Texto(mensagens::kTextoSemFim).arg(Texto(what)));
    };
    while (i < n) {
        const char16_t c = d[i];
        if (isSpace(c)) { space = true; ++i; continue; }
        if (c == u'\'') { readQuoted(Tok::String, u'\'', mensagens::kTextoEntreAspas); continue; }
        // N'...' is read as a plain string with the N dropped. This test must come before the word
        // test, since N is a letter.
        if ((c == u'N' || c == u'n') && i + 1 < n && d[i + 1] == u'\'') {
            ++i;
            readQuoted(Tok::String, u'\'', mensagens::kTextoEntreAspas);
            continue;
        }
        if (identStart(c)) {
            const qsizetype b = i++;
            while (i < n && identPart(d[i])) ++i;
            push(Tok::Word, b, i - b);
            continue;
        }
        if (c == u'-' && i + 1 < n && d[i + 1] == u'-') {
            while (i < n && d[i] != u'\n') ++i;
            space = true;
            continue;
        }
        if (c == u'/' && i + 1 < n && d[i + 1] == u'*') {
            const qsizetype end = s.indexOf(QStringLiteral("*/"), i + 2);
            if (end < 0) throw rtl::EOleException(Texto(mensagens::kComentarioSemFim));
            i = end + 2;
            space = true;
            continue;
        }
        if (c == u'"') { readQuoted(Tok::QuotedIdent, u'"', mensagens::kNomeEntreAspas); continue; }
        // The closing character is ], so ]] inside the name stands for one ].
        if (c == u'[') { readQuoted(Tok::QuotedIdent, u']', "bracketed name"); continue; }
        // Digits with an optional fraction and exponent, and ".5" counts as a number. An e not
        // followed by digits is not consumed, so "1e" gives the number 1 and then the word e.
        if (isDigit(c) || (c == u'.' && i + 1 < n && isDigit(d[i + 1]))) {
            const qsizetype b = i;
            while (i < n && isDigit(d[i])) ++i;
            if (i < n && d[i] == u'.') { ++i; while (i < n && isDigit(d[i])) ++i; }
            if (i < n && (d[i] == u'e' || d[i] == u'E')) {
                qsizetype j = i + 1;
                if (j < n && (d[j] == u'+' || d[j] == u'-')) ++j;
                if (j < n && isDigit(d[j])) { i = j; while (i < n && isDigit(d[i])) ++i; }
            }
            push(Tok::Number, b, i - b);
            continue;
        }
        // :name and @name are parameters that keep their prefix character; a lone ":" or "@" falls
        // through to the operators.
        if ((c == u':' || c == u'@') && i + 1 < n && identStart(d[i + 1])) {
            const qsizetype b = i++;
            while (i < n && identPart(d[i])) ++i;
            push(Tok::Param, b, i - b);
            continue;
        }
        if (i + 1 < n && twoCharOp(c, d[i + 1])) {
            push(Tok::Op, i, 2);
            i += 2;
            continue;
        }
        push(Tok::Op, i, 1);
        ++i;
    }
}

// Wraps the value in single quotes and doubles each quote inside, the reverse of readQuoted.
String QuoteString(const String& value) {
    String v = value;
    v.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + v + QLatin1Char('\'');
}

// Rebuilds text with one space between tokens and none around ".", so schema.table stays joined;
// the original layout and comments are lost. Every quoted identifier, bracketed ones included,
// comes out in double quotes.
String Render(const Tokens& t) {
    String out;
    for (int i = 0; i < t.size(); ++i) {
        const Token& k = t[i];
        const bool glue = k.isOp(".") || (i > 0 && t[i - 1].isOp("."));
        if (i > 0 && !glue) out += QLatin1Char(' ');
        switch (k.kind) {
        case Tok::String: out += QuoteString(k.text); break;
        case Tok::QuotedIdent: {
            String v = k.text;
            v.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            out += QLatin1Char('"') + v + QLatin1Char('"');
            break;
        }
        default: out += k.text;
        }
    }
    return out;
}

// open should index a "(": returns the index of the ")" that brings the depth back to zero, or -1
// when the list ends first.
int MatchParen(const Tokens& t, int open) {
    int depth = 0;
    for (int i = open; i < t.size(); ++i) {
        if (t[i].isOp("(")) ++depth;
        else if (t[i].isOp(")") && --depth == 0) return i;
    }
    return -1;
}

// Splits at each op outside parentheses, so there is always one more part than separators found.
// An empty span gives one empty part, and a trailing separator gives an empty last part.
std::vector<TokenSpan> SplitTopLevelSpans(TokenSpan t, const char* op) {
    std::vector<TokenSpan> parts;
    std::size_t from = 0;
    int depth = 0;
    for (std::size_t i = 0; i < t.size(); ++i) {
        const Token& k = t[i];
        if (k.isOp("(")) ++depth;
        else if (k.isOp(")")) --depth;
        if (depth == 0 && k.isOp(op)) {
            parts.push_back(t.subspan(from, i - from));
            from = i + 1;
        }
    }
    parts.push_back(t.subspan(from));
    return parts;
}

// Works like SplitTopLevelSpans but copies each part into its own Tokens list.
QList<Tokens> SplitTopLevel(const Tokens& t, const char* op) {
    QList<Tokens> parts;
    for (const TokenSpan p : SplitTopLevelSpans(TokenSpan(t.constData(), std::size_t(t.size())), op))
        parts.append(Tokens(p.begin(), p.end()));
    return parts;
}

}  // namespace ado::sql
