/*
 * Reads and edits INI-style files by loading the whole file as a list of lines on every call, with
 * no cache. For writes, it edits that list and saves all of it back. load decodes the bytes and
 * splits them into lines. findSection and parseKey then find a header and the key=value lines that
 * follow it, up to the next header. Each write method ends in save, which goes through QSaveFile,
 * so the old file stays in place until commit succeeds. The only state kept is the file name, so
 * changes made to the file by anyone else are seen on the next call.
 */
#include "IniFiles.h"
#include "MensagensRtl.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

namespace rtl {

TIniFile::TIniFile(const String& fileName) : fileName_(fileName) {}

QStringList TIniFile::load() const {
    // A file that is missing or cannot be read gives an empty list, so every lookup falls back to
    // its default and a write creates the file.
    const std::optional<QByteArray> whole = ReadFileBytes(fileName_);  // read before every reconnect
    if (!whole) return {};
    const QByteArray& raw = *whole;
    QString text;
    // FF FE opens UTF-16 text: (size - 2) / 2 code units follow, and an odd last byte is dropped.
    if (raw.startsWith("\xFF\xFE")) {
        text = QString::fromUtf16(reinterpret_cast<const char16_t*>(raw.constData() + 2), (raw.size() - 2) / 2);
    } else {
        // Stateless, so hasError reports only this buffer; any invalid UTF-8 sequence sends the
        // whole file through Latin-1 instead.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        text = utf8.decode(raw);
        if (utf8.hasError()) text = QString::fromLatin1(raw);  // ANSI files from Windows
        // A UTF-8 byte order mark decodes to U+FEFF, which would otherwise stick to the first
        // section name or key.
        if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    }
    // CR LF must become LF before a lone CR does, or each CR LF would turn into two line breaks
    // and a blank line.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = text.split(QLatin1Char('\n'));
    // A file ending in a line break splits with one empty last element. "a\n" gives ["a", ""],
    // trimmed to ["a"], which saves back as "a\r\n", so a load and save cycle does not add a line
    // each time.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

// Each line is written as UTF-8 followed by CR LF, so a file read as UTF-16 or Latin-1 is
// rewritten as UTF-8. Failures throw EInOutError carrying the reason in the users' language.
void TIniFile::save(const QStringList& lines) {
    QSaveFile f(fileName_);
    if (!f.open(QIODevice::WriteOnly))
        throw EInOutError(mensagens::Texto(mensagens::kNaoCriaArquivo).arg(fileName_, mensagens::MotivoArquivo(f)));
    QByteArray out;
    for (const auto& l : lines) out += l.toUtf8() + "\r\n";
    f.write(out);
    // Nothing replaces the existing file unless commit succeeds.
    if (!f.commit())
        throw EInOutError(mensagens::Texto(mensagens::kNaoGravaArquivo).arg(fileName_, mensagens::MotivoArquivo(f)));
}

// A header is any line that, once trimmed, starts with '[' and has a ']'. The name is the text up
// to the first ']', trimmed, and anything after it is ignored: "  [ Main ] x" names "Main".
static bool isSectionHeader(const QString& line, QString* name = nullptr) {
    const QString t = line.trimmed();
    if (!t.startsWith(QLatin1Char('['))) return false;
    const int close = t.indexOf(QLatin1Char(']'));
    if (close < 0) return false;
    if (name) *name = t.mid(1, close - 1).trimmed();
    return true;
}

// The first matching header wins, so when a section is repeated every method sees and edits only
// its first copy.
int TIniFile::findSection(const QStringList& lines, const String& section) {
    QString name;
    for (int i = 0; i < lines.size(); ++i)
        if (isSectionHeader(lines[i], &name) && name.compare(section.trimmed(), Qt::CaseInsensitive) == 0) return i;
    return -1;
}

// The key ends at the first '=', so the value may hold more: "path = a=b" gives key "path" and
// value "a=b". Blank lines, lines starting with ';', and lines without '=' are not keys.
bool TIniFile::parseKey(const QString& line, QString& key, QString& value) {
    const QString t = line.trimmed();
    if (t.isEmpty() || t.startsWith(QLatin1Char(';'))) return false;
    const int eq = line.indexOf(QLatin1Char('='));
    if (eq < 0) return false;
    key = line.left(eq).trimmed();
    value = line.mid(eq + 1).trimmed();
    // A value wholly inside matching quotes comes back without them.
    if (value.size() >= 2 && ((value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"'))) ||
                              (value.startsWith(QLatin1Char('\'')) && value.endsWith(QLatin1Char('\'')))))
        value = value.mid(1, value.size() - 2);
    return true;
}

// The search stops at the next header, and the first matching key returns its value even if the
// key is repeated further down.
String TIniFile::ReadString(const String& section, const String& ident, const String& def) const {
    const QStringList lines = load();
    const int s = findSection(lines, section);
    if (s < 0) return def;
    QString key, value;
    for (int i = s + 1; i < lines.size() && !isSectionHeader(lines[i]); ++i)
        if (parseKey(lines[i], key, value) && key.compare(ident.trimmed(), Qt::CaseInsensitive) == 0) return value;
    return def;
}

// A missing key reads as an empty string, which StrToIntDef rejects, giving def. Hexadecimal such
// as "$10" is accepted.
int TIniFile::ReadInteger(const String& section, const String& ident, int def) const {
    return StrToIntDef(ReadString(section, ident, QString()), def);
}

// Any nonzero integer reads as true, while a non-numeric value gives def.
bool TIniFile::ReadBool(const String& section, const String& ident, bool def) const {
    return ReadInteger(section, ident, def ? 1 : 0) != 0;
}

void TIniFile::WriteString(const String& section, const String& ident, const String& value) {
    QStringList lines = load();
    int s = findSection(lines, section);
    // The value is written as given, without quotes. parseKey drops one pair of matching outer
    // quotes on reading, so a value wrapped in quotes comes back changed.
    const QString entry = ident.trimmed() + QLatin1Char('=') + value;
    if (s < 0) {
        // A new section is parted from the text before it by one blank line, unless the file is
        // empty or already ends blank.
        if (!lines.isEmpty() && !lines.last().trimmed().isEmpty()) lines << QString();
        lines << QLatin1Char('[') + section.trimmed() + QLatin1Char(']') << entry;
        save(lines);
        return;
    }
    QString key, v;
    int last = s;
    for (int i = s + 1; i < lines.size() && !isSectionHeader(lines[i]); ++i) {
        if (parseKey(lines[i], key, v) && key.compare(ident.trimmed(), Qt::CaseInsensitive) == 0) {
            lines[i] = entry;
            save(lines);
            return;
        }
        // Blank lines are not counted, so the new key goes right after the section's last
        // non-blank line, and the blank lines that part it from the next section stay after it.
        if (!lines[i].trimmed().isEmpty()) last = i;
    }
    lines.insert(last + 1, entry);
    save(lines);
}

void TIniFile::WriteInteger(const String& section, const String& ident, int value) {
    WriteString(section, ident, QString::number(value));
}

void TIniFile::WriteBool(const String& section, const String& ident, bool value) {
    WriteString(section, ident, value ? QStringLiteral("1") : QStringLiteral("0"));
}

// SectionExists reloads the file like every other query.
bool TIniFile::SectionExists(const String& section) const { return findSection(load(), section) >= 0; }

// ValueExists reuses ReadSection's key list, so a key counts as present even if its value is
// empty.
bool TIniFile::ValueExists(const String& section, const String& ident) const {
    const QStringList keys = ReadSection(section);
    for (const auto& k : keys)
        if (k.compare(ident.trimmed(), Qt::CaseInsensitive) == 0) return true;
    return false;
}

QStringList TIniFile::ReadSections() const {
    QStringList out;
    QString name;
    for (const auto& l : load())
        if (isSectionHeader(l, &name)) out << name;
    return out;
}

QStringList TIniFile::ReadSection(const String& section) const {
    QStringList out;
    const QStringList lines = load();
    const int s = findSection(lines, section);
    if (s < 0) return out;
    QString key, value;
    for (int i = s + 1; i < lines.size() && !isSectionHeader(lines[i]); ++i)
        if (parseKey(lines[i], key, value)) out << key;
    return out;
}

QStringList TIniFile::ReadSectionValues(const String& section) const {
    QStringList out;
    const QStringList lines = load();
    const int s = findSection(lines, section);
    if (s < 0) return out;
    QString key, value;
    for (int i = s + 1; i < lines.size() && !isSectionHeader(lines[i]); ++i)
        if (parseKey(lines[i], key, value)) out << key + QLatin1Char('=') + value;
    return out;
}

// EraseSection removes the header and every line up to the next header or the end, including
// comments and blank lines in between.
void TIniFile::EraseSection(const String& section) {
    QStringList lines = load();
    const int s = findSection(lines, section);
    if (s < 0) return;
    int e = s + 1;
    while (e < lines.size() && !isSectionHeader(lines[e])) ++e;
    lines.erase(lines.begin() + s, lines.begin() + e);
    save(lines);
}

// Only the first matching key line goes; the file is saved only when one is found.
void TIniFile::DeleteKey(const String& section, const String& ident) {
    QStringList lines = load();
    const int s = findSection(lines, section);
    if (s < 0) return;
    QString key, value;
    for (int i = s + 1; i < lines.size() && !isSectionHeader(lines[i]); ++i)
        if (parseKey(lines[i], key, value) && key.compare(ident.trimmed(), Qt::CaseInsensitive) == 0) {
            lines.removeAt(i);
            save(lines);
            return;
        }
}

}  // namespace rtl
