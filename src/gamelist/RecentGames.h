#pragma once
// The games the user opened lately, newest first, at most 50; kept in memory only. An addition
// announces itself through the model's own signal and nothing else: it never touches the game on
// the board.
#include <QObject>

#include <string>
#include <vector>

#include "chess/Coding.h"
#include "chess/Uuid.h"

namespace velmora {

struct RecentGame {
    Uuid id;
    std::string white;
    std::string black;
    std::string result;
    Instant date{};
    std::vector<std::string> moves;
    std::string pgn;

    friend bool operator==(const RecentGame&, const RecentGame&) = default;

    // {"id", "white", "black", "result", "date", "moves", "pgn"} in this order; the date as seconds
    // since the reference date.
    JSON toJSON() const;
    // Every key required with its type; throws DecodingError.
    static RecentGame fromJSON(const JSON& j);
};

class RecentGamesViewModel : public QObject {
    Q_OBJECT
public:
    static constexpr size_t kMaxRecentGames = 50;

    explicit RecentGamesViewModel(QObject* parent = nullptr) : QObject(parent) {}

    const std::vector<RecentGame>& recentGames() const { return recentGames_; }
    void setRecentGames(std::vector<RecentGame> games);
    // Nothing stores the list, so there is nothing to read back: the list stays as it is.
    void loadRecentGames() {}
    // At the front, without looking for an earlier entry of the same game; the oldest beyond 50
    // are dropped.
    void addGame(const RecentGame& game);

signals:
    void recentGamesChanged();

private:
    std::vector<RecentGame> recentGames_;
};

}  // namespace velmora
