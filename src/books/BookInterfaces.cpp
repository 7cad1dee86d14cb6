#include "books/BookInterfaces.h"

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

namespace velmora {

namespace {
std::string typeName(const std::type_info& info) {
    int status = 0;
    char* demangled = abi::__cxa_demangle(info.name(), nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : info.name();
    std::free(demangled);
    if (const auto colon = name.rfind("::"); colon != std::string::npos) name.erase(0, colon + 2);
    return name;
}
}  // namespace

std::string MoveDecoder::formatName() const { return typeName(typeid(*this)); }
std::string SignatureBuilder::formatName() const { return typeName(typeid(*this)); }

MoveDecodeResult ExtendedMoveDecoder::decodeMoveExtended(ByteSpan raw, const BookPositionAdapter& position) const {
    DecodedBookMove d = decodeMove(raw, position);
    return MoveDecodeResult{std::move(d.moveRepresentation), std::move(d.decoded), {}};
}

std::optional<ChessMove> MoveProviderAgent::getHintMove(MoveAcceptancePolicy) const {
    std::vector<ChessMove> moves = getApprovedMoves();
    if (moves.empty()) return std::nullopt;
    return std::move(moves.front());
}

ChessPosition standardStartPosition() {
    return ChessPosition(std::make_shared<ChessBoard>(), ChessColor::white, CastlingRights(), std::nullopt, 0, 1);
}

namespace {
std::optional<PieceType> promotionOf(const ChessMove& m) {
    if (m.specialType && m.specialType->isPromotion()) return m.specialType->promotionPiece;
    return std::nullopt;
}
}  // namespace

bool sameSquaresAndPromotion(const ChessMove& a, const ChessMove& b) {
    return a.from == b.from && a.to == b.to && promotionOf(a) == promotionOf(b);
}

std::string colorName(ChessColor color) { return color == ChessColor::white ? "white" : "black"; }

}  // namespace velmora
