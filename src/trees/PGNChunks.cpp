#include "trees/PGNChunks.h"

#include <cerrno>
#include <system_error>

namespace velmora {

namespace {

bool isNameChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// Whether the line ending just before `lineBreak` (a "\n") starts with "[" after blanks.
bool isTagLine(std::string_view text, size_t lineBreak) {
    size_t begin = text.rfind('\n', lineBreak == 0 ? 0 : lineBreak - 1);
    begin = begin == std::string_view::npos || begin >= lineBreak ? 0 : begin + 1;
    while (begin < lineBreak && (text[begin] == ' ' || text[begin] == '\t')) ++begin;
    return begin < lineBreak && text[begin] == '[';
}

}  // namespace

size_t lastLikelyGameStart(std::string_view text) {
    for (size_t at = text.size(); at-- > 1;) {
        if (text[at] != '[' || text[at - 1] != '\n') continue;
        size_t nameEnd = at + 1;
        while (nameEnd < text.size() && isNameChar(text[nameEnd])) ++nameEnd;
        // The whole name must be in view: the parse of the run is checked with it.
        if (nameEnd == at + 1 || nameEnd == text.size()) continue;
        if (at - 1 > 0 && isTagLine(text, at - 1)) continue;
        return at;
    }
    return std::string_view::npos;
}

PGNChunkReader::PGNChunkReader(const std::filesystem::path& path, int64_t start, size_t chunkBytes)
    : file_(std::fopen(path.c_str(), "rb"), &std::fclose), chunkBytes_(chunkBytes), offset_(start) {
    if (!file_) throw std::system_error(errno, std::generic_category(), "open " + path.string());
    if (std::fseek(file_.get(), long(start), SEEK_SET) != 0)
        throw std::system_error(errno, std::generic_category(), "seek " + path.string());
}

bool PGNChunkReader::fill(size_t size) {
    while (pending_.size() < size && !eof_) {
        const size_t had = pending_.size();
        pending_.resize(size);
        const size_t got = std::fread(pending_.data() + had, 1, size - had, file_.get());
        pending_.resize(had + got);
        if (got < size - had) {
            if (std::ferror(file_.get())) throw std::system_error(errno ? errno : EIO, std::generic_category(), "read");
            eof_ = true;
        }
    }
    return pending_.size() >= size;
}

std::optional<PGNChunk> PGNChunkReader::next() {
    for (size_t want = chunkBytes_;; want *= 2) {
        fill(want);
        if (pending_.empty()) return std::nullopt;
        PGNChunk chunk;
        chunk.start = offset_;
        if (eof_) {
            chunk.text = std::move(pending_);
            pending_.clear();
            offset_ += int64_t(chunk.text.size());
            return chunk;
        }
        const size_t cut = lastLikelyGameStart(pending_);
        if (cut == std::string_view::npos) continue;
        size_t nameEnd = cut + 1;
        while (isNameChar(pending_[nameEnd])) ++nameEnd;
        chunk.nextTagName = pending_.substr(cut + 1, nameEnd - cut - 1);
        chunk.text = pending_.substr(0, cut);
        pending_.erase(0, cut);
        offset_ += int64_t(cut);
        return chunk;
    }
}

}  // namespace velmora
