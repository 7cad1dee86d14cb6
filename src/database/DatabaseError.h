#pragma once
// Errors of the database service. Every case but ioError carries a text; the description is the
// case's fixed prefix followed by that text.
#include <QString>

#include <exception>
#include <stdexcept>
#include <string>

namespace velmora {

class DatabaseError : public std::exception {
public:
    enum class Kind { databaseAlreadyExists, notFound, invalidPath, invalidFile, ioError, parseError, operationFailed };

    DatabaseError(Kind kind, QString text) : kind_(kind), text_(std::move(text)) { build(); }
    static DatabaseError ioError(QString underlyingDescription) { return {Kind::ioError, std::move(underlyingDescription)}; }

    Kind kind() const { return kind_; }
    QString text() const { return text_; }
    QString description() const { return description_; }
    const char* what() const noexcept override { return utf8_.c_str(); }

private:
    void build();
    Kind kind_;
    QString text_;
    QString description_;
    std::string utf8_;
};

// The user-facing text of any error that reaches a caller.
QString errorDescription(const std::exception& e);
QString errorDescription(std::exception_ptr e);

}  // namespace velmora
