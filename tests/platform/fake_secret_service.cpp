// Stands in for the desktop secret service on a private bus: it answers only the one property the
// keychain asks before a read without UI, the default collection's "Locked".
#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>

#include <cstdio>

namespace {

class Collection : public QObject {
    Q_OBJECT
public:
    explicit Collection(bool locked) : locked_(locked) {}
    bool locked() const { return locked_; }

private:
    bool locked_;
};

class CollectionAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Secret.Collection")
    Q_PROPERTY(bool Locked READ locked)
public:
    explicit CollectionAdaptor(Collection* parent) : QDBusAbstractAdaptor(parent), collection_(parent) {}
    bool locked() const { return collection_->locked(); }

private:
    Collection* collection_;
};

} // namespace

// fake_secret_service <bus address> locked|unlocked
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 3) return 2;
    QDBusConnection bus = QDBusConnection::connectToBus(QString::fromLocal8Bit(argv[1]), QStringLiteral("fake"));
    Collection collection(QByteArray(argv[2]) == "locked");
    new CollectionAdaptor(&collection);
    if (!bus.registerObject(QStringLiteral("/org/freedesktop/secrets/aliases/default"), &collection) ||
        !bus.registerService(QStringLiteral("org.freedesktop.secrets")))
        return 1;
    std::puts("READY");
    std::fflush(stdout);
    return app.exec();
}

#include "fake_secret_service.moc"
