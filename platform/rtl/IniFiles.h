// INI files with the semantics of the original platform's profile files:
// section and key names match without regard to case, values come back as
// written (inner blanks and backslashes kept), CR LF and LF both accepted,
// a missing file reads as empty. Every write goes to disk at once.
#pragma once

#include "SysUtils.h"
#include <QStringList>

namespace rtl {

class TIniFile {
public:
    explicit TIniFile(const String& fileName);
    ~TIniFile() = default;

    const String& FileName() const { return fileName_; }

    String ReadString(const String& section, const String& ident, const String& def) const;
    int ReadInteger(const String& section, const String& ident, int def) const;
    bool ReadBool(const String& section, const String& ident, bool def) const;
    void WriteString(const String& section, const String& ident, const String& value);
    void WriteInteger(const String& section, const String& ident, int value);
    void WriteBool(const String& section, const String& ident, bool value);

    bool SectionExists(const String& section) const;
    bool ValueExists(const String& section, const String& ident) const;
    QStringList ReadSections() const;
    QStringList ReadSection(const String& section) const;        // key names
    QStringList ReadSectionValues(const String& section) const;  // "key=value"
    void EraseSection(const String& section);
    void DeleteKey(const String& section, const String& ident);

private:
    QStringList load() const;
    void save(const QStringList& lines);
    // Index of the section header line, or -1.
    static int findSection(const QStringList& lines, const String& section);
    static bool parseKey(const QString& line, QString& key, QString& value);

    String fileName_;
};

}  // namespace rtl
