#include "books/JsonTextWriter.h"

#include <unicode/utf8.h>

#include <charconv>
#include <cmath>
#include <cstdio>

namespace velmora {

namespace {
constexpr size_t kFlushSize = 1 << 20;
}

JsonTextWriter::JsonTextWriter(Sink sink, bool indented) : sink_(std::move(sink)), indented_(indented) {
    out_.reserve(kFlushSize + 4096);
}

void JsonTextWriter::flushIfLarge() {
    if (out_.size() >= kFlushSize) {
        sink_(out_);
        out_.clear();
    }
}

void JsonTextWriter::flushPending() {
    if (!out_.empty()) sink_(out_);
    out_.clear();
}

void JsonTextWriter::finish() {
    if (indented_) out_.push_back('\n');
    if (!out_.empty()) sink_(out_);
    out_.clear();
}

JsonTextWriter JsonTextWriter::insideArray(Sink sink, bool indented, size_t depth) {
    JsonTextWriter w(std::move(sink), indented);
    w.levels_.assign(depth, Level{false, true});
    return w;
}

void JsonTextWriter::appendElements(std::string_view encoded) {
    if (encoded.empty()) return;
    Level& l = levels_.back();
    if (!l.empty) out_.push_back(',');
    l.empty = false;
    if (encoded.size() >= kFlushSize) {
        // A large block goes to the sink as it is rather than through the buffer.
        flushPending();
        sink_(encoded);
        return;
    }
    out_.append(encoded);
    flushIfLarge();
}

void JsonTextWriter::newline() {
    out_.push_back('\n');
    out_.append(levels_.size() * 2, ' ');
}

void JsonTextWriter::beforeValue() {
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (levels_.empty()) return;
    Level& l = levels_.back();
    if (!l.empty) out_.push_back(',');
    l.empty = false;
    if (indented_) newline();
}

void JsonTextWriter::beginObject() {
    beforeValue();
    out_.push_back('{');
    levels_.push_back({true, true});
}

void JsonTextWriter::endObject() {
    const bool empty = levels_.back().empty;
    levels_.pop_back();
    if (indented_ && !empty) newline();
    out_.push_back('}');
    flushIfLarge();
}

void JsonTextWriter::beginArray() {
    beforeValue();
    out_.push_back('[');
    levels_.push_back({false, true});
}

void JsonTextWriter::endArray() {
    const bool empty = levels_.back().empty;
    levels_.pop_back();
    if (indented_ && !empty) newline();
    out_.push_back(']');
    flushIfLarge();
}

void JsonTextWriter::key(std::string_view name) {
    beforeValue();
    out_.push_back('"');
    appendEscaped(out_, name);
    out_.append(indented_ ? "\" : " : "\":");
    afterKey_ = true;
}

void JsonTextWriter::value(int64_t v) {
    beforeValue();
    char buf[24];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v);
    out_.append(buf, p);
}

void JsonTextWriter::value(uint64_t v) {
    beforeValue();
    char buf[24];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v);
    out_.append(buf, p);
}

void JsonTextWriter::value(bool v) {
    beforeValue();
    out_.append(v ? "true" : "false");
}

void JsonTextWriter::value(double v) {
    beforeValue();
    if (!std::isfinite(v)) {
        // JSON has no form for these; never write NaN.
        out_.append("null");
        return;
    }
    char buf[32];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v);
    std::string_view text(buf, size_t(p - buf));
    out_.append(text);
    if (text.find_first_of(".eE") == std::string_view::npos) out_.append(".0");
}

void JsonTextWriter::nullValue() {
    beforeValue();
    out_.append("null");
}

void JsonTextWriter::value(std::string_view text) {
    beforeValue();
    out_.push_back('"');
    appendEscaped(out_, text);
    out_.push_back('"');
    flushIfLarge();
}

void JsonTextWriter::value(const JSON& j) {
    switch (j.type()) {
        case JSON::value_t::object:
            beginObject();
            for (auto it = j.begin(); it != j.end(); ++it) {
                key(it.key());
                value(it.value());
            }
            endObject();
            break;
        case JSON::value_t::array:
            beginArray();
            for (const JSON& e : j) value(e);
            endArray();
            break;
        case JSON::value_t::string: value(std::string_view(j.get_ref<const std::string&>())); break;
        case JSON::value_t::boolean: value(j.get<bool>()); break;
        case JSON::value_t::number_integer: value(j.get<int64_t>()); break;
        case JSON::value_t::number_unsigned: value(j.get<uint64_t>()); break;
        case JSON::value_t::number_float: value(j.get<double>()); break;
        default: nullValue(); break;
    }
}

void JsonTextWriter::appendEscaped(std::string& out, std::string_view text) {
    const auto* p = reinterpret_cast<const uint8_t*>(text.data());
    const int32_t n = int32_t(text.size());
    int32_t i = 0;
    while (i < n) {
        // Runs of plain ASCII go out in one piece.
        int32_t run = i;
        while (run < n && p[run] >= 0x20 && p[run] < 0x80 && p[run] != '"' && p[run] != '\\' && p[run] != '/') ++run;
        if (run > i) {
            out.append(text.data() + i, size_t(run - i));
            i = run;
            if (i == n) break;
        }
        const uint8_t c = p[i];
        if (c >= 0x80) {
            const int32_t start = i;
            UChar32 cp;
            U8_NEXT(p, i, n, cp);
            if (cp < 0)
                out.append("\xEF\xBF\xBD");
            else
                out.append(text.substr(size_t(start), size_t(i - start)));
            continue;
        }
        ++i;
        switch (c) {
            case '"': out.append("\\\""); break;
            case '\\': out.append("\\\\"); break;
            case '/': out.append("\\/"); break;
            case '\n': out.append("\\n"); break;
            case '\r': out.append("\\r"); break;
            case '\t': out.append("\\t"); break;
            case '\b': out.append("\\b"); break;
            case '\f': out.append("\\f"); break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out.append(buf);
                } else {
                    out.push_back(char(c));
                }
        }
    }
}

}  // namespace velmora
