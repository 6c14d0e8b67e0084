/*
 * Parses OLE DB init strings into an ordered list of key/value pairs and pulls the init string out
 * of a .udl file. Parse walks the text once, reading a key up to '=', then a quoted or plain
 * value, and stores each pair through Set. Has, Value, Set and Remove scan items_ linearly and
 * compare keys without regard to case. ReadUdlFile decodes the file's bytes, finds the first entry
 * line in the [oledb] section, checks it with Parse, and returns the line itself as text.
 */
#include "Udl.h"
#include "ado/MensagensAdo.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>

#include <cerrno>
#include <cstring>

namespace ado {

using mensagens::Texto;

using rtl::String;

namespace {

[[noreturn]] void malformed(const String& text, const String& why) {
    Q_UNUSED(text);  // never echoed: it may hold a password
    throw rtl::EOleException(Texto(mensagens::kTextoInicializacaoInvalido).arg(why));
}

}  // namespace

TInitString TInitString::Parse(const String& text) {
    TInitString out;
    const int n = text.size();
    int i = 0;
    auto skipBlanks = [&] { while (i < n && text[i].isSpace()) ++i; };
    while (i < n) {
        skipBlanks();
        if (i >= n) break;
        // Empty segments such as ";;" or a trailing ';' are skipped.
        if (text[i] == QLatin1Char(';')) { ++i; continue; }
        const int eq = text.indexOf(QLatin1Char('='), i);
        const int semi = text.indexOf(QLatin1Char(';'), i);
        // A ';' before the next '=' means a key with no value: "a;b=1" fails here, because semi is
        // 1 and eq is 3.
        if (eq < 0 || (semi >= 0 && semi < eq)) malformed(text, Texto(mensagens::kChaveSemValor));
        const String key = text.mid(i, eq - i).trimmed();
        if (key.isEmpty()) malformed(text, Texto(mensagens::kValorSemChave));
        i = eq + 1;
        skipBlanks();
        String value;
        if (i < n && (text[i] == QLatin1Char('\'') || text[i] == QLatin1Char('"'))) {
            const QChar q = text[i++];
            bool closed = false;
            while (i < n) {
                if (text[i] == q) {
                    // A doubled quote stands for one quote character, so 'a''b' reads as a'b. The
                    // other quote kind needs no escape.
                    if (i + 1 < n && text[i + 1] == q) { value += q; i += 2; continue; }
                    ++i;
                    closed = true;
                    break;
                }
                value += text[i++];
            }
            if (!closed) malformed(text, Texto(mensagens::kAspasSemFim));
            skipBlanks();
            // After the closing quote only blanks may follow before the next ';' or the end of the
            // text.
            if (i < n && text[i] != QLatin1Char(';')) malformed(text, Texto(mensagens::kTextoAposAspas));
        } else {
            // An unquoted value runs to the next ';' and is trimmed, so it cannot hold a ';'. semi
            // was found from the key's start but lies after eq, because the check above rejected
            // any earlier ';'.
            const int end = semi < 0 ? n : semi;
            value = text.mid(i, end - i).trimmed();
            i = end;
        }
        // A repeated key overwrites the earlier value and keeps its first position.
        out.Set(key, value);
    }
    return out;
}

bool TInitString::Has(const String& key) const {
    for (const auto& kv : items_)
        if (kv.first.compare(key, Qt::CaseInsensitive) == 0) return true;
    return false;
}

String TInitString::Value(const String& key) const {
    for (const auto& kv : items_)
        if (kv.first.compare(key, Qt::CaseInsensitive) == 0) return kv.second;
    return String();
}

void TInitString::Set(const String& key, const String& value) {
    for (auto& kv : items_)
        if (kv.first.compare(key, Qt::CaseInsensitive) == 0) { kv.second = value; return; }
    items_.append({key, value});
}

void TInitString::Remove(const String& key) {
    items_.removeIf([&](const auto& kv) { return kv.first.compare(key, Qt::CaseInsensitive) == 0; });
}

static String decodeUdl(const QByteArray& raw) {
    if (raw.startsWith("\xFF\xFE")) return QStringDecoder(QStringDecoder::Utf16LE).decode(raw.mid(2));
    if (raw.startsWith("\xFE\xFF")) return QStringDecoder(QStringDecoder::Utf16BE).decode(raw.mid(2));
    if (raw.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(raw.mid(3));
    // UTF-16LE without a BOM: ASCII text with every second byte zero.
    if (raw.size() >= 4 && raw.size() % 2 == 0 && raw[1] == '\0' && raw[3] == '\0')
        return QStringDecoder(QStringDecoder::Utf16LE).decode(raw);
    QStringDecoder utf8(QStringDecoder::Utf8);
    const String s = utf8.decode(raw);
    if (!utf8.hasError()) return s;
    // Latin-1 decodes any byte sequence, so this fallback never fails.
    return QString::fromLatin1(raw);  // an ANSI file from an old editor
}

String ReadUdlFile(const String& fileName) {
    if (fileName.trimmed().isEmpty() || !QFile::exists(fileName))
        throw rtl::EOleException(Texto(mensagens::kUdlNaoEncontrado).arg(fileName));
    const std::optional<QByteArray> whole = rtl::ReadFileBytes(fileName);  // read at every connection's opening
    if (!whole) {
        // errno is saved before the QFile calls below can overwrite it.
        const int err = errno;
        QFile f(fileName);  // for the system's own words on why
        const bool opened = f.open(QIODevice::ReadOnly);
        throw rtl::EOleException(Texto(mensagens::kUdlIlegivel)
                                     .arg(fileName, opened ? QString::fromLocal8Bit(std::strerror(err)) : f.errorString()));
    }
    const QByteArray& raw = *whole;
    const String text = decodeUdl(raw);
    bool inSection = false;
    static const QRegularExpression endOfLine(QStringLiteral("\r\n|\n|\r"));  // read at every connection's opening
    for (String line : text.split(endOfLine)) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';'))) continue;
        if (line.startsWith(QLatin1Char('['))) {
            inSection = line.compare(QStringLiteral("[oledb]"), Qt::CaseInsensitive) == 0;
            continue;
        }
        // The search stops at the first entry line outside [oledb]. An entry line that comes
        // before the [oledb] header therefore ends in the "no oledb" error.
        if (!inSection) break;
        try {
            TInitString::Parse(line);  // checked here so the error names the file
        } catch (const rtl::Exception& e) {
            throw rtl::EOleException(Texto(mensagens::kUdlInvalido).arg(fileName, e.Message));
        }
        return line;
    }
    // A zero-byte file gets its own message. Any other file without an [oledb] entry line falls
    // through to the next one.
    if (raw.isEmpty()) throw rtl::EOleException(Texto(mensagens::kUdlVazio).arg(fileName));
    throw rtl::EOleException(
        Texto(mensagens::kUdlSemOledb).arg(fileName));
}

}  // namespace ado
