/*
 * Provides text encoding helpers, a string list built on a few overridable primitives, and byte
 * streams over memory, strings and files. TStrings builds its generic operations (Add, Move,
 * IndexOf, Text, DelimitedText, name=value access) on Get, Put, Insert, Delete, Count and the
 * object accessors. TStringList stores items in a vector and adds sorted insertion, duplicate
 * rules and change events. BeginUpdate and EndUpdate nest through a counter; changes made inside a
 * batch fire no events, and the outermost EndUpdate fires OnChange once. Loading goes stream →
 * DecodeText → SetText, and saving goes Text → EncodeText → stream.
 */
#include "Classes.h"
#include "MensagensRtl.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>
#include <cstring>

namespace rtl {

// ------------------------------------------------------------------ encodings

QByteArray EncodeText(const String& text, TEncoding encoding, bool withBom) {
    // Default and UTF8 both give UTF-8. The UTF-8 byte order mark is prepended by hand, while the
    // UTF-16 encoder writes its own mark when asked. Latin1 never gets a mark, and Qt's toLatin1
    // turns characters outside Latin-1 into '?'.
    switch (encoding) {
    case TEncoding::Latin1:
        return text.toLatin1();
    case TEncoding::Unicode:
    case TEncoding::BigEndianUnicode: {
        QStringEncoder enc(encoding == TEncoding::Unicode ? QStringConverter::Utf16LE : QStringConverter::Utf16BE,
                           withBom ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default);
        return enc.encode(text);
    }
    case TEncoding::Default:
    case TEncoding::UTF8:
    default: {
        QByteArray out = withBom ? QByteArray("\xEF\xBB\xBF", 3) : QByteArray();
        return out + text.toUtf8();
    }
    }
}

// An explicit encoding strips its own byte order mark when present. Default looks for a mark
// first, then tries strict UTF-8 and reads the whole input as Latin-1 if any sequence is invalid;
// for example, a lone byte 0xE9 is not valid UTF-8.
String DecodeText(const QByteArray& bytes, TEncoding encoding) {
    // The decoder is stateless, so hasError covers only this call. The explicit UTF-16 cases
    // ignore ok and return the decoded text even after errors.
    auto decode = [](const QByteArray& b, QStringConverter::Encoding e, bool& ok) {
        QStringDecoder dec(e, QStringConverter::Flag::Stateless);
        String s = dec.decode(b);
        ok = !dec.hasError();
        return s;
    };
    bool ok = true;
    auto skip = [&](const char* bom, int n) { return bytes.startsWith(QByteArray(bom, n)) ? bytes.mid(n) : bytes; };
    switch (encoding) {
    case TEncoding::Latin1: return String::fromLatin1(bytes);
    // fromUtf8 is lenient: invalid sequences become replacement characters, with no Latin-1
    // fallback as under Default.
    case TEncoding::UTF8: return String::fromUtf8(skip("\xEF\xBB\xBF", 3));
    case TEncoding::Unicode: return decode(skip("\xFF\xFE", 2), QStringConverter::Utf16LE, ok);
    case TEncoding::BigEndianUnicode: return decode(skip("\xFE\xFF", 2), QStringConverter::Utf16BE, ok);
    case TEncoding::Default: break;
    }
    if (bytes.startsWith("\xEF\xBB\xBF")) return String::fromUtf8(bytes.mid(3));
    if (bytes.startsWith("\xFF\xFE")) return decode(bytes.mid(2), QStringConverter::Utf16LE, ok);
    if (bytes.startsWith("\xFE\xFF")) return decode(bytes.mid(2), QStringConverter::Utf16BE, ok);
    const String s = decode(bytes, QStringConverter::Utf8, ok);
    return ok ? s : String::fromLatin1(bytes);
}

// ------------------------------------------------------------------ TStrings

void TStrings::Error(const String& msg, int index) const {
    // Every "%d" in the message is replaced by the index before EListError is thrown.
    throw EListError(msg.contains(QLatin1String("%d")) ? String(msg).replace(QLatin1String("%d"), QString::number(index))
                                                       : msg);
}

// The object is read before Delete so that InsertObject can put it back; the string changes and
// the object stays.
void TStrings::Put(int index, const String& s) {
    TObjectPtr obj = GetObject(index);
    Delete(index);
    InsertObject(index, s, obj);
}

// The base keeps no objects: GetObject returns null and PutObject discards its argument, so only
// strings survive unless a descendant overrides both.
TStrings::TObjectPtr TStrings::GetObject(int) const { return nullptr; }
void TStrings::PutObject(int, TObjectPtr) {}

int TStrings::Add(const String& s) {
    const int n = Count();
    Insert(n, s);
    return n;
}

// The object goes to whatever index Add returned. In a sorted TStringList ignoring duplicates,
// that is the existing item's index, so the object replaces that item's object.
int TStrings::AddObject(const String& s, TObjectPtr obj) {
    const int i = Add(s);
    PutObject(i, obj);
    return i;
}

void TStrings::InsertObject(int index, const String& s, TObjectPtr obj) {
    Insert(index, s);
    PutObject(index, obj);
}

// Copies each string with its object inside one batch, so listeners get a single notification at
// the end.
void TStrings::AddStrings(const TStrings& other) {
    BeginUpdate();
    for (int i = 0; i < other.Count(); ++i) AddObject(other.Get(i), other.GetObject(i));
    EndUpdate();
}

// The self-check is needed because Clear would empty the source before anything was copied. The
// delimiter settings are copied along with the items.
void TStrings::Assign(const TStrings& other) {
    if (&other == this) return;
    BeginUpdate();
    Clear();
    Delimiter = other.Delimiter;
    QuoteChar = other.QuoteChar;
    StrictDelimiter = other.StrictDelimiter;
    NameValueSeparator = other.NameValueSeparator;
    AddStrings(other);
    EndUpdate();
}

// Put keeps each slot's old object, so the objects are swapped explicitly afterwards.
void TStrings::Exchange(int a, int b) {
    const String sa = Get(a);
    const TObjectPtr oa = GetObject(a);
    Put(a, Get(b));
    PutObject(a, GetObject(b));
    Put(b, sa);
    PutObject(b, oa);
}

// Both parts are read before Delete, and `to` indexes the list after removal. For example, with
// A,B,C, Move(0,2) deletes A to give B,C and then inserts at 2 to give B,C,A.
void TStrings::Move(int from, int to) {
    if (from == to) return;
    const String s = Get(from);
    const TObjectPtr obj = GetObject(from);
    BeginUpdate();
    Delete(from);
    InsertObject(to, s, obj);
    EndUpdate();
}

// The base comparison ignores case; IndexOf and IndexOfName both go through it.
int TStrings::CompareStrings(const String& a, const String& b) const {
    return a.compare(b, Qt::CaseInsensitive);
}

int TStrings::IndexOf(const String& s) const {
    for (int i = 0; i < Count(); ++i)
        if (CompareStrings(Get(i), s) == 0) return i;
    return -1;
}

// Only the text before the first separator is compared, so lines without a separator never match.
int TStrings::IndexOfName(const String& name) const {
    for (int i = 0; i < Count(); ++i) {
        const String s = Get(i);
        const int p = s.indexOf(NameValueSeparator);
        if (p >= 0 && CompareStrings(s.left(p), name) == 0) return i;
    }
    return -1;
}

int TStrings::IndexOfObject(TObjectPtr obj) const {
    for (int i = 0; i < Count(); ++i)
        if (GetObject(i) == obj) return i;
    return -1;
}

// Compares strings exactly, case included, unlike IndexOf, and ignores objects.
bool TStrings::Equals(const TStrings& other) const {
    if (Count() != other.Count()) return false;
    for (int i = 0; i < Count(); ++i)
        if (Get(i) != other.Get(i)) return false;
    return true;
}

QStringList TStrings::ToStringList() const {
    QStringList l;
    l.reserve(Count());
    for (int i = 0; i < Count(); ++i) l << Get(i);
    return l;
}

void TStrings::SetStringList(const QStringList& list) {
    BeginUpdate();
    Clear();
    for (const auto& s : list) Add(s);
    EndUpdate();
}

// Every line ends with CRLF, the last included; an empty list gives an empty string.
String TStrings::Text() const {
    String out;
    for (int i = 0; i < Count(); ++i) {
        out += Get(i);
        out += QLatin1String("\r\n");
    }
    return out;
}

// CR, LF and CRLF each end a line, and a trailing break adds no empty line. For example,
// "a\r\n\r\nb" gives "a", "", "b".
void TStrings::SetText(const String& text) {
    BeginUpdate();
    Clear();
    const int n = text.size();
    int i = 0;
    while (i < n) {
        const int start = i;
        while (i < n && text[i] != QLatin1Char('\r') && text[i] != QLatin1Char('\n')) ++i;
        Add(text.mid(start, i - start));
        if (i < n && text[i] == QLatin1Char('\r')) ++i;
        if (i < n && text[i] == QLatin1Char('\n')) ++i;
    }
    EndUpdate();
}

// A temporary list is used so this list's own delimiter settings stay untouched in a const method.
String TStrings::CommaText() const {
    TStringList tmp;
    tmp.Delimiter = QLatin1Char(',');
    tmp.QuoteChar = QLatin1Char('"');
    tmp.StrictDelimiter = false;
    for (int i = 0; i < Count(); ++i) tmp.Add(Get(i));
    return tmp.DelimitedText();
}

// The caller's settings are restored on both the normal and the exceptional exit.
void TStrings::SetCommaText(const String& text) {
    const QChar d = Delimiter, q = QuoteChar;
    const bool strict = StrictDelimiter;
    Delimiter = QLatin1Char(',');
    QuoteChar = QLatin1Char('"');
    StrictDelimiter = false;
    try {
        SetDelimitedText(text);
    } catch (...) {
        Delimiter = d, QuoteChar = q, StrictDelimiter = strict;
        throw;
    }
    Delimiter = d, QuoteChar = q, StrictDelimiter = strict;
}

// A single empty item becomes two quote characters so that it reads back as one item, not as an
// empty list. An item is quoted when it holds the quote, the delimiter or, when not strict, any
// code up to 32, and its quotes are doubled. For example, items `a b` and `x` give `"a b",x`.
String TStrings::DelimitedText() const {
    const int n = Count();
    if (n == 1 && Get(0).isEmpty()) return String(2, QuoteChar);
    String out;
    for (int i = 0; i < n; ++i) {
        String s = Get(i);
        bool quote = false;
        for (const QChar c : s) {
            if (c == QuoteChar || c == Delimiter || (!StrictDelimiter && c.unicode() <= 32)) {
                quote = true;
                break;
            }
        }
        if (quote) {
            s.replace(QuoteChar, String(2, QuoteChar));
            s = QuoteChar + s + QuoteChar;
        }
        if (i > 0) out += Delimiter;
        out += s;
    }
    return out;
}

// When not strict, blanks (codes 1 to 32) around items are skipped and end an unquoted item, so "a
// b" gives two items; when strict, only the delimiter ends one. For example, `a, "b""c" ,` gives
// "a", `b"c` and "".
void TStrings::SetDelimitedText(const String& text) {
    const int n = text.size();
    auto blank = [&](int i) { return i < n && text[i].unicode() >= 1 && text[i].unicode() <= 32; };
    BeginUpdate();
    Clear();
    int i = 0;
    if (!StrictDelimiter)
        while (blank(i)) ++i;
    while (i < n) {
        String s;
        if (text[i] == QuoteChar) {
            // Quoted item: a doubled quote stands for one; an unclosed quote runs to the end.
            ++i;
            while (i < n) {
                if (text[i] == QuoteChar) {
                    if (i + 1 < n && text[i + 1] == QuoteChar) {
                        s += QuoteChar;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                s += text[i++];
            }
        } else {
            const int start = i;
            while (i < n && text[i] != Delimiter && (StrictDelimiter || text[i].unicode() > 32)) ++i;
            s = text.mid(start, i - start);
        }
        Add(s);
        if (!StrictDelimiter)
            while (blank(i)) ++i;
        if (i < n && text[i] == Delimiter) {
            // A delimiter that is the last character stands for one more, empty, item.
            if (i + 1 == n) Add(String());
            ++i;
            if (!StrictDelimiter)
                while (blank(i)) ++i;
        }
    }
    EndUpdate();
}

// Names and ValueFromIndex split at the first separator; a line without one gives an empty string
// for both.
String TStrings::Names(int index) const {
    const String s = Get(index);
    const int p = s.indexOf(NameValueSeparator);
    return p >= 0 ? s.left(p) : String();
}

String TStrings::ValueFromIndex(int index) const {
    const String s = Get(index);
    const int p = s.indexOf(NameValueSeparator);
    return p >= 0 ? s.mid(p + 1) : String();
}

String TStrings::Values(const String& name) const {
    const int i = IndexOfName(name);
    return i >= 0 ? ValueFromIndex(i) : String();
}

// An empty value deletes the name's line. Otherwise the line is replaced in place, or appended
// when the name is new.
void TStrings::SetValues(const String& name, const String& value) {
    const int i = IndexOfName(name);
    if (!value.isEmpty()) {
        const String line = name + NameValueSeparator + value;
        if (i < 0) Add(line);
        else Put(i, line);
    } else if (i >= 0) {
        Delete(i);
    }
}

void TStrings::LoadFromStream(TStream& stream, TEncoding encoding) {
    // Reads from the current position to the end, and SetText replaces the whole list.
    const int64_t n = stream.Size() - stream.Position();
    SetText(DecodeText(stream.ReadBytes(n), encoding));
}

void TStrings::SaveToStream(TStream& stream, TEncoding encoding) const {
    // A byte order mark is written for UTF8 and both UTF-16 encodings, never for Default or
    // Latin1.
    stream.WriteBytes(EncodeText(Text(), encoding, encoding != TEncoding::Default && encoding != TEncoding::Latin1));
}

void TStrings::LoadFromFile(const String& fileName, TEncoding encoding) {
    TFileStream f(fileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(f, encoding);
}

void TStrings::SaveToFile(const String& fileName, TEncoding encoding) const {
    TFileStream f(fileName, fmCreate);
    SaveToStream(f, encoding);
}

void TStrings::BeginUpdate() {
    // Only the outermost BeginUpdate and EndUpdate reach SetUpdateState. An extra EndUpdate is
    // ignored, so the count never drops below zero.
    if (updateCount_++ == 0) SetUpdateState(true);
}

void TStrings::EndUpdate() {
    if (updateCount_ > 0 && --updateCount_ == 0) SetUpdateState(false);
}

// ---------------------------------------------------------------- TStringList

void TStringList::checkIndex(int index) const {
    if (index < 0 || index >= Count()) Error(mensagens::Texto(mensagens::kIndiceLista).arg(index), index);
}

String TStringList::Get(int index) const {
    checkIndex(index);
    return items_[static_cast<size_t>(index)].s;
}

void TStringList::Put(int index, const String& s) {
    // Sorted lists reject Put and Insert, which could break the order that Find relies on.
    if (sorted_) Error(mensagens::Texto(mensagens::kListaOrdenada), 0);
    checkIndex(index);
    Changing();
    items_[static_cast<size_t>(index)].s = s;
    Changed();
}

TStrings::TObjectPtr TStringList::GetObject(int index) const {
    checkIndex(index);
    return items_[static_cast<size_t>(index)].obj;
}

void TStringList::PutObject(int index, TObjectPtr obj) {
    checkIndex(index);
    Changing();
    items_[static_cast<size_t>(index)].obj = obj;
    Changed();
}

// The index is not checked here; Add takes it from Find, and Insert validates it first.
void TStringList::insertItem(int index, const String& s, TObjectPtr obj) {
    Changing();
    items_.insert(items_.begin() + index, Item{s, obj});
    Changed();
}

int TStringList::Add(const String& s) {
    int index = Count();
    // Unsorted lists append. Sorted lists insert at Find's position: dupIgnore returns the
    // existing index, dupError raises, and dupAccept inserts the duplicate before the first equal
    // item.
    if (sorted_ && Find(s, index)) {
        if (Duplicates == dupIgnore) return index;
        if (Duplicates == dupError) Error(mensagens::Texto(mensagens::kListaSemDuplicados), 0);
    }
    insertItem(index, s, nullptr);
    return index;
}

void TStringList::Insert(int index, const String& s) {
    if (sorted_) Error(mensagens::Texto(mensagens::kListaOrdenada), 0);
    // Index Count is accepted and appends.
    if (index < 0 || index > Count()) Error(mensagens::Texto(mensagens::kIndiceLista).arg(index), index);
    insertItem(index, s, nullptr);
}

void TStringList::Delete(int index) {
    checkIndex(index);
    Changing();
    items_.erase(items_.begin() + index);
    Changed();
}

void TStringList::Clear() {
    // Clearing an empty list fires no events.
    if (items_.empty()) return;
    Changing();
    items_.clear();
    Changed();
}

void TStringList::Exchange(int a, int b) {
    checkIndex(a);
    checkIndex(b);
    Changing();
    std::swap(items_[static_cast<size_t>(a)], items_[static_cast<size_t>(b)]);
    Changed();
}

int TStringList::CompareStrings(const String& a, const String& b) const {
    // Letters first by their alphabetical place; with case sensitivity a
    // lower-case letter sorts before its upper-case form.
    const int c = a.compare(b, Qt::CaseInsensitive);
    if (c != 0 || !caseSensitive_) return c;
    // For "a" and "A", the case-insensitive compare gives 0; the case-sensitive compare is
    // positive, and negating it puts "a" first.
    return -a.compare(b, Qt::CaseSensitive);
}

int TStringList::IndexOf(const String& s) const {
    if (!sorted_) return TStrings::IndexOf(s);
    int index = 0;
    return Find(s, index) ? index : -1;
}

// A binary search that needs the items ordered by CompareStrings. On return, index is the match,
// or the insertion point if there is none. For example, with A,C and "B": mid 0 is less, so lo
// becomes 1; mid 1 is greater, so hi becomes 0; index is 1 and the result is false. With dupAccept
// the search keeps going left and lands on the first equal item.
bool TStringList::Find(const String& s, int& index) const {
    bool found = false;
    int lo = 0, hi = Count() - 1;
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        const int c = CompareStrings(items_[static_cast<size_t>(mid)].s, s);
        if (c < 0) {
            lo = mid + 1;
        } else {
            hi = mid - 1;
            if (c == 0) {
                found = true;
                if (Duplicates != dupAccept) lo = mid;
            }
        }
    }
    index = lo;
    return found;
}

void TStringList::Sort() {
    Changing();
    // stable_sort keeps equal items in their previous relative order.
    std::stable_sort(items_.begin(), items_.end(),
                     [this](const Item& a, const Item& b) { return CompareStrings(a.s, b.s) < 0; });
    Changed();
}

void TStringList::CustomSort(const std::function<int(TStringList&, int, int)>& compare) {
    // Insertion sort through Exchange, so the comparer sees the list as it moves.
    Changing();
    // compare is given indices and reads the list as it is being reordered. An item moves left
    // while its predecessor compares greater, and the events fire once around the whole sort.
    for (int i = 1; i < Count(); ++i)
        for (int j = i; j > 0 && compare(*this, j - 1, j) > 0; --j)
            std::swap(items_[static_cast<size_t>(j - 1)], items_[static_cast<size_t>(j)]);
    Changed();
}

void TStringList::SetSorted(bool value) {
    // Turning sorting on sorts first; turning it off leaves the order as it is.
    if (value == sorted_) return;
    if (value) Sort();
    sorted_ = value;
}

void TStringList::SetCaseSensitive(bool value) {
    if (value == caseSensitive_) return;
    caseSensitive_ = value;
    // A sorted list is re-sorted under the new rule so that Find's binary search stays valid.
    if (sorted_) Sort();
}

void TStringList::Changing() {
    // Events fire only while no update batch is open.
    if (UpdateCount() == 0 && OnChanging) OnChanging(*this);
}

void TStringList::Changed() {
    if (UpdateCount() == 0 && OnChange) OnChange(*this);
}

void TStringList::SetUpdateState(bool updating) {
    if (updating) Changing();
    else Changed();
}

// ------------------------------------------------------------------- streams

int64_t TStream::Size() {
    // The size comes from seeking to the end and then back to the saved position.
    const int64_t pos = Seek(0, soCurrent);
    const int64_t size = Seek(0, soEnd);
    Seek(pos, soBeginning);
    return size;
}

void TStream::ReadBuffer(void* buffer, int64_t count) {
    // A zero count never calls Read, and a short read raises EReadError.
    if (count != 0 && Read(buffer, count) != count) throw EReadError(mensagens::Texto(mensagens::kErroLeituraFluxo));
}

void TStream::WriteBuffer(const void* buffer, int64_t count) {
    if (count != 0 && Write(buffer, count) != count) throw EWriteError(mensagens::Texto(mensagens::kErroGravacaoFluxo));
}

int64_t TStream::CopyFrom(TStream& source, int64_t count) {
    // A count of 0 copies the whole source from its start; otherwise copying begins at the current
    // position. Chunks are at most 64 KiB, so 150000 bytes go as 65536, 65536 and 18928.
    if (count == 0) {
        source.SetPosition(0);
        count = source.Size();
    }
    const int64_t total = count;
    QByteArray buf(static_cast<int>(std::min<int64_t>(count, 64 * 1024)), Qt::Uninitialized);
    while (count > 0) {
        const int64_t n = std::min<int64_t>(count, buf.size());
        source.ReadBuffer(buf.data(), n);
        WriteBuffer(buf.constData(), n);
        count -= n;
    }
    return total;
}

QByteArray TStream::ReadBytes(int64_t count) {
    if (count <= 0) return QByteArray();
    QByteArray b(static_cast<qsizetype>(count), Qt::Uninitialized);
    // The result is shortened to what Read returned when the stream ends early.
    b.resize(static_cast<qsizetype>(Read(b.data(), count)));
    return b;
}

// TMemoryStream

int64_t TMemoryStream::Read(void* buffer, int64_t count) {
    // A negative position, or one past the end, reads nothing.
    if (pos_ < 0 || count <= 0) return 0;
    const int64_t n = std::min<int64_t>(count, data_.size() - pos_);
    if (n <= 0) return 0;
    std::memcpy(buffer, data_.constData() + pos_, static_cast<size_t>(n));
    pos_ += n;
    return n;
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count) {
    if (pos_ < 0 || count <= 0) return 0;
    const int64_t end = pos_ + count;
    // Writing past the end grows the data and fills the gap with zeros. For example, writing 2
    // bytes at position 10 of 4 bytes gives 12 bytes with bytes 4 to 9 zero.
    if (end > data_.size()) data_.resize(static_cast<qsizetype>(end), '\0');
    std::memcpy(data_.data() + pos_, buffer, static_cast<size_t>(count));
    pos_ = end;
    return count;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
    // The position is not clamped and may be negative or past the end; Read and Write handle both.
    switch (origin) {
    case soBeginning: pos_ = offset; break;
    case soCurrent: pos_ += offset; break;
    case soEnd: pos_ = data_.size() + offset; break;
    }
    return pos_;
}

void TMemoryStream::SetSize(int64_t newSize) {
    const int64_t old = data_.size();
    data_.resize(static_cast<qsizetype>(std::max<int64_t>(newSize, 0)));
    // Bytes added by the resize are zeroed, and a position past the new end is pulled back to it.
    if (newSize > old) std::memset(data_.data() + old, 0, static_cast<size_t>(newSize - old));
    if (pos_ > newSize) pos_ = newSize;
}

void TMemoryStream::Clear() {
    data_.clear();
    pos_ = 0;
}

void TMemoryStream::LoadFromStream(TStream& stream) {
    // The source is rewound and read whole, leaving this stream at position 0; a short read
    // raises.
    stream.SetPosition(0);
    const int64_t n = stream.Size();
    SetSize(n);
    pos_ = 0;
    if (n > 0) stream.ReadBuffer(data_.data(), n);
}

void TMemoryStream::SaveToStream(TStream& stream) {
    if (!data_.isEmpty()) stream.WriteBuffer(data_.constData(), data_.size());
}

void TMemoryStream::LoadFromFile(const String& fileName) {
    TFileStream f(fileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(f);
}

void TMemoryStream::SaveToFile(const String& fileName) {
    TFileStream f(fileName, fmCreate);
    SaveToStream(f);
}

// TStringStream

TStringStream::TStringStream(const String& text, TEncoding encoding) : encoding_(encoding) {
    // The initial text is encoded without a byte order mark.
    data_ = EncodeText(text, encoding, false);
}

void TStringStream::WriteString(const String& text) { WriteBytes(EncodeText(text, encoding_, false)); }

String TStringStream::ReadString(int64_t count) {
    // count is in bytes, clamped to what remains, not in characters.
    return DecodeText(ReadBytes(std::min<int64_t>(count, Size() - Position())), encoding_);
}

// TFileStream

TFileStream::TFileStream(const String& fileName, uint16_t mode) : fileName_(fileName), file_(fileName) {
    // fmCreate creates the file or truncates an existing one, and opens it for reading and
    // writing.
    if ((mode & fmCreate) == fmCreate) {
        if (!file_.open(QIODevice::ReadWrite | QIODevice::Truncate | QIODevice::Unbuffered))
            throw EFCreateError(mensagens::Texto(mensagens::kNaoCriaArquivo).arg(fileName, mensagens::MotivoArquivo(file_)));
        return;
    }
    // Write-only opens as read/write: Qt truncates a file opened only for writing.
    const QIODevice::OpenMode access = (mode & 3) == fmOpenRead ? QIODevice::ReadOnly : QIODevice::ReadWrite;
    // ExistingOnly makes a missing file raise EFOpenError instead of being created.
    if (!file_.open(access | QIODevice::ExistingOnly | QIODevice::Unbuffered))
        throw EFOpenError(mensagens::Texto(mensagens::kNaoAbreArquivo).arg(fileName, mensagens::MotivoArquivo(file_)));
}

TFileStream::~TFileStream() { file_.close(); }

int64_t TFileStream::Read(void* buffer, int64_t count) {
    if (count <= 0) return 0;
    const qint64 n = file_.read(static_cast<char*>(buffer), count);
    // A read error is reported as 0 bytes, which ReadBuffer turns into EReadError.
    return n < 0 ? 0 : n;
}

int64_t TFileStream::Write(const void* buffer, int64_t count) {
    // A stream opened read-only writes nothing, so WriteBuffer raises EWriteError.
    if (count <= 0 || !file_.isWritable()) return 0;
    const qint64 n = file_.write(static_cast<const char*>(buffer), count);
    return n < 0 ? 0 : n;
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin) {
    int64_t target = offset;
    if (origin == soCurrent) target += file_.pos();
    else if (origin == soEnd) target += file_.size();
    // A negative target leaves the position unchanged; the position actually reached is returned.
    if (target >= 0) file_.seek(target);
    return file_.pos();
}

void TFileStream::SetSize(int64_t newSize) {
    if (!file_.resize(newSize)) throw EStreamError(mensagens::Texto(mensagens::kErroGravacaoFluxo));
    // If the file shrinks below the current position, the position moves to the new end.
    if (file_.pos() > newSize) file_.seek(newSize);
}

}  // namespace rtl
