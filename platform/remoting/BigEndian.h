// Big-endian integers for frame lengths and ext payloads.
#pragma once

#include <cstdint>

namespace remoting::be {

// Writes v most significant byte first into out[0..3], so 0x01020304 becomes bytes 01 02 03 04.
inline void Put32(char* out, uint32_t v) {
    for (int i = 3; i >= 0; --i) { out[i] = static_cast<char>(v & 0xFF); v >>= 8; }
}
inline uint32_t Get32(const char* in) {
    uint32_t v = 0;
    // Each byte is cast to unsigned char first, so a byte of 0x80 or more is not sign-extended
    // into the higher bits.
    for (int i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(in[i]);
    return v;
}
inline void Put64(char* out, uint64_t v) {
    for (int i = 7; i >= 0; --i) { out[i] = static_cast<char>(v & 0xFF); v >>= 8; }
}
inline uint64_t Get64(const char* in) {
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v = (v << 8) | static_cast<unsigned char>(in[i]);
    return v;
}

}  // namespace remoting::be
