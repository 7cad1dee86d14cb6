#pragma once
// Scratch folders and small hand-made book files for the book tests.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "books/BinaryReader.h"

namespace velmora::testsupport {

// A fresh folder under the system's temporary folder, removed with its content.
struct ScratchFolder {
    std::filesystem::path path;

    ScratchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "velmora-books-XXXXXX").string();
        path = ::mkdtemp(pattern.data());
    }
    ~ScratchFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    std::filesystem::path write(const std::string& name, const std::vector<uint8_t>& bytes) const {
        const auto p = path / name;
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return p;
    }
    std::filesystem::path write(const std::string& name, std::string_view text) const {
        const auto p = path / name;
        std::ofstream(p, std::ios::binary) << text;
        return p;
    }
};

inline std::string readText(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct RawEntry {
    uint64_t key;
    uint16_t move;
    uint16_t weight;
    uint32_t learn = 0;
};

inline std::vector<uint8_t> polyglotBytes(const std::vector<RawEntry>& entries) {
    std::vector<uint8_t> out;
    for (const RawEntry& e : entries) {
        appendUInt64BE(out, e.key);
        appendUInt16BE(out, e.move);
        appendUInt16BE(out, e.weight);
        appendUInt32BE(out, e.learn);
    }
    return out;
}

// The Polyglot move word of a move given by square names, with a promotion field.
inline uint16_t polyglotWord(std::string_view from, std::string_view to, int promotion = 0) {
    auto index = [](std::string_view s) { return (s[1] - '1') * 8 + (s[0] - 'a'); };
    return uint16_t(index(to) + 64 * index(from) + 4096 * promotion);
}

}  // namespace velmora::testsupport
