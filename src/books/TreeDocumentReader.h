#pragma once
// Streams a tree-file or checkpoint document: the "nodes" array is decoded node by node (with a
// cancel check before each and progress noted every 256), every other top-level member is kept as
// a JSON value for its record's strict decoder. The file is read in 1 MiB chunks, never whole.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "books/OTBModel.h"
#include "chess/Coding.h"
#include "dbformat/FileLoadActivity.h"

namespace velmora {

struct TreeDocument {
    JSON members = JSON::object();  // the top-level members other than "nodes"
    std::optional<std::vector<OTBNodeModel>> nodes;
};

struct TreeReadHooks {
    std::function<bool()> shouldCancel;  // true: stop with CancellationError
    FileLoadActivity* activity = nullptr;
};

// Throws std::system_error (file), DecodingError (malformed document, naming the member's path)
// or CancellationError.
TreeDocument readTreeDocument(const std::filesystem::path& file, const TreeReadHooks& hooks);
TreeDocument readTreeDocumentText(std::string_view text, const TreeReadHooks& hooks);

}  // namespace velmora
