#pragma once
// Helpers shared by the game list's source files.
#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>

#include <exception>
#include <memory>
#include <utility>

#include "browser/GameListRow.h"
#include "browser/Parallel.h"

namespace velmora::browserdetail {

inline constexpr char kSortColumnKey[] = "DatabaseViewModel.sortColumn";
inline constexpr char kSortAscendingKey[] = "DatabaseViewModel.sortOrderAscending";

// Rows of a binary database's stubs, numbered by their record index + 1. The stubs of records
// [start, end) usually come in record order; otherwise (records deleted or edited in memory, a
// list the service kept from another window) each stub is found by its id among every record of
// the file. Stubs of no record (games added in memory) are numbered after the file's games.
struct NumberedStubs {
    GameListRows rows;
    int64_t start = 0;
    int64_t end = 0;
};
NumberedStubs numberStubs(std::vector<ChessGame> games, const QString& key, int64_t start, int64_t end, int64_t total);

// The last handles on a large list's games are dropped on the thread pool, so freeing a few
// hundred thousand games never stalls the GUI thread.
inline void discardInBackground(GameListRows&& rows)
{
    if (rows.size() < 2048) return;
    auto doomed = std::make_shared<GameListRows>(std::move(rows));
    QThreadPool::globalInstance()->start([doomed]() mutable { doomed.reset(); });
}

// Runs `work` on the thread pool and hands its value to `done` on the GUI thread, unless the
// context object is gone by then. An exception of the work is swallowed (the callers' work does
// not throw).
template <class Work, class Done>
void runDetached(QObject* context, Work work, Done done)
{
    QPointer<QObject> guard(context);
    auto doneShared = std::make_shared<Done>(std::move(done));
    QThreadPool::globalInstance()->start([guard, work = std::move(work), doneShared]() mutable {
        using Result = decltype(work());
        std::shared_ptr<Result> result;
        try {
            result = std::make_shared<Result>(work());
        } catch (...) {
            return;
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, result, doneShared] {
                if (guard) (*doneShared)(std::move(*result));
            },
            Qt::QueuedConnection);
    });
}

}  // namespace velmora::browserdetail
