// A record's values in one allocation, as the client dataset stores them:
// each value's type and eight bytes, then the characters of its texts. A
// Variant is made only when a value is read; arrays (BLOBs) keep their
// Variant, which shares its bytes.
//
// A record may instead read its values where a received packet holds them
// (TPackedSource): a fetched row then costs no copy of its values at all.
#pragma once

#include "rtl/Variant.h"

#include <QByteArray>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <utility>
#include <vector>

namespace data {

// A stored scalar read where it lies, without a Variant: its type and eight
// bytes as Variant::Raw takes them, and for a text its characters, UTF-16 in
// the host's order or, in a received packet, big-endian (text null: a null
// text). Valid until the store changes.
struct TCellView {
    rtl::TVarType type = rtl::varNull;
    uint64_t bits = 0;
    const char* text = nullptr;
    uint32_t length = 0;  // characters
    bool bigEndian = false;

    bool IsEmptyOrNull() const { return type == rtl::varEmpty || type == rtl::varNull; }
    bool IsText() const { return type == rtl::varUString || type == rtl::varOleStr || type == rtl::varString; }
    // What Variant::Raw(type, bits, Text()) would give, without the Variant.
    rtl::String Text() const;
    // A scalar that is not a text, as a Variant (no characters to copy).
    rtl::Variant Scalar() const { return rtl::Variant::Raw(type, bits); }
};

// Counts every change of the records a store keeps read in place (any
// dataset's): views of a record's cells (TCellView) kept by a reader serve
// only while it stands still. Datasets live on the main thread.
inline std::atomic<uint64_t> StoredRecordChanges{0};
inline void StoredRecordsChanged() {
    StoredRecordChanges.store(StoredRecordChanges.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

// Rows kept in the bytes they came in, read in place by the records made
// over them: slot s of such a record is the row's value from[s] (-1: Null).
// Whoever makes those records keeps this alive, unchanged, while they live.
struct TPackedSource {
    QByteArray bytes;
    std::vector<int> from;
    // Never the same for two sources, so what a reader remembers of one never
    // serves another made later at its address.
    uint64_t serial = NextSerial();

    // The last column any slot takes (-1: none), worked out once.
    int LastFrom() const {
        if (lastFrom_ == kUnknown) {
            int last = -1;
            for (int k : from) last = std::max(last, k);
            lastFrom_ = last;
        }
        return lastFrom_;
    }

    static uint64_t NextSerial() {
        static std::atomic<uint64_t> last{0};
        return ++last;
    }

    static constexpr int kUnknown = -2;
    mutable int lastFrom_ = kUnknown;  // read on the main thread only, as the records are
};

class TPackedValues {
public:
    TPackedValues() = default;
    TPackedValues(const std::vector<rtl::Variant>& values) { pack(values); }  // NOLINT: stands in for the vector
    // A copy always owns its values: it may outlive the source of the original.
    TPackedValues(const TPackedValues& o) { pack(o.values()); }
    TPackedValues(TPackedValues&& o) noexcept
        : block_(std::exchange(o.block_, nullptr)), source_(std::exchange(o.source_, nullptr)) {}
    TPackedValues& operator=(const TPackedValues& o) {
        if (this != &o) *this = TPackedValues(o);
        return *this;
    }
    TPackedValues& operator=(TPackedValues&& o) noexcept {
        std::swap(block_, o.block_);
        std::swap(source_, o.source_);
        return *this;
    }
    ~TPackedValues() { clear(); }

    // A record over a row of source's bytes, whose values begin at `row`; the
    // row was checked whole when read and holds no array.
    static TPackedValues In(const TPackedSource& source, const char* row) {
        TPackedValues v;
        v.block_ = const_cast<char*>(row);
        v.source_ = &source;
        return v;
    }
    bool inSource() const { return source_ != nullptr; }

    bool empty() const { return size() == 0; }
    size_t size() const {
        if (source_) return source_->from.size();
        return block_ ? header().count : 0;
    }
    void clear() {
        if (source_) {
            block_ = nullptr;
            source_ = nullptr;
            return;
        }
        if (!block_) return;
        for (size_t i = 0; i < size(); ++i)
            if (types()[i] & rtl::varArray) delete reinterpret_cast<rtl::Variant*>(static_cast<uintptr_t>(bits()[i]));
        std::free(block_);
        block_ = nullptr;
    }
    // Out of range raises std::out_of_range.
    rtl::Variant at(size_t i) const {
        if (i >= size()) throw std::out_of_range("no value in this slot");
        if (source_) return sourceValue(i);
        const auto type = static_cast<rtl::TVarType>(types()[i]);
        const uint64_t b = bits()[i];
        if (type & rtl::varArray) return *reinterpret_cast<const rtl::Variant*>(static_cast<uintptr_t>(b));
        if (!isText(type)) return rtl::Variant::Raw(type, b);
        const uint32_t length = static_cast<uint32_t>(b >> 32);
        if (length == kNullText) return rtl::Variant::Raw(type, 0);
        return rtl::Variant::Raw(type, 0, rtl::String(text() + static_cast<uint32_t>(b), static_cast<qsizetype>(length)));
    }
    // Slot i read in place; false for an array or no such slot.
    bool view(size_t i, TCellView& out) const {
        if (i >= size()) return false;
        if (source_) return sourceView(i, out);
        const auto type = static_cast<rtl::TVarType>(types()[i]);
        if (type & rtl::varArray) return false;
        const uint64_t b = bits()[i];
        out.type = type;
        out.bigEndian = false;
        if (!isText(type)) {
            out.bits = b;
            out.text = nullptr;
            return true;
        }
        out.bits = 0;
        const uint32_t length = static_cast<uint32_t>(b >> 32);
        out.text = length == kNullText ? nullptr : reinterpret_cast<const char*>(text() + static_cast<uint32_t>(b));
        out.length = length == kNullText ? 0 : length;
        return true;
    }
    // Every slot read in place at once, as view reads each (ok[i] what it gives);
    // slots past the record's are not.
    void viewAll(std::vector<TCellView>& out, std::vector<uint8_t>& ok) const;
    bool isNull(size_t i) const {
        if (i >= size()) throw std::out_of_range("no value in this slot");
        if (source_) return sourceNull(i);
        return types()[i] == rtl::varEmpty || types()[i] == rtl::varNull;
    }
    std::vector<rtl::Variant> values() const {
        std::vector<rtl::Variant> v;
        v.reserve(size());
        for (size_t i = 0; i < size(); ++i) v.push_back(at(i));
        return v;
    }
    operator std::vector<rtl::Variant>() const { return values(); }  // NOLINT
    void set(size_t i, const rtl::Variant& v) {
        std::vector<rtl::Variant> all = values();
        all.at(i) = v;
        *this = TPackedValues(all);
    }

    // Fills a record slot by slot without a Variant per value (a decoder's
    // path). Every slot starts Null; texts take their characters in the order
    // they are set, and all of them together may not exceed `chars`.
    class Builder;

private:
    static constexpr uint32_t kNullText = 0xFFFFFFFFu;  // a null string, apart from an empty one
    struct Header {
        uint32_t count;
        uint32_t textAt;  // offset of the characters, in bytes
    };
    static bool isText(rtl::TVarType t) { return t == rtl::varUString || t == rtl::varOleStr || t == rtl::varString; }
    const Header& header() const { return *reinterpret_cast<const Header*>(block_); }
    static size_t typesBytes(size_t n) { return (n * sizeof(uint16_t) + 7) & ~size_t(7); }
    uint16_t* types() const { return reinterpret_cast<uint16_t*>(block_ + sizeof(Header)); }
    uint64_t* bits() const { return reinterpret_cast<uint64_t*>(block_ + sizeof(Header) + typesBytes(header().count)); }
    const QChar* text() const { return reinterpret_cast<const QChar*>(block_ + header().textAt); }

    void pack(const std::vector<rtl::Variant>& values);
    // A value of a record over a source, read as the packet reader reads it.
    rtl::Variant sourceValue(size_t i) const;
    bool sourceNull(size_t i) const;
    bool sourceView(size_t i, TCellView& out) const;

    char* block_ = nullptr;                   // own values; or where the row begins in source_'s bytes
    const TPackedSource* source_ = nullptr;   // set for a record read in place
};

class TPackedValues::Builder {
public:
    Builder(size_t count, size_t chars) {
        const size_t textAt = sizeof(Header) + typesBytes(count) + count * sizeof(uint64_t);
        if (count == 0) return;
        rec_.block_ = static_cast<char*>(std::malloc(textAt + chars * sizeof(QChar)));
        if (!rec_.block_) throw std::bad_alloc();
        *reinterpret_cast<Header*>(rec_.block_) = Header{static_cast<uint32_t>(count), static_cast<uint32_t>(textAt)};
        for (size_t i = 0; i < count; ++i) {
            rec_.types()[i] = rtl::varNull;
            rec_.bits()[i] = 0;
        }
        room_ = chars;
    }
    // A scalar as Variant::Raw takes it (not a text, not an array).
    void scalar(size_t i, rtl::TVarType type, uint64_t bits) {
        rec_.types()[i] = type;
        rec_.bits()[i] = bits;
    }
    void nullText(size_t i, rtl::TVarType type = rtl::varUString) {
        rec_.types()[i] = type;
        rec_.bits()[i] = uint64_t(kNullText) << 32;
    }
    // Room for a text of `length` characters; the caller writes them there.
    QChar* text(size_t i, uint32_t length, rtl::TVarType type = rtl::varUString) {
        if (length > room_ - used_) throw std::length_error("packed record texts exceed their room");
        rec_.types()[i] = type;
        rec_.bits()[i] = uint64_t(length) << 32 | used_;
        QChar* at = const_cast<QChar*>(rec_.text()) + used_;
        used_ += length;
        return at;
    }
    void array(size_t i, rtl::Variant v) {
        rec_.types()[i] = v.VarType();
        rec_.bits()[i] = reinterpret_cast<uintptr_t>(new rtl::Variant(std::move(v)));
    }
    TPackedValues take() { return std::move(rec_); }

private:
    TPackedValues rec_;
    size_t room_ = 0;
    uint32_t used_ = 0;
};

inline void TPackedValues::pack(const std::vector<rtl::Variant>& values) {
    if (values.empty()) return;
    size_t chars = 0;
    for (const rtl::Variant& v : values)
        if (isText(v.VarType())) chars += static_cast<size_t>(v.StringRef().size());
    Builder b(values.size(), chars);
    for (size_t i = 0; i < values.size(); ++i) {
        const rtl::Variant& v = values[i];
        if (v.IsArray()) {
            b.array(i, v);
        } else if (isText(v.VarType())) {
            const rtl::String& s = v.StringRef();
            if (s.isNull()) b.nullText(i, v.VarType());
            else std::copy_n(s.constData(), s.size(), b.text(i, static_cast<uint32_t>(s.size()), v.VarType()));
        } else {
            b.scalar(i, v.VarType(), v.RawBits());
        }
    }
    *this = b.take();
}

}  // namespace data
