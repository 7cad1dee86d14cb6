#pragma once
// The interfaces that tie the book formats to the rest of the program: books, move decoders,
// signature builders, move providers, provider servers and training agents.
//
// Book operations block the calling thread and may be called from any thread (callers on the GUI
// thread hand them to a worker); providers and agents belong to the GUI thread.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "books/BookPositionAdapter.h"
#include "books/BookRecords.h"
#include "books/MoveAgentTypes.h"
#include "chess/AnyCodable.h"
#include "chess/ChessMove.h"
#include "chess/ChessPosition.h"
#include "model/Color.h"

namespace velmora {

using Bytes = std::vector<uint8_t>;
using ByteSpan = std::span<const uint8_t>;

class OpeningBook {
public:
    virtual ~OpeningBook() = default;

    // Opens and checks the file; throws OpeningBookError (fileMissing when the file is absent).
    virtual void open() = 0;
    virtual void close() = 0;
    // The book's moves for the position, in the format's order; empty when the position is not in
    // the book; throws OpeningBookError::closed when not open. A decoded move may be a value
    // without identity (ChessMove::hasIdentity): give it one before it goes into a game.
    virtual std::vector<BookMove> moves(const BookPositionAdapter& position) = 0;
    virtual std::optional<uint64_t> positionCount() { return std::nullopt; }
    virtual bool isWritable() const { return false; }
    virtual BookMetadata metadata() { return BookMetadata{}; }
    virtual bool isOpen() const = 0;
};

// Creates a closed book for a file.
using OpeningBookFactory = std::function<std::shared_ptr<OpeningBook>(const std::filesystem::path& file)>;

// A decoded book move: the format's text form and the move on the position, when it resolves.
struct DecodedBookMove {
    std::string moveRepresentation;
    std::optional<ChessMove> decoded;
};

struct MoveDecodeResult {
    std::string moveRepresentation;
    std::optional<ChessMove> decodedMove;
    std::map<std::string, std::string> metadata;
};

class MoveDecoder {
public:
    virtual ~MoveDecoder() = default;
    // Throws OpeningBookError when the bytes cannot be interpreted.
    virtual DecodedBookMove decodeMove(ByteSpan raw, const BookPositionAdapter& position) const = 0;
    virtual int moveEncodingSize() const = 0;
    virtual bool validateMoveData(ByteSpan raw) const { return int64_t(raw.size()) == moveEncodingSize(); }
    virtual std::string formatName() const;
};

class ExtendedMoveDecoder : public MoveDecoder {
public:
    // By default the plain decoding with an empty metadata map.
    virtual MoveDecodeResult decodeMoveExtended(ByteSpan raw, const BookPositionAdapter& position) const;
};

class SignatureBuilder {
public:
    virtual ~SignatureBuilder() = default;
    // Throws OpeningBookError (for example invalidPosition).
    virtual Bytes signature(const BookPositionAdapter& position) const = 0;
    virtual uint64_t signatureHash(ByteSpan signature) const = 0;
    virtual int signatureSize() const = 0;
    virtual bool validateSignature(ByteSpan signature) const { return int64_t(signature.size()) == signatureSize(); }
    virtual std::string formatName() const;
};

// A source of approved moves for a current position.
class MoveProvider {
public:
    virtual ~MoveProvider() = default;
    virtual std::vector<ChessMove> getApprovedMoves() const = 0;
    virtual ChessPosition currentPosition() const = 0;
    virtual bool hasMovesAvailable() const = 0;
    virtual std::string moveSourceDescription() const { return {}; }
    // Facts about one approved move; nothing when the move is not among them.
    virtual std::optional<AnyCodableMap> getMoveMetadata(const ChessMove& move) const = 0;
    virtual void askForApprovedMoves() {}
    // Makes the position current and refreshes the approved moves.
    virtual void setPosition(const ChessPosition&) {}
};

class MoveProviderAgent;

class MoveProviderServer {
public:
    virtual ~MoveProviderServer() = default;
    virtual std::vector<std::shared_ptr<MoveProviderAgent>> agents() const = 0;
};

// A training move agent: the opponent or judge of a training session.
class MoveProviderAgent {
public:
    virtual ~MoveProviderAgent() = default;
    virtual const MoveAgentID& id() const = 0;
    virtual const std::string& name() const = 0;
    virtual Color color() const = 0;
    virtual std::vector<ChessMove> getApprovedMoves() const = 0;
    virtual ChessPosition currentPosition() const = 0;
    virtual bool hasMovesAvailable() const = 0;
    virtual std::string moveSourceDescription() const { return {}; }
    virtual std::optional<AnyCodableMap> getMoveMetadata(const ChessMove&) const { return std::nullopt; }
    virtual MoveAgentKind agentKind() const = 0;
    virtual void askForApprovedMoves() = 0;
    virtual bool approvedMovesReady() const = 0;
    virtual bool approvedMovesComplete() const = 0;
    virtual std::optional<std::string> getErrorStatus() const { return std::nullopt; }
    virtual void setPosition(const ChessPosition& position) = 0;
    virtual MoveValidationResult validate(const ChessMove& move, MoveAcceptancePolicy policy) = 0;
    virtual std::optional<ChessMove> getHintMove(MoveAcceptancePolicy) const;
};

// The standard starting position as a position value.
ChessPosition standardStartPosition();
// Same origin, destination and promotion piece (no promotion on both sides counts as equal).
bool sameSquaresAndPromotion(const ChessMove& a, const ChessMove& b);
// "white" / "black".
std::string colorName(ChessColor color);

}  // namespace velmora
