/*
 * Wraps one UTF-8 string in a small binary stream and gets it back. Write checks size and encoding
 * before it emits a byte; Read walks the same layout with a Cursor and stops at the first thing
 * that differs. Both report bad input through Result, so callers test ok before they use data. No
 * state is kept between calls.
 */
#include "core/NrbfStream.h"

#include <cstdint>

#include "core/Utf8.h"
#include "engine/Str.h"

namespace NrbfStream {

namespace {

constexpr std::uint8_t kSerializationHeader = 0x00;
constexpr std::uint8_t kBinaryObjectString = 0x06;
constexpr std::uint8_t kMessageEnd = 0x0B;
// Header and string record both carry this id; that is how the header names the string as the
// root, and Read insists on it in both places.
constexpr std::int32_t kObjectId = 1;

// Going through unsigned makes the shifts well defined for negative values: -1 is written as FF FF
// FF FF, 1 as 01 00 00 00.
void PutInt32(std::string& out, std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((u >> (8 * i)) & 0xFFu));
}

Result Fail(std::string why) { return Result{false, {}, std::move(why)}; }

// Bounds-checked cursor over the input.
class Cursor {
public:
    explicit Cursor(std::string_view bytes) : m_bytes(bytes) {}

    std::size_t pos() const { return m_pos; }
    std::size_t remaining() const { return m_bytes.size() - m_pos; }

    // A failed read changes neither the output nor the position; Int32 behaves the same way.
    bool Byte(std::uint8_t& out) {
        if (remaining() < 1) return false;
        out = static_cast<std::uint8_t>(m_bytes[m_pos++]);
        return true;
    }
    bool Int32(std::int32_t& out) {
        if (remaining() < 4) return false;
        std::uint32_t u = 0;
        // The cast to uint8_t comes first because a plain char may be negative and would spread
        // its sign into the higher bytes.
        for (int i = 0; i < 4; ++i) u |= std::uint32_t{static_cast<std::uint8_t>(m_bytes[m_pos + i])} << (8 * i);
        m_pos += 4;
        out = static_cast<std::int32_t>(u);
        return true;
    }
    // Does no bounds check of its own: n must not exceed remaining(), or the position passes the
    // end and remaining() wraps to a huge number. The view points into the input and copies
    // nothing.
    std::string_view Take(std::size_t n) {
        std::string_view s = m_bytes.substr(m_pos, n);
        m_pos += n;
        return s;
    }

private:
    std::string_view m_bytes;
    std::size_t m_pos = 0;
};

}  // namespace

bool IsValidUtf8(std::string_view text) { return utf8::IsValid(text); }

Result Write(std::string_view text) {
    if (text.size() > kMaxStringBytes)
        return Fail(eng::Cat("string of ", text.size(), " bytes exceeds the limit of ", kMaxStringBytes));
    if (!IsValidUtf8(text)) return Fail("string is not valid UTF-8");

    std::string out;
    // The framing takes at most 26 bytes: 17 for the header, 5 for record type and id, up to 3 for
    // the length (1 MiB needs 21 bits) and 1 for the end record.
    out.reserve(text.size() + 32);
    out.push_back(static_cast<char>(kSerializationHeader));
    PutInt32(out, kObjectId);  // RootId: the string is the root
    PutInt32(out, -1);         // HeaderId
    PutInt32(out, 1);          // MajorVersion
    PutInt32(out, 0);          // MinorVersion
    out.push_back(static_cast<char>(kBinaryObjectString));
    PutInt32(out, kObjectId);
    auto len = static_cast<std::uint32_t>(text.size());
    // Seven bits per byte, with the top bit set while more follow. A length of 300 gives AC (44
    // plus the top bit), then 02; a length of 0 skips the loop and is the single byte 00.
    while (len >= 0x80) {
        out.push_back(static_cast<char>((len & 0x7Fu) | 0x80u));
        len >>= 7;
    }
    out.push_back(static_cast<char>(len));
    out.append(text);
    out.push_back(static_cast<char>(kMessageEnd));
    return Result{true, std::move(out), {}};
}

Result Read(std::string_view bytes) {
    if (bytes.empty()) return Fail("empty stream");
    Cursor in(bytes);

    std::uint8_t type = 0;
    // Cannot fail, since the empty input was turned away above.
    in.Byte(type);
    if (type != kSerializationHeader)
        return Fail(eng::Cat("expected the serialization header record (0x00) at offset 0, found record type ", int{type}));
    std::int32_t rootId = 0, headerId = 0, major = 0, minor = 0;
    if (!in.Int32(rootId) || !in.Int32(headerId) || !in.Int32(major) || !in.Int32(minor))
        return Fail("truncated serialization header");
    if (major != 1 || minor != 0) return Fail(eng::Cat("unsupported stream version ", major, ".", minor));
    if (rootId != kObjectId || headerId != -1)
        return Fail(eng::Cat("unexpected header ids (root ", rootId, ", header ", headerId, ")"));

    const std::size_t recordAt = in.pos();
    if (!in.Byte(type)) return Fail("stream ends after the header");
    if (type != kBinaryObjectString)
        return Fail(eng::Cat("expected a string record (0x06) at offset ", recordAt, ", found record type ", int{type}));
    std::int32_t objectId = 0;
    if (!in.Int32(objectId)) return Fail("truncated string record");
    if (objectId != rootId) return Fail(eng::Cat("string object id ", objectId, " is not the root id ", rootId));

    // Length prefix: 7 bits per byte, low bits first, at most 5 bytes for a 32-bit value.
    std::uint32_t length = 0;
    for (int i = 0;; ++i) {
        std::uint8_t b = 0;
        if (!in.Byte(b)) return Fail("truncated string length");
        // The fifth byte is shifted by 28, so only its low three bits are allowed and the length
        // stays below 2^31. A set top bit is refused too, which ends the loop here at the latest.
        if (i == 4 && (b & 0xF8u) != 0) return Fail("string length does not fit in 32 bits");
        length |= std::uint32_t{b & 0x7Fu} << (7 * i);
        if ((b & 0x80u) == 0) break;
    }
    if (length > kMaxStringBytes)
        return Fail(eng::Cat("string length ", length, " exceeds the limit of ", kMaxStringBytes));
    // Take relies on this check.
    if (length > in.remaining())
        return Fail(eng::Cat("string length ", length, " runs past the end of the data (", in.remaining(), " bytes left)"));
    const std::string_view text = in.Take(length);
    if (!IsValidUtf8(text)) return Fail("string is not valid UTF-8");

    const std::size_t endAt = in.pos();
    if (!in.Byte(type)) return Fail("stream ends before the end record");
    if (type != kMessageEnd)
        return Fail(eng::Cat("expected the end record (0x0B) at offset ", endAt, ", found record type ", int{type}));
    if (in.remaining() != 0) return Fail(eng::Cat(in.remaining(), " bytes of trailing data after the end record"));

    // Copies the text, because the view is only good while the caller's bytes are.
    return Result{true, std::string(text), {}};
}

}  // namespace NrbfStream
