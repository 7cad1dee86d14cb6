#pragma once

#include "pgn/PGNParser.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace velmora::testing {

// Logs every callback as one short line, so parses can be compared as text.
struct RecordingVisitor {
    using Result = std::vector<std::string>;
    std::vector<std::string> events;

    void beginGame() { events.clear(); }
    void beginHeaders() {}
    void header(ByteSlice k, ByteSlice v) { events.push_back("tag " + std::string(k.view()) + "=" + std::string(v.view())); }
    void endHeaders() { events.push_back("|"); }
    void sanToken(ByteSlice s) { events.push_back("san " + std::string(s.view())); }
    void nagToken(ByteSlice s) { events.push_back("nag " + std::string(s.view())); }
    void commentToken(ByteSlice s) { events.push_back("comment " + std::string(s.view())); }
    void beginVariation() { events.push_back("("); }
    void endVariation() { events.push_back(")"); }
    void outcomeToken(ByteSlice s) { events.push_back("outcome " + std::string(s.view())); }
    Result endGame() { return events; }
};

inline std::string join(const std::vector<std::string>& v, const char* sep = "; ")
{
    std::string out;
    for (size_t i = 0; i < v.size(); ++i) {
        if (i) out += sep;
        out += v[i];
    }
    return out;
}

// Every game of `text`, each as its joined callback log.
inline std::vector<std::string> parseAll(const std::string& text, int64_t capacity = 131072,
                                         PGNParser::Mode mode = PGNParser::Mode::permissive, bool nested = false)
{
    PGNParser parser = PGNParser::fromMemory(text, capacity, mode, nested);
    std::vector<std::string> games;
    RecordingVisitor v;
    while (auto g = parser.readGame(v)) games.push_back(join(*g));
    return games;
}

inline std::string testdata(const std::string& rel) { return std::string(VELMORA_TESTDATA) + "/" + rel; }

inline std::string readFile(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A scratch folder removed at the end of the test.
struct TempDir {
    std::filesystem::path path;
    TempDir()
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "velmora-pgn-XXXXXX").string();
        path = ::mkdtemp(tmpl.data());
    }
    ~TempDir() { std::filesystem::remove_all(path); }
    std::filesystem::path write(const std::string& name, const std::string& bytes) const
    {
        auto p = path / name;
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
};

} // namespace velmora::testing
