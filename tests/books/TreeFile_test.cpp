#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <fstream>
#include <iterator>

#include "books/AtomicFileWriter.h"
#include "books/CancellationError.h"
#include "books/OTBCheckpoint.h"
#include "books/OTBReaderWriter.h"
#include "BooksTestSupport.h"

namespace velmora {
namespace {

using testsupport::ScratchFolder;

OTBFileModel readText(std::string_view text) { return OTBReaderWriter::readText(text); }

std::string errorOf(std::string_view text) {
    try {
        readText(text);
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no error";
}

constexpr const char* kHead = R"("version":2,"createdAt":"2024-05-12T09:30:00Z")";

std::string doc(const std::string& nodes, const std::string& extra = "") {
    return std::string("{") + kHead + extra + R"(,"nodes":[)" + nodes + "]}";
}

OTBMoveModel move(const char* uci, int64_t wins) {
    OTBMoveModel m;
    m.uci = uci;
    m.san = uci;
    m.wins = wins;
    return m;
}

OTBFileModel generatedTree(int nodes) {
    OTBFileModel m;
    m.createdAt = std::chrono::time_point_cast<std::chrono::seconds>(instantNow());
    for (int i = 0; i < nodes; ++i) {
        OTBNodeModel n;
        n.fen = "8/8/8/8/8/8/8/K6k w - - 0 " + std::to_string(i + 1);
        n.moves = {move("a1a2", i), move("a1b1", 1)};
        m.nodes.push_back(std::move(n));
    }
    return m;
}

TEST(TreeFile, MembersReadAndWritten) {
    const OTBFileModel empty = readText(doc(""));
    EXPECT_TRUE(empty.nodes.empty());
    EXPECT_FALSE(empty.bookmarks);
    EXPECT_FALSE(empty.defaultOpeningBookmark);
    EXPECT_EQ(OTBReaderWriter::encode(empty),
              "{\n  \"version\" : 2,\n  \"createdAt\" : \"2024-05-12T09:30:00Z\",\n  \"nodes\" : []\n}\n");

    // Null is absent, unknown members are dropped, a move without "plays" reads without it.
    const OTBFileModel m = readText(doc(
        R"({"fen":"8/8/8/8/8/8/8/K6k w - - 0 1","future":{"a":[1,{"b":null}]},"moves":[{"uci":"a1a2","san":"Ka2","wins":1,"draws":0,"losses":2,"plays":null,"evalCp":3.0,"analysisWDL":{"whiteWins":1,"draws":2,"blackWins":3}}],"comment":"a/b"})",
        R"(,"maxDepth":null,"unknown":[1,2])"));
    ASSERT_EQ(m.nodes.size(), 1u);
    const OTBMoveModel& e = m.nodes[0].moves.at(0);
    EXPECT_FALSE(e.plays);
    EXPECT_EQ(e.evalCp, 3);
    EXPECT_EQ(e.analysisWDL, (OTBWDLModel{1, 2, 3}));
    EXPECT_FALSE(m.maxDepth);
    const std::string written = OTBReaderWriter::encode(m);
    EXPECT_NE(written.find(R"("fen" : "8\/8\/8\/8\/8\/8\/8\/K6k w - - 0 1")"), std::string::npos);
    EXPECT_EQ(written.find("maxDepth"), std::string::npos);
    EXPECT_EQ(written.find("unknown"), std::string::npos);
    EXPECT_EQ(written.find("null"), std::string::npos);
    EXPECT_EQ(readText(written), m);
    EXPECT_EQ(readText(doc("", R"(,"version":1)")).version, 1);
    EXPECT_EQ(readText(doc("", R"(,"version":0)")).version, 0);
}

TEST(TreeFile, UnreadableDocuments) {
    struct Row {
        std::string text;
        const char* fragment;
    };
    const std::string node = R"({"fen":"x","moves":[)";
    const Row rows[] = {
        {"", "not valid JSON"},
        {"[]", "Dictionary"},
        {doc(node + R"({"uci":"a1a2","san":"K","draws":0,"losses":0}]})"), "nodes[0].moves[0].wins"},
        {doc(node + R"({"uci":"a1a2","san":"K","wins":1.5,"draws":0,"losses":0}]})"), "nodes[0].moves[0].wins"},
        {doc(node + R"({"uci":"a1a2","san":"K","wins":"1","draws":0,"losses":0}]})"), "nodes[0].moves[0].wins"},
        {doc(node + R"({"uci":null,"san":"K","wins":1,"draws":0,"losses":0}]})"), "nodes[0].moves[0].uci"},
        {doc(node + R"({"uci":"a","san":"K","wins":1,"draws":0,"losses":0,"analysisWDL":{"whiteWins":1,"draws":2}}]})"),
         "analysisWDL.blackWins"},
        {doc(R"({"fen":"x"})"), "nodes[0].moves"},
        {doc("1"), "nodes[0]"},
        {std::string("{") + kHead + "}", "nodes"},
        {std::string("{") + kHead + R"(,"nodes":null})", "nodes"},
        {R"({"version":2,"nodes":[]})", "createdAt"},
        {R"({"version":2,"createdAt":"2024-05-12T09:30:00.250Z","nodes":[]})", "ISO8601"},
        {R"({"version":"2","createdAt":"2024-05-12T09:30:00Z","nodes":[]})", "version"},
        {doc("", R"(,"version":3)"), "Unsupported OTB version: 3"},
        {doc(node + "]}") + "trailing", "not valid JSON"},
    };
    for (const Row& r : rows) EXPECT_NE(errorOf(r.text).find(r.fragment), std::string::npos) << r.text << "\n" << errorOf(r.text);
    try {
        readText(doc("", R"(,"version":3)"));
    } catch (const OTBIOError& e) {
        EXPECT_EQ(e.kind(), OTBIOError::Kind::invalidFormat);
    }
    // Offsets are kept as the date says.
    EXPECT_EQ(readText(R"({"version":2,"createdAt":"2024-05-12T11:30:00+02:00","nodes":[]})").createdAt,
              readText(doc("")).createdAt);
}

TEST(TreeFile, BookmarksAndRecords) {
    OTBFileModel m = readText(doc(""));
    OTBBookmark a, b;
    a.name = "Najdorf";
    a.fen = "8/8/8/8/8/8/8/K6k w - - 0 1";
    a.startFEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
    a.moves = std::vector<ChessMove>{ChessMove(ChessSquare(4, 1), ChessSquare(4, 3), PieceType::pawn)};
    a.moves->front().timestamp = std::chrono::time_point_cast<std::chrono::seconds>(a.moves->front().timestamp);
    b.name = "Dragon";
    b.fen = a.fen;
    m.bookmarks = std::vector<OTBBookmark>{a, b};
    m.defaultOpeningBookmark = a.id.uuidString();
    const OTBFileModel back = readText(OTBReaderWriter::encode(m));
    EXPECT_EQ(back, m);
    EXPECT_NE(OTBReaderWriter::encode(m).find(a.id.uuidString()), std::string::npos);

    OTBFileModel removed = m;
    removed.removeBookmark(Uuid::random());
    EXPECT_EQ(removed.bookmarks->size(), 2u);
    EXPECT_EQ(removed.defaultOpeningBookmark, m.defaultOpeningBookmark);
    removed.removeBookmark(a.id);
    EXPECT_EQ(removed.defaultOpeningBookmark, "start");
    removed.removeBookmark(b.id);
    ASSERT_TRUE(removed.bookmarks);
    EXPECT_TRUE(removed.bookmarks->empty());
    OTBFileModel noDefault = m;
    noDefault.defaultOpeningBookmark.reset();
    noDefault.removeBookmark(a.id);
    EXPECT_FALSE(noDefault.defaultOpeningBookmark);
    // A default naming an id that is not listed still becomes "start" when that id is removed.
    OTBFileModel stale = m;
    const Uuid gone = Uuid::random();
    stale.defaultOpeningBookmark = gone.uuidString();
    stale.removeBookmark(gone);
    EXPECT_EQ(stale.defaultOpeningBookmark, "start");

    EXPECT_FALSE(OTBWDLModel::make(0, 0, 0));
    EXPECT_FALSE(OTBWDLModel::make(-1, 2, 0));
    const auto wdl = OTBWDLModel::make(1, 0, 0);
    ASSERT_TRUE(wdl);
    EXPECT_EQ(wdl->percentages(), (std::array<double, 3>{100, 0, 0}));
    EXPECT_TRUE(std::isnan(OTBWDLModel{0, 0, 0}.percentages()[0]));
}

TEST(TreeFile, ProgressAndCancellation) {
    ScratchFolder folder;
    const auto file = folder.path / "tree.otb";
    OTBReaderWriter::write(generatedTree(1000), file);

    // Each cancel check (before every node) sees whether progress was noted since the last one.
    FileLoadActivity activity;
    int notes = 0;
    auto check = [&] {
        std::lock_guard g(activity.lock);
        if (!activity.reportedIdle) ++notes;
        activity.reportedIdle = true;
        return false;
    };
    activity.reportedIdle = true;
    const OTBFileModel model = OTBReaderWriter::read(file, &activity, check);
    EXPECT_EQ(model.nodes.size(), 1000u);
    EXPECT_EQ(activity.phase, "Decoding repertoire positions");
    EXPECT_EQ(notes, 5);  // the phase, the one chunk, then nodes 256, 512 and 768

    FileLoadActivity stopped;
    stopped.isStopped = true;
    stopped.reportedIdle = true;
    OTBReaderWriter::read(file, &stopped);
    EXPECT_TRUE(stopped.phase.empty());
    EXPECT_TRUE(stopped.reportedIdle);

    EXPECT_THROW(OTBReaderWriter::read(folder.path / "missing.otb", nullptr, [] { return true; }), CancellationError);
    EXPECT_THROW(OTBReaderWriter::read(folder.path / "missing.otb"), std::system_error);

    OTBReaderWriter::write(generatedTree(5000), file);
    int checks = 0;
    EXPECT_THROW(OTBReaderWriter::read(file, nullptr, [&] { return ++checks >= 1000; }), CancellationError);
}

// A tree encoded in many chunks on every core reads back whole and in order.
TEST(TreeFile, LargeTreesRoundTrip) {
    const OTBFileModel large = generatedTree(70000);
    EXPECT_EQ(readText(OTBReaderWriter::encode(large)), large);
}

TEST(TreeFile, WriteReplacesTheFileWholeOrNotAtAll) {
    ScratchFolder folder;
    const auto file = folder.path / "tree.otb";
    const OTBFileModel small = generatedTree(3);
    OTBReaderWriter::write(small, file);
    EXPECT_EQ(OTBReaderWriter::read(file), small);

    // A file-size limit makes the next write fail part way, as a full disk would.
    struct sigaction ignore {}, old {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &old);
    rlimit previous {};
    getrlimit(RLIMIT_FSIZE, &previous);
    rlimit limit = previous;
    limit.rlim_cur = 64 * 1024;
    setrlimit(RLIMIT_FSIZE, &limit);
    // Large enough to be encoded on several threads while earlier nodes are being written.
    EXPECT_THROW(OTBReaderWriter::write(generatedTree(70000), file), std::system_error);
    setrlimit(RLIMIT_FSIZE, &previous);
    sigaction(SIGXFSZ, &old, nullptr);

    EXPECT_EQ(OTBReaderWriter::read(file), small);
    size_t entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder.path)) ++entries;
    EXPECT_EQ(entries, 1u);  // no temporary file left behind
}

// Small and large pieces (a large one is written without the buffer) land in order.
TEST(TreeFile, AtomicWriterKeepsTheOrderOfPieces) {
    ScratchFolder folder;
    const auto file = folder.path / "pieces.txt";
    const std::string small(1000, 's'), large(3 << 20, 'L');
    {
        AtomicFileWriter out(file);
        for (const std::string* piece : {&small, &large, &small, &small, &large}) out.write(*piece);
        out.commit();
    }
    std::ifstream in(file, std::ios::binary);
    const std::string back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(back == small + large + small + small + large);
}

TEST(TreeFile, CheckpointRecord) {
    OTBCheckpoint c;
    c.timestamp = std::chrono::time_point_cast<std::chrono::seconds>(c.timestamp);
    c.sourceURL = fileURLString("/data/my games.pgn");
    EXPECT_EQ(c.sourceURL, "file:///data/my%20games.pgn");
    EXPECT_EQ(pathFromFileURL(c.sourceURL), std::filesystem::path("/data/my games.pgn"));
    EXPECT_FALSE(pathFromFileURL("/data/x.pgn"));
    c.gameIndex = 1000;
    c.nodes = generatedTree(2).nodes;
    c.nodeComments = {{"8/8/8/8/8/8/8/K6k w - - 0 1", "{a}\n{b}"}};
    c.maxDepth = 20;
    c.includeVariations = true;
    const std::string text = c.encode();
    EXPECT_EQ(text.find('\n'), std::string::npos);  // one compact line
    EXPECT_EQ(OTBCheckpoint::decode(text), c);
    c.fileOffset = 4096;
    c.sourceSize = 10;
    EXPECT_EQ(OTBCheckpoint::decode(c.encode()), c);

    const std::string head = R"({"version":2,"timestamp":"2024-01-01T00:00:00Z","sourceURL":"file:///a.pgn","gameIndex":1,"totalGames":0,"nodes":[],"maxDepth":4,"includeVariations":true,"includeComments":false)";
    EXPECT_FALSE(OTBCheckpoint::decode(head + R"(,"nodeComments":{},"fileOffset":null})").fileOffset);
    EXPECT_EQ(OTBCheckpoint::decode(head + R"(,"nodeComments":{}})").version, 2);
    EXPECT_THROW(OTBCheckpoint::decode(head + "}"), DecodingError);
}

}  // namespace
}  // namespace velmora
