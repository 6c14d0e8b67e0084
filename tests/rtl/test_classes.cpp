/*
 * Tests the rtl string list and stream classes through what they can be seen to do: text, comma
 * and delimited conversion, name=value lookup, sorting with duplicate rules, bounds errors and
 * their messages, object tags, change notification, loading and saving files with encoding
 * detection, and the memory, file and string streams. Each test builds its own list or stream, and
 * most check it against a table of inputs, so a failing case reports the input that caused it. The
 * helpers in the anonymous namespace turn a list into a QStringList and read or write raw file
 * bytes, so expectations compare plain Qt values.
 */
#include "rtl/Classes.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QTemporaryDir>

using namespace rtl;

namespace {

// Lets every check compare against a plain QStringList literal instead of walking the list item by
// item.
QStringList items(const TStrings& l) { return l.ToStringList(); }

// Uses EXPECT rather than ASSERT because gtest's ASSERT macros can only be used in functions
// returning void; a failed open marks the test failed and readAll then gives empty bytes.
QByteArray fileBytes(const QString& name) {
    QFile f(name);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

// ASSERT_TRUE returns only from this helper, not from the calling test, which goes on to load
// whatever the file holds.
void writeBytes(const QString& name, const QByteArray& bytes) {
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

}  // namespace

// Text ends every line with CR LF, the last one included, while SetText accepts CR LF, LF or a
// lone CR; a final break adds no empty last line, so "\n" gives one empty line and "" gives none.
TEST(TStrings, TextJoinsWithCrLfAndSplitsOnAnyLineBreak) {
    TStringList l;
    l.Add(QStringLiteral("a"));
    l.Add(QStringLiteral("b"));
    EXPECT_EQ(l.Text(), QStringLiteral("a\r\nb\r\n"));

    // "a\r\n\r\n" shows that only the final break is dropped: the empty line between the two
    // breaks stays.
    const struct { const char* text; QStringList lines; } cases[] = {
        {"x\r\ny\nz", {"x", "y", "z"}},
        {"a\r\n\r\n", {"a", ""}},
        {"a\rb", {"a", "b"}},
        {"\n", {""}},
        {"", {}},
    };
    for (const auto& c : cases) {
        // The same list is reused for every case, so each SetText must replace the earlier
        // contents, not append to them.
        l.SetText(QString::fromUtf8(c.text));
        EXPECT_EQ(items(l), c.lines) << c.text;
    }
}

// CommaText quotes an item that holds a space or a quote, doubling the quote, but writes an empty
// item bare; the exception is a list whose only item is empty, written as "" so it differs from an
// empty list.
TEST(TStrings, CommaTextQuotesAndParses) {
    TStringList l;
    l.SetStringList({"a", "b c", "d\"e", ""});
    EXPECT_EQ(l.CommaText(), QStringLiteral("a,\"b c\",\"d\"\"e\","));
    l.SetStringList({""});
    EXPECT_EQ(l.CommaText(), QStringLiteral("\"\""));

    // Unquoted spaces split items as commas do, spaces around a comma are dropped, a trailing or
    // leading comma yields an empty item, and an unclosed quote takes the rest of the text.
    const struct { const char* text; QStringList parsed; } cases[] = {
        {"a,b,", {"a", "b", ""}},
        {" a b ", {"a", "b"}},
        {"\"a,b\" , c", {"a,b", "c"}},
        {"\"x\"\"y\"", {"x\"y"}},
        {"\"open", {"open"}},
        {",a", {"", "a"}},
        {"", {}},
    };
    for (const auto& c : cases) {
        l.SetCommaText(QString::fromUtf8(c.text));
        EXPECT_EQ(items(l), c.parsed) << c.text;
    }
}

// Without StrictDelimiter, spaces still split items under a custom delimiter; with it on, spaces
// stay inside the item and DelimitedText writes such items unquoted.
TEST(TStrings, DelimitedTextWithOwnDelimiterAndStrictMode) {
    TStringList l;
    l.Delimiter = QLatin1Char(';');
    l.QuoteChar = QLatin1Char('\'');
    l.SetDelimitedText(QStringLiteral("a b;'c;d';e"));
    EXPECT_EQ(items(l), QStringList({"a", "b", "c;d", "e"}));
    l.StrictDelimiter = true;
    l.SetDelimitedText(QStringLiteral(" a b ;c"));
    EXPECT_EQ(items(l), QStringList({" a b ", "c"}));
    EXPECT_EQ(l.DelimitedText(), QStringLiteral(" a b ;c"));
    // CommaText keeps to its own rules whatever the list's delimiter.
    EXPECT_EQ(l.CommaText(), QStringLiteral("\" a b \",c"));
    // Calling CommaText must leave the list's own Delimiter as it was.
    EXPECT_EQ(l.Delimiter, QLatin1Char(';'));
}

// Names are matched without case and split at the first '=', so "b=x=y" has the value "x=y"; a
// line without '=' has no name and no value. SetValues replaces an existing entry in place,
// keeping the case of its name, appends a new entry at the end, and removes the entry when given
// an empty value.
TEST(TStrings, NamesAndValues) {
    TStringList l;
    l.SetStringList({"A=1", "b=x=y", "plain"});
    EXPECT_EQ(l.Values(QStringLiteral("a")), QStringLiteral("1"));
    EXPECT_EQ(l.Values(QStringLiteral("B")), QStringLiteral("x=y"));
    EXPECT_EQ(l.Values(QStringLiteral("plain")), QString());
    EXPECT_EQ(l.Names(1), QStringLiteral("b"));
    EXPECT_EQ(l.Names(2), QString());
    EXPECT_EQ(l.ValueFromIndex(2), QString());
    l.SetValues(QStringLiteral("c"), QStringLiteral("3"));
    l.SetValues(QStringLiteral("A"), QStringLiteral("9"));
    l.SetValues(QStringLiteral("b"), QString());
    EXPECT_EQ(items(l), QStringList({"A=9", "plain", "c=3"}));
}

// A new list compares without case; SetCaseSensitive(true) makes IndexOf match exactly.
TEST(TStringList, IndexOfAndCaseSensitivity) {
    TStringList l;
    l.SetStringList({"Alpha", "beta"});
    EXPECT_EQ(l.IndexOf(QStringLiteral("ALPHA")), 0);
    EXPECT_EQ(l.IndexOf(QStringLiteral("gamma")), -1);
    l.SetCaseSensitive(true);
    EXPECT_EQ(l.IndexOf(QStringLiteral("ALPHA")), -1);
    EXPECT_EQ(l.IndexOf(QStringLiteral("beta")), 1);
}

// Sorting ignores case by default, so "C" comes after "b". With the default dupIgnore, adding an
// equal string returns the index it already has and adds nothing. After "ab" is added the list is
// a, ab, b, C, so Find of "c" gives 3, and Find of "bb" fails but sets idx to 3, the place it
// would go. Positional Insert and SetStrings throw on a sorted list.
TEST(TStringList, SortedListsAndDuplicates) {
    TStringList l;
    l.SetStringList({"b", "C", "a"});
    l.SetSorted(true);
    EXPECT_EQ(items(l), QStringList({"a", "b", "C"}));
    EXPECT_EQ(l.Add(QStringLiteral("B")), 1);  // dupIgnore: the existing index
    EXPECT_EQ(l.Count(), 3);
    EXPECT_EQ(l.Add(QStringLiteral("ab")), 1);
    int idx = -1;
    EXPECT_TRUE(l.Find(QStringLiteral("c"), idx));
    EXPECT_EQ(idx, 3);
    EXPECT_FALSE(l.Find(QStringLiteral("bb"), idx));
    EXPECT_EQ(idx, 3);
    EXPECT_THROW(l.Insert(0, QStringLiteral("z")), EListError);
    EXPECT_THROW(l.SetStrings(0, QStringLiteral("z")), EListError);
    // dupError throws on an equal string; dupAccept adds it, taking the count from 4 to 5.
    l.Duplicates = dupError;
    EXPECT_THROW(l.Add(QStringLiteral("A")), EListError);
    l.Duplicates = dupAccept;
    l.Add(QStringLiteral("A"));
    EXPECT_EQ(l.Count(), 5);

    // With case sensitivity on, Sort keeps the alphabetical order and puts the lowercase letter
    // before its uppercase form, not the code-point order A B a b.
    TStringList cs;
    cs.SetCaseSensitive(true);
    cs.SetStringList({"B", "b", "A", "a"});
    cs.Sort();
    EXPECT_EQ(items(cs), QStringList({"a", "A", "b", "B"}));
}

TEST(TStringList, BoundsObjectsAndChangeNotification) {
    TStringList l;
    l.Add(QStringLiteral("x"));
    // The EListError message includes the index that was out of range.
    try {
        l.Get(5);
        FAIL() << "no error";
    } catch (const EListError& e) {
        EXPECT_EQ(e.Message, QStringLiteral("Índice da lista fora dos limites (5)"));
    }
    EXPECT_THROW(l.Delete(-1), EListError);

    // A made-up pointer is enough because the test only stores and compares it and never
    // dereferences it.
    auto* tag = reinterpret_cast<classes::TObject*>(0x10);
    l.AddObject(QStringLiteral("y"), tag);
    EXPECT_EQ(l.Objects(1), tag);
    EXPECT_EQ(l.IndexOfObject(tag), 1);
    // Exchange and Move carry each string's object along with the string.
    l.Exchange(0, 1);
    EXPECT_EQ(l.Objects(0), tag);
    EXPECT_EQ(l[0], QStringLiteral("y"));
    l.Move(0, 1);
    EXPECT_EQ(items(l), QStringList({"x", "y"}));
    EXPECT_EQ(l.Objects(1), tag);

    int changes = 0;
    // BeginUpdate holds OnChange back until EndUpdate, which fires it once for both adds; outside
    // an update each change fires it straight away.
    l.OnChange = [&](TStringList&) { ++changes; };
    l.BeginUpdate();
    l.Add(QStringLiteral("1"));
    l.Add(QStringLiteral("2"));
    EXPECT_EQ(changes, 0);
    l.EndUpdate();
    EXPECT_EQ(changes, 1);
    l.Delete(0);
    EXPECT_EQ(changes, 2);
}

// SaveToFile writes UTF-8 without a BOM and with CR LF line ends; LoadFromFile recognises a UTF-8
// BOM or a UTF-16 little-endian BOM and reads bytes that are not valid UTF-8 as Latin-1.
TEST(TStrings, FilesRoundTripAndEncodings) {
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("l.txt"));
    TStringList l;
    l.SetStringList({QStringLiteral("ação"), QStringLiteral("b")});
    l.SaveToFile(name);
    EXPECT_EQ(fileBytes(name), QStringLiteral("ação\r\nb\r\n").toUtf8());

    TStringList r;
    r.LoadFromFile(name);
    EXPECT_EQ(items(r), items(l));

    // The UTF-16 case states its length, 8, because its zero bytes would otherwise end the
    // literal.
    const struct { QByteArray bytes; QStringList lines; } cases[] = {
        {QByteArray("a\nb"), {"a", "b"}},
        {QByteArray("\xEF\xBB\xBFx\r\n"), {"x"}},
        {QByteArray("\xFF\xFEy\0\r\0\n\0", 8), {"y"}},
        {QByteArray("a\xE7\xE3o"), {QStringLiteral("ação")}},  // not UTF-8: read as Latin-1
    };
    for (const auto& c : cases) {
        writeBytes(name, c.bytes);
        r.LoadFromFile(name);
        EXPECT_EQ(items(r), c.lines) << c.bytes.toHex().constData();
    }
    // TEncoding::Unicode writes UTF-16 little-endian with the FF FE BOM, which the load then
    // recognises.
    l.SaveToFile(name, TEncoding::Unicode);
    EXPECT_TRUE(fileBytes(name).startsWith("\xFF\xFE"));
    r.LoadFromFile(name);
    EXPECT_EQ(items(r), items(l));
    EXPECT_THROW(r.LoadFromFile(dir.filePath(QStringLiteral("missing.txt"))), EFOpenError);
}

// Read returns how many bytes it actually read (4 of the 8 asked for, from position 1), while
// ReadBuffer throws EReadError when fewer bytes remain than it asks for.
TEST(TStream, MemoryStreamReadWriteSeek) {
    TMemoryStream m;
    m.WriteBuffer("hello", 5);
    EXPECT_EQ(m.Size(), 5);
    EXPECT_EQ(m.Position(), 5);
    m.SetPosition(1);
    char buf[8] = {};
    EXPECT_EQ(m.Read(buf, 8), 4);
    EXPECT_EQ(QByteArray(buf, 4), QByteArray("ello"));
    m.SetPosition(3);
    EXPECT_THROW(m.ReadBuffer(buf, 3), EReadError);
    // From position 4 only one byte remains, so reading two throws; the handler checks the message
    // and that the read error also counts as an EStreamError by name.
    try {
        m.SetPosition(4);
        m.ReadBuffer(buf, 2);
    } catch (const EStreamError& e) {
        EXPECT_EQ(e.Message, QStringLiteral("Erro de leitura do fluxo"));
        EXPECT_TRUE(e.InheritsFrom(QStringLiteral("EStreamError")));
    }
    // Writing at size minus 2 overwrites "lo" and extends the stream; SetSize below the current
    // position pulls the position back to the new size; writing beyond the size fills the gap with
    // zero bytes.
    m.Seek(-2, soEnd);
    m.WriteBuffer("XYZ", 3);
    EXPECT_EQ(m.Bytes(), QByteArray("helXYZ"));
    m.SetSize(2);
    EXPECT_EQ(m.Position(), 2);
    EXPECT_EQ(m.Bytes(), QByteArray("he"));
    m.SetPosition(4);
    m.WriteBuffer("!", 1);
    EXPECT_EQ(m.Bytes(), QByteArray("he\0\0!", 5));

    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("m.bin"));
    // LoadFromFile leaves the position at 0, ready for reading.
    m.SaveToFile(name);
    TMemoryStream back;
    back.LoadFromFile(name);
    EXPECT_EQ(back.Bytes(), m.Bytes());
    EXPECT_EQ(back.Position(), 0);
}

// fmCreate creates the file or truncates it, fmOpenWrite keeps the existing bytes, fmOpenRead
// turns writes into EWriteError, and SetSize on a read-write stream cuts the file short.
TEST(TStream, FileStreamModes) {
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("f.bin"));
    {
        TFileStream f(name, fmCreate);
        f.WriteBuffer("abcdef", 6);
        EXPECT_EQ(f.Size(), 6);
    }
    {
        TFileStream f(name, fmOpenWrite | fmShareDenyWrite);  // does not truncate
        f.Seek(2, soBeginning);
        f.WriteBuffer("XY", 2);
    }
    EXPECT_EQ(fileBytes(name), QByteArray("abXYef"));
    {
        TFileStream f(name, fmOpenRead);
        EXPECT_EQ(f.Size(), 6);
        f.Seek(-2, soEnd);
        EXPECT_EQ(f.ReadBytes(10), QByteArray("ef"));
        EXPECT_THROW(f.WriteBuffer("z", 1), EWriteError);
    }
    {
        TFileStream f(name, fmOpenReadWrite);
        f.SetSize(3);
        f.Seek(0, soEnd);
        f.WriteBuffer("!", 1);
    }
    EXPECT_EQ(fileBytes(name), QByteArray("abX!"));
    // A missing file opened for reading gives EFOpenError; creating a file in a directory that
    // does not exist gives EFCreateError.
    EXPECT_THROW(TFileStream(dir.filePath(QStringLiteral("none")), fmOpenRead), EFOpenError);
    EXPECT_THROW(TFileStream(dir.filePath(QStringLiteral("no/dir/x")), fmCreate), EFCreateError);
}

// TStringStream holds UTF-8, so "ação" is 6 bytes, since ç and ã take two each. CopyFrom with
// count 0 copies the whole source from its start (7 bytes) whatever its position; asking for 5
// bytes when 2 remain after position 5 throws EReadError.
TEST(TStream, StringStreamAndCopyFrom) {
    TStringStream s(QStringLiteral("ação"));
    EXPECT_EQ(s.Size(), 6);  // UTF-8
    EXPECT_EQ(s.Position(), 0);
    s.Seek(0, soEnd);
    s.WriteString(QStringLiteral("!"));
    EXPECT_EQ(s.DataString(), QStringLiteral("ação!"));
    s.SetPosition(0);
    EXPECT_EQ(s.ReadString(1), QStringLiteral("a"));

    TMemoryStream m;
    m.WriteBuffer(">", 1);
    s.SetPosition(3);
    EXPECT_EQ(m.CopyFrom(s, 0), 7);  // 0: all of the source from its start
    EXPECT_EQ(m.Bytes(), QByteArray(">") + QStringLiteral("ação!").toUtf8());
    s.SetPosition(5);
    EXPECT_THROW(m.CopyFrom(s, 5), EReadError);
}
