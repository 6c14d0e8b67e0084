// MessagePack-level pieces of the wire encoding, shared by the message layer.
#pragma once

#define MSGPACK_NO_BOOST
#include <msgpack.hpp>

#include "Wire.h"

#include <QByteArray>
#include <utility>
#include <vector>

namespace remoting::wire {

// The bytes of a message, written straight into the string that is sent.
// When `arrays` is set, a large byte array is not copied in: it is kept by
// reference with its place in bytes, to be sent from where it lies.
struct Buffer {
    std::string bytes;
    std::vector<std::pair<size_t, QByteArray>>* arrays = nullptr;
    void write(const char* p, size_t n) { bytes.append(p, n); }
};
class Packer : public msgpack::packer<Buffer> {
public:
    explicit Packer(Buffer& b) : msgpack::packer<Buffer>(b), buffer(b) {}
    Buffer& buffer;
};
// Smaller byte arrays are copied into the message.
constexpr qsizetype kSharedArrayBytes = 4096;

void PackVariant(Packer& pk, const Variant& v);
void PackString(Packer& pk, const String& s);
// Both raise EROProtocolError on anything outside the format. A byte array
// of at least half the bytes of `message` (the buffer o was parsed from, a
// data packet's reply) shares them instead of being copied; it is then not
// followed by a NUL, as with QByteArray::fromRawData.
Variant UnpackVariant(const msgpack::object& o, int depth = 0, const QByteArray* message = nullptr);
String UnpackString(const msgpack::object& o);
int64_t UnpackInt(const msgpack::object& o);

// Parses exactly one MessagePack value from the bytes, with bounded nesting. The
// handle refers into bytes (texts and byte arrays are not copied): use it while they live.
msgpack::object_handle Parse(const char* bytes, size_t size);
inline msgpack::object_handle Parse(const std::string& bytes) { return Parse(bytes.data(), bytes.size()); }

[[noreturn]] void Malformed(const QString& what);

constexpr int kMaxDepth = 64;

}  // namespace remoting::wire
