#include "database/DatabaseIndexer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <limits>
#include <system_error>

#include "database/DatabaseError.h"
#include "database/PGNRecordReader.h"
#include "dbformat/BinaryDatabaseError.h"
#include "pgn/ByteSlice.h"
#include "pgn/PGNGameScan.h"
#include "pgn/VelmoraGameVisitor.h"
#include "platform/AtomicFile.h"
#include "platform/Log.h"

namespace velmora {

namespace {

void logService(const QString& text) { VLOG_DEBUG(Log::Category::Service, text); }

// The game visitor, except that tag values in a single-byte encoding are read as Latin-1 rather
// than losing their accented letters, and that mainline moves are counted to the end of the game,
// also when the reader drops its movetext for being too long.
struct IndexedGame {
    PartialGame game;
    int64_t mainlinePlies = 0;
};

struct IndexVisitor : VelmoraGameVisitor {
    using Result = IndexedGame;
    IndexVisitor() : VelmoraGameVisitor(true, true) {}
    int64_t depth = 0;
    int64_t mainlinePlies = 0;
    void beginGame()
    {
        VelmoraGameVisitor::beginGame();
        depth = 0;
        mainlinePlies = 0;
    }
    void header(ByteSlice key, ByteSlice value)
    {
        // The parser has resolved the escapes already; the value is taken as it stands.
        const std::string_view raw = value.view();
        if (isValidUtf8(raw)) {
            VelmoraGameVisitor::header(key, value);
            return;
        }
        builder->partial.headers[key.toString()] = PGNIndexText::textOf(std::string(raw));
    }
    void sanToken(ByteSlice token)
    {
        if (depth == 0 && !token.empty() && !isAllNumeric(token.view())) ++mainlinePlies;
        VelmoraGameVisitor::sanToken(token);
    }
    void beginVariation()
    {
        ++depth;
        VelmoraGameVisitor::beginVariation();
    }
    void endVariation()
    {
        if (depth > 0) --depth;
        VelmoraGameVisitor::endVariation();
    }
    Result endGame() { return IndexedGame{VelmoraGameVisitor::endGame(), mainlinePlies}; }
};
static_assert(PGNVisitor<IndexVisitor>);

}  // namespace

QString DatabaseIndexer::indexFileURL(const QString& pgnPath) { return pgnPath + QStringLiteral(".vmri"); }

int64_t DatabaseIndexer::expectedGameCount(const QString& pgnPath)
{
    QFile file(pgnPath);
    if (!file.open(QIODevice::ReadOnly))
        throw std::system_error(file.error() == QFileDevice::OpenError ? ENOENT : EIO, std::generic_category(),
                                "Cannot read " + pgnPath.toStdString());
    static constexpr char kTag[] = "[Event ";
    constexpr size_t kTagLength = sizeof(kTag) - 1;
    int64_t count = 0;
    // Bytes of the current line compared so far; -1 once the line cannot match.
    int64_t matched = 0;
    QByteArray chunk;
    while (!(chunk = file.read(1 << 20)).isEmpty()) {
        for (const char c : chunk) {
            if (c == '\n') {
                matched = 0;
                continue;
            }
            if (matched < 0) continue;
            if (c == kTag[matched]) {
                if (size_t(++matched) == kTagLength) {
                    ++count;
                    matched = -1;
                }
            } else {
                matched = -1;
            }
        }
    }
    if (file.error() != QFileDevice::NoError)
        throw std::system_error(EIO, std::generic_category(), "Cannot read " + pgnPath.toStdString());
    return count;
}

DatabaseIndex DatabaseIndexer::buildIndex(const QString& pgnPath, const ProgressHandler& progress,
                                          std::stop_token stop) const
{
    const QFileInfo info(pgnPath);
    logService(QStringLiteral("[DatabaseIndexer] Building index for: ") + info.fileName());
    if (!info.exists()) throw std::system_error(ENOENT, std::generic_category(), "No such file: " + pgnPath.toStdString());
    const int64_t size = info.size();
    const QDateTime modified = info.lastModified();
    if (!modified.isValid())
        throw DatabaseError(DatabaseError::Kind::invalidFile, QStringLiteral("Cannot read file attributes"));

    auto source = std::make_shared<FileByteSource>(pgnPath.toStdString());
    const int64_t expected = expectedGameCount(pgnPath);
    logService(QStringLiteral("[DatabaseIndexer] Expected games: ") + QString::number(expected));

    PGNScanOptions options;
    options.bufferCapacity = kReadBufferBytes;
    auto entryOf = [](IndexedGame&& read, const PGNGameSpan& span) {
        // A game the reader refused for its length keeps its span and its true move count.
        if (dropsMovetext(read.game))
            return GameIndexEntry::from(read.game, span.offset, span.length, size_t(read.mainlinePlies));
        return GameIndexEntry::from(read.game, span.offset, span.length);
    };
    std::vector<GameIndexEntry> entries;
    int64_t processed = 0;
    auto keep = [&](std::vector<GameIndexEntry>& run) {
        for (auto& e : run) {
            entries.push_back(std::move(e));
            if (++processed % 100 == 0) {
                if (progress) progress(processed, expected);
                if (stop.stop_requested()) throw CancellationError();
            }
            if (processed >= std::numeric_limits<int32_t>::max())
                throw IndexLimitError("The file holds more games than a PGN index can record.");
        }
        return true;
    };
    scanPGNGames<IndexVisitor>(std::move(source), options, [] { return IndexVisitor(); }, entryOf, keep, stop);
    if (stop.stop_requested()) throw CancellationError();
    if (progress) progress(processed, expected);
    logService(QStringLiteral("[DatabaseIndexer] Indexed ") + QString::number(processed) + QStringLiteral(" games"));

    DatabaseIndex index;
    index.pgnFilePath = info.absoluteFilePath();
    index.pgnFileSize = size;
    index.pgnFileModified = modified.toUTC();
    index.indexCreated = QDateTime::currentDateTimeUtc();
    index.gameCount = int32_t(entries.size());
    index.gameEntries = std::move(entries);
    saveIndex(index, pgnPath);
    return index;
}

void DatabaseIndexer::saveIndex(const DatabaseIndex& index, const QString& pgnPath)
{
    const QString target = indexFileURL(pgnPath);
    const QString folder = QFileInfo(target).absolutePath();
    if (!QDir().mkpath(folder))
        throw std::system_error(EIO, std::generic_category(), "Cannot create " + folder.toStdString());
    const std::string bytes = index.encode();
    QString error;
    if (!writeFileAtomically(target, QByteArray::fromStdString(bytes), &error)) throw DatabaseError::ioError(error);
    logService(QStringLiteral("[DatabaseIndexer] Saved index: ") + target);
}

std::optional<DatabaseIndex> DatabaseIndexer::loadIndex(const QString& pgnPath)
{
    QFile file(indexFileURL(pgnPath));
    if (!file.exists()) return std::nullopt;
    if (!file.open(QIODevice::ReadOnly))
        throw std::system_error(EIO, std::generic_category(), "Cannot read " + file.fileName().toStdString());
    return DatabaseIndex::decode(file.readAll().toStdString());
}

bool DatabaseIndexer::hasValidIndex(const QString& pgnPath)
{
    try {
        const auto index = loadIndex(pgnPath);
        if (!index || index->version != DatabaseIndex::kVersion || index->magic != DatabaseIndex::kMagic) return false;
        if (index->gameCount != int32_t(index->gameEntries.size())) return false;
        const QFileInfo info(pgnPath);
        return info.exists() && info.size() == index->pgnFileSize &&
               info.lastModified().toSecsSinceEpoch() == index->pgnFileModified.toSecsSinceEpoch();
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace velmora
