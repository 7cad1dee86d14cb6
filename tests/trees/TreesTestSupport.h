#pragma once
// Helpers of the tree tests: waiting for a build, small PGN files, the shared game files.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFuture>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "books/OTBModel.h"
#include "database/DatabaseService.h"
#include "pgn/PGNParser.h"
#include "pgn/StatsVisitor.h"
#include "trees/OpeningTreeBackgroundWorker.h"
#include "trees/TreeAggregation.h"

namespace velmora::treetest {

// Waits for a future while the event loop runs (the builds ask the database service on this
// thread); rethrows the build's error.
template <class T>
T await(QFuture<T> future) {
    QElapsedTimer timer;
    timer.start();
    while (!future.isFinished()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (timer.elapsed() > 120000) throw std::runtime_error("build did not finish in time");
    }
    return buildResult(future);
}

inline std::string sharedFile(const std::string& relative) { return std::string(VELMORA_TESTDATA) + "/" + relative; }

inline std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The text of the first `count` games of a PGN text (games start at "[Event " lines).
inline std::string firstGames(const std::string& text, size_t count) {
    size_t pos = 0;
    for (size_t n = 0; n <= count; ++n) {
        pos = text.find("[Event ", pos + (n ? 1 : 0));
        if (pos == std::string::npos) return text;
        if (n == count) return text.substr(0, pos);
    }
    return text;
}

inline std::string pgnGame(const std::string& moves, const std::string& result = "1-0", const std::string& tags = {}) {
    return "[Event \"T\"]\n[White \"W\"]\n[Black \"B\"]\n[Result \"" + result + "\"]\n" + tags + "\n" + moves + " " +
           result + "\n\n";
}

// Every edge of a model: node FEN -> move text -> edge.
inline std::map<std::string, std::map<std::string, OTBMoveModel>> edges(const OTBFileModel& m) {
    std::map<std::string, std::map<std::string, OTBMoveModel>> out;
    for (const auto& n : m.nodes)
        for (const auto& e : n.moves) out[n.fen][e.uci] = e;
    return out;
}

// A scratch folder that also names files in it.
struct Scratch {
    QTemporaryDir dir;
    std::string path(const std::string& name) const { return QDir(dir.path()).canonicalPath().toStdString() + "/" + name; }
    std::string write(const std::string& name, const std::string& text) const {
        const std::string p = path(name);
        std::ofstream(p, std::ios::binary) << text;
        return p;
    }
};

}  // namespace velmora::treetest
