#pragma once
// The save file's container: a binary serialization stream whose only object is one string.
//
//   00 | RootId=1 | HeaderId=-1 | Major=1 | Minor=0     (int32 little-endian each)
//   06 | ObjectId=1 | length (7-bit varint, 1-5 bytes) | UTF-8 bytes
//   0B
//
// The reader accepts exactly these three records and nothing else; it never reads past the input.
#include <cstddef>
#include <string>
#include <string_view>

namespace NrbfStream {

// Strings longer than this are refused both ways: a save record is a few kilobytes, so a larger
// length field means a damaged file, not a big player.
inline constexpr std::size_t kMaxStringBytes = 1024u * 1024u;

struct Result {
    bool ok = false;
    std::string data;   // Write: the stream bytes; Read: the string. Empty on failure.
    std::string error;  // why it failed; empty on success

    explicit operator bool() const { return ok; }
};

// Wraps `text` (which must be valid UTF-8 and at most kMaxStringBytes) in a stream.
Result Write(std::string_view text);
// Extracts the string from a stream made by Write (or by any writer of the same format).
Result Read(std::string_view bytes);

// True when `text` is well-formed UTF-8 (no overlong forms, surrogates or code points past U+10FFFF).
bool IsValidUtf8(std::string_view text);

}  // namespace NrbfStream
