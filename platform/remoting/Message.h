// Request and response messages, on top of the Variant encoding (Wire.h).
//
// A message is one MessagePack array whose first element is the format
// version (1) and whose second is its kind:
//   request   [1, 0, id, service, method, params]
//   result    [1, 1, id, params]
//   exception [1, 2, id, class name, message, {field name: Variant, ...}]
// params is an array of [name, flag, value]; flag 0 in, 1 out, 2 in-out, 3 result.
// A value is a Variant (Wire.h), or
//   a struct of a complex type:  map {"@": type name, field name: value, ...}
//   an array of a complex type:  array [ext 6 holding the type name (UTF-8), item, ...]
// Complex types must be registered (Types.h) on the side that reads them.
#pragma once

#include "Exceptions.h"
#include "Types.h"

#include <QByteArray>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace remoting {

constexpr int kWireVersion = 1;

struct Request {
    uint64_t Id = 0;
    String Service;
    String Method;
    Params Parameters;
};

struct Response {
    uint64_t Id = 0;
    bool IsError = false;
    Params Parameters;   // when not an error
    RemoteError Error;   // when an error
};

// Encoding raises EROException for values that cannot travel (an unknown
// complex type); decoding raises EROProtocolError for bytes outside the format.
std::string EncodeRequest(const Request& r);
Request DecodeRequest(const std::string& bytes);
std::string EncodeResponse(const Response& r);

// A reply ready to send: its bytes, with the large byte arrays it carries
// (data packets) left in their own buffers, each to go in at its place in
// Bytes; a server writes them out from where they lie, never copying them
// into the message.
struct EncodedMessage {
    std::string Bytes;
    std::vector<std::pair<size_t, QByteArray>> Arrays;  // (place in Bytes, ascending; the array)
    size_t Size() const;
    std::string Flatten() const;  // the message as one buffer
};
EncodedMessage EncodeResponseParts(const Response& r);
Response DecodeResponse(const std::string& bytes);
// The same; a large byte array in it (a data packet) shares the reply's buffer.
Response DecodeResponse(const QByteArray& bytes);

std::string EncodeValue(const Value& v);
Value DecodeValue(const std::string& bytes);

}  // namespace remoting
