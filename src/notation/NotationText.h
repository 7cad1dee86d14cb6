#pragma once
// The rendered movetext as a list of styled runs, free of any toolkit: what the notation pane
// shows, what its exports print and what its tests compare. The text view converts it to a rich
// text document; the PDF and HTML exports read it directly.
//
// A run never holds a line feed except as its last character, so every paragraph is a whole
// number of runs and ends with the run that ends in "\n" (or with the text).
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "chess/Uuid.h"

namespace velmora::notation {

// Where a run's foreground colour comes from. `explicitColor` carries its own value (the colour
// of a board mark, or a role already resolved for an export).
enum class ColorRole : unsigned char { none, mainline, variation, comment, nag, secondary, explicitColor };

// An sRGB colour with components from 0 to 1.
struct RGBA {
    double r = 0, g = 0, b = 0, a = 1;
    friend bool operator==(const RGBA&, const RGBA&) = default;
};

// A paragraph's indents in points: the first line starts at `firstLine`, wrapped lines at `head`.
struct ParagraphIndent {
    double firstLine = 0;
    double head = 0;
    friend bool operator==(const ParagraphIndent&, const ParagraphIndent&) = default;
};

struct NotationRun {
    std::string text;
    ColorRole color = ColorRole::none;
    RGBA explicitColor;          // used when color == explicitColor
    bool bold = false;
    double pointSize = 0;        // 0: the run sets no font (the result token)
    bool monospaced = true;
    std::string link;            // empty: no link
    bool highlight = false;      // background of the current move
    std::optional<ParagraphIndent> indent;
    // A move of a rendered line (not the first move of a folded variation): its rendered ply and
    // line, so the highlight can move without rendering again. -1: not such a move.
    int movePly = -1;
    std::optional<Uuid> moveLine;
    friend bool operator==(const NotationRun&, const NotationRun&) = default;
};

struct NotationText {
    std::vector<NotationRun> runs;

    bool empty() const { return runs.empty(); }
    std::string plainText() const;
    // Appends a run, cutting it after every line feed that is not its last character.
    void append(NotationRun run);
    void append(const NotationText& other);
    // [first, last) run indices of each paragraph.
    std::vector<std::pair<std::size_t, std::size_t>> paragraphs() const;
    // Index of the first run whose link equals `link`, or of the first highlighted run.
    std::optional<std::size_t> findLink(std::string_view link) const;
    std::optional<std::size_t> firstHighlighted() const;

    friend bool operator==(const NotationText&, const NotationText&) = default;
};

// A readable dump for golden files and failure messages: one line per run with its text (no-break
// space as "⍽", non-breaking hyphen as "‑" kept, line feed as "⏎") and its attributes.
std::string dumpRuns(const NotationText& text);

// The colours the pane paints with for one colour scheme.
struct NotationPalette {
    std::optional<RGBA> mainline, variation, comment, nag, moveHighlight, textPrimary, panelBackground;
    RGBA secondaryText{0.45, 0.45, 0.47, 1};
    bool dark = false;

    // The main colour: the mainline role, or the primary text colour in the dark scheme when the
    // role is nearly black (each component below 0.2). Opaque black for a missing role.
    RGBA mainColor() const;
    RGBA colorFor(const NotationRun& run) const;  // none: opaque black
    RGBA highlightColor() const { return moveHighlight.value_or(RGBA{0, 0, 0, 1}); }
    static NotationPalette defaultLight();
    static NotationPalette defaultDark();
};

// Every role replaced by its colour, as exports need it (runs without a colour keep none).
NotationText resolveColors(const NotationText& text, const NotationPalette& palette);

}  // namespace velmora::notation
