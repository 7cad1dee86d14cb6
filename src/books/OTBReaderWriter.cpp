#include "books/OTBReaderWriter.h"

#include "books/AtomicFileWriter.h"
#include "books/CancellationError.h"
#include "books/IsoDate.h"
#include "books/JsonFields.h"
#include "books/JsonTextWriter.h"
#include "books/TreeDocumentReader.h"

namespace velmora {

namespace {

OTBFileModel modelFrom(TreeDocument&& doc, const std::function<bool()>& shouldCancel) {
    using namespace jsonfields;
    const JSON& j = doc.members;
    OTBFileModel m;
    m.version = requireInt(j, "version");
    const std::string created = requireString(j, "createdAt");
    const auto date = isodate::parse(created);
    if (!date)
        throw DecodingError(DecodingError::Kind::dataCorrupted,
                            "Expected date string to be ISO8601-formatted (key \"createdAt\").");
    m.createdAt = *date;
    m.maxDepth = optionalInt(j, "maxDepth");
    m.analysisEngineName = optionalString(j, "analysisEngineName");
    if (const JSON* bookmarks = optional(j, "bookmarks")) {
        if (!bookmarks->is_array()) typeMismatch("bookmarks", "Array");
        std::vector<OTBBookmark> list;
        for (const JSON& b : *bookmarks) list.push_back(otbjson::readBookmark(b));
        m.bookmarks = std::move(list);
    }
    m.defaultOpeningBookmark = optionalString(j, "defaultOpeningBookmark");
    if (!doc.nodes) keyNotFound("nodes");
    m.nodes = std::move(*doc.nodes);
    if (shouldCancel && shouldCancel()) throw CancellationError();
    if (m.version > OTBFileModel::kCurrentVersion)
        throw OTBIOError::invalidFormat("Unsupported OTB version: " + std::to_string(m.version));
    return m;
}

void encodeTo(const OTBFileModel& m, JsonTextWriter& w) {
    w.beginObject();
    w.member("version", m.version);
    w.member("createdAt", isodate::format(m.createdAt));
    w.key("nodes");
    w.beginArray();
    otbjson::writeNodes(w, m.nodes);
    w.endArray();
    w.optionalMember("maxDepth", m.maxDepth);
    w.optionalMember("analysisEngineName", m.analysisEngineName);
    if (m.bookmarks) {
        w.key("bookmarks");
        w.beginArray();
        for (const OTBBookmark& b : *m.bookmarks) otbjson::writeBookmark(w, b);
        w.endArray();
    }
    w.optionalMember("defaultOpeningBookmark", m.defaultOpeningBookmark);
    w.endObject();
    w.finish();
}

}  // namespace

namespace OTBReaderWriter {

OTBFileModel read(const std::filesystem::path& file, FileLoadActivity* activity,
                  const std::function<bool()>& shouldCancel) {
    TreeReadHooks hooks{shouldCancel, activity};
    return modelFrom(readTreeDocument(file, hooks), shouldCancel);
}

OTBFileModel readText(std::string_view text, FileLoadActivity* activity, const std::function<bool()>& shouldCancel) {
    TreeReadHooks hooks{shouldCancel, activity};
    return modelFrom(readTreeDocumentText(text, hooks), shouldCancel);
}

void write(const OTBFileModel& model, const std::filesystem::path& file) {
    AtomicFileWriter out(file);
    JsonTextWriter w([&](std::string_view bytes) { out.write(bytes); }, true);
    encodeTo(model, w);
    out.commit();
}

std::string encode(const OTBFileModel& model) {
    std::string text;
    JsonTextWriter w([&](std::string_view bytes) { text.append(bytes); }, true);
    encodeTo(model, w);
    return text;
}

}  // namespace OTBReaderWriter

}  // namespace velmora
