#include "notation/pane/OpeningLine.h"

#include <filesystem>

#include "annotations/GText.h"
#include "annotations/IcuRegex.h"
#include "notation/DisplayedMainline.h"

namespace velmora::notation {

std::optional<OpeningLabel> parseOpeningInfo(std::string_view textIn) {
    std::string_view t = textIn;
    auto strip = [](char c) { return c == '{' || c == '}' || c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!t.empty() && strip(t.front())) t.remove_prefix(1);
    while (!t.empty() && strip(t.back())) t.remove_suffix(1);
    const std::string trimmed = text::trim(t);
    if (trimmed.empty()) return std::nullopt;
    const std::size_t dash = trimmed.find('-');
    if (dash == std::string::npos || dash == 0 || dash + 1 >= trimmed.size()) return std::nullopt;
    const std::string code = text::toUpper(text::trim(std::string_view(trimmed).substr(0, dash)));
    const std::string name = text::trim(std::string_view(trimmed).substr(dash + 1));
    if (name.empty() || code.size() != 3 || code[0] < 'A' || code[0] > 'E' || !std::isdigit(static_cast<unsigned char>(code[1])) ||
        !std::isdigit(static_cast<unsigned char>(code[2])))
        return std::nullopt;
    return OpeningLabel{code, name};
}

std::string positionKey(std::string_view fen) {
    const auto fields = fenFields(fen);
    if (fields.size() < 3) return std::string(fen);
    return fields[0] + " " + fields[1] + " " + fields[2];
}

std::optional<OpeningLabel> openingInfoFromRepertoire(const OTBFileModel& model, std::string_view fen) {
    const std::string key = positionKey(fen);
    for (const auto& node : model.nodes) {
        if (!node.comment || positionKey(node.fen) != key) continue;
        if (auto info = parseOpeningInfo(*node.comment)) return info;
    }
    return std::nullopt;
}

namespace {
std::string nameKey(std::string_view name) {
    std::string out;
    for (char c : text::toLower(name))
        if (std::isalnum(static_cast<unsigned char>(c))) out += c;
    return out;
}
}  // namespace

bool openingNamesLikelySame(std::string_view a, std::string_view b) {
    const std::string ka = nameKey(a), kb = nameKey(b);
    if (ka.empty() || kb.empty()) return false;
    return ka == kb || ka.find(kb) != std::string::npos || kb.find(ka) != std::string::npos;
}

std::optional<std::string> RepertoireSplitResolver::splitFileOpeningNameForLoadedPosition(
    const OTBFileModel* model, const std::optional<std::string>& sourcePath, std::string_view fen, bool isMainlinePosition,
    const std::optional<std::string>& expectedOpeningName) {
    if (!isMainlinePosition || !model || !sourcePath) return std::nullopt;
    const std::filesystem::path path(*sourcePath);
    const std::string name = text::toLower(path.filename().string());
    if (text::toLower(path.extension().string()) != ".otb" || name.find("-intersect-") != std::string::npos ||
        text::toLower(path.parent_path().filename().string()).find("-split") == std::string::npos)
        return std::nullopt;
    const std::string key = positionKey(fen);
    bool found = false;
    for (const auto& node : model->nodes) found = found || positionKey(node.fen) == key;
    if (!found) return std::nullopt;
    static const IcuRegex spaces(R"(\s+)");
    const std::string stem = text::trim(spaces.replaceAll(path.stem().string(), " "));
    if (stem.empty()) return std::nullopt;
    if (!expectedOpeningName || text::trim(*expectedOpeningName).empty()) return stem;
    if (openingNamesLikelySame(stem, *expectedOpeningName)) return stem;
    return std::nullopt;
}

}  // namespace velmora::notation
