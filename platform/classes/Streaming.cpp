/*
 * Writes component trees to a stream in a tagged binary format and reads them back. TWriter
 * collects bytes in a buffer and writes each component as its class name, its name, a property
 * list closed by an empty name, then its children, each announced by a non-zero byte, and a
 * closing zero. TReader walks the same layout. It creates each component, keeps it in loading
 * state and records it in loaded_, so that a failure can delete what the call created and
 * EndReading can call Loaded in reading order. The two helpers at the end set Root, Owner and
 * Parent and run the whole sequence for one component.
 */
#include "Streaming.h"
#include "MensagensClasses.h"

#include <QtEndian>
#include <algorithm>
#include <cstring>

namespace classes {

using mensagens::Texto;

namespace {

// ReadSignature compares the first bytes of a stream with this.
const QByteArray kSignature("OXF1");

// Value tags.
enum : uint8_t {
    // Every property value is preceded by one of these tags; zero also closes a component's child
    // list.
    vtEndOfList = 0, vtInt = 1, vtBool = 2, vtDouble = 3, vtString = 4, vtNull = 5, vtEmpty = 6,
    vtObject = 7, vtReference = 8, vtNoReference = 9, vtDate = 10, vtCurrency = 11, vtSingle = 12
};

// Nested objects deeper than this are not written (a cycle through sub-objects).
constexpr int kMaxDepth = 8;
// Children nested deeper than this are damage: no form comes near it, and
// reading them recursively would exhaust the stack.
constexpr int kMaxNesting = 200;

// A component's name travels beside its properties; a sub-object's Name (a
// font's) is an ordinary property.
bool isStreamable(const TPropInfo* p, int depth) {
    // A component's own Name is skipped at depth 0 because WriteComponent writes it beside the
    // class name.
    if (p->Kind == tkMethod || !p->Stored) return false;
    if (depth == 0 && p->Name.compare(QLatin1String("Name"), Qt::CaseInsensitive) == 0) return false;
    // A class-valued property needs only a getter: a sub-object is written by its contents, and a
    // reference with no setter is skipped by the reader.
    if (p->Kind == tkClass) return bool(p->GetObject);
    // A scalar is written only when the reader could set it again.
    return p->Get && p->Set;
}

// A class-valued property that refers to a component (written by name, never
// as a nested object), told by its value or, when empty, by its declared type.
bool refersToComponent(const TPropInfo* p, const TObject* value) {
    if (value) return dynamic_cast<const TComponent*>(value) != nullptr;
    // With no value, the declared type's class chain is walked up, stopping when it ends.
    for (const TClassInfo* c = GetClass(p->TypeName); c; c = c->Parent)
        if (qstrcmp(c->Name, "TComponent") == 0) return true;
    return false;
}

}  // namespace

// ---------------------------------------------------------------- writer

TWriter::TWriter(rtl::TStream& stream, int bufSize) : stream_(stream), bufSize_(std::max(1, bufSize)) {
    buffer_.reserve(bufSize_);
}

TWriter::~TWriter() {
    try {
        FlushBuffer();
    } catch (...) {
        // A destructor must not throw; a caller that cares calls FlushBuffer itself.
    }
}

void TWriter::FlushBuffer() {
    if (buffer_.isEmpty()) return;
    // The buffer is emptied before WriteBuffer, so the destructor does not write the same bytes
    // again when WriteBuffer raises.
    const QByteArray out = buffer_;
    buffer_.clear();
    stream_.WriteBuffer(out.constData(), out.size());
}

void TWriter::put(const QByteArray& bytes) {
    buffer_.append(bytes);
    // The buffer may pass bufSize by one piece: at 4096 with 4090 bytes held, a 20-byte string
    // makes 4110 bytes written at once.
    if (buffer_.size() >= bufSize_) FlushBuffer();
}

void TWriter::putByte(uint8_t b) { put(QByteArray(1, static_cast<char>(b))); }

void TWriter::putString(const String& s) {
    const QByteArray utf8 = s.toUtf8();
    char len[4];
    // The length prefix counts UTF-8 bytes, not characters: "é" is stored with length 2.
    qToLittleEndian<int32_t>(static_cast<int32_t>(utf8.size()), len);
    // An empty string is four zero bytes, which the reader takes as the end of a property list.
    put(QByteArray(len, 4) + utf8);
}

void TWriter::WriteSignature() { put(kSignature); }

void TWriter::WriteListEnd() { putByte(vtEndOfList); }

void TWriter::writeValue(const Variant& v) {
    char bytes[8];
    switch (v.VarType()) {
    case rtl::varEmpty: putByte(vtEmpty); return;
    case rtl::varNull: putByte(vtNull); return;
    case rtl::varBoolean: putByte(vtBool); putByte(v.AsBoolean() ? 1 : 0); return;
    case rtl::varSingle:
    case rtl::varDouble:
    case rtl::varDate:
    // All four floating kinds travel as an 8-byte double; the tag keeps the kind, so a Single is
    // widened here and narrowed again on reading.
    case rtl::varCurrency: {
        const uint8_t tag = v.VarType() == rtl::varDate       ? vtDate
                            : v.VarType() == rtl::varCurrency ? vtCurrency
                            : v.VarType() == rtl::varSingle   ? vtSingle
                                                              : vtDouble;
        putByte(tag);
        const double d = v.AsDouble();
        uint64_t bits;
        std::memcpy(&bits, &d, 8);
        qToLittleEndian<uint64_t>(bits, bytes);
        put(QByteArray(bytes, 8));
        return;
    }
    default:
        break;
    }
    if (v.IsString()) {
        putByte(vtString);
        putString(v.AsString());
    } else if (v.IsNumeric()) {
        putByte(vtInt);
        qToLittleEndian<int64_t>(v.AsInt64(), bytes);
        put(QByteArray(bytes, 8));
    } else {
        // Any other variant kind (an object, for instance) cannot be written.
        throw rtl::EWriteError(Texto(mensagens::kNaoGravaVariante).arg(int(v.VarType())));
    }
}

void TWriter::writeProperties(const TObject* obj, int depth) {
    for (const TPropInfo* p : GetPropList(obj->ClassInfo())) {
        if (!isStreamable(p, depth)) continue;
        if (p->Kind == tkClass) {
            TObject* value = p->GetObject(obj);
            if (auto* ref = dynamic_cast<TComponent*>(value)) {
                // Only named components can be found again when reading.
                if (ref->Name().isEmpty()) continue;
                putString(p->Name);
                putByte(vtReference);
                putString(ref->Name());
            } else if (value && depth < kMaxDepth) {
                putString(p->Name);
                putByte(vtObject);
                writeProperties(value, depth + 1);
                putString(String());
            } else if (!value && p->SetObject) {
                putString(p->Name);
                putByte(vtNoReference);
            }
            continue;
        }
        const Variant v = p->Get(obj);
        if (v.IsArray()) continue;  // no published property of ours holds one
        putString(p->Name);
        writeValue(v);
    }
    // Nested lists are closed by their caller after the recursive call; only the top level closes
    // its own list here.
    if (depth == 0) putString(String());
}

void TWriter::WriteComponent(TComponent* component) {
    if (!component) throw rtl::EWriteError(Texto(mensagens::kNaoGravaNulo));
    putString(component->ClassName());
    putString(component->Name());
    writeProperties(component, 0);
    // Without an explicit Root, the component's owner is the root that decides which children are
    // written.
    TComponent* root = Root ? Root : component->Owner();
    // The byte 1 before each child is what lets the reader's loop tell a child from the closing
    // zero.
    component->GetChildren([this](TComponent* child) { putByte(1); WriteComponent(child); }, root);
    putByte(vtEndOfList);
}

// ---------------------------------------------------------------- reader

TReader::TReader(rtl::TStream& stream, int) : stream_(stream) {}

QByteArray TReader::get(int n) {
    // A negative count (a damaged length) is refused before any allocation.
    if (n < 0) throw EReadError(Texto(mensagens::kErroLeituraFluxo));
    QByteArray b(n, '\0');
    stream_.ReadBuffer(b.data(), n);
    return b;
}

uint8_t TReader::getByte() { return static_cast<uint8_t>(get(1)[0]); }

String TReader::getString() {
    const QByteArray len = get(4);
    const int32_t n = qFromLittleEndian<int32_t>(len.constData());
    // A damaged length must not allocate beyond what the stream holds.
    if (n < 0 || n > stream_.Size() - stream_.Position()) throw EReadError(Texto(mensagens::kErroLeituraFluxo));
    return QString::fromUtf8(get(n));
}

bool TReader::EndOfList() {
    const int64_t pos = stream_.Position();
    const uint8_t b = getByte();
    // The byte is only peeked at: the position is restored so that the next read sees it again.
    stream_.SetPosition(pos);
    return b == vtEndOfList;
}

void TReader::ReadListEnd() {
    if (getByte() != vtEndOfList) throw EReadError(Texto(mensagens::kFormatoInvalido));
}

void TReader::ReadSignature() {
    if (get(kSignature.size()) != kSignature) throw EReadError(Texto(mensagens::kFormatoInvalido));
}

Variant TReader::readValue(uint8_t tag) {
    switch (tag) {
    case vtEmpty: return Variant();
    case vtNull: return Variant::Null();
    case vtBool: return Variant(getByte() != 0);
    case vtInt: return Variant(qFromLittleEndian<int64_t>(get(8).constData()));
    case vtString: return Variant(getString());
    case vtDouble:
    case vtDate:
    case vtCurrency:
    case vtSingle: {
        const uint64_t bits = qFromLittleEndian<uint64_t>(get(8).constData());
        double d;
        std::memcpy(&d, &bits, 8);
        if (tag == vtDate) return Variant::FromDate(d);
        if (tag == vtCurrency) return Variant::FromCurrency(d);
        // A Single was widened to double when written; it is narrowed back here.
        if (tag == vtSingle) return Variant::FromSingle(static_cast<float>(d));
        return Variant(d);
    }
    // Tags 7 to 9 are handled by readProperties and never reach this point; they too are invalid
    // here.
    default: throw EReadError(Texto(mensagens::kValorInvalidoFluxo));
    }
}

// obj may be null (a sub-object that is absent); its values are still read, so the stream stays
// aligned with the next property.
void TReader::readProperties(TObject* obj, TComponent* component, int depth) {
    // This matches the writer, which nests sub-objects no deeper than kMaxDepth.
    if (depth > kMaxDepth) throw EReadError(Texto(mensagens::kObjetosFundos));
    for (;;) {
        const String name = getString();
        if (name.isEmpty()) return;
        const uint8_t tag = getByte();
        const TPropInfo* p = obj ? FindPropInfo(obj, name) : nullptr;
        // A value of the wrong kind for its property is damage, never a guess.
        const auto wrongKind = [&] {
            // Used only when p was found, so obj is not null here.
            return EReadError(Texto(mensagens::kErroLendo).arg(obj->ClassName(), name, Texto(mensagens::kValorInvalido)));
        };
        if (tag == vtObject) {
            if (obj && !p)
                throw EReadError(Texto(mensagens::kErroLendo).arg(obj->ClassName(), name, Texto(mensagens::kPropriedadeNaoExiste)));
            if (p && p->Kind != tkClass) throw wrongKind();
            // A sub-object that is not there (or not ours) still has its values skipped.
            TObject* sub = (p && p->GetObject) ? p->GetObject(obj) : nullptr;
            // A property that refers to a component cannot receive a nested object.
            if (p && refersToComponent(p, sub)) throw wrongKind();
            readProperties(sub, component, depth + 1);
            continue;
        }
        if (tag == vtReference || tag == vtNoReference) {
            // The target is read before any check, so the stream stays aligned even when the
            // reference is dropped.
            const String target = tag == vtReference ? getString() : String();
            if (p && p->Kind != tkClass) throw wrongKind();
            // A sub-object (a font) is never replaced by a reference.
            if (p && p->GetObject && !refersToComponent(p, p->GetObject(obj)) && p->GetObject(obj))
                throw wrongKind();
            if (!p || !p->SetObject) continue;  // a reference nobody can take
            TComponent* found = nullptr;
            if (!target.isEmpty()) {
                // Root is searched first, then Owner; ReadComponentFromStream sets both to the
                // same component.
                if (Root) found = Root->FindComponent(target);
                if (!found && Owner) found = Owner->FindComponent(target);
                // An unresolved name leaves the property as it was rather than clearing it.
                if (!found) continue;  // the referenced component is not here
            }
            // A vtNoReference reaches this point with found null and clears the property.
            p->SetObject(obj, found);
            continue;
        }
        // The value is read before any check, so that skipping it keeps the stream aligned.
        const Variant v = readValue(tag);
        if (!obj) continue;  // the values of a sub-object that is not there
        if (!p) throw EReadError(Texto(mensagens::kErroLendo)
                                     .arg(obj->ClassName(), name, Texto(mensagens::kPropriedadeNaoExiste)));
        if (p->Kind == tkClass) throw wrongKind();
        // A read-only property's stored value is dropped without error.
        if (!p->Set) continue;
        try {
            p->Set(obj, v);
        } catch (const EReadError&) {
            // An EReadError from a nested read passes unchanged; any other rtl exception is
            // wrapped with the class and property names, for example EnumOrdinal refusing a name.
            throw;
        } catch (const rtl::Exception& e) {
            // A value the property refuses (a text for a number, an unknown enum name).
            throw EReadError(Texto(mensagens::kErroLendo).arg(obj->ClassName(), name, e.Message));
        }
    }
}

TComponent* TReader::readComponentBody(TComponent* parent, int depth) {
    // The depth grows once per child level, so a damaged stream cannot recurse without bound.
    if (depth > kMaxNesting) throw EReadError(Texto(mensagens::kComponentesFundos));
    const String className = getString();
    String name = getString();
    // The class is looked up first, so an unregistered class raises EClassNotFound rather than
    // reaching CreateComponent.
    FindClass(className);  // EClassNotFound for a class nobody registered
    TComponent* c = CreateComponent(className, Owner);
    if (!c) throw EClassNotFound(Texto(mensagens::kClasseNaoCriada).arg(className));
    // The component is recorded at once, so any later failure in this body deletes it.
    loaded_.push_back(c);
    // Loading begins before parent, name and properties are set; it ends only in EndReading,
    // through Loaded.
    c->BeginLoading();
    if (parent) c->SetParentComponent(parent);
    // The handler may change name before it is assigned.
    if (OnSetName) OnSetName(this, c, name);
    c->SetName(name);
    readProperties(c, c, 0);
    while (getByte() != vtEndOfList) readComponentBody(c, depth + 1);
    return c;
}

TComponent* TReader::ReadComponent() {
    // Only the components this call creates are freed on failure; those from earlier calls stay
    // until AbandonReading or EndReading.
    const size_t before = loaded_.size();
    try {
        return readComponentBody(Parent, 0);
    } catch (...) {
        freeReadSince(before);
        throw;
    }
}

void TReader::freeReadSince(size_t count) {
    // Children first: each was read after its parent.
    while (loaded_.size() > count) {
        TComponent* c = loaded_.back();
        loaded_.pop_back();
        delete c;
    }
}

void TReader::AbandonReading() { freeReadSince(0); }

void TReader::EndReading() {
    // loaded_ is emptied before any Loaded runs, so a later AbandonReading cannot delete
    // components that were already loaded; clear leaves the moved-from vector in a known empty
    // state.
    auto list = std::move(loaded_);
    loaded_.clear();
    for (TComponent* c : list) c->Loaded();
}

// ---------------------------------------------------------------- helpers

void WriteComponentToStream(rtl::TStream& stream, TComponent* component, TComponent* root) {
    TWriter w(stream, 4096);
    w.Root = root;
    w.WriteSignature();
    w.WriteComponent(component);
    // The buffer is flushed explicitly so that a write error reaches the caller instead of being
    // swallowed by the destructor.
    w.FlushBuffer();
}

TComponent* ReadComponentFromStream(rtl::TStream& stream, TComponent* owner, TComponent* parent,
                                    const TSetNameEvent& onSetName) {
    TReader r(stream, 4096);
    r.Root = owner;
    r.Owner = owner;
    r.Parent = parent;
    r.OnSetName = onSetName;
    r.ReadSignature();
    TComponent* c = r.ReadComponent();
    // This is reached only when reading succeeded; on failure ReadComponent has already freed what
    // it created.
    r.EndReading();
    return c;
}

}  // namespace classes
