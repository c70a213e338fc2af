// The binary container of product.sav: exact bytes out, and nothing but a one-string stream in.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "core/NrbfStream.h"
#include "save_support.h"

using savetest::Bytes;

namespace {

// Header record, then the string record's type and object id: 22 bytes, written out by hand.
const std::string kPrefix = Bytes({0x00, 0x01, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x00, 0x00, 0x00,
                                   0x00, 0x00, 0x00, 0x00, 0x06, 0x01, 0x00, 0x00, 0x00});

// Reader and writer are both checked against bytes written by hand, so a mistake they share cannot
// cancel out. After the 22-byte prefix come the length 0x07, the 7 bytes of {"a":1} and the end
// record 0x0B, 31 bytes in all.
TEST(SaveStream, HandMadeShortStreamReadsAndWritesTheSameBytes) {
    const std::string bytes = kPrefix + Bytes({0x07}) + "{\"a\":1}" + Bytes({0x0B});
    const auto read = NrbfStream::Read(bytes);
    ASSERT_TRUE(read) << read.error;
    EXPECT_EQ(read.data, "{\"a\":1}");
    const auto written = NrbfStream::Write(read.data);
    ASSERT_TRUE(written);
    EXPECT_EQ(written.data, bytes);
}

// The length is stored seven bits per byte, lowest bits first, with the high bit set while more
// bytes follow. For 300 the low seven bits are 0x2C, stored as 0xAC, and the remaining 2 follows
// as 0x02. 127 is the last length that fits one byte, 16384 the first that needs three.
TEST(SaveStream, LengthsPast127TakeSeveralVarintBytes) {
    struct Case {
        std::size_t length;
        std::string varint;
    };
    const Case cases[] = {
        {127, Bytes({0x7F})},
        {128, Bytes({0x80, 0x01})},
        {300, Bytes({0xAC, 0x02})},            // 300 = 0b10_0101100
        {16384, Bytes({0x80, 0x80, 0x01})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        std::string text(c.length, 'x');
        // Three bytes replace three bytes, so the size stays at c.length while the number of
        // characters drops by one. A length counted in characters would fail here.
        text.replace(0, 3, "\xC3\xA9y");  // some multi-byte UTF-8 in the payload
        const std::string bytes = kPrefix + c.varint + text + Bytes({0x0B});
        const auto written = NrbfStream::Write(text);
        ASSERT_TRUE(written);
        EXPECT_EQ(written.data, bytes);
        const auto read = NrbfStream::Read(bytes);
        ASSERT_TRUE(read) << read.error;
        EXPECT_EQ(read.data, text);
    }
}

// The stored length alone decides where the text ends, so an empty payload is valid and a NUL does
// not stop it. The explicit 3 keeps the NUL and the 'b' in the literal.
TEST(SaveStream, EmptyStringAndNulBytesRoundTrip) {
    for (const std::string& text : {std::string(), std::string("a\0b", 3)}) {
        const auto written = NrbfStream::Write(text);
        ASSERT_TRUE(written);
        const auto read = NrbfStream::Read(written.data);
        ASSERT_TRUE(read) << read.error;
        EXPECT_EQ(read.data, text);
    }
}

// Refusing at write time matters because a stream the reader turns down would mean a save that
// cannot be loaded again. The second text is one byte over the limit.
TEST(SaveStream, WriterRefusesWhatTheReaderWouldRefuse) {
    EXPECT_FALSE(NrbfStream::Write("bad \xFF byte"));
    EXPECT_FALSE(NrbfStream::Write(std::string(NrbfStream::kMaxStringBytes + 1, 'a')));
}

TEST(SaveStream, ReaderRejectsAnythingButAOneStringStream) {
    const std::string body = "{}";
    // Offsets used below: 0 header type, 1 root id, 5 header id, 9 major version, 13 minor
    // version, 17 string record type, 18 object id, 22 length, 23 and 24 the body, 25 the end
    // record. The numbers in between are four bytes each, low byte first.
    const std::string good = kPrefix + Bytes({0x02}) + body + Bytes({0x0B});
    // The undamaged stream has to pass first; otherwise the cases below could fail for a reason
    // they all share.
    ASSERT_TRUE(NrbfStream::Read(good));

    auto with = [&](std::size_t at, int value) {
        std::string s = good;
        s[at] = static_cast<char>(value);
        return s;
    };
    struct Case {
        const char* name;
        std::string bytes;
    };
    // Most cases change one thing in the good stream. A length of 3 is the subtle one: it takes
    // the end record in as text and leaves none behind it. The five bytes FF FF FF FF 1F carry 33
    // significant bits, one too many, and 81 80 80 08 stands for 16777217.
    const Case cases[] = {
        {"empty", ""},
        {"one byte", Bytes({0x00})},
        {"garbage", "PK\x03\x04 this is not a save at all"},
        {"text", "{\"sessionCount\":3}"},
        {"truncated in header", good.substr(0, 9)},
        {"header only", good.substr(0, 17)},
        {"truncated in object id", good.substr(0, 20)},
        {"truncated before length", good.substr(0, 22)},
        {"truncated in payload", good.substr(0, 24)},
        {"missing end record", good.substr(0, good.size() - 1)},
        {"trailing data", good + "x"},
        {"first record not a header", with(0, 0x06)},
        {"version 2.0", with(9, 0x02)},
        {"minor version 1", with(13, 0x01)},
        {"root id 2", with(1, 0x02)},
        {"header id 0", kPrefix.substr(0, 5) + Bytes({0, 0, 0, 0}) + good.substr(9)},
        {"class record instead of string", with(17, 0x04)},
        {"array record instead of string", with(17, 0x11)},
        {"object id not the root", with(18, 0x02)},
        {"end record is another record", with(good.size() - 1, 0x06)},
        {"length longer than the data", with(22, 0x7F)},
        {"length just past the data", with(22, 0x03)},
        {"varint never ends", kPrefix + Bytes({0x80, 0x80, 0x80, 0x80, 0x80, 0x01}) + body + Bytes({0x0B})},
        {"varint past 32 bits", kPrefix + Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0x1F}) + body + Bytes({0x0B})},
        {"truncated varint", kPrefix + Bytes({0x80})},
        {"length over the limit", kPrefix + Bytes({0x81, 0x80, 0x80, 0x08}) + body + Bytes({0x0B})},
        {"invalid UTF-8: stray continuation", kPrefix + Bytes({0x02, '{', 0x80, 0x0B})},
        {"invalid UTF-8: truncated sequence", kPrefix + Bytes({0x02, '{', 0xC3, 0x0B})},
        {"invalid UTF-8: overlong slash", kPrefix + Bytes({0x02, 0xC0, 0xAF, 0x0B})},
        {"invalid UTF-8: surrogate", kPrefix + Bytes({0x03, 0xED, 0xA0, 0x80, 0x0B})},
        {"invalid UTF-8: past U+10FFFF", kPrefix + Bytes({0x04, 0xF4, 0x90, 0x80, 0x80, 0x0B})},
        {"invalid UTF-8: 0xFF", kPrefix + Bytes({0x01, 0xFF, 0x0B})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = NrbfStream::Read(c.bytes);
        EXPECT_FALSE(r);
        EXPECT_FALSE(r.error.empty());
        // A failed read must hand out no partial text, so a caller that overlooks the error cannot
        // load half a record.
        EXPECT_TRUE(r.data.empty());
    }
}

TEST(SaveStream, EveryTruncationOfAValidStreamIsRejected) {
    // 200 bytes need a two-byte length, C8 01, so the cuts also fall between the two length bytes.
    // The stream is 225 bytes long, and the loop tries the lengths 0 to 224.
    const auto written = NrbfStream::Write(std::string(200, 'q'));
    ASSERT_TRUE(written);
    for (std::size_t n = 0; n < written.data.size(); ++n) {
        // Copy so a sanitizer sees any read past the shorter buffer.
        const std::string cut = written.data.substr(0, n);
        EXPECT_FALSE(NrbfStream::Read(cut)) << n;
    }
}

// U+10FFFF is the highest valid code point; the next one up, F4 90 80 80, is among the refused
// cases above. E0 80 AF spells '/' in three bytes where one is enough, which UTF-8 forbids.
TEST(SaveStream, Utf8Validation) {
    EXPECT_TRUE(NrbfStream::IsValidUtf8(""));
    EXPECT_TRUE(NrbfStream::IsValidUtf8("plain"));
    EXPECT_TRUE(NrbfStream::IsValidUtf8("\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8F\x81"));  // é € 🏁
    EXPECT_TRUE(NrbfStream::IsValidUtf8("\xF4\x8F\xBF\xBF"));                       // U+10FFFF
    EXPECT_FALSE(NrbfStream::IsValidUtf8("\xE0\x80\xAF"));                          // overlong
    EXPECT_FALSE(NrbfStream::IsValidUtf8("\xF0\x9F\x8F"));                          // cut 4-byte
}

}  // namespace

namespace {

// The fixed seed repeats the same 5000 damaged streams on each run, so a failure can be
// reproduced. Damage may be harmless, such as one letter of the payload turned into another, so
// acceptance is allowed as long as the text is valid UTF-8.
TEST(SaveStream, RandomDamageIsRejectedOrYieldsValidText) {
    std::string base = NrbfStream::Write(std::string(150, 'z')).data;
    std::mt19937 rng(77);
    int accepted = 0;
    for (int i = 0; i < 5000; ++i) {
        std::string bytes = base;
        const int flips = 1 + static_cast<int>(rng() % 3);
        for (int f = 0; f < flips; ++f) bytes[rng() % bytes.size()] = static_cast<char>(rng());
        // About one stream in four is also cut to a random shorter length, possibly to nothing.
        if (rng() % 4 == 0) bytes.resize(rng() % bytes.size());
        const auto r = NrbfStream::Read(bytes);
        if (r) {
            ++accepted;
            EXPECT_TRUE(NrbfStream::IsValidUtf8(r.data));
            // Header, length and end record always take up space, so a payload as large as the
            // stream would mean bytes were read from outside it.
            EXPECT_LT(r.data.size(), bytes.size());
        } else {
            EXPECT_FALSE(r.error.empty());
        }
    }
    // At least one stream must have been refused; a reader that accepted everything could
    // otherwise get through the loop.
    EXPECT_LT(accepted, 5000);
}

}  // namespace
