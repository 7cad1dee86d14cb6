#pragma once
// One index record of a binary database as the rest of the program sees it.
#include "chess/GameMetadata.h"
#include "dbformat/GameLocator.h"

namespace velmora {

struct BinaryGameRecord {
    GameMetadata metadata;
    GameLocator locator;

    friend bool operator==(const BinaryGameRecord&, const BinaryGameRecord&) = default;
};

}  // namespace velmora
