// Decoder on arbitrary bytes (bounded output), and both encoders round-tripping the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "lzfse/Lzfse.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace velmora::lzfse;
    const std::span<const uint8_t> input(data, size);
    const DecodeResult decoded = decode(input, size_t{1} << 22);
    if (decoded.ok() && decoded.data.size() > (size_t{1} << 22)) std::abort();

    for (auto* encoder : {&encode, &encodeLzvnOnly, &encodeFseOnly}) {
        const auto stream = encoder(input);
        const DecodeResult back = decode(stream);
        if (!back.ok() || back.data.size() != size || !std::equal(back.data.begin(), back.data.end(), data)) std::abort();
    }
    return 0;
}
