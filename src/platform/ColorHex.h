#pragma once

#include "model/Color.h"

#include <QString>

namespace velmora {

// "#RGB", "RRGGBB" or "AARRGGBB" (a "#" or other non-alphanumerics around it are ignored).
// Any other length gives the almost transparent (1, 1, 0, 1) of the original behaviour.
Color colorFromHex(const QString& hex);

} // namespace velmora
