#include "dbformat/BinaryDatabaseError.h"

namespace velmora {

BinaryDatabaseError::BinaryDatabaseError(Kind kind, uint16_t version) : kind_(kind), version_(version) {
    switch (kind) {
        case Kind::unsupportedVersion: text_ = "unsupportedVersion(" + std::to_string(version) + ")"; break;
        case Kind::invalidHeader: text_ = "invalidHeader"; break;
        case Kind::unexpectedEOF: text_ = "unexpectedEOF"; break;
        case Kind::corruptedIndex: text_ = "corruptedIndex"; break;
    }
}

}  // namespace velmora
