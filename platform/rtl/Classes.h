// String lists and streams with the behaviour of the original platform's
// Classes unit: Text joined with CR LF, comma/delimited text with quoting,
// name=value pairs, sorted lists with duplicates control, and streams whose
// ReadBuffer/WriteBuffer raise on short transfers.
#pragma once

#include "SysUtils.h"

#include <QByteArray>
#include <QFile>
#include <functional>
#include <memory>
#include <vector>

namespace classes {
class TObject;
}

namespace rtl {

RTL_EXCEPTION_CLASS(EFilerError, EStreamError)
RTL_EXCEPTION_CLASS(EReadError, EFilerError)
RTL_EXCEPTION_CLASS(EWriteError, EFilerError)
RTL_EXCEPTION_CLASS(EFCreateError, EStreamError)
RTL_EXCEPTION_CLASS(EFOpenError, EStreamError)

class TStream;

// Text file encodings. Default reads a byte order mark when there is one and
// otherwise takes UTF-8, falling back to Latin-1 for bytes that are not valid
// UTF-8; it writes UTF-8 without a mark (the Linux counterpart of the ANSI code page).
enum class TEncoding { Default, UTF8, Unicode, BigEndianUnicode, Latin1 };

QByteArray EncodeText(const String& text, TEncoding encoding, bool withBom);
String DecodeText(const QByteArray& bytes, TEncoding encoding = TEncoding::Default);

// ------------------------------------------------------------------ TStrings

class TStrings {
public:
    using TObjectPtr = classes::TObject*;

    TStrings() = default;
    TStrings(const TStrings&) = delete;
    TStrings& operator=(const TStrings&) = delete;
    virtual ~TStrings() = default;

    // Storage, supplied by the concrete list.
    virtual int Count() const = 0;
    virtual String Get(int index) const = 0;
    virtual void Put(int index, const String& s);
    virtual TObjectPtr GetObject(int index) const;
    virtual void PutObject(int index, TObjectPtr obj);
    virtual void Insert(int index, const String& s) = 0;
    virtual void Delete(int index) = 0;
    virtual void Clear() = 0;

    String Strings(int index) const { return Get(index); }
    void SetStrings(int index, const String& s) { Put(index, s); }
    String operator[](int index) const { return Get(index); }
    TObjectPtr Objects(int index) const { return GetObject(index); }
    void SetObjects(int index, TObjectPtr obj) { PutObject(index, obj); }

    virtual int Add(const String& s);
    int AddObject(const String& s, TObjectPtr obj);
    void InsertObject(int index, const String& s, TObjectPtr obj);
    void AddStrings(const TStrings& other);
    void Assign(const TStrings& other);
    virtual void Exchange(int a, int b);
    void Move(int from, int to);
    virtual int IndexOf(const String& s) const;
    int IndexOfName(const String& name) const;
    int IndexOfObject(TObjectPtr obj) const;
    bool Equals(const TStrings& other) const;
    QStringList ToStringList() const;
    void SetStringList(const QStringList& list);

    // Lines, each followed by CR LF. Reading accepts CR LF, LF and CR.
    String Text() const;
    void SetText(const String& text);
    String CommaText() const;
    void SetCommaText(const String& text);
    String DelimitedText() const;
    void SetDelimitedText(const String& text);
    QChar Delimiter = QLatin1Char(',');
    QChar QuoteChar = QLatin1Char('"');
    bool StrictDelimiter = false;  // off: blanks also separate and are trimmed
    QChar NameValueSeparator = QLatin1Char('=');

    String Names(int index) const;
    String ValueFromIndex(int index) const;
    String Values(const String& name) const;
    // An empty value deletes the pair.
    void SetValues(const String& name, const String& value);

    void LoadFromFile(const String& fileName, TEncoding encoding = TEncoding::Default);
    void SaveToFile(const String& fileName, TEncoding encoding = TEncoding::Default) const;
    void LoadFromStream(TStream& stream, TEncoding encoding = TEncoding::Default);
    void SaveToStream(TStream& stream, TEncoding encoding = TEncoding::Default) const;

    void BeginUpdate();
    void EndUpdate();
    int UpdateCount() const { return updateCount_; }

protected:
    // Name comparison; TStringList honours CaseSensitive. Returns <0, 0, >0.
    virtual int CompareStrings(const String& a, const String& b) const;
    virtual void SetUpdateState(bool /*updating*/) {}
    [[noreturn]] void Error(const String& msg, int index) const;

private:
    int updateCount_ = 0;
};

// ---------------------------------------------------------------- TStringList

enum TDuplicates { dupIgnore, dupAccept, dupError };

class TStringList : public TStrings {
public:
    TStringList() = default;
    explicit TStringList(const QStringList& items) { SetStringList(items); }

    int Count() const override { return static_cast<int>(items_.size()); }
    String Get(int index) const override;
    void Put(int index, const String& s) override;
    TObjectPtr GetObject(int index) const override;
    void PutObject(int index, TObjectPtr obj) override;
    int Add(const String& s) override;
    void Insert(int index, const String& s) override;
    void Delete(int index) override;
    void Clear() override;
    int IndexOf(const String& s) const override;
    void Exchange(int a, int b) override;

    // Binary search of a sorted list; Index receives the match or the insert point.
    virtual bool Find(const String& s, int& index) const;
    virtual void Sort();
    void CustomSort(const std::function<int(TStringList&, int, int)>& compare);

    bool Sorted() const { return sorted_; }
    void SetSorted(bool value);
    bool CaseSensitive() const { return caseSensitive_; }
    void SetCaseSensitive(bool value);
    TDuplicates Duplicates = dupIgnore;

    std::function<void(TStringList&)> OnChange;
    std::function<void(TStringList&)> OnChanging;

protected:
    int CompareStrings(const String& a, const String& b) const override;
    void SetUpdateState(bool updating) override;
    void Changed();
    void Changing();

private:
    struct Item {
        String s;
        TObjectPtr obj = nullptr;
    };
    void checkIndex(int index) const;
    void insertItem(int index, const String& s, TObjectPtr obj);
    std::vector<Item> items_;
    bool sorted_ = false;
    bool caseSensitive_ = false;
};

// ------------------------------------------------------------------- streams

enum TSeekOrigin { soBeginning = 0, soCurrent = 1, soEnd = 2 };

class TStream {
public:
    TStream() = default;
    TStream(const TStream&) = delete;
    TStream& operator=(const TStream&) = delete;
    virtual ~TStream() = default;

    // Transfer up to count bytes; the return value is what was moved.
    virtual int64_t Read(void* buffer, int64_t count) = 0;
    virtual int64_t Write(const void* buffer, int64_t count) = 0;
    virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;

    int64_t Position() { return Seek(0, soCurrent); }
    void SetPosition(int64_t pos) { Seek(pos, soBeginning); }
    virtual int64_t Size();
    virtual void SetSize(int64_t newSize) = 0;

    void ReadBuffer(void* buffer, int64_t count);         // EReadError when short
    void WriteBuffer(const void* buffer, int64_t count);  // EWriteError when short
    // Copies count bytes from source's position; 0 copies all of source from its start.
    int64_t CopyFrom(TStream& source, int64_t count);

    QByteArray ReadBytes(int64_t count);  // up to count bytes
    void WriteBytes(const QByteArray& bytes) { WriteBuffer(bytes.constData(), bytes.size()); }
};

// A stream held in memory.
class TMemoryStream : public TStream {
public:
    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override { return data_.size(); }
    void SetSize(int64_t newSize) override;

    void Clear();
    const char* Memory() const { return data_.constData(); }
    const QByteArray& Bytes() const { return data_; }
    void LoadFromStream(TStream& stream);
    void SaveToStream(TStream& stream);
    void LoadFromFile(const String& fileName);  // EFOpenError
    void SaveToFile(const String& fileName);    // EFCreateError

protected:
    QByteArray data_;
    int64_t pos_ = 0;
};

// The text is held encoded (UTF-8 unless told otherwise).
class TStringStream : public TMemoryStream {
public:
    explicit TStringStream(const String& text = String(), TEncoding encoding = TEncoding::UTF8);
    String DataString() const { return DecodeText(data_, encoding_); }
    void WriteString(const String& text);
    String ReadString(int64_t count);

private:
    TEncoding encoding_;
};

// Open modes; share modes are accepted and ignored (Linux has no share locks).
enum : uint16_t {
    fmOpenRead = 0x0000,
    fmOpenWrite = 0x0001,
    fmOpenReadWrite = 0x0002,
    fmShareCompat = 0x0000,
    fmShareExclusive = 0x0010,
    fmShareDenyWrite = 0x0020,
    fmShareDenyRead = 0x0030,
    fmShareDenyNone = 0x0040,
    fmCreate = 0xFF00,
};

class TFileStream : public TStream {
public:
    // fmCreate creates or truncates; raises EFCreateError or EFOpenError.
    TFileStream(const String& fileName, uint16_t mode);
    ~TFileStream() override;

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override { return file_.size(); }
    void SetSize(int64_t newSize) override;
    const String& FileName() const { return fileName_; }

private:
    String fileName_;
    QFile file_;
};

}  // namespace rtl
