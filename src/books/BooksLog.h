#pragma once
// Log lines of the book layer. The module has no logger of its own: the application installs a
// sink (and the level gate) that forwards to its log; without one nothing is written.
#include <functional>
#include <string>
#include <string_view>

namespace velmora::bookslog {

enum class Level { debug, error };

struct Sink {
    // Whether a line of this level would be written; checked before the text is built.
    std::function<bool(Level)> passes;
    std::function<void(Level, const char* file, int line, std::string_view message)> write;
};

void setSink(Sink sink);
bool passes(Level level);
void write(Level level, const char* file, int line, std::string_view message);

}  // namespace velmora::bookslog

#define BOOKS_LOG_AT(level, text)                                                   \
    do {                                                                            \
        if (::velmora::bookslog::passes(level))                                     \
            ::velmora::bookslog::write((level), __FILE__, __LINE__, (text));        \
    } while (0)
#define BOOKS_LOG_DEBUG(text) BOOKS_LOG_AT(::velmora::bookslog::Level::debug, text)
#define BOOKS_LOG_ERROR(text) BOOKS_LOG_AT(::velmora::bookslog::Level::error, text)
