#include "lifecycle/AutofillProfileImporter.h"

#include <QFile>
#include <QtConcurrent>

#include <qcoro/qcorofuture.h>

#include <exception>
#include <optional>
#include <stdexcept>

namespace velmora::AutofillProfileImporter {

namespace {
// An exported profile is a few hundred bytes; anything far larger is not one.
constexpr qint64 kMaxFileBytes = 1024 * 1024;

AutofillProfile read(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("The file “%1” couldn’t be opened: %2").arg(path, file.errorString()).toStdString());
    if (file.size() > kMaxFileBytes)
        throw std::runtime_error(QStringLiteral("The file “%1” is too large to be an autofill profile.").arg(path).toStdString());
    const QByteArray bytes = file.readAll();
    return AutofillProfile::fromJSON(JSON::parse(bytes.constData(), bytes.constData() + bytes.size()));
}
} // namespace

QCoro::Task<AutofillProfile> load(QString path) {
    struct Outcome {
        std::optional<AutofillProfile> profile;
        std::exception_ptr error;
    };
    // The error travels back as it was thrown, whatever its type.
    QFuture<Outcome> reading = QtConcurrent::run([path] {
        Outcome o;
        try {
            o.profile = read(path);
        } catch (...) {
            o.error = std::current_exception();
        }
        return o;
    });
    Outcome outcome = co_await reading;
    if (outcome.error) std::rethrow_exception(outcome.error);
    co_return std::move(*outcome.profile);
}

} // namespace velmora::AutofillProfileImporter
