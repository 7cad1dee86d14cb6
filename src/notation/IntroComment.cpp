#include "notation/IntroComment.h"

#include "annotations/GText.h"
#include "annotations/IcuRegex.h"
#include "annotations/PGNCommentEditor.h"
#include "notation/PGNPaneScanners.h"

namespace velmora::notation {

namespace {

constexpr std::size_t kExpandableLength = 180;
constexpr std::size_t kMinimumMoveLine = 8;
const char* kDefaultTitle = "Summary";

std::size_t skipWhiteSpace(std::string_view s, std::size_t i) {
    while (i < s.size()) {
        std::size_t k = i;
        if (!text::isWhiteSpace(text::decodeAt(s, k))) break;
        i = k;
    }
    return i;
}

std::vector<std::string> splitAt(std::string_view s, std::string_view separator) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (true) {
        const std::size_t at = s.find(separator, start);
        out.emplace_back(s.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos) return out;
        start = at + separator.size();
    }
}

std::string join(const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i) out += separator;
        out += parts[i];
    }
    return out;
}

bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

}  // namespace

bool IntroCommentPresentationModel::isExpandable() const {
    if (sections.empty()) return false;
    if (sections.size() >= 2) return true;
    return sections.front().blocks.size() >= 2 || text::characterCount(preview) > kExpandableLength;
}

std::string rawIntroCommentText(std::string_view pgn) {
    const std::string_view mt = PGNPaneScanners::extractMovetext(pgn);
    std::vector<std::string> kept;
    std::size_t i = skipWhiteSpace(mt, 0);
    while (i < mt.size() && mt[i] == '{') {
        const std::size_t close = mt.find('}', i + 1);
        const std::string_view body = mt.substr(i + 1, close == std::string_view::npos ? std::string_view::npos : close - i - 1);
        std::string t = text::trim(PGNCommentEditor::removeBoardOverlayDirectives(body));
        if (!t.empty()) kept.push_back(std::move(t));
        if (close == std::string_view::npos) break;
        i = skipWhiteSpace(mt, close + 1);
    }
    return join(kept, "\n\n");
}

bool isLikelyMoveLine(std::string_view textIn) {
    static const IcuRegex moveNumber(
        R"(\b\d+\.\s*(?:O-O(?:-O)?|0-0(?:-0)?|[KQRBN]?[a-h]?[1-8]?x?[a-h][1-8](?:=[QRBN])?[+#]?))");
    static const IcuRegex singleMove(R"(^(?:O-O(?:-O)?|0-0(?:-0)?|[KQRBN]?[a-h]?[1-8]?x?[a-h][1-8](?:=[QRBN])?[+#?!]*)$)");
    const std::string t = text::trim(textIn);
    if (text::characterCount(t) < kMinimumMoveLine) return false;
    if (t.find("...") != std::string::npos) return true;
    if (moveNumber.matches(t)) return true;
    int moves = 0;
    std::size_t i = 0;
    while (i < t.size()) {
        i = skipWhiteSpace(t, i);
        std::size_t e = i;
        while (e < t.size()) {
            std::size_t k = e;
            if (text::isWhiteSpace(text::decodeAt(t, k))) break;
            e = k;
        }
        if (e > i && singleMove.matches(std::string_view(t).substr(i, e - i))) ++moves;
        i = e;
    }
    return moves >= 3;
}

std::optional<IntroCommentPresentationModel> introCommentPresentation(std::string_view pgn) {
    const std::string raw = text::trim(rawIntroCommentText(pgn));
    if (raw.empty()) return std::nullopt;
    const std::string normalized = text::replaceAll(raw, "\r\n", "\n");
    const std::vector<std::string> lines = splitAt(normalized, "\n");

    static const IcuRegex heading(R"(^\s*([A-Z][A-Za-z0-9&/\- ]{1,40}):\s*(.*)$)");
    struct RawSection {
        std::string title;
        std::vector<std::string> lines;
    };
    std::vector<RawSection> rawSections;
    std::string title = kDefaultTitle;
    std::vector<std::string> current;
    bool headingSeen = false;
    auto flush = [&] {
        const std::string joined = text::trim(join(current, "\n"));
        if (joined.empty()) return;
        rawSections.push_back({title, splitAt(joined, "\n")});
        current.clear();
    };
    for (const auto& line : lines) {
        const auto m = heading.valid() ? heading.firstMatch(line) : std::nullopt;
        const auto t = m ? m->group(line, 1) : std::nullopt;
        const auto rest = m ? m->group(line, 2) : std::nullopt;
        if (!t || !rest) {
            current.push_back(line);
            continue;
        }
        flush();
        title = text::trim(*t);
        current.clear();
        if (std::string r = text::trim(*rest); !r.empty()) current.push_back(std::move(r));
        headingSeen = true;
    }
    flush();
    if (!headingSeen) rawSections = {{kDefaultTitle, lines}};

    IntroCommentPresentationModel model;
    for (std::size_t s = 0; s < rawSections.size(); ++s) {
        IntroCommentSectionData section{"section-" + std::to_string(s), rawSections[s].title, {}};
        const std::vector<std::string> parts = splitAt(join(rawSections[s].lines, "\n"), "\n\n");
        for (std::size_t p = 0; p < parts.size(); ++p) {
            const std::string part = text::trim(parts[p]);
            if (part.empty()) continue;
            IntroCommentBlockData block;
            block.id = section.id + "-block-" + std::to_string(p);
            if (startsWith(part, "- ") || startsWith(part, "\u2022 ")) {
                block.kind = IntroCommentBlockData::Kind::bullet;
                block.text = text::trim(std::string_view(part).substr(startsWith(part, "- ") ? 2 : 4));
            } else {
                block.kind = isLikelyMoveLine(part) ? IntroCommentBlockData::Kind::moveLine : IntroCommentBlockData::Kind::paragraph;
                block.text = part;
            }
            if (block.text.empty()) continue;
            section.blocks.push_back(std::move(block));
        }
        if (!section.blocks.empty()) model.sections.push_back(std::move(section));
    }
    if (model.sections.empty()) return std::nullopt;
    model.preview = raw;
    for (const auto& section : model.sections)
        for (const auto& block : section.blocks)
            if (!text::trim(block.text).empty()) {
                model.preview = block.text;
                return model;
            }
    return model;
}

}  // namespace velmora::notation
