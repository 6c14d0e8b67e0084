#include "ado/SqlLexer.h"

namespace ado::sql {

using rtl::String;

static bool identStart(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }
static bool identPart(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') || c == QLatin1Char('#');
}

Tokens Tokenize(const String& s) {
    Tokens out;
    out.reserve(s.size() / 4);
    const int n = s.size();
    int i = 0;
    bool space = false;
    // Token texts point into s: no copy per token.
    auto view = [&](int from, int length) { return String::fromRawData(s.constData() + from, length); };
    auto push = [&](Tok k, const String& text) {
        out.emplaceBack(k, text, space);
        space = false;
    };
    auto readQuoted = [&](QChar close, const char* what) {
        const int from = ++i;
        bool doubled = false;
        while (i < n) {
            if (s[i] == close) {
                if (i + 1 < n && s[i + 1] == close) { doubled = true; i += 2; continue; }
                ++i;
                if (!doubled) return view(from, i - 1 - from);
                String v = s.mid(from, i - 1 - from);
                v.replace(String(2, close), String(close));
                return v;
            }
            ++i;
        }
        throw rtl::EOleException(QStringLiteral("Unterminated %1 in the command text.").arg(QLatin1String(what)));
    };
    while (i < n) {
        const QChar c = s[i];
        if (c.isSpace()) { space = true; ++i; continue; }
        if (c == QLatin1Char('-') && i + 1 < n && s[i + 1] == QLatin1Char('-')) {
            while (i < n && s[i] != QLatin1Char('\n')) ++i;
            space = true;
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && s[i + 1] == QLatin1Char('*')) {
            const int end = s.indexOf(QStringLiteral("*/"), i + 2);
            if (end < 0) throw rtl::EOleException(QStringLiteral("Unterminated comment in the command text."));
            i = end + 2;
            space = true;
            continue;
        }
        if (c == QLatin1Char('\'')) { const String v = readQuoted(c, "quoted string"); push(Tok::String, v); continue; }
        if ((c == QLatin1Char('N') || c == QLatin1Char('n')) && i + 1 < n && s[i + 1] == QLatin1Char('\'')) {
            ++i;
            const String v = readQuoted(QLatin1Char('\''), "quoted string");
            push(Tok::String, v);
            continue;
        }
        if (c == QLatin1Char('"')) { const String v = readQuoted(c, "quoted name"); push(Tok::QuotedIdent, v); continue; }
        if (c == QLatin1Char('[')) { const String v = readQuoted(QLatin1Char(']'), "bracketed name"); push(Tok::QuotedIdent, v); continue; }
        if (identStart(c)) {
            const int b = i;
            while (i < n && identPart(s[i])) ++i;
            push(Tok::Word, view(b, i - b));
            continue;
        }
        if (c.isDigit() || (c == QLatin1Char('.') && i + 1 < n && s[i + 1].isDigit())) {
            const int b = i;
            while (i < n && s[i].isDigit()) ++i;
            if (i < n && s[i] == QLatin1Char('.')) { ++i; while (i < n && s[i].isDigit()) ++i; }
            if (i < n && (s[i] == QLatin1Char('e') || s[i] == QLatin1Char('E'))) {
                int j = i + 1;
                if (j < n && (s[j] == QLatin1Char('+') || s[j] == QLatin1Char('-'))) ++j;
                if (j < n && s[j].isDigit()) { i = j; while (i < n && s[i].isDigit()) ++i; }
            }
            push(Tok::Number, view(b, i - b));
            continue;
        }
        if ((c == QLatin1Char(':') || c == QLatin1Char('@')) && i + 1 < n && identStart(s[i + 1])) {
            const int b = i++;
            while (i < n && identPart(s[i])) ++i;
            push(Tok::Param, view(b, i - b));
            continue;
        }
        static const char* const two[] = {"<>", "!=", "<=", ">=", "||", ":=", "=>", "=="};
        bool matched = false;
        if (i + 1 < n)
            for (const char* t : two) {
                if (s[i] == QLatin1Char(t[0]) && s[i + 1] == QLatin1Char(t[1])) { push(Tok::Op, view(i, 2)); i += 2; matched = true; break; }
            }
        if (matched) continue;
        push(Tok::Op, view(i, 1));
        ++i;
    }
    return out;
}

String QuoteString(const String& value) {
    String v = value;
    v.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + v + QLatin1Char('\'');
}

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

int MatchParen(const Tokens& t, int open) {
    int depth = 0;
    for (int i = open; i < t.size(); ++i) {
        if (t[i].isOp("(")) ++depth;
        else if (t[i].isOp(")") && --depth == 0) return i;
    }
    return -1;
}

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

QList<Tokens> SplitTopLevel(const Tokens& t, const char* op) {
    QList<Tokens> parts;
    for (const TokenSpan p : SplitTopLevelSpans(TokenSpan(t.constData(), std::size_t(t.size())), op))
        parts.append(Tokens(p.begin(), p.end()));
    return parts;
}

}  // namespace ado::sql
