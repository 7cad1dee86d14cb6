#include "trees/MovesCacheService.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>
#include <charconv>

#include <nlohmann/json.hpp>

#include "books/AtomicFileWriter.h"
#include "books/JsonTextWriter.h"
#include "database/DatabaseService.h"
#include "dbformat/Fingerprinter.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "trees/TreeGameMoves.h"

namespace velmora {

GameListSource databaseServiceGames() {
    return [](const ChessDatabase& database) {
        DatabaseService& service = DatabaseService::shared();
        if (QThread::currentThread() == service.thread()) return service.games(database);
        std::vector<ChessGame> games;
        QMetaObject::invokeMethod(&service, [&] { games = service.games(database); }, Qt::BlockingQueuedConnection);
        return games;
    };
}

namespace {

// One file-name component from a database's name: no separators, no control characters, not "."
// or "..", at most 120 bytes.
QString safeComponent(const QString& name) {
    QString out;
    for (const QChar c : name) out.append(c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control ? QLatin1Char('_') : c);
    while (out.toUtf8().size() > 120) out.chop(1);
    if (out.isEmpty() || out == QLatin1String(".") || out == QLatin1String("..")) out = QStringLiteral("database");
    return out;
}

QString cacheFolder() {
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/.local/share");
    const QString folder = base + QStringLiteral("/Velmora/MovesCache");
    QDir().mkpath(folder);
    return folder;
}

// Reads {"version": 1, "entries": {"<key>": ["e2e4", ...]}}; nothing for any other version or an
// unreadable file. A move text that does not read ends its game's list.
class CacheFileReader {
public:
    using Entries = std::unordered_map<int64_t, std::vector<MoveCode>>;
    explicit CacheFileReader(Entries& out) : out_(out) {}

    bool null() { return scalar(); }
    bool boolean(bool) { return scalar(); }
    bool number_integer(nlohmann::json::number_integer_t v) { return number(int64_t(v)); }
    bool number_unsigned(nlohmann::json::number_unsigned_t v) {
        return number(v > uint64_t(INT64_MAX) ? int64_t(-1) : int64_t(v));
    }
    bool number_float(nlohmann::json::number_float_t, const std::string&) { return scalar(); }
    bool binary(nlohmann::json::binary_t&) { return scalar(); }
    bool string(std::string& s) {
        if (depth_ == 3 && inEntries_ && current_) {
            if (!stopped_) {
                if (const auto code = parseUciText(s))
                    current_->push_back(*code);
                else
                    stopped_ = true;
            }
        }
        return true;
    }
    bool start_object(std::size_t) {
        ++depth_;
        if (depth_ == 2 && key_ == "entries") inEntries_ = true;
        return true;
    }
    bool end_object() {
        if (depth_ == 2) inEntries_ = false;
        --depth_;
        return true;
    }
    bool start_array(std::size_t) {
        ++depth_;
        if (depth_ == 3 && inEntries_) {
            int64_t gameKey = 0;
            const auto [p, ec] = std::from_chars(key_.data(), key_.data() + key_.size(), gameKey);
            current_ = ec == std::errc() && p == key_.data() + key_.size() ? &out_[gameKey] : nullptr;
            if (current_) current_->clear();
            stopped_ = false;
        }
        return true;
    }
    bool end_array() {
        if (depth_ == 3) current_ = nullptr;
        --depth_;
        return true;
    }
    bool key(std::string& k) {
        key_ = k;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

    std::optional<int64_t> version;

private:
    bool scalar() { return true; }
    bool number(int64_t v) {
        if (depth_ == 1 && key_ == "version") version = v;
        return true;
    }

    Entries& out_;
    int depth_ = 0;
    bool inEntries_ = false;
    std::string key_;
    std::vector<MoveCode>* current_ = nullptr;
    bool stopped_ = false;
};

std::unordered_map<int64_t, std::vector<MoveCode>> readCacheFile(const QString& file) {
    std::unordered_map<int64_t, std::vector<MoveCode>> entries;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return entries;
    const QByteArray bytes = f.readAll();
    CacheFileReader reader(entries);
    const bool ok = nlohmann::json::sax_parse(bytes.constData(), bytes.constData() + bytes.size(), &reader);
    if (!ok || reader.version != MovesCacheService::kVersion) entries.clear();
    return entries;
}

}  // namespace

MovesCacheService& MovesCacheService::shared() {
    static MovesCacheService service;
    return service;
}

MovesCacheService::MovesCacheService(GameListSource games) : games_(std::move(games)) {}

int64_t MovesCacheService::gameKey(const ChessGame& game) { return Fingerprinter::fingerprint(game); }

std::vector<MoveCode> MovesCacheService::replayedMoves(const ChessGame& game) {
    std::vector<MoveCode> codes;
    const auto start = gameStartBoard(game.pgn);
    if (!start) return codes;
    replayMainline(game.pgn, *start, [&](const TreeBoard& before, fast::Move move, std::string_view) {
        codes.push_back(before.code(move));
        return true;
    });
    return codes;
}

QString MovesCacheService::databaseKeyLocked(const ChessDatabase& database) {
    auto it = resolvedKeys_.find(database.filePath);
    if (it == resolvedKeys_.end())
        it = resolvedKeys_.emplace(database.filePath, DatabaseService::standardizedResolvedPath(database.filePath)).first;
    return it->second;
}

QString MovesCacheService::cacheFilePath(const ChessDatabase& database) {
    std::lock_guard g(mutex_);
    return ensureLoadedLocked(database).file;
}

MovesCacheService::DatabaseCache& MovesCacheService::ensureLoadedLocked(const ChessDatabase& database) {
    const QString key = databaseKeyLocked(database);
    auto it = caches_.find(key);
    if (it != caches_.end()) return it->second;
    DatabaseCache cache;
    cache.file = cacheFolder() + QLatin1Char('/') + safeComponent(QFileInfo(key).completeBaseName()) +
                 QStringLiteral(".otmc");
    cache.entries = readCacheFile(cache.file);
    return caches_.emplace(key, std::move(cache)).first->second;
}

void MovesCacheService::persist(const QString& file, const std::unordered_map<int64_t, std::vector<MoveCode>>& entries) {
    std::vector<int64_t> keys;
    keys.reserve(entries.size());
    for (const auto& [k, v] : entries) keys.push_back(k);
    std::sort(keys.begin(), keys.end());
    try {
        AtomicFileWriter out(file.toStdString());
        JsonTextWriter w([&](std::string_view bytes) { out.write(bytes); }, false);
        w.beginObject();
        w.member("version", kVersion);
        w.key("entries");
        w.beginObject();
        for (int64_t k : keys) {
            w.key(std::to_string(k));
            w.beginArray();
            for (MoveCode code : entries.at(k)) w.value(uciText(code));
            w.endArray();
        }
        w.endObject();
        w.endObject();
        w.finish();
        out.commit();
    } catch (const std::exception& e) {
        VLOG_ERRORF(Log::Category::App, "[OTB] Failed to write the moves cache {}: {}", file.toStdString(), e.what());
    }
}

std::optional<std::vector<MoveCode>> MovesCacheService::cachedMoveCodes(int64_t gameKey, const ChessDatabase& database) {
    std::lock_guard g(mutex_);
    const DatabaseCache& cache = ensureLoadedLocked(database);
    const auto it = cache.entries.find(gameKey);
    if (it == cache.entries.end()) return std::nullopt;
    return it->second;
}

std::optional<std::vector<std::string>> MovesCacheService::cachedUCIMoves(const ChessGame& game, const ChessDatabase& database) {
    const auto codes = cachedMoveCodes(gameKey(game), database);
    if (!codes) return std::nullopt;
    std::vector<std::string> out;
    out.reserve(codes->size());
    for (MoveCode c : *codes) out.push_back(uciText(c));
    return out;
}

void MovesCacheService::preparseDatabase(const ChessDatabase& database, const std::function<void(int64_t, int64_t)>& progress) {
    {
        std::lock_guard g(mutex_);
        ensureLoadedLocked(database);
    }
    const std::vector<ChessGame> games = games_ ? games_(database) : std::vector<ChessGame>{};
    auto writeNow = [&] {
        std::lock_guard g(mutex_);
        const DatabaseCache& cache = ensureLoadedLocked(database);
        persist(cache.file, cache.entries);
    };
    int64_t lastWrite = Clock::instance().monotonicMs();
    const int64_t n = int64_t(games.size());
    for (int64_t i = 0; i < n; ++i) {
        if (progress) progress(i + 1, n);
        const int64_t key = gameKey(games[size_t(i)]);
        {
            std::lock_guard g(mutex_);
            if (ensureLoadedLocked(database).entries.count(key)) continue;
        }
        std::vector<MoveCode> codes = replayedMoves(games[size_t(i)]);
        {
            std::lock_guard g(mutex_);
            ensureLoadedLocked(database).entries.emplace(key, std::move(codes));
        }
        // A crash loses little, and a large cache is not rewritten for every handful of games.
        if (Clock::instance().monotonicMs() - lastWrite >= kWriteIntervalMs) {
            writeNow();
            lastWrite = Clock::instance().monotonicMs();
        }
    }
    writeNow();
}

void MovesCacheService::clear(const ChessDatabase& database) {
    std::lock_guard g(mutex_);
    DatabaseCache& cache = ensureLoadedLocked(database);
    cache.entries.clear();
    QFile::remove(cache.file);
}

void MovesCacheService::resetForTesting() {
    std::lock_guard g(mutex_);
    resolvedKeys_.clear();
    caches_.clear();
}

}  // namespace velmora
