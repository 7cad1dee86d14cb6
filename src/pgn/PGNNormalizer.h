#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace velmora {

// Small Unicode and PGN-text helpers shared by the movetext rewriters. Text is UTF-8; bytes that
// are not valid UTF-8 are carried through untouched as opaque characters.
namespace pgntext {

inline constexpr char32_t kInvalid = 0xFFFFFFFF;

struct CodePoint {
    char32_t value;   // kInvalid for a byte that starts no valid sequence
    std::uint8_t size;
};

CodePoint decodeAt(std::string_view s, std::size_t i);
bool isWhitespace(char32_t c);       // Unicode White_Space
bool isCasedLetter(char32_t c);      // Lu, Ll or Lt
bool isNumeric(char32_t c);          // any Numeric_Type
bool isDecimalDigit(char32_t c);     // Nd, as \d in ICU patterns

std::string_view trim(std::string_view s);  // Unicode white space at both ends
std::size_t graphemeCount(std::string_view s);
std::string graphemePrefix(std::string_view s, std::size_t count);

// "^\d+\.{1,3}$"
bool isMoveNumberToken(std::string_view token);
bool isResultToken(std::string_view token);
// "$" followed by an optionally signed decimal integer that fits in 64 bits
bool isNAGToken(std::string_view token);

// A text split into its tag section and its movetext: text == header + separator + movetext.
struct TagSplit {
    std::string_view header;
    std::string_view separator;
    std::string_view movetext;
};

// The tag section is the run of leading tag lines (a trimmed line that begins with "[" and ends
// with "]"), with blank and "%" escape lines allowed among them, up to the last tag line. When it
// is followed by a blank line the separator is that "\n\n", as in the plain "tags, blank line,
// movetext" layout; otherwise it is the line end. Without a tag line the whole text is movetext.
TagSplit splitTagSection(std::string_view text);

// Reads one tag-pair line ([Name "value"]); the value stays in its escaped form.
struct TagLine {
    std::string_view name;
    std::string_view value;
};
std::optional<TagLine> parseTagLine(std::string_view trimmedLine);

// Side to move and move number of a FEN text, read the lenient way the renumbering needs:
// fields split at blanks, Black when field 2 is "b", number from field 6 when it reads as >= 1.
struct FenStart {
    bool blackToMove = false;
    std::int64_t moveNumber = 1;
};
FenStart fenStart(std::string_view fen);

}  // namespace pgntext

class PGNNormalizer {
public:
    struct Issue {
        enum class Severity { warning, error };

        struct OrphanedNAG {
            std::string nag;
            std::string context;
            bool operator==(const OrphanedNAG&) const = default;
        };
        struct FloatingComment {
            std::string text;
            std::optional<std::int64_t> line;
            bool operator==(const FloatingComment&) const = default;
        };
        struct MalformedMoveNumber {
            std::string token;
            bool operator==(const MalformedMoveNumber&) const = default;
        };
        struct MissingMoveAfterNAG {
            std::string nag;
            bool operator==(const MissingMoveAfterNAG&) const = default;
        };
        struct StandaloneDotsRemoved {
            std::int64_t count = 0;
            bool operator==(const StandaloneDotsRemoved&) const = default;
        };
        struct VerboseCaptureSANFixed {
            std::int64_t count = 0;
            bool operator==(const VerboseCaptureSANFixed&) const = default;
        };
        struct UnclosedComment {
            bool operator==(const UnclosedComment&) const = default;
        };
        struct UnclosedVariation {
            bool operator==(const UnclosedVariation&) const = default;
        };
        using IssueType = std::variant<OrphanedNAG, FloatingComment, MalformedMoveNumber, MissingMoveAfterNAG,
                                       StandaloneDotsRemoved, VerboseCaptureSANFixed, UnclosedComment,
                                       UnclosedVariation>;

        Severity severity = Severity::warning;
        IssueType type;
        std::optional<std::int64_t> line;
        std::string suggestion;

        bool operator==(const Issue&) const = default;
    };

    struct Result {
        std::string pgn;
        std::vector<Issue> issues;
    };

    struct VerboseCaptureResult {
        std::string pgn;
        std::int64_t count = 0;
    };

    static Result normalize(std::string_view pgn, bool removeAnalysisTaggedVariations);
    static VerboseCaptureResult normalizeVerboseCaptureSAN(std::string_view pgn);

private:
    friend struct PGNNormalizerTestAccess;
    // With skipIdleSteps, a step whose trigger character is absent is not run: it would copy
    // its input unchanged.
    static Result normalize(std::string_view pgn, bool removeAnalysisTaggedVariations, bool skipIdleSteps);

    // Each step works on the movetext alone; the tag section is split off once.
    struct Counted {
        std::string text;
        std::int64_t count = 0;
    };
    static Counted removeStandaloneDots(std::string_view movetext);
    static std::string removeOrphanedNAGs(std::string_view movetext, std::vector<Issue>& issues);
    static std::string cleanCommentFormatting(std::string_view movetext);
    static std::string removeAnalysisVariations(std::string_view movetext);
    static std::string fixVariationCommentPlacement(std::string_view movetext);
    static std::string fixVariationMoveNumbers(std::string_view movetext, pgntext::FenStart start);
    static std::string separateAdjacentComments(std::string_view movetext);
    static std::string separateMoveNumbersFromSAN(std::string_view movetext);
    static Counted verboseCaptures(std::string_view movetext);
    static void validateCommentPlacement(std::string_view movetext, std::vector<Issue>& issues);
};

}  // namespace velmora
