#include "notation/PaneExportTexts.h"

#include "annotations/GText.h"
#include "annotations/IcuRegex.h"
#include "chess/PGNDate.h"
#include "pgn/PGNPlayback.h"

#include <algorithm>
#include <cmath>

namespace velmora::notation {

namespace {

bool isAsciiAlnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

std::string joinBullet(const std::vector<std::string>& items) {
    std::string out;
    for (const auto& i : items) {
        if (i.empty()) continue;
        if (!out.empty()) out += " \u2022 ";
        out += i;
    }
    return out;
}

std::string playerLabel(const std::string& name, const char* fallback) { return displayName(name, fallback); }

}  // namespace

std::string sanitizedFileNameComponent(std::string_view textIn) {
    const std::string trimmed = text::trim(textIn);
    std::string out;
    bool inSpace = false;
    std::size_t i = 0;
    while (i < trimmed.size()) {
        const std::size_t start = i;
        const char32_t c = text::decodeAt(trimmed, i);
        if (text::isWhiteSpace(c)) {
            if (!inSpace) out += '_';
            inSpace = true;
            continue;
        }
        inSpace = false;
        const char b = trimmed[start];
        if (i - start == 1 && (isAsciiAlnum(b) || b == '.' || b == '_' || b == '-')) out += b;
        else out += '_';
    }
    return out.empty() ? std::string("Game") : out;
}

std::string suggestedExportFileName(const std::optional<ChessGame>& game, std::string_view extension) {
    if (!game) return "Game" + std::string(extension);
    return sanitizedFileNameComponent(playerLabel(game->white, "White") + "_vs_" + playerLabel(game->black, "Black")) +
           std::string(extension);
}

std::string suggestedCompleteReviewPDFFileName(const std::optional<ChessGame>& game) {
    if (!game) return "Complete_Review.pdf";
    return sanitizedFileNameComponent(playerLabel(game->white, "White") + "_vs_" + playerLabel(game->black, "Black") +
                                      "_Complete_Review") +
           ".pdf";
}

std::string suggestedPGNFileName(const ChessGame& game, bool withDate) {
    auto part = [](const std::string& name, const char* fallback) {
        if (name.empty()) return std::string(fallback);
        std::string out;
        std::size_t i = 0;
        while (i < name.size()) {
            const std::size_t start = i;
            const char32_t c = text::decodeAt(name, i);
            if (text::isWhiteSpace(c)) out += '_';
            else if (c == '/' || c == 0 || c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0)) out += '_';
            else out.append(name, start, i - start);
        }
        return out;
    };
    std::string name = part(game.white, "White") + "_vs_" + part(game.black, "Black");
    if (withDate) {
        std::string d = pgnDate(game.date);  // yyyy.MM.dd of the calendar day
        std::replace(d.begin(), d.end(), '.', '-');
        name += "_" + d;
    }
    if (name == "." || name == "..") name = "_";
    return name + ".pgn";
}

std::string displayName(std::string_view name, std::string_view fallback) {
    const std::string t = text::trim(name);
    return t.empty() ? std::string(fallback) : t;
}

std::vector<std::string> formatPlayerName(std::string_view name) {
    const std::string t = text::trim(name);
    auto pieces = [](std::string_view s) {
        std::vector<std::string> out;
        std::size_t i = 0;
        while (i <= s.size()) {
            const std::size_t sp = s.find(' ', i);
            const std::string_view p = s.substr(i, sp == std::string_view::npos ? std::string_view::npos : sp - i);
            if (!p.empty()) out.emplace_back(p);
            if (sp == std::string_view::npos) break;
            i = sp + 1;
        }
        return out;
    };
    const std::size_t comma = t.find(',');
    if (comma == std::string::npos) return pieces(t);
    const std::string surname = text::trim(std::string_view(t).substr(0, comma));
    auto parts = pieces(text::trim(std::string_view(t).substr(comma + 1)));
    parts.push_back(surname);
    return parts;
}

std::string resultToken(GameResult result) { return std::string(rawValue(result)); }

std::string exportTitle(const ChessGame& game) {
    std::string title = playerLabel(game.white, "White") + " vs " + playerLabel(game.black, "Black");
    if (game.result != GameResult::ongoing) title += "  " + resultToken(game.result);
    return title;
}

std::string exportDateEventMovesLine(const ChessGame& game, int plies) {
    return joinBullet({pgnDisplayDate(game.date), game.event.value_or(""), std::to_string((plies + 1) / 2) + " moves"});
}

std::string exportPlayersLine(const ChessGame& game) {
    std::string line = playerLabel(game.white, "White");
    if (game.whiteElo) line += " (" + std::to_string(*game.whiteElo) + ")";
    line += " vs " + playerLabel(game.black, "Black");
    if (game.blackElo) line += " (" + std::to_string(*game.blackElo) + ")";
    return line;
}

std::optional<std::string> exportFEN(std::string_view pgn) {
    auto fen = PGNPlayback::initialFEN(pgn);
    if (!fen || *fen == kStandardStartFEN) return std::nullopt;
    return fen;
}

PrintHeader printHeader(const ChessGame& game) {
    PrintHeader h;
    h.title = (game.white.empty() ? std::string("White") : game.white) + " vs " +
              (game.black.empty() ? std::string("Black") : game.black);
    const std::string event = game.event.value_or(""), site = game.site.value_or("");
    std::string eventSite = event;
    if (!site.empty()) eventSite += (eventSite.empty() ? "" : ", ") + site;
    if (!eventSite.empty()) h.details.push_back(eventSite);
    std::string date = pgnDate(game.date);
    if (game.round && !game.round->empty()) date += ", Round " + *game.round;
    h.details.push_back(date);
    h.details.push_back("Result: " + resultToken(game.result));
    std::string ratings;
    if (game.whiteElo) ratings = "White Elo: " + std::to_string(*game.whiteElo);
    if (game.blackElo) ratings += (ratings.empty() ? "" : ", ") + std::string("Black Elo: ") + std::to_string(*game.blackElo);
    if (!ratings.empty()) h.details.push_back(ratings);
    const std::string eco = game.eco.value_or(""), opening = game.opening.value_or("");
    std::string op = eco;
    if (!opening.empty()) op += (op.empty() ? "" : " - ") + opening;
    if (!op.empty()) h.details.push_back(op);
    return h;
}

std::vector<std::pair<double, double>> printPageRects(double viewHeight, double pageHeight) {
    std::vector<std::pair<double, double>> out;
    if (pageHeight <= 0) return {{0, viewHeight}};
    for (double r = viewHeight; r > 0; r -= pageHeight) out.emplace_back(std::max(r - pageHeight, 0.0), std::min(r, pageHeight));
    if (out.empty()) out.emplace_back(0, viewHeight);
    return out;
}

RGBA printBodyColor(const std::optional<RGBA>& color) {
    const RGBA ink{0.17, 0.17, 0.19, 1};
    if (!color) return ink;
    const double r = color->r, g = color->g, b = color->b;
    const double maxC = std::max({r, g, b}), minC = std::min({r, g, b});
    const double brightness = maxC;
    const double saturation = maxC <= 0 ? 0 : (maxC - minC) / maxC;
    double hue = 0;
    if (maxC > minC) {
        const double d = maxC - minC;
        if (maxC == r) hue = std::fmod((g - b) / d, 6.0);
        else if (maxC == g) hue = (b - r) / d + 2;
        else hue = (r - g) / d + 4;
        hue /= 6;
        if (hue < 0) hue += 1;
    }
    if (saturation < 0.08) return brightness < 0.45 ? ink : RGBA{0.43, 0.42, 0.41, 1};
    if (hue > 0.28 && hue < 0.46) return {0.18, 0.39, 0.24, 1};
    if (hue > 0.53 && hue < 0.69) return {0.17, 0.30, 0.56, 1};
    if (hue < 0.05 || hue > 0.92) return {0.57, 0.18, 0.19, 1};
    if (hue > 0.10 && hue < 0.18) return {0.55, 0.36, 0.10, 1};
    return ink;
}

const std::vector<std::string>& commentHeadingLabels() {
    static const std::vector<std::string> labels = {
        "Ideas Summary:", "Summary:",  "Narration:",  "Plan:",   "Plans:",   "Key Idea:",       "Key Ideas:",
        "Evaluation:",    "Comment:",  "Comments:",   "Takeaway:", "Takeaways:", "Theme:",        "Themes:",
        "Strategy:",      "Strategic Idea:", "Critical Idea:", "Position Summary:"};
    return labels;
}

std::optional<std::pair<std::size_t, std::size_t>> commentHeadingRange(std::string_view paragraph) {
    std::size_t i = 0;
    while (i < paragraph.size()) {
        std::size_t k = i;
        if (!text::isWhiteSpace(text::decodeAt(paragraph, k))) break;
        i = k;
    }
    const std::string rest = text::toLower(paragraph.substr(i));
    for (const auto& label : commentHeadingLabels()) {
        const std::string low = text::toLower(label);
        if (rest.compare(0, low.size(), low) == 0) return std::pair{i, label.size()};
    }
    return std::nullopt;
}

bool isHeadingLine(std::string_view paragraph) {
    const std::string t = text::trim(paragraph);
    return !t.empty() && text::characterCount(t) <= 80 && t.back() == ':' && t.find('.') == std::string::npos;
}

std::string commentEditorTitle(bool intro, bool preceding, bool replaceExisting) {
    if (intro) return replaceExisting ? "Edit Intro Comment" : "Insert Intro Comment";
    if (preceding) return replaceExisting ? "Edit Preceding Comment" : "Insert Preceding Comment";
    return replaceExisting ? "Edit Comment" : "Insert Comment";
}

}  // namespace velmora::notation
