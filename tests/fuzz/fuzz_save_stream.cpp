// The save file's container: never reads past its input, and whatever it accepts re-encodes to a
// stream that reads back to the same string.
#include <cstdint>

#include "FuzzSupport.h"
#include "core/NrbfStream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto read = NrbfStream::Read(fuzz::Text(data, size));
    if (!read) return 0;
    const auto written = NrbfStream::Write(read.data);
    FUZZ_CHECK(written.ok);
    const auto again = NrbfStream::Read(written.data);
    FUZZ_CHECK(again.ok && again.data == read.data);
    FUZZ_CHECK(NrbfStream::Write(again.data).data == written.data);
    return 0;
}
