/*
 * Turns a filter expression's text into a tree of expression nodes and evaluates that tree against
 * one record at a time. The Lexer first splits the whole text into tokens that carry 1-based
 * positions, and the Parser then builds the tree by recursive descent, with OR binding loosest,
 * then AND, then NOT, then comparisons and IS [NOT] NULL. Each field name goes to the resolve
 * callback, which returns a FieldRef, and text literals compared with a field are converted to
 * that field's type. At evaluation, FieldNode reads values through the read callback by slot, and
 * Accepts treats a null result as a rejection. Every syntax error is thrown as EDatabaseError
 * quoting the whole text and the failing position.
 */
#include "DBFilter.h"
#include "MensagensDados.h"
#include "rtl/DateTimeParts.h"

#include <QRegularExpression>
#include <cmath>

namespace data::filter {

namespace {

// Fields of these types compare as text, which enables case options and trailing-'*' prefix
// matching in Compare.
bool isStringType(TFieldType t) {
    switch (t) {
    case ftString: case ftFixedChar: case ftWideString: case ftFixedWideChar: case ftMemo: case ftWideMemo:
    case ftFmtMemo: case ftGuid: case ftOraClob: return true;
    default: return false;
    }
}

bool isDateType(TFieldType t) {
    return t == ftDate || t == ftTime || t == ftDateTime || t == ftTimeStamp || t == ftOraTimeStamp;
}

bool isNumericType(TFieldType t) {
    switch (t) {
    case ftSmallint: case ftInteger: case ftWord: case ftFloat: case ftCurrency: case ftBCD: case ftAutoInc:
    case ftLargeint: case ftFMTBcd: return true;
    default: return false;
    }
}

// Keywords are recognised case-insensitively from identifier text, so "and", "And" and "AND" all
// give Tok::And.
enum class Tok { End, Ident, Text, Number, LParen, RParen, Op, And, Or, Not, Is, Null, True, False };

struct Token {
    Tok kind = Tok::End;
    String text;
    int pos = 0;  // 1-based
};

class Lexer {
public:
    Lexer(const String& s, const String& whole) : s_(s), whole_(whole) {}

    // Scans left to right, skipping whitespace before each token, and always appends a final End
    // token whose position is one past the text; the parser relies on it to stop every loop.
    std::vector<Token> Run() {
        std::vector<Token> out;
        int i = 0;
        const int n = static_cast<int>(s_.size());
        while (true) {
            while (i < n && s_[i].isSpace()) ++i;
            Token t;
            t.pos = i + 1;
            if (i >= n) {
                out.push_back(t);
                return out;
            }
            const QChar c = s_[i];
            if (c == QLatin1Char('(')) { t.kind = Tok::LParen; ++i; }
            else if (c == QLatin1Char(')')) { t.kind = Tok::RParen; ++i; }
            else if (c == QLatin1Char('\'')) {
                // Inside a text literal a doubled quote stands for one quote, so 'O''Brien' yields
                // O'Brien; a text with no closing quote fails at the opening quote's position.
                ++i;
                String text;
                bool closed = false;
                while (i < n) {
                    if (s_[i] == QLatin1Char('\'')) {
                        if (i + 1 < n && s_[i + 1] == QLatin1Char('\'')) { text += QLatin1Char('\''); i += 2; continue; }
                        ++i;
                        closed = true;
                        break;
                    }
                    text += s_[i++];
                }
                if (!closed) fail(t.pos, mensagens::Texto(mensagens::kFiltroTextoSemFim));
                t.kind = Tok::Text;
                t.text = text;
            } else if (c == QLatin1Char('[') || c == QLatin1Char('"')) {
                // Bracketed or double-quoted names may contain spaces and have no escape, so the
                // name ends at the first matching close character.
                const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : QLatin1Char('"');
                const int end = s_.indexOf(close, i + 1);
                if (end < 0) fail(t.pos, mensagens::Texto(mensagens::kFiltroNomeSemFim));
                t.kind = Tok::Ident;
                t.text = s_.mid(i + 1, end - i - 1);
                i = end + 1;
            } else if (c.isDigit() || (c == QLatin1Char('.') && i + 1 < n && s_[i + 1].isDigit())) {
                int j = i;
                while (j < n && (s_[j].isDigit() || s_[j] == QLatin1Char('.'))) ++j;
                // The exponent is consumed only when digits follow it: "1e5" is one token, but in
                // "1e" the number ends at "1" and "e" becomes an identifier.
                if (j < n && (s_[j] == QLatin1Char('e') || s_[j] == QLatin1Char('E'))) {
                    int k = j + 1;
                    if (k < n && (s_[k] == QLatin1Char('+') || s_[k] == QLatin1Char('-'))) ++k;
                    if (k < n && s_[k].isDigit()) {
                        j = k;
                        while (j < n && s_[j].isDigit()) ++j;
                    }
                }
                t.kind = Tok::Number;
                t.text = s_.mid(i, j - i);
                i = j;
            } else if (c.isLetter() || c == QLatin1Char('_')) {
                int j = i;
                // Dots, '$' and '#' are part of an identifier, so a qualified name such as T.Name
                // reaches the resolver whole.
                while (j < n && (s_[j].isLetterOrNumber() || s_[j] == QLatin1Char('_') || s_[j] == QLatin1Char('$') ||
                                 s_[j] == QLatin1Char('#') || s_[j] == QLatin1Char('.')))
                    ++j;
                t.text = s_.mid(i, j - i);
                const String up = t.text.toUpper();
                t.kind = up == QLatin1String("AND")     ? Tok::And
                         : up == QLatin1String("OR")    ? Tok::Or
                         : up == QLatin1String("NOT")   ? Tok::Not
                         : up == QLatin1String("IS")    ? Tok::Is
                         : up == QLatin1String("NULL")  ? Tok::Null
                         : up == QLatin1String("TRUE")  ? Tok::True
                         : up == QLatin1String("FALSE") ? Tok::False
                                                        : Tok::Ident;
                i = j;
            } else {
                // Two-character operators are listed first so that "<>" is not read as "<"
                // followed by ">"; "-" is only useful as a sign before a number.
                static const char* const ops[] = {"<>", "<=", ">=", "!=", "=", "<", ">", "-"};
                bool found = false;
                for (const char* op : ops) {
                    const String o = QString::fromLatin1(op);
                    if (s_.mid(i, o.size()) == o) {
                        t.kind = Tok::Op;
                        t.text = o;
                        i += static_cast<int>(o.size());
                        found = true;
                        break;
                    }
                }
                if (!found) fail(t.pos, mensagens::Texto(mensagens::kFiltroCaractereInesperado).arg(c));
            }
            out.push_back(t);
        }
    }

    // Builds the message from the whole expression, the specific problem and the 1-based position;
    // because it never returns, callers need no value after a failed check.
    [[noreturn]] void fail(int pos, const String& what) const {
        throw EDatabaseError(mensagens::Texto(mensagens::kExpressaoFiltro).arg(whole_, what).arg(pos));
    }

private:
    // Both are references, so the strings must outlive the Lexer; the Parser passes its own text
    // for both.
    const String& s_;
    const String& whole_;
};

// ---------------------------------------------------------------- nodes

class Literal : public Expr {
public:
    explicit Literal(Variant v) : v_(std::move(v)) {}
    // Ignores the reader and options and returns the stored value on every record.
    Variant Eval(const std::function<Variant(int)>&, TFilterOptions) const override { return v_; }
    Variant v_;
};

class FieldNode : public Expr {
public:
    explicit FieldNode(FieldRef f) : f_(std::move(f)) {}
    // Fetches the current record's value by the slot the resolver assigned when parsing.
    Variant Eval(const std::function<Variant(int)>& read, TFilterOptions) const override { return read(f_.slot); }
    FieldRef f_;
};

// A chain "a and b and c" is one node with all its terms, so a long list of
// conditions costs no depth when it is evaluated or freed.
class Logic : public Expr {
public:
    enum Kind { And, Or, Not };
    Logic(Kind k, std::vector<std::shared_ptr<Expr>> args) : k_(k), args_(std::move(args)) {}
    Variant Eval(const std::function<Variant(int)>& read, TFilterOptions o) const override {
        // NOT has exactly one argument, built by notExpr.
        if (k_ == Not) return Variant(!truth(args_.front()->Eval(read, o)));
        for (const auto& a : args_)
            if (truth(a->Eval(read, o)) != (k_ == And)) return Variant(k_ == Or);
        return Variant(k_ == And);
    }
    // Null or empty values count as false, so a null operand never satisfies an AND.
    static bool truth(const Variant& v) { return !v.IsEmptyOrNull() && v.AsBoolean(); }

private:
    Kind k_;
    std::vector<std::shared_ptr<Expr>> args_;
};

class IsNull : public Expr {
public:
    IsNull(std::shared_ptr<Expr> a, bool negated) : a_(std::move(a)), neg_(negated) {}
    Variant Eval(const std::function<Variant(int)>& read, TFilterOptions o) const override {
        const Variant v = a_->Eval(read, o);
        // An empty text counts as null, as a blank field reads.
        const bool isNull = v.IsEmptyOrNull() || (v.IsString() && v.AsString().isEmpty());
        // The negated flag inverts the result: IS NOT NULL on a blank text field gives false.
        return Variant(isNull != neg_);
    }

private:
    std::shared_ptr<Expr> a_;
    bool neg_;
};

class Compare : public Expr {
public:
    Compare(String op, std::shared_ptr<Expr> a, std::shared_ptr<Expr> b, bool textual)
        : op_(std::move(op)), a_(std::move(a)), b_(std::move(b)), textual_(textual) {}
    Variant Eval(const std::function<Variant(int)>& read, TFilterOptions o) const override {
        const Variant x = a_->Eval(read, o), y = b_->Eval(read, o);
        // A null on either side makes every comparison false, including "<>".
        if (x.IsEmptyOrNull() || y.IsEmptyOrNull()) return Variant(false);
        const bool ci = (o & foCaseInsensitive) != 0;
        // Only "=" and "<>" on text take the prefix path; for example, Name = 'Ab*' matches "Abc",
        // and Name <> 'Ab*' matches everything else.
        if (textual_ && !(o & foNoPartialCompare) && (op_ == QLatin1String("=") || op_ == QLatin1String("<>"))) {
            const String pattern = y.AsString();
            if (pattern.endsWith(QLatin1Char('*'))) {
                const bool m = x.AsString().startsWith(pattern.chopped(1), ci ? Qt::CaseInsensitive : Qt::CaseSensitive);
                return Variant(op_ == QLatin1String("=") ? m : !m);
            }
        }
        int c;
        if (textual_) c = x.AsString().compare(y.AsString(), ci ? Qt::CaseInsensitive : Qt::CaseSensitive);
        else c = CompareValues(x, y, ci);
        if (op_ == QLatin1String("=")) return Variant(c == 0);
        if (op_ == QLatin1String("<>") || op_ == QLatin1String("!=")) return Variant(c != 0);
        if (op_ == QLatin1String("<")) return Variant(c < 0);
        if (op_ == QLatin1String(">")) return Variant(c > 0);
        if (op_ == QLatin1String("<=")) return Variant(c <= 0);
        // The parser builds Compare only from operator tokens other than "-", so the only case
        // left here is ">=".
        return Variant(c >= 0);
    }

private:
    String op_;
    std::shared_ptr<Expr> a_, b_;
    bool textual_;
};

// ---------------------------------------------------------------- parser

class Parser {
public:
    // Members initialise in declaration order, so the text is fully lexed here, and lexing errors
    // are thrown before any parsing starts.
    Parser(const String& text, const std::function<FieldRef(const String&)>& resolve)
        : text_(text), resolve_(resolve), lexer_(text, text), toks_(lexer_.Run()) {}

    std::shared_ptr<Expr> Run() {
        // A text with only whitespace yields just the End token and is reported as an empty filter
        // at position 1.
        if (peek().kind == Tok::End) lexer_.fail(1, mensagens::Texto(mensagens::kFiltroVazio));
        auto e = orExpr();
        // Anything left after a complete expression, such as a stray ")", is an error rather than
        // being ignored.
        if (peek().kind != Tok::End) lexer_.fail(peek().pos, mensagens::Texto(mensagens::kFiltroInesperado).arg(show(peek())));
        return e;
    }

private:
    const Token& peek() const { return toks_[pos_]; }
    Token take() { return toks_[pos_++]; }
    // Renders a token for error messages, quoting text back as it was written and naming the end
    // of input instead of showing an empty string.
    static String show(const Token& t) {
        if (t.kind == Tok::Text) return QLatin1Char('\'') + t.text + QLatin1Char('\'');
        if (t.kind == Tok::LParen) return QStringLiteral("(");
        if (t.kind == Tok::RParen) return QStringLiteral(")");
        if (t.kind == Tok::End) return mensagens::Texto(mensagens::kFiltroFim);
        return t.text;
    }

    std::shared_ptr<Expr> orExpr() {
        std::vector<std::shared_ptr<Expr>> terms{andExpr()};
        while (peek().kind == Tok::Or) {
            take();
            terms.push_back(andExpr());
        }
        // A single term is returned as is, so Logic nodes exist only for real chains.
        return terms.size() == 1 ? terms.front() : std::make_shared<Logic>(Logic::Or, std::move(terms));
    }

    std::shared_ptr<Expr> andExpr() {
        std::vector<std::shared_ptr<Expr>> terms{notExpr()};
        while (peek().kind == Tok::And) {
            take();
            terms.push_back(notExpr());
        }
        return terms.size() == 1 ? terms.front() : std::make_shared<Logic>(Logic::And, std::move(terms));
    }

    // Parentheses and NOT nest the parser, the tree and its evaluation alike;
    // a bound keeps a hostile or broken expression from exhausting the stack.
    static constexpr int kMaxNesting = 200;

    // Scope guard counting the current depth of '(' and NOT; the destructor undoes the increment
    // even when parsing below throws.
    struct Nested {
        Nested(Parser& p, int pos) : p_(p) {
            if (++p_.nesting_ > kMaxNesting)
                p_.lexer_.fail(pos, mensagens::Texto(mensagens::kFiltroAninhado).arg(kMaxNesting));
        }
        ~Nested() { --p_.nesting_; }
        Parser& p_;
    };

    std::shared_ptr<Expr> notExpr() {
        if (peek().kind == Tok::Not) {
            const Nested nested(*this, take().pos);
            return std::make_shared<Logic>(Logic::Not, std::vector<std::shared_ptr<Expr>>{notExpr()});
        }
        return primary();
    }

    std::shared_ptr<Expr> primary() {
        if (peek().kind == Tok::LParen) {
            // The depth is counted from the '(' position, so an over-deep expression is reported
            // at the parenthesis that crossed the limit.
            const Nested nested(*this, take().pos);
            auto e = orExpr();
            if (peek().kind != Tok::RParen)
                lexer_.fail(peek().pos, mensagens::Texto(mensagens::kFiltroEsperadoParentese).arg(show(peek())));
            take();
            return e;
        }
        // Without a parenthesis, a primary must start with an operand followed by IS [NOT] NULL or
        // a comparison operator; a bare field or literal is an error.
        Operand a = operand();
        if (peek().kind == Tok::Is) {
            take();
            bool neg = false;
            if (peek().kind == Tok::Not) {
                take();
                neg = true;
            }
            if (peek().kind != Tok::Null) lexer_.fail(peek().pos, mensagens::Texto(mensagens::kFiltroEsperadoNull));
            take();
            return std::make_shared<IsNull>(a.node, neg);
        }
        // A leading "-" is only valid as a sign inside operand(), so it cannot act as a comparison
        // operator.
        if (peek().kind != Tok::Op || peek().text == QLatin1String("-"))
            lexer_.fail(peek().pos, mensagens::Texto(mensagens::kFiltroEsperadaComparacao).arg(show(peek())));
        const Token op = take();
        Operand b = operand();
        // A literal takes the type of the field it is compared with.
        bool textual = false;
        // When exactly one side is a field, the other side is converted to the field's type and
        // the field's type decides textual comparison; two fields are textual only if both are
        // string types, and two literals only if both were quoted texts.
        if (a.field && !b.field) { b.node = convert(b, a.ref, op.pos); textual = isStringType(a.ref.type); }
        else if (b.field && !a.field) { a.node = convert(a, b.ref, op.pos); textual = isStringType(b.ref.type); }
        else if (a.field && b.field) textual = isStringType(a.ref.type) && isStringType(b.ref.type);
        else textual = a.isText && b.isText;
        return std::make_shared<Compare>(op.text, a.node, b.node, textual);
    }

    struct Operand {
        std::shared_ptr<Expr> node;
        bool field = false, isText = false;
        FieldRef ref;
        Variant value;
        int pos = 0;
    };

    // Consumes exactly one operand; "- 5" is read as a negative number, while a minus before
    // anything else is an error.
    Operand operand() {
        Operand o;
        const Token t = take();
        o.pos = t.pos;
        switch (t.kind) {
        case Tok::Ident:
            o.ref = resolve_(t.text);
            o.field = true;
            o.node = std::make_shared<FieldNode>(o.ref);
            return o;
        case Tok::Text:
            o.isText = true;
            o.value = Variant(t.text);
            break;
        case Tok::Number:
            o.value = number(t.text, false, t.pos);
            break;
        case Tok::Op:
            if (t.text == QLatin1String("-") && peek().kind == Tok::Number) {
                o.value = number(take().text, true, t.pos);
                break;
            }
            lexer_.fail(t.pos, mensagens::Texto(mensagens::kFiltroEsperadoOperando).arg(show(t)));
        case Tok::True: o.value = Variant(true); break;
        case Tok::False: o.value = Variant(false); break;
        case Tok::Null: o.value = Variant::Null(); break;
        default: lexer_.fail(t.pos, mensagens::Texto(mensagens::kFiltroEsperadoOperando).arg(show(t)));
        }
        o.node = std::make_shared<Literal>(o.value);
        return o;
    }

    Variant number(const String& text, bool negative, int pos) const {
        bool ok = false;
        if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e'), Qt::CaseInsensitive)) {
            const qint64 i = text.toLongLong(&ok);
            if (ok) return i >= INT32_MIN && i <= INT32_MAX ? Variant(static_cast<int>(negative ? -i : i))
                                                             : Variant(static_cast<int64_t>(negative ? -i : i));
        }
        const double d = text.toDouble(&ok);
        if (!ok) lexer_.fail(pos, mensagens::Texto(mensagens::kFiltroNumero).arg(text));
        return Variant(negative ? -d : d);
    }

    // Only quoted text is converted; numbers, booleans and NULL keep their node, and any field
    // type not handled below keeps the text unchanged.
    std::shared_ptr<Expr> convert(const Operand& lit, const FieldRef& f, int pos) const {
        const Variant& v = lit.value;
        if (v.IsEmptyOrNull() || !v.IsString()) return lit.node;
        const String s = v.AsString();
        if (isNumericType(f.type)) {
            double d = 0;
            // Tries the locale-aware conversion first, then falls back to the trimmed text in Qt's
            // C-locale form, so a dot decimal works under either setting.
            if (!rtl::TryStrToFloat(s, d)) {
                bool ok = false;
                d = s.trimmed().toDouble(&ok);
                if (!ok) lexer_.fail(lit.pos, mensagens::Texto(mensagens::kFiltroNaoNumero).arg(s, f.name));
            }
            return std::make_shared<Literal>(Variant(d));
        }
        if (isDateType(f.type)) {
            rtl::TDateTime d = 0;
            if (!TryTextToDateTime(s, d)) lexer_.fail(lit.pos, mensagens::Texto(mensagens::kFiltroNaoData).arg(s, f.name));
            return std::make_shared<Literal>(Variant::FromDate(d));
        }
        // Accepts only "true" or "false" after trimming, ignoring case; any other text against a
        // boolean field fails.
        if (f.type == ftBoolean) {
            const String t = s.trimmed();
            if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return std::make_shared<Literal>(Variant(true));
            if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) return std::make_shared<Literal>(Variant(false));
            lexer_.fail(lit.pos, mensagens::Texto(mensagens::kFiltroNaoLogico).arg(s, f.name));
        }
        (void)pos;
        return lit.node;
    }

    const String& text_;
    const std::function<FieldRef(const String&)>& resolve_;
    Lexer lexer_;
    std::vector<Token> toks_;
    size_t pos_ = 0;
    int nesting_ = 0;
};

}  // namespace

// Parses either an ISO year-month-day form with an optional time after a space or 'T', or a locale
// date with an optional time after the first space. A time alone leaves the date part at zero.
bool TryTextToDateTime(const String& text, rtl::TDateTime& out) {
    const String t = text.trimmed();
    static const QRegularExpression iso(QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})(?:[ T](.*))?$"));
    String datePart = t, timePart;
    rtl::TDateTime d = 0;
    const auto m = iso.match(t);
    if (m.hasMatch()) {
        if (!rtl::TryEncodeDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), d)) return false;
        timePart = m.captured(4).trimmed();
    } else {
        const int sp = t.indexOf(QLatin1Char(' '));
        if (sp > 0) {
            datePart = t.left(sp);
            timePart = t.mid(sp + 1).trimmed();
        }
        // A text containing the locale time separator and nothing after a space is taken as a time
        // alone, so "13:45" gives that time on the zero date.
        if (datePart.contains(rtl::FormatSettings().TimeSeparator) && timePart.isEmpty()) {
            timePart = datePart;  // a time alone
        } else if (!rtl::TryStrToDate(datePart, d)) {
            return false;
        }
    }
    if (!timePart.isEmpty()) {
        // Time is hours and minutes with optional seconds split on the locale separator; "13:45"
        // gives seconds 0, and out-of-range parts such as minute 60 reject the whole text.
        const QStringList p = timePart.split(rtl::FormatSettings().TimeSeparator);
        if (p.size() < 2 || p.size() > 3) return false;
        bool ok1 = false, ok2 = false, ok3 = true;
        const int h = p[0].toInt(&ok1), mi = p[1].toInt(&ok2), s = p.size() == 3 ? p[2].toInt(&ok3) : 0;
        if (!ok1 || !ok2 || !ok3 || h > 23 || mi > 59 || s > 59 || h < 0 || mi < 0 || s < 0) return false;
        d = rtl::CombineDateTime(d, rtl::EncodeTime(h, mi, s, 0));
    }
    // The output is written only on success and stays untouched on every failure path.
    out = d;
    return true;
}

// The returned tree holds no reference to the text or the resolver, so it can be kept and
// evaluated after both are gone.
std::shared_ptr<Expr> Parse(const String& text, const std::function<FieldRef(const String& name)>& resolve) {
    return Parser(text, resolve).Run();
}

bool Accepts(const Expr& e, const std::function<Variant(int slot)>& read, TFilterOptions options) {
    const Variant v = e.Eval(read, options);
    // A null result rejects the record, the same as false.
    return !v.IsEmptyOrNull() && v.AsBoolean();
}

}  // namespace data::filter
