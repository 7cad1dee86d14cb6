#pragma once
// The shared test data the benchmarks read: zstd-packed files unpacked into memory or onto disk.
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include <zstd.h>

namespace benchdata {

// The 200,809-game PGN file, packed.
inline const char* const kLargePGNPacked = VELMORA_TESTDATA "/pgn/large/masters-players-a-k.pgn.zst";

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Unpacks `packed`, handing the output over a block at a time; throws on a damaged stream.
template <typename Sink>
void unzstdInto(const std::string& packed, Sink&& sink) {
    ZSTD_DStream* ds = ZSTD_createDStream();
    ZSTD_initDStream(ds);
    std::vector<char> buf(ZSTD_DStreamOutSize());
    ZSTD_inBuffer input{packed.data(), packed.size(), 0};
    while (input.pos < input.size) {
        ZSTD_outBuffer output{buf.data(), buf.size(), 0};
        const size_t rc = ZSTD_decompressStream(ds, &output, &input);
        if (ZSTD_isError(rc)) {
            ZSTD_freeDStream(ds);
            throw std::runtime_error(ZSTD_getErrorName(rc));
        }
        sink(buf.data(), output.pos);
    }
    ZSTD_freeDStream(ds);
}

inline std::string unzstd(const std::string& packed) {
    std::string out;
    unzstdInto(packed, [&](const char* data, size_t n) { out.append(data, n); });
    return out;
}

// Unpacks the packed file at `packedPath` into the file `target`.
inline void unpackFile(const std::string& packedPath, const std::string& target) {
    std::ofstream out(target, std::ios::binary);
    if (!out) throw std::runtime_error("cannot write " + target);
    unzstdInto(readFile(packedPath), [&](const char* data, size_t n) { out.write(data, std::streamsize(n)); });
    if (!out.flush()) throw std::runtime_error("cannot write " + target);
}

} // namespace benchdata
