#pragma once
// A streaming JSON text writer: members in the order they are written, indented or compact,
// "/" escaped as "\/", no nulls unless written. Invalid UTF-8 in texts becomes U+FFFD, so the
// output always reads back. Text goes to the sink in large pieces.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "chess/Coding.h"

namespace velmora {

class JsonTextWriter {
public:
    using Sink = std::function<void(std::string_view)>;

    JsonTextWriter(Sink sink, bool indented);

    void beginObject();
    void endObject();
    void beginArray();
    void endArray();
    void key(std::string_view name);
    void value(int64_t v);
    void value(uint64_t v);
    void value(int v) { value(int64_t(v)); }
    void value(bool v);
    void value(double v);
    void value(std::string_view text);
    void value(const char* text) { value(std::string_view(text)); }
    void value(const std::string& text) { value(std::string_view(text)); }
    void nullValue();
    // Any JSON value, with the same escaping and layout.
    void value(const JSON& j);

    template <class T>
    void member(std::string_view name, const T& v) {
        key(name);
        value(v);
    }
    template <class T>
    void optionalMember(std::string_view name, const std::optional<T>& v) {
        if (v) member(name, *v);
    }

    // Hands the rest to the sink.
    void finish();

    // A writer for elements of an array that another writer has open at `depth` levels: the text
    // it produces goes into that writer through appendElements(), in order.
    static JsonTextWriter insideArray(Sink sink, bool indented, size_t depth);
    size_t depth() const { return levels_.size(); }
    bool isIndented() const { return indented_; }
    // Hands what is buffered to the sink, without the final line break of finish().
    void flushPending();
    // Elements encoded by an insideArray() writer, appended to the array open here.
    void appendElements(std::string_view encoded);

    static void appendEscaped(std::string& out, std::string_view text);

private:
    void beforeValue();
    void newline();
    void flushIfLarge();

    Sink sink_;
    bool indented_;
    std::string out_;
    struct Level {
        bool isObject;
        bool empty;
    };
    std::vector<Level> levels_;
    bool afterKey_ = false;
};

}  // namespace velmora
