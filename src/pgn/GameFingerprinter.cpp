#include "pgn/GameFingerprinter.h"

#include "chess/ChessBoard.h"
#include "chess/PGNDate.h"
#include "pgn/PGNNormalizer.h"
#include "pgn/PGNPlayback.h"

#include <openssl/evp.h>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace velmora::GameFingerprinter {

namespace {

using Entry = std::pair<std::string, std::string>;

// Trimmed, with every inner run of white space made one blank; nothing for an absent or blank value.
void addHeader(std::vector<Entry>& entries, const char* name, const std::optional<std::string>& value) {
    if (!value) return;
    std::string collapsed;
    bool pendingBlank = false;
    const std::string_view s = *value;
    for (std::size_t i = 0; i < s.size();) {
        const auto cp = pgntext::decodeAt(s, i);
        if (pgntext::isWhitespace(cp.value)) {
            pendingBlank = true;
        } else {
            if (pendingBlank && !collapsed.empty()) collapsed.push_back(' ');
            pendingBlank = false;
            collapsed.append(s.substr(i, cp.size));
        }
        i += cp.size;
    }
    if (!collapsed.empty()) entries.emplace_back(name, std::move(collapsed));
}

const std::string& standardStartFEN() {
    static const std::string fen = ChessBoard().toFEN();
    return fen;
}

std::string sha256Hex(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    const bool ok = ctx && EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr) == 1 &&
                    EVP_DigestUpdate(ctx, bytes.data(), bytes.size()) == 1 &&
                    EVP_DigestFinal_ex(ctx, digest, &length) == 1;
    EVP_MD_CTX_free(ctx);
    if (!ok) return {};
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        hex.push_back(kHex[digest[i] >> 4]);
        hex.push_back(kHex[digest[i] & 0x0F]);
    }
    return hex;
}

}  // namespace

std::string canonicalize(const ChessGame& game) {
    std::vector<Entry> entries;
    addHeader(entries, "event", game.event);
    addHeader(entries, "site", game.site);
    addHeader(entries, "date", pgnDate(game.date));
    addHeader(entries, "round", game.round);
    addHeader(entries, "white", game.white);
    addHeader(entries, "black", game.black);
    addHeader(entries, "result", std::string(rawValue(game.result)));
    addHeader(entries, "eco", game.eco);
    addHeader(entries, "opening", game.opening);
    const std::optional<std::string> fenTag = PGNPlayback::initialFEN(game.pgn);
    if (fenTag && *fenTag != standardStartFEN()) {
        entries.emplace_back("setup", "1");
        entries.emplace_back("fen", *fenTag);
    }
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.first < b.first; });

    std::string text = "gfp:v1\nheaders:";
    for (const auto& [name, value] : entries) {
        text.append("\n  ");
        text.append(name);
        text.append(": ");
        text.append(value);
    }
    text.append("\nstartFEN:");
    text.append(fenTag ? *fenTag : standardStartFEN());
    const std::vector<ChessMove> moves = PGNPlayback::movesWithoutFEN(game.pgn);
    if (!moves.empty()) {
        text.append("\nmoves:\n");
        for (std::size_t i = 0; i < moves.size(); ++i) {
            if (i) text.push_back(' ');
            text.append(moves[i].uciString());
        }
    }
    return text;
}

GameFingerprint stableKey(const ChessGame& game) {
    GameFingerprint fp;
    fp.canonicalText = canonicalize(game);
    fp.key = "gfp_v1_" + sha256Hex(fp.canonicalText);
    return fp;
}

}  // namespace velmora::GameFingerprinter
