#include "appstate/ScratchPGN.h"

#include "chess/PGNDate.h"
#include "pgn/ECOClassifier.h"
#include "pgn/ECODatabase.h"
#include "pgn/PGNExporter.h"
#include "pgn/PGNNumbering.h"
#include "pgn/PGNPlayback.h"

namespace velmora::scratchpgn {
namespace {

bool isBlankChar(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isBlankChar(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlankChar(text.back())) text.remove_suffix(1);
    return text;
}

std::vector<std::string> sansOf(const std::vector<ChessMove>& moves) {
    std::vector<std::string> sans;
    sans.reserve(moves.size());
    for (const ChessMove& m : moves) sans.push_back(m.notation);
    return sans;
}

void tag(std::string& out, const char* name, std::string_view value) {
    out += '[';
    out += name;
    out += " \"";
    // Tag values are escaped: a quote in a player's name would otherwise end the value early.
    out += PGNExporter::escapeTagValue(value);
    out += "\"]\n";
}

}  // namespace

std::string fenKey(std::string_view fen) {
    std::string key;
    int fields = 0;
    std::size_t i = 0;
    while (i < fen.size() && fields < 4) {
        while (i < fen.size() && fen[i] == ' ') ++i;
        if (i == fen.size()) break;
        const std::size_t start = i;
        while (i < fen.size() && fen[i] != ' ') ++i;
        if (fields > 0) key += ' ';
        key.append(fen, start, i - start);
        ++fields;
    }
    return key;
}

bool isValidECOCode(const QString& code) {
    const QString upper = code.toUpper();
    if (upper.isEmpty()) return false;
    const QChar first = upper.front();
    if (first < QLatin1Char('A') || first > QLatin1Char('E')) return false;
    for (qsizetype i = 1; i < upper.size(); ++i)
        if (!upper.at(i).isNumber()) return false;
    return true;
}

ChessGame templateGame(const ChessGame& currentScratch, const std::optional<ChessGame>& source) {
    ChessGame t;
    t.id = currentScratch.id;
    t.white = source ? source->white : "Player 1";
    t.black = source ? source->black : "Player 2";
    t.result = GameResult::ongoing;
    t.date = source ? source->date : instantNow();
    if (source) {
        t.event = source->event;
        t.site = source->site;
        t.round = source->round;
        t.whiteElo = source->whiteElo;
        t.blackElo = source->blackElo;
        t.timeControl = source->timeControl;
    }
    return t;
}

std::optional<std::string> preservedPGN(const ChessGame& currentScratch, const std::string& startFEN,
                                        const std::vector<ChessMove>& moves, const ChessGame& templ,
                                        const std::optional<ChessGame>& preferredSource) {
    const std::vector<std::string> sans = sansOf(moves);
    const std::string wantedKey = fenKey(startFEN);
    std::vector<const ChessGame*> candidates{&currentScratch};
    if (preferredSource) candidates.push_back(&*preferredSource);
    for (const ChessGame* candidate : candidates) {
        const std::string_view text = trimmed(candidate->pgn);
        if (text.empty()) continue;
        const std::string start = PGNPlayback::initialFEN(text).value_or(kStandardStartFEN);
        if (fenKey(start) != wantedKey) continue;
        const std::vector<std::string> mainline = PGNPlayback::mainlineSAN(text);
        if (sans.size() < mainline.size() || !std::equal(mainline.begin(), mainline.end(), sans.begin())) continue;
        ChessGame base = *candidate;
        base.pgn = std::string(text);
        ChessGame formed = templ;
        formed.pgn = PGNExporter::exportGameWithNewMoves(base, sans);
        formed.moves = moves;
        formed.cachedPlyCount = static_cast<std::int64_t>(moves.size());
        return PGNExporter::withSyncedCoreHeaders(formed).pgn;
    }
    return std::nullopt;
}

std::string freshPGN(const ChessGame& templ, const std::string& startFEN, const std::vector<ChessMove>& moves,
                     const std::optional<std::string>& eco, const std::optional<std::string>& opening) {
    std::string out;
    tag(out, "Event", templ.event.value_or("Casual Game"));
    tag(out, "Site", templ.site.value_or("Velmora"));
    tag(out, "Date", pgnDate(templ.date));
    tag(out, "Round", templ.round.value_or("1"));
    tag(out, "White", templ.white);
    tag(out, "Black", templ.black);
    tag(out, "Result", rawValue(templ.result));
    if (templ.whiteElo) tag(out, "WhiteElo", std::to_string(*templ.whiteElo));
    if (templ.blackElo) tag(out, "BlackElo", std::to_string(*templ.blackElo));
    if (eco) tag(out, "ECO", *eco);
    if (opening) tag(out, "Opening", *opening);
    if (templ.timeControl) tag(out, "TimeControl", *templ.timeControl);
    if (fenKey(startFEN) != fenKey(kStandardStartFEN)) {
        tag(out, "SetUp", "1");
        tag(out, "FEN", startFEN);
    }
    out += '\n';
    for (const ChessMove& m : moves) {
        out += m.notation;
        out += ' ';
    }
    out += rawValue(templ.result);
    return PGNNumbering::ensureMoveNumbers(out);
}

const OpeningSources& OpeningSources::standard() {
    static const OpeningSources sources{
        [](const std::vector<std::string>& sans) -> std::optional<std::pair<std::string, std::string>> {
            auto opening = ECODatabase::shared().findBestMatchingOpening(sans);
            if (!opening) return std::nullopt;
            return std::make_pair(opening->ecoCode, opening->name);
        },
        [](const std::vector<std::string>& sans) -> std::optional<std::pair<std::string, std::string>> {
            auto opening = ECOClassifier::classify(sans);
            if (!opening) return std::nullopt;
            return std::make_pair(opening->code, opening->name);
        }};
    return sources;
}

ChessGame gameWithResolvedECO(const ChessGame& game, bool forceRefresh, OpeningLookupMode mode,
                              const OpeningSources& sources) {
    if (game.eco && !forceRefresh) {
        const QString existing = QString::fromStdString(std::string(trimmed(*game.eco))).toUpper();
        if (isValidECOCode(existing)) return game;
    }
    if (game.moves.empty()) return game;
    const std::vector<std::string> sans = sansOf(game.moves);
    std::optional<std::pair<QString, std::string>> found;
    auto take = [&](const OpeningSources::Lookup& lookup) {
        if (!lookup) return false;
        auto answer = lookup(sans);
        if (!answer) return false;
        const QString code = QString::fromStdString(answer->first).toUpper();
        if (!isValidECOCode(code)) return false;
        found = std::make_pair(code, answer->second);
        return true;
    };
    if (mode == OpeningLookupMode::ecoDatabaseFirst) take(sources.database);
    if (!found && !take(sources.classifier)) return game;
    ChessGame resolved = game;
    resolved.eco = found->first.toStdString();
    if (!trimmed(found->second).empty()) resolved.opening = found->second;
    return PGNExporter::withSyncedCoreHeaders(resolved);
}

}  // namespace velmora::scratchpgn
