// A small SQL tokenizer shared by the dialect translators of the emulation.
#pragma once

#include "rtl/SysUtils.h"

#include <QList>

#include <cstdint>
#include <span>
#include <vector>

namespace ado::sql {

enum class Tok : std::uint8_t { Word, QuotedIdent, String, Number, Param, Op };

// The text first and the flags after it: 32 bytes a token, as a long batch has tens of thousands.
struct Token {
    rtl::String text;  // Word/Number/Op/Param as written; String and QuotedIdent: the value without quotes
    Tok kind = Tok::Op;
    bool spaceBefore = false;

    Token() = default;
    Token(Tok k, rtl::String t, bool space) : text(std::move(t)), kind(k), spaceBefore(space) {}

    // Inlined so that a literal's length is known at compile time; the length is
    // checked first, as most words differ in it.
    [[gnu::always_inline]] bool isWord(const char* w) const {
        const QLatin1String l(w);
        if (kind != Tok::Word || text.size() != l.size()) return false;
        // ASCII compared here; a word with other letters goes to Qt's case folding.
        const QChar* a = text.constData();
        for (qsizetype k = 0; k < l.size(); ++k) {
            const char16_t c = a[k].unicode();
            const char16_t x = static_cast<unsigned char>(w[k]);
            if (c == x) continue;
            if (c >= 0x80 || x >= 0x80) return text.compare(l, Qt::CaseInsensitive) == 0;
            if ((c >= 'A' && c <= 'Z' ? c + 32 : c) != (x >= 'A' && x <= 'Z' ? x + 32 : x)) return false;
        }
        return true;
    }
    [[gnu::always_inline]] bool isOp(const char* o) const {
        const QLatin1String l(o);
        if (kind != Tok::Op || text.size() != l.size()) return false;
        return l.size() == 1 ? text.front() == QLatin1Char(o[0]) : text == l;  // most operators are one character
    }
    bool isName() const { return kind == Tok::Word || kind == Tok::QuotedIdent; }
    static Token word(const rtl::String& w) { return {Tok::Word, w, true}; }
    static Token op(const rtl::String& o) { return {Tok::Op, o, false}; }
    static Token string(const rtl::String& s) { return {Tok::String, s, true}; }
    static Token number(const rtl::String& n) { return {Tok::Number, n, true}; }
};

using Tokens = QList<Token>;

// Quotes ('..', ".." and [..] names, N'..'), comments (-- and /* */) and multi-character
// operators are recognised; comments are dropped. Raises rtl::EOleException on an
// unterminated quote or comment. One pass; token texts share the characters of `text`
// (no copies), so the tokens must not outlive it: keep a deep copy of any text kept.
Tokens Tokenize(const rtl::String& text);
// The same into out, whose capacity is kept: a connection tokenizes every command.
void Tokenize(const rtl::String& text, Tokens& out);

// SQLite text for the tokens.
rtl::String Render(const Tokens& tokens);
rtl::String QuoteString(const rtl::String& value);  // 'O''Brien'

// Index of the token closing the parenthesis opened at `open`, or -1.
int MatchParen(const Tokens& t, int open);
// Splits at top-level tokens equal to `op` (the separators are dropped).
QList<Tokens> SplitTopLevel(const Tokens& t, const char* op);

// A run of tokens inside a token list that outlives it; the same split, without copies.
using TokenSpan = std::span<const Token>;
std::vector<TokenSpan> SplitTopLevelSpans(TokenSpan t, const char* op);

}  // namespace ado::sql
