// MessagePack-level pieces of the wire encoding, shared by the message layer.
#pragma once

#define MSGPACK_NO_BOOST
#include <msgpack.hpp>

#include "Wire.h"

namespace remoting::wire {

// The bytes of a message, written straight into the string that is sent.
struct Buffer {
    std::string bytes;
    void write(const char* p, size_t n) { bytes.append(p, n); }
};
using Packer = msgpack::packer<Buffer>;

void PackVariant(Packer& pk, const Variant& v);
void PackString(Packer& pk, const String& s);
// Both raise EROProtocolError on anything outside the format.
Variant UnpackVariant(const msgpack::object& o, int depth = 0);
String UnpackString(const msgpack::object& o);
int64_t UnpackInt(const msgpack::object& o);

// Parses exactly one MessagePack value from the bytes, with bounded nesting. The
// handle refers into bytes (texts and byte arrays are not copied): use it while they live.
msgpack::object_handle Parse(const std::string& bytes);

[[noreturn]] void Malformed(const QString& what);

constexpr int kMaxDepth = 64;

}  // namespace remoting::wire
