// Component streaming: a writer and a reader of component trees with their
// published properties, in this platform's own binary format.
//
// Layout of one component: the class name, the name, the properties (each
// its name and a tagged value; nested objects such as Font as a nested
// property list; references to other components by name), the end of the
// property list, then its children (each preceded by a non-zero byte) and a
// zero byte. A list of components is each one preceded by the signature and
// closed by the end-of-list marker (a zero byte).
#pragma once

#include "classes/Component.h"
#include "rtl/Classes.h"

#include <functional>
#include <vector>

namespace classes {

using rtl::EReadError;

class TWriter {
public:
    // Bytes are collected in a buffer of about bufSize and written when it
    // fills up, on FlushBuffer and at destruction.
    TWriter(rtl::TStream& stream, int bufSize);
    ~TWriter();

    // Children written nested are those this root owns; references to
    // components are written by name.
    TComponent* Root = nullptr;

    void WriteSignature();
    // Sets csWriting on the component while it is written.
    void WriteComponent(TComponent* component);
    void WriteListEnd();
    void FlushBuffer();

private:
    void writeProperties(const TObject* obj, int depth);
    void writeValue(const Variant& v);
    void put(const QByteArray& bytes);
    void putByte(uint8_t b);
    void putString(const String& s);
    rtl::TStream& stream_;
    QByteArray buffer_;
    int bufSize_;
};

class TReader;
// Called for every read component before its name is set; may change the name.
using TSetNameEvent = std::function<void(TReader* reader, TComponent* component, String& name)>;

class TReader {
public:
    TReader(rtl::TStream& stream, int bufSize);

    TComponent* Root = nullptr;    // resolves references by name
    TComponent* Owner = nullptr;   // owner of every read component
    TComponent* Parent = nullptr;  // parent of the top-level components read
    TSetNameEvent OnSetName;

    bool EndOfList();    // the next byte is the end-of-list marker
    void ReadListEnd();  // EReadError when the marker is not there
    void ReadSignature();  // EReadError on a foreign or damaged stream
    // Creates the component by class name (EClassNotFound when unregistered),
    // reads its properties and children; components read stay in the loading
    // state until EndReading calls their Loaded, in reading order. A damaged
    // stream (cut short, a value of the wrong kind for its property, nesting
    // past 200 levels) raises EReadError and frees every component this call
    // created.
    TComponent* ReadComponent();
    void EndReading();
    // Frees every component read since the last EndReading (a list of
    // components that must arrive whole or not at all).
    void AbandonReading();

private:
    void readProperties(TObject* obj, TComponent* component, int depth);
    Variant readValue(uint8_t tag);
    TComponent* readComponentBody(TComponent* parent, int depth);
    void freeReadSince(size_t count);
    uint8_t getByte();
    String getString();
    QByteArray get(int n);
    rtl::TStream& stream_;
    std::vector<TComponent*> loaded_;
};

// One component (and its children) to a stream and back, as a root of its own.
void WriteComponentToStream(rtl::TStream& stream, TComponent* component, TComponent* root);
TComponent* ReadComponentFromStream(rtl::TStream& stream, TComponent* owner, TComponent* parent,
                                    const TSetNameEvent& onSetName = nullptr);

}  // namespace classes
