#include "appstate/MotifSelections.h"

#include <QFileInfo>

namespace velmora {

QString motifDisplayName(const MotifName& motif) {
    QString out;
    for (int i = 0; i < motif.size(); ++i) {
        const QChar c = motif.at(i);
        if (i == 0) {
            out += c.toUpper();
            continue;
        }
        const QChar prev = motif.at(i - 1);
        if ((c.isUpper() && !prev.isUpper()) || (c.isDigit() && !prev.isDigit())) out += QLatin1Char(' ');
        if (c == QLatin1Char('_')) {
            out += QLatin1Char(' ');
            continue;
        }
        out += c;
    }
    return out;
}

namespace ResearchDestinations {

std::optional<ResearchDestination> forURL(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("https") && scheme != QLatin1String("http")) return std::nullopt;
    if (url.host().isEmpty()) return std::nullopt;
    if (!url.userName().isEmpty() || !url.password().isEmpty()) return std::nullopt;
    const QString extension = QFileInfo(url.path()).suffix().toLower();
    if (extension == QLatin1String("pdf")) return ResearchDestination::pdf;
    static const QStringList mediaExtensions{QStringLiteral("mp4"), QStringLiteral("m4v"), QStringLiteral("mov"),
                                             QStringLiteral("webm"), QStringLiteral("mkv"), QStringLiteral("mp3"),
                                             QStringLiteral("m4a"), QStringLiteral("wav")};
    if (mediaExtensions.contains(extension)) return ResearchDestination::video;
    const QString host = url.host().toLower();
    static const QStringList videoHosts{QStringLiteral("youtube.com"), QStringLiteral("youtu.be"),
                                        QStringLiteral("vimeo.com")};
    for (const QString& h : videoHosts)
        if (host == h || host.endsWith(QLatin1Char('.') + h)) return ResearchDestination::video;
    return ResearchDestination::browser;
}

}  // namespace ResearchDestinations

}  // namespace velmora
