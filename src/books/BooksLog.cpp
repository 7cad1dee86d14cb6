#include "books/BooksLog.h"

#include <mutex>
#include <shared_mutex>

namespace velmora::bookslog {

namespace {
std::shared_mutex sinkLock;
Sink& sink() {
    static Sink s;
    return s;
}
}  // namespace

void setSink(Sink s) {
    std::unique_lock g(sinkLock);
    sink() = std::move(s);
}

bool passes(Level level) {
    std::shared_lock g(sinkLock);
    const Sink& s = sink();
    if (!s.write) return false;
    return !s.passes || s.passes(level);
}

void write(Level level, const char* file, int line, std::string_view message) {
    std::shared_lock g(sinkLock);
    if (sink().write) sink().write(level, file, line, message);
}

}  // namespace velmora::bookslog
