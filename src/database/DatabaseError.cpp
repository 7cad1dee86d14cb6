#include "database/DatabaseError.h"

#include <system_error>

namespace velmora {

void DatabaseError::build()
{
    switch (kind_) {
    case Kind::databaseAlreadyExists: description_ = QStringLiteral("Database already exists: ") + text_; break;
    case Kind::notFound: description_ = QStringLiteral("Not found: ") + text_; break;
    case Kind::invalidPath: description_ = QStringLiteral("Invalid path: ") + text_; break;
    case Kind::invalidFile: description_ = QStringLiteral("Invalid file: ") + text_; break;
    case Kind::ioError: description_ = QStringLiteral("I/O error: ") + text_; break;
    case Kind::parseError: description_ = QStringLiteral("Parse error: ") + text_; break;
    case Kind::operationFailed: description_ = QStringLiteral("Operation failed: ") + text_; break;
    }
    utf8_ = description_.toStdString();
}

QString errorDescription(const std::exception& e)
{
    if (const auto* db = dynamic_cast<const DatabaseError*>(&e)) return db->description();
    if (const auto* sys = dynamic_cast<const std::system_error*>(&e))
        return QString::fromStdString(sys->code().message());
    return QString::fromUtf8(e.what());
}

QString errorDescription(std::exception_ptr e)
{
    try {
        if (e) std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        return errorDescription(ex);
    } catch (...) {
    }
    return QStringLiteral("Unknown error");
}

}  // namespace velmora
