// The import read on every core against the import read by one parser: same events, same log,
// same saved file, on every shared test file; and the binary database that the import streams to.
#include "DatabaseTestSupport.h"

#include <QDirIterator>
#include <QFile>

#include <cstdlib>

#include "dbformat/BinaryDatabaseReader.h"
#include "pgn/PGNGameScan.h"

using namespace velmora;
using namespace velmora::dbtest;

namespace {

using Events = std::vector<PGNImportEventValue>;

PGNImportOptions importOptions(bool dedup, bool log)
{
    return PGNImportOptions{false, false, 131072, dedup, DedupStrategy::default_, log, true};
}

// Sets how the scans of this test read files, and restores every core afterwards.
struct ScanPath {
    ScanPath(unsigned threads, int64_t chunkBytes)
    {
        PGNScanOptions::setDefaultThreads(threads);
        PGNScanOptions::setDefaultChunkBytes(chunkBytes);
    }
    ~ScanPath()
    {
        PGNScanOptions::setDefaultThreads(0);
        PGNScanOptions::setDefaultChunkBytes(0);
    }
};

struct Outcome {
    // Each event as text without the random game ids and the byte counts, kept as a hash: the large
    // files give hundreds of thousands.
    std::vector<size_t> events;
    std::vector<int64_t> bytesRead;
    std::string finished;
    std::string log;
    std::string saved;  // the database as written: PGN text, or the binary records without dates
};

size_t parsedEvent(int64_t index, const std::map<std::string, std::string>& headers)
{
    size_t h = std::hash<int64_t>()(index);
    for (const auto& [k, v] : headers) h = h * 1099511628211ull ^ std::hash<std::string>()(k) ^ (std::hash<std::string>()(v) << 1);
    return h;
}

std::string binaryRecords(const QString& path)
{
    std::string out;
    BinaryDatabaseReader reader(path.toStdString());
    reader.forEachRecord([&](const BinaryGameRecord& r) {
        const ChessGame g = reader.loadGame(r);
        out += std::to_string(r.locator.fingerprint.value_or(0)) + " " + g.white + " - " + g.black + " " +
               std::to_string(g.cachedPlyCount.value_or(-1)) + "\n" + g.pgn + "\n";
    });
    return out;
}

class ImportPathsTest : public DatabaseTest {
protected:
    // Without a target name the file is only read and counted.
    Outcome importOnce(const QString& file, const QString& targetName, bool log)
    {
        QDir(PGNImportService::importLogFolder()).removeRecursively();
        service().resetForTesting();
        ChessDatabase target;
        target.name = QFileInfo(targetName).completeBaseName();
        target.filePath = path(targetName);
        QFile::remove(target.filePath);
        PGNImportService importer;
        auto handle = importer.importFile(file, importOptions(true, log),
                                          targetName.isEmpty() ? std::nullopt : std::optional<ChessDatabase>(target));
        Outcome out;
        for (const auto& event : collectImportEvents(*handle)) {
            std::visit(
                [&](const auto& e) {
                    using T = std::decay_t<decltype(e)>;
                    if constexpr (std::is_same_v<T, PGNImportEvent::Started>) {
                        out.events.push_back(std::hash<std::string>()("started " + std::to_string(e.totalBytes.value_or(-1))));
                    } else if constexpr (std::is_same_v<T, PGNImportEvent::GameParsed>) {
                        out.events.push_back(parsedEvent(e.index, e.headers));
                    } else if constexpr (std::is_same_v<T, PGNImportEvent::GameSaved>) {
                        out.events.push_back(std::hash<std::string>()("saved " + std::to_string(e.index)));
                    } else if constexpr (std::is_same_v<T, PGNImportEvent::Progress>) {
                        out.events.push_back(std::hash<std::string>()("progress " + std::to_string(e.gamesParsed) +
                                                                      " " + std::to_string(e.gamesSaved)));
                        out.bytesRead.push_back(e.bytesRead);
                    } else if constexpr (std::is_same_v<T, PGNImportEvent::Finished>) {
                        out.finished = std::to_string(e.gamesParsed) + " " + std::to_string(e.gamesSaved) + " " +
                                       std::to_string(e.gamesSkipped) + (e.cancelled ? " cancelled" : "") +
                                       (e.logFile ? " log" : "");
                        if (e.logFile) {
                            QFile f(*e.logFile);
                            if (f.open(QIODevice::ReadOnly)) out.log = f.readAll().toStdString();
                        }
                    } else {
                        out.finished = "error " + e.message.toStdString();
                    }
                },
                event);
        }
        if (targetName.isEmpty()) {
        } else if (isBinaryDatabase(target)) {
            if (QFileInfo::exists(target.filePath)) out.saved = binaryRecords(target.filePath);
        } else if (!service().games(target).empty()) {
            run(service().saveDatabaseToDisk(target));
            QFile f(target.filePath);
            if (f.open(QIODevice::ReadOnly)) out.saved = f.readAll().toStdString();
        }
        return out;
    }

    void expectSamePaths(const QString& file, const QString& targetName, bool log)
    {
        Outcome one, many;
        {
            ScanPath single(1, 0);
            one = importOnce(file, targetName, log);
        }
        {
            // Small chunks: even the small files are cut many times.
            ScanPath parallel(4, 4096);
            many = importOnce(file, targetName, log);
        }
        EXPECT_EQ(many.finished, one.finished);
        EXPECT_EQ(many.events.size(), one.events.size());
        EXPECT_TRUE(many.events == one.events) << "the events differ";
        EXPECT_EQ(many.log, one.log);
        EXPECT_TRUE(many.saved == one.saved) << "the saved databases differ";
        // Byte counts: rising, and the whole file at the end.
        ASSERT_FALSE(many.bytesRead.empty());
        EXPECT_TRUE(std::is_sorted(many.bytesRead.begin(), many.bytesRead.end()));
        EXPECT_EQ(many.bytesRead.back(), one.bytesRead.back());
        EXPECT_EQ(many.bytesRead.back(), QFileInfo(file).size());
    }

    // A ".zst" file unpacked by the zstd tool into the scratch folder.
    QString unpack(const QString& zst)
    {
        const QString out = path(QFileInfo(zst).completeBaseName());
        const std::string command = "zstd -dcq '" + zst.toStdString() + "' > '" + out.toStdString() + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
        return out;
    }
};

}  // namespace

// Every shared file but the large ones, into a PGN and a binary database with the skipped-games log.
TEST_F(ImportPathsTest, SharedFilesGiveTheSameImportOnEveryCore)
{
    int files = 0;
    QDirIterator it(QStringLiteral(VELMORA_TESTDATA "/pgn"), {QStringLiteral("*.pgn")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString shared = it.next();
        SCOPED_TRACE(shared.toStdString());
        ++files;
        expectSamePaths(shared, QStringLiteral("target.pgn"), true);
        expectSamePaths(shared, QStringLiteral("target.vmrdb"), true);
    }
    EXPECT_GE(files, 30);
}

// The large files read and counted: their conversions are the same code on both paths, the
// reading is what differs.
TEST_F(ImportPathsTest, LargeSharedFilesGiveTheSameEventsOnEveryCore)
{
    int files = 0;
    QDirIterator it(QStringLiteral(VELMORA_TESTDATA "/pgn"), {QStringLiteral("*.zst")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString shared = it.next();
        SCOPED_TRACE(shared.toStdString());
        ++files;
        const QString file = unpack(shared);
        expectSamePaths(file, QString(), false);
        QFile::remove(file);
    }
    EXPECT_GE(files, 2);
}

// Cancelled while games stream into a binary database: the run stops within the chunk it is in,
// and the file holds exactly the games reported saved.
TEST_F(ImportPathsTest, CancellingStopsWithinAChunkAndKeepsWhatWasSaved)
{
    std::string data;
    for (int i = 0; i < 4000; ++i)
        data += pgnGame("W" + std::to_string(i), "B", "2021.03.04", "1-0", "1. e4 e5 2. Nf3 Nc6 3. Bb5");
    const QString file = write("many.pgn", data);
    ScanPath parallel(4, 8192);
    ChessDatabase target;
    target.name = "into";
    target.filePath = path("into.vmrdb");
    PGNImportService importer;
    auto handle = importer.importFile(file, importOptions(true, false), target);
    auto firstThenCancel = [&]() -> QCoro::Task<Events> {
        Events out;
        while (auto e = co_await handle->events().next()) {
            if (std::holds_alternative<PGNImportEvent::GameParsed>(*e) && out.size() < 2) handle->cancel();
            out.push_back(std::move(*e));
        }
        co_return out;
    };
    const Events events = QCoro::waitFor(firstThenCancel());
    const auto& f = std::get<PGNImportEvent::Finished>(events.back());
    EXPECT_TRUE(f.cancelled);
    EXPECT_LT(f.gamesParsed, 4000);
    EXPECT_EQ(BinaryDatabaseReader(target.filePath.toStdString()).gameCount(), f.gamesSaved);
    int64_t previous = 0;
    for (const auto& e : events)
        if (const auto* p = std::get_if<PGNImportEvent::Progress>(&e)) {
            EXPECT_GE(p->bytesRead, previous);
            previous = p->bytesRead;
        }
}

// Into a binary database whose list is open with unsaved changes: the stored records stay as they
// are, the new games join the list as stubs, and a later save keeps both.
TEST_F(ImportPathsTest, StreamingIntoAnOpenBinaryDatabaseKeepsItsRecordsAndChanges)
{
    const QString db = writeBinary("open.vmrdb", 3);
    const QByteArray before = [&] {
        QFile f(db);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    const ChessDatabase opened = run(service().openDatabase(db));
    const auto listed = run(service().loadGames(opened));
    ASSERT_EQ(listed.size(), 3u);
    service().deleteGame(listed[1].id, opened);

    const std::string newGames = pgnGame("New", "One", "2022.01.01", "0-1", "1. d4 d5") +
                                 pgnGame("New", "Two", "2022.01.02", "1-0", "1. c4 e5") +
                                 pgnGame("White0", "Black", "2020.01.02", "1-0", "1. e4 e5 2. Nf3 Nc6");
    PGNImportService importer;
    auto handle = importer.importFile(write("new.pgn", newGames), importOptions(true, false), opened);
    const Events events = collectImportEvents(*handle);
    const auto& f = std::get<PGNImportEvent::Finished>(events.back());
    EXPECT_EQ(f.gamesSaved, 2);
    EXPECT_EQ(f.gamesSkipped, 1);  // the first stored game again

    // The file starts with the old bytes between header and index, and holds five records.
    QFile after(db);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    const QByteArray bytes = after.readAll();
    BinaryDatabaseReader reader(db.toStdString());
    ASSERT_EQ(reader.gameCount(), 5);
    const auto oldHeader = BinaryDatabaseHeader::parse(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(before.constData()), 64));
    const qsizetype bodies = qsizetype(oldHeader.indexOffset) - 64;
    EXPECT_EQ(bytes.mid(64, bodies), before.mid(64, bodies));
    EXPECT_EQ(reader.loadGame(reader.loadGameRecord(3)).black, "One");

    // The list shows the two kept games and the two new ones; the deletion is still unsaved.
    const auto list = service().games(opened);
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[2].black, "One");
    EXPECT_EQ(list[3].black, "Two");
    EXPECT_TRUE(list[3].pgn.empty());  // a stub: its moves are in the file
    const auto full = run(service().loadFullGameFromBinaryIfAvailable(opened, list[3].id));
    ASSERT_TRUE(full);
    EXPECT_NE(full->pgn.find("c4"), std::string::npos);

    run(service().saveDatabaseToDisk(opened));
    BinaryDatabaseReader saved(db.toStdString());
    ASSERT_EQ(saved.gameCount(), 4);
    EXPECT_EQ(saved.loadGame(saved.loadGameRecord(1)).white, "White2");
    EXPECT_EQ(saved.loadGame(saved.loadGameRecord(3)).black, "Two");
}

// A database whose list was never loaded stays unloaded; loading it later shows every game.
TEST_F(ImportPathsTest, StreamingIntoAClosedBinaryDatabaseLeavesItToBeLoaded)
{
    ChessDatabase target;
    target.name = "fresh";
    target.filePath = path("fresh.vmrdb");
    PGNImportService importer;
    const std::string games = pgnGame("A", "B", "2022.01.01", "0-1", "1. d4 d5") + pgnGame("C", "D", "2022.01.02", "1-0", "1. e4");
    auto handle = importer.importFile(write("two.pgn", games), importOptions(false, false), target);
    const Events events = collectImportEvents(*handle);
    EXPECT_EQ(std::get<PGNImportEvent::Finished>(events.back()).gamesSaved, 2);
    EXPECT_TRUE(service().games(target).empty());
    EXPECT_FALSE(service().hasUnsavedChanges(target));
    const auto loaded = run(service().loadGames(target));
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(loaded[1].white, "C");
    // The ids the events gave are those of the listed games.
    std::vector<int64_t> ids;
    for (const auto& e : events)
        if (const auto* s = std::get_if<PGNImportEvent::GameSaved>(&e)) ids.push_back(s->id);
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_EQ(ids[1], DatabaseService::stableId(loaded[1].id));
}

// One writer at a time per binary file: an import is refused while a save writes the file, and
// a save is refused while an import does.
TEST_F(ImportPathsTest, ABinaryFileHasOneWriterAtATime)
{
    const QString db = writeBinary("busy.vmrdb", 2);
    const ChessDatabase opened = run(service().openDatabase(db));
    run(service().loadGames(opened));
    service().setFileBeingWritten(opened, true);
    PGNImportService importer;
    auto handle = importer.importFile(write("one.pgn", pgnGame("X", "Y", "2022.01.01", "1-0", "1. e4")),
                                      importOptions(true, false), opened);
    const Events events = collectImportEvents(*handle);
    ASSERT_GE(events.size(), 2u);
    const auto* error = std::get_if<PGNImportEvent::Error>(&events[events.size() - 2]);
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->message.contains(QStringLiteral("while it is being saved")));
    EXPECT_EQ(BinaryDatabaseReader(db.toStdString()).gameCount(), 2);

    service().saveGame(PGNImportService::parseGames(pgnGame("P", "Q", "2022.01.01", "1-0", "1. e4")).at(0), opened);
    try {
        run(service().saveDatabaseToDisk(opened));
        FAIL() << "saved while the file was being written";
    } catch (const DatabaseError& e) {
        EXPECT_TRUE(e.description().contains(QStringLiteral("while games are being imported")));
    }
    service().setFileBeingWritten(opened, false);
    run(service().saveDatabaseToDisk(opened));
    EXPECT_EQ(BinaryDatabaseReader(db.toStdString()).gameCount(), 3);
}
