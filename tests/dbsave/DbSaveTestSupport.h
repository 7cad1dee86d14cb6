#pragma once
// Shared helpers of the save tests: scratch folders, quick game fixtures, raw record reading.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <string>
#include <vector>

#include "chess/ChessGame.h"
#include "database/DatabaseService.h"
#include "dbformat/BinaryDatabaseWriter.h"
#include "support/DatabaseScratchTest.h"
#include "support/TaskRunner.h"

namespace velmora::savetest {

// Waits for a task while the event loop runs; also for tasks that finish without suspending.
template <class T>
T run(QCoro::Task<T>&& task)
{
    return testsupport::runTask(std::move(task), [](auto&, const bool& done) {
        while (!done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        return true;
    });
}

// A whole game built without parsing, so large fixtures are cheap.
inline ChessGame makeGame(int i, const std::string& moves = "1. e4 e5 2. Nf3 Nc6")
{
    ChessGame g;
    g.white = "White " + std::to_string(i);
    g.black = "Black";
    g.result = GameResult::whiteWins;
    g.date = Instant(std::chrono::seconds(1'600'000'000 + i));
    g.event = "Club";
    g.pgn = "[Event \"Club\"]\n[White \"" + g.white + "\"]\n[Black \"Black\"]\n[Result \"1-0\"]\n\n" + moves + " 1-0";
    g.cachedPlyCount = 4;
    return g;
}

inline std::vector<ChessGame> makeGames(int n)
{
    std::vector<ChessGame> out;
    out.reserve(size_t(n));
    for (int i = 0; i < n; ++i) out.push_back(makeGame(i));
    return out;
}

inline QByteArray readAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

// One record of a binary file as bytes: the body with its length prefix, and the index record
// without its offset.
struct RawRecord {
    QByteArray body;
    QByteArray indexTail;
    friend bool operator==(const RawRecord&, const RawRecord&) = default;
};

inline uint64_t le(const QByteArray& b, qsizetype at, int width)
{
    uint64_t v = 0;
    for (int i = 0; i < width; ++i) v |= uint64_t(uint8_t(b[at + i])) << (8 * i);
    return v;
}

inline std::vector<RawRecord> rawRecords(const QString& path)
{
    const QByteArray b = readAll(path);
    std::vector<RawRecord> out;
    if (b.size() < 64) return out;
    const uint64_t count = le(b, 8, 8);
    qsizetype pos = qsizetype(le(b, 16, 8));
    for (uint64_t i = 0; i < count; ++i) {
        const uint64_t offset = le(b, pos, 8);
        const uint64_t length = le(b, pos + 8, 4);
        const uint64_t meta = le(b, pos + 16, 4);
        out.push_back({b.mid(qsizetype(offset), qsizetype(4 + length)), b.mid(pos + 8, qsizetype(12 + meta))});
        pos += qsizetype(20 + meta);
    }
    return out;
}

class ScratchTest : public testsupport::DatabaseScratchTest {
protected:
    QString write(const QString& relative, const QByteArray& content) const
    {
        return writeBytes(relative, content.constData(), content.size());
    }
    QString writeBinary(const QString& relative, const std::vector<ChessGame>& games) const
    {
        return writeBinaryGames(relative, games);
    }
};

}  // namespace velmora::savetest
