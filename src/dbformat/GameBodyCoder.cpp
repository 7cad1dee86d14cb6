#include "dbformat/GameBodyCoder.h"

#include <string>

#include "dbformat/BinaryDatabaseError.h"
#include "lzfse/Lzfse.h"

namespace velmora {

std::vector<uint8_t> GameBodyCoder::encode(const CompactGameData& record) {
    const std::string json = record.toJSON(DateCoding::iso8601).dump(-1, ' ', false, JSON::error_handler_t::replace);
    return lzfse::encode(std::span(reinterpret_cast<const uint8_t*>(json.data()), json.size()));
}

CompactGameData GameBodyCoder::decode(std::span<const uint8_t> compressed) {
    const lzfse::DecodeResult r = lzfse::decode(compressed, kMaxDocumentSize);
    if (!r.ok()) throw BodyDecompressionError(std::string(lzfse::describe(*r.error)));
    JSON j;
    try {
        j = JSON::parse(r.data.begin(), r.data.end());
    } catch (const JSON::exception& e) {
        throw DecodingError(DecodingError::Kind::dataCorrupted, std::string("The given data was not valid JSON. ") + e.what());
    }
    return CompactGameData::fromJSON(j, DateCoding::iso8601);
}

}  // namespace velmora
