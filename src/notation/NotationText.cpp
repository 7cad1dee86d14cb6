#include "notation/NotationText.h"

#include <cstdio>

namespace velmora::notation {

std::string NotationText::plainText() const {
    std::string out;
    for (const auto& r : runs) out += r.text;
    return out;
}

void NotationText::append(NotationRun run) {
    if (run.text.empty()) return;
    std::size_t start = 0;
    while (true) {
        const std::size_t nl = run.text.find('\n', start);
        if (nl == std::string::npos || nl + 1 == run.text.size()) {
            if (start == 0) {
                runs.push_back(std::move(run));
            } else {
                NotationRun piece = run;
                piece.text = run.text.substr(start);
                runs.push_back(std::move(piece));
            }
            return;
        }
        NotationRun piece = run;
        piece.text = run.text.substr(start, nl + 1 - start);
        runs.push_back(std::move(piece));
        start = nl + 1;
    }
}

void NotationText::append(const NotationText& other) {
    for (const auto& r : other.runs) append(r);
}

std::vector<std::pair<std::size_t, std::size_t>> NotationText::paragraphs() const {
    std::vector<std::pair<std::size_t, std::size_t>> out;
    std::size_t first = 0;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        if (!runs[i].text.empty() && runs[i].text.back() == '\n') {
            out.emplace_back(first, i + 1);
            first = i + 1;
        }
    }
    if (first < runs.size()) out.emplace_back(first, runs.size());
    return out;
}

std::optional<std::size_t> NotationText::findLink(std::string_view link) const {
    for (std::size_t i = 0; i < runs.size(); ++i)
        if (!runs[i].link.empty() && runs[i].link == link) return i;
    return std::nullopt;
}

std::optional<std::size_t> NotationText::firstHighlighted() const {
    for (std::size_t i = 0; i < runs.size(); ++i)
        if (runs[i].highlight) return i;
    return std::nullopt;
}

namespace {
const char* roleName(ColorRole role) {
    switch (role) {
    case ColorRole::none: return "none";
    case ColorRole::mainline: return "main";
    case ColorRole::variation: return "var";
    case ColorRole::comment: return "comment";
    case ColorRole::nag: return "nag";
    case ColorRole::secondary: return "secondary";
    case ColorRole::explicitColor: return "rgb";
    }
    return "?";
}

std::string number(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}
}  // namespace

std::string dumpRuns(const NotationText& text) {
    std::string out;
    for (const auto& r : text.runs) {
        std::string shown;
        for (std::size_t i = 0; i < r.text.size(); ++i) {
            if (r.text[i] == '\n') shown += "\u23CE";
            else if (r.text.compare(i, 2, "\xC2\xA0") == 0) { shown += "\u237D"; ++i; }
            else shown += r.text[i];
        }
        out += "\"" + shown + "\" " + roleName(r.color);
        if (r.color == ColorRole::explicitColor) {
            char buf[32];
            std::snprintf(buf, sizeof buf, "(%d,%d,%d)", int(r.explicitColor.r * 255 + 0.5), int(r.explicitColor.g * 255 + 0.5),
                          int(r.explicitColor.b * 255 + 0.5));
            out += buf;
        }
        if (r.bold) out += " bold";
        if (r.highlight) out += " highlight";
        if (r.indent) out += " indent=" + number(r.indent->firstLine) + "/" + number(r.indent->head);
        if (!r.link.empty()) out += " link=" + r.link;
        out += "\n";
    }
    return out;
}

RGBA NotationPalette::mainColor() const {
    const RGBA main = mainline.value_or(RGBA{0, 0, 0, 1});
    if (dark && main.r < 0.2 && main.g < 0.2 && main.b < 0.2) return textPrimary.value_or(RGBA{0, 0, 0, 1});
    return main;
}

RGBA NotationPalette::colorFor(const NotationRun& run) const {
    const RGBA black{0, 0, 0, 1};
    switch (run.color) {
    case ColorRole::none: return black;
    case ColorRole::mainline: return mainColor();
    case ColorRole::variation: return variation.value_or(black);
    case ColorRole::comment: return comment.value_or(black);
    case ColorRole::nag: return nag.value_or(black);
    case ColorRole::secondary: return secondaryText;
    case ColorRole::explicitColor: return run.explicitColor;
    }
    return black;
}

NotationPalette NotationPalette::defaultLight() {
    NotationPalette p;
    p.mainline = RGBA{0.10, 0.10, 0.12, 1};
    p.variation = RGBA{0.19, 0.36, 0.64, 1};
    p.comment = RGBA{0.18, 0.42, 0.27, 1};
    p.nag = RGBA{0.61, 0.22, 0.22, 1};
    p.moveHighlight = RGBA{0.98, 0.86, 0.45, 0.85};
    p.textPrimary = RGBA{0.10, 0.10, 0.12, 1};
    p.panelBackground = RGBA{0.99, 0.98, 0.96, 1};
    p.secondaryText = RGBA{0.45, 0.45, 0.47, 1};
    return p;
}

NotationPalette NotationPalette::defaultDark() {
    NotationPalette p;
    p.dark = true;
    p.mainline = RGBA{0.92, 0.92, 0.94, 1};
    p.variation = RGBA{0.55, 0.72, 0.98, 1};
    p.comment = RGBA{0.55, 0.82, 0.62, 1};
    p.nag = RGBA{0.98, 0.55, 0.50, 1};
    p.moveHighlight = RGBA{0.55, 0.45, 0.12, 0.9};
    p.textPrimary = RGBA{0.92, 0.92, 0.94, 1};
    p.panelBackground = RGBA{0.13, 0.13, 0.15, 1};
    p.secondaryText = RGBA{0.62, 0.62, 0.66, 1};
    return p;
}

NotationText resolveColors(const NotationText& text, const NotationPalette& palette) {
    NotationText out = text;
    for (auto& r : out.runs) {
        if (r.color == ColorRole::none || r.color == ColorRole::explicitColor) continue;
        r.explicitColor = palette.colorFor(r);
        r.color = ColorRole::explicitColor;
    }
    return out;
}

}  // namespace velmora::notation
