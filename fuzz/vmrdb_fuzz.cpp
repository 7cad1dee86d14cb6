// The binary database reader on arbitrary file contents: every path must end in a result or a
// reported error, never a crash or an unbounded allocation.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "chess/Coding.h"
#include "dbformat/BinaryDatabaseError.h"
#include "dbformat/BinaryDatabaseReader.h"

namespace {

const std::filesystem::path& scratchFile() {
    static const std::filesystem::path p =
        std::filesystem::temp_directory_path() / ("vmrdb-fuzz-" + std::to_string(::getpid()) + ".vmrdb");
    return p;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace velmora;
    {
        FILE* f = std::fopen(scratchFile().c_str(), "wb");
        if (!f) return 0;
        if (size) std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    try {
        BinaryDatabaseReader reader(scratchFile());
        try {
            const auto all = reader.loadIndex();
            for (size_t i = 0; i < all.size() && i < 8; ++i) {
                try {
                    reader.loadGame(all[i]);
                } catch (const BodyDecompressionError&) {
                } catch (const DecodingError&) {
                } catch (const BinaryDatabaseError&) {
                }
            }
        } catch (const BinaryDatabaseError&) {
        }
        try {
            reader.loadGameRecordsBatch(1, 6);
            reader.loadGameRecordsBatch(0, 3);
            reader.loadGameRecordDirectly(2);
        } catch (const BinaryDatabaseError&) {
        }
        // The whole-file walk must end with the index, whatever count the header claims.
        try {
            int64_t visited = 0;
            reader.forEachRecord([&](const BinaryGameRecord&) { ++visited; }, nullptr, {}, 3);
        } catch (const BinaryDatabaseError&) {
        }
    } catch (const BinaryDatabaseError&) {
    } catch (const std::system_error&) {
    }
    // The fuzzer may end without running exit handlers: leave nothing behind after each input.
    std::remove(scratchFile().c_str());
    return 0;
}
