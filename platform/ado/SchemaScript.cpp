/*
 * Translates a server schema script into statements the embedded engine runs. Script tokenizes the
 * whole text once, and translate cuts the tokens into statements at top-level semicolons and
 * batch-end lines. statement then checks each statement's shape and either drops it, replaces it
 * with new statements for sequences, or copies its original text with a sorted list of edits
 * applied. Positions come from each token's text pointing into text_, and a statement outside the
 * accepted forms throws EOleException showing its first 60 characters.
 */
#include "ado/SchemaScript.h"

#include "ado/MensagensAdo.h"
#include "ado/SqlLexer.h"

#include <algorithm>
#include <vector>

namespace ado::sql {

using mensagens::Texto;
using rtl::String;

namespace {

[[noreturn]] void fail(const String& msg) { throw rtl::EOleException(msg); }

// The table NEXTVAL draws from: a sequence's last value, by name.
const char* const kTabelaSequencias =
    "CREATE TABLE IF NOT EXISTS ox_sequencia (\n"
    "  nome  TEXT PRIMARY KEY COLLATE NOCASE,\n"
    "  valor INTEGER NOT NULL DEFAULT 0\n"
    ")";

class Script {
public:
    Script(const String& text, Dialect dialect, const String& schema) : text_(text), dialect_(dialect), schema_(schema) {
        Tokenize(text_, tokens_);
    }

    QStringList translate() {
        QStringList out;
        int from = 0, depth = 0;
        // Runs one past the last token, so the text after the final separator is emitted as a
        // statement too.
        for (int i = 0; i <= tokens_.size(); ++i) {
            const bool end = i == tokens_.size();
            if (!end) {
                const Token& k = tokens_[i];
                if (k.isOp("(")) ++depth;
                else if (k.isOp(")")) --depth;
                // A GO word for SQL Server or a "/" for Oracle ends a batch only when it stands
                // alone on its line and outside any parentheses.
                const bool batchEnd = dialect_ == Dialect::SqlServer ? k.isWord("GO") : k.isOp("/");
                const bool separator = depth == 0 && (k.isOp(";") || (batchEnd && aloneOnLine(k)));
                if (!separator) continue;
            }
            // Two separators in a row give no statement. The text runs up to the start of the
            // separator, so the separator itself is never copied.
            if (i > from) statement(from, i, end ? text_.size() : start(tokens_[i]), out);
            from = i + 1;
        }
        return out;
    }

private:
    struct Edit {
        qsizetype from, to;  // the script's text [from, to) ...
        String text;         // ... becomes this
    };

    // Where a token's text begins and ends in the script (a quoted one with its quotes).
    qsizetype start(const Token& k) const {
        const qsizetype p = k.text.constData() - text_.constData();
        // A token whose text is empty or lies outside text_ cannot be placed, and the statement is
        // refused. This includes an empty quoted string and a quoted token with doubled quotes,
        // which the lexer copies.
        if (k.text.isEmpty() || p < 0 || p > text_.size()) fail(Texto(mensagens::kInstrucaoDeEsquema).arg(k.text));
        // The lexer's text for a quoted token excludes its quotes, so start steps back one
        // character and end adds two.
        return k.kind == Tok::String || k.kind == Tok::QuotedIdent ? p - 1 : p;
    }
    qsizetype end(const Token& k) const {
        return start(k) + k.text.size() + (k.kind == Tok::String || k.kind == Tok::QuotedIdent ? 2 : 0);
    }

    // A "GO" or "/" line, which ends a batch in the servers' script tools.
    bool aloneOnLine(const Token& k) const {
        // Only words and operators qualify. Every other character from the previous newline to the
        // next one must be white space.
        if (k.kind != Tok::Word && k.kind != Tok::Op) return false;
        const qsizetype a = start(k), b = end(k);
        for (qsizetype p = a - 1; p >= 0 && text_[p] != QLatin1Char('\n'); --p)
            if (!text_[p].isSpace()) return false;
        for (qsizetype p = b; p < text_.size() && text_[p] != QLatin1Char('\n'); ++p)
            if (!text_[p].isSpace()) return false;
        return true;
    }

    bool ownSchema(const String& name) const { return name.compare(schema_, Qt::CaseInsensitive) == 0; }
    // The Token form also needs a name token before it compares the text case-insensitively.
    bool ownSchema(const Token& k) const { return k.isName() && ownSchema(k.text); }

    // The statement in tokens [from, to), whose text ends at textEnd.
    void statement(int from, int to, qsizetype textEnd, QStringList& out) {
        const Tokens t = tokens_.mid(from, to - from);
        const qsizetype textStart = start(t[0]);
        // head is used only in error messages: the statement with its white space collapsed, cut
        // to 60 characters plus "...".
        String head = text_.mid(textStart, textEnd - textStart).simplified();
        if (head.size() > 60) head = head.left(60) + QStringLiteral("...");
        auto refuse = [&]() -> void { fail(Texto(mensagens::kInstrucaoDeEsquema).arg(head)); };
        const int n = int(t.size());
        auto word = [&](int i, const char* w) { return i < n && t[i].isWord(w); };

        if (dialect_ == Dialect::SqlServer && word(0, "IF")) {
            // IF SCHEMA_ID('x') IS NULL EXEC('CREATE SCHEMA x')
            if (n == 11 && word(1, "SCHEMA_ID") && t[2].isOp("(") && t[3].kind == Tok::String && ownSchema(t[3].text) &&
                t[4].isOp(")") && word(5, "IS") && word(6, "NULL") && (word(7, "EXEC") || word(7, "EXECUTE")) && t[8].isOp("(") &&
                t[9].kind == Tok::String && t[10].isOp(")"))
                return;
            refuse();
        }
        if (!word(0, "CREATE")) refuse();
        if (dialect_ == Dialect::SqlServer && word(1, "SCHEMA") && n == 3 && ownSchema(t[2])) return;
        if (dialect_ == Dialect::Oracle && word(1, "SEQUENCE")) {
            sequence(t, refuse, out);
            return;
        }
        // kind is the index of the object keyword: 2 after CREATE UNIQUE, 1 otherwise, so CREATE
        // UNIQUE INDEX passes and CREATE UNIQUE VIEW is refused.
        const int kind = word(1, "UNIQUE") ? 2 : 1;
        if (!word(kind, "TABLE") && !word(kind, "INDEX") && !(kind == 1 && word(1, "VIEW"))) refuse();

        std::vector<Edit> edits;
        // Each own-schema prefix is removed by an edit from the schema token up to the name's
        // start. A schema token preceded by "." belongs to a longer dotted name and is left alone.
        // With schema s, "CREATE TABLE s.t (...)" becomes "CREATE TABLE t (...)".
        for (int i = 0; i + 2 < n; ++i)
            if (ownSchema(t[i]) && t[i + 1].isOp(".") && t[i + 2].isName() && !(i > 0 && t[i - 1].isOp(".")))
                edits.push_back({start(t[i]), start(t[i + 2]), String()});
        if (word(1, "TABLE")) {
            for (int i = 2; i < n; ++i) {
                // Oracle's length semantics: the engine counts characters.
                if (dialect_ == Dialect::Oracle && i + 2 < n && t[i].kind == Tok::Number && t[i - 1].isOp("(") &&
                    (t[i + 1].isWord("CHAR") || t[i + 1].isWord("BYTE")) && t[i + 2].isOp(")"))
                    edits.push_back({end(t[i]), start(t[i + 2]), String()});
                if (dialect_ == Dialect::SqlServer && t[i].isWord("IDENTITY")) identity(t, i, refuse, edits);
            }
        }
        // Edits are applied in order of their start, copying the untouched text between them. They
        // must not overlap, since each copy resumes where the previous edit ended.
        std::sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.from < b.from; });
        String sql;
        qsizetype at = textStart;
        for (const Edit& e : edits) {
            sql += QStringView(text_).mid(at, e.from - at);
            sql += e.text;
            at = e.to;
        }
        sql += QStringView(text_).mid(at, textEnd - at);
        while (!sql.isEmpty() && sql.back().isSpace()) sql.chop(1);
        out << sql;
    }

    // CREATE SEQUENCE name [START WITH n] [INCREMENT BY 1] and options that change nothing here.
    template <class Refuse>
    void sequence(const Tokens& t, Refuse refuse, QStringList& out) {
        const int n = int(t.size());
        int i = 2;
        if (i + 2 < n && ownSchema(t[i]) && t[i + 1].isOp(".")) i += 2;
        if (i >= n || !t[i].isName()) refuse();
        const String name = t[i++].text;
        // Reads an optionally negative integer at j and moves j past it. A missing number or one
        // that is not an integer, such as 1.5, refuses the statement. For example, START WITH -5
        // stores -6.
        auto integer = [&](int& j) {
            const bool minus = j < n && t[j].isOp("-");
            if (minus) ++j;
            bool ok = false;
            const qint64 v = j < n && t[j].kind == Tok::Number ? t[j].text.toLongLong(&ok) : 0;
            if (!ok) refuse();
            ++j;
            return minus ? -v : v;
        };
        qint64 first = 1;
        while (i < n) {
            const Token& k = t[i++];
            if (k.isWord("START") && i < n && t[i].isWord("WITH")) {
                ++i;
                first = integer(i);
            } else if (k.isWord("INCREMENT") && i < n && t[i].isWord("BY")) {
                ++i;
                if (integer(i) != 1) refuse();
            } else if (k.isWord("CACHE")) {
                integer(i);
            } else if (!(k.isWord("NOCACHE") || k.isWord("NOCYCLE") || k.isWord("ORDER") || k.isWord("NOORDER") ||
                         k.isWord("NOMINVALUE") || k.isWord("NOMAXVALUE"))) {
                refuse();
            }
        }
        out << QString::fromLatin1(kTabelaSequencias)
            << QStringLiteral("INSERT INTO ox_sequencia(nome, valor) VALUES(%1, %2)").arg(QuoteString(name)).arg(first - 1);
    }

    // col INT IDENTITY(1,1) PRIMARY KEY: the engine's own counting key, which never hands out a number twice.
    template <class Refuse>
    void identity(const Tokens& t, int id, Refuse refuse, std::vector<Edit>& edits) {
        const int n = int(t.size());
        // The column's definition: from the comma (or parenthesis) before it to the one after it.
        int first = id, depth = 0;
        // Walking backward, ")" raises the depth and "(" lowers it, so commas inside an earlier
        // nested parenthesis do not stop the search.
        while (first > 0 && !(depth == 0 && (t[first - 1].isOp(",") || t[first - 1].isOp("(")))) {
            if (t[first - 1].isOp(")")) ++depth;
            else if (t[first - 1].isOp("(")) --depth;
            --first;
        }
        int last = id;
        depth = 0;
        while (last + 1 < n && !(depth == 0 && (t[last + 1].isOp(",") || t[last + 1].isOp(")")))) {
            if (t[last + 1].isOp("(")) ++depth;
            else if (t[last + 1].isOp(")")) --depth;
            ++last;
        }
        static const char* const inteiros[] = {"INT", "INTEGER", "BIGINT", "SMALLINT", "TINYINT"};
        const bool integerType =
            id == first + 2 && std::any_of(std::begin(inteiros), std::end(inteiros), [&](const char* w) { return t[first + 1].isWord(w); });
        int close = id;
        if (id + 1 < n && t[id + 1].isOp("(")) {
            close = MatchParen(t, id + 1);
            // Only (1,1) passes: the closing parenthesis must sit exactly five tokens on, with 1
            // on each side of the comma. A missing match, where MatchParen returns -1, fails the
            // same test.
            if (close != id + 5 || t[id + 2].text != QLatin1String("1") || !t[id + 3].isOp(",") || t[id + 4].text != QLatin1String("1"))
                refuse();
        }
        int key = -1;
        for (int j = first; j < last; ++j)
            if (t[j].isWord("PRIMARY") && t[j + 1].isWord("KEY")) key = j + 1;
        if (!integerType || key < 0) refuse();
        // The three edits replace the type word with INTEGER, delete everything from the end of
        // the type through IDENTITY and its parentheses, and insert AUTOINCREMENT right after KEY.
        // The second edit starts where the first ends, so the two do not overlap.
        edits.push_back({start(t[first + 1]), end(t[first + 1]), QStringLiteral("INTEGER")});
        edits.push_back({end(t[id - 1]), end(t[close]), String()});
        edits.push_back({end(t[key]), end(t[key]), QStringLiteral(" AUTOINCREMENT")});
    }

    const String text_;
    const Dialect dialect_;
    const String schema_;
    Tokens tokens_;
};

}  // namespace

QStringList TranslateSchemaScript(const String& script, Dialect dialect, const String& schema) {
    // A tokenizer error, such as an unclosed quote or comment, throws before any statement is
    // produced.
    return Script(script, dialect, schema).translate();
}

}  // namespace ado::sql
