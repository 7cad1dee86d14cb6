#pragma once
// What the board shows of motifs and strategic signals, the catalog item the motif panes show,
// the built-in teaching examples, and research sources. The motif model and catalog modules own
// the full vocabularies; here a motif is its stored raw name.
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>
#include <vector>

#include "chess/Uuid.h"
#include "model/MotifInstance.h"
#include "model/PositionFeatures.h"

namespace velmora {

// A motif by its stored name (the case name of the motif vocabulary).
using MotifName = QString;

// A piece a motif is about.
struct MotifKeyPiece {
    QString kind;   // piece kind letter
    std::optional<PositionFeatures::Side> color;
    QString square;
    QString role;
    friend bool operator==(const MotifKeyPiece&, const MotifKeyPiece&) = default;
};

// A catalog item: a motif or a study topic.
struct MotifCatalogItemID {
    enum class Kind { motif, topic };
    Kind kind = Kind::motif;
    QString rawValue;

    static MotifCatalogItemID motif(MotifName m) { return {Kind::motif, std::move(m)}; }
    static MotifCatalogItemID topic(QString t) { return {Kind::topic, std::move(t)}; }
    std::optional<MotifName> motifName() const {
        return kind == Kind::motif ? std::optional<MotifName>(rawValue) : std::nullopt;
    }
    friend bool operator==(const MotifCatalogItemID&, const MotifCatalogItemID&) = default;
};

struct StrategicSignalOverlaySelection {
    Uuid gameID;
    int positionPly = 0;
    QString positionFEN;
    QString signalID;
    QString title;
    QStringList keySquares;
    friend bool operator==(const StrategicSignalOverlaySelection&, const StrategicSignalOverlaySelection&) = default;
};

struct CurrentPositionMotifOverlaySelection {
    int positionPly = 0;
    QString positionFEN;
    MotifName motif;
    QString title;
    QStringList keySquares;
    std::vector<MotifInstance::KeySquare> keySquaresRich;
    std::vector<MotifKeyPiece> keyPieces;
    std::optional<PositionFeatures::Side> benefitingSide;
    std::optional<PositionFeatures::Side> sufferingSide;
    friend bool operator==(const CurrentPositionMotifOverlaySelection&, const CurrentPositionMotifOverlaySelection&) = default;
};

struct PinnedCorrespondingSquaresHighlight {
    Uuid gameID;
    CurrentPositionMotifOverlaySelection selection;
    friend bool operator==(const PinnedCorrespondingSquaresHighlight&, const PinnedCorrespondingSquaresHighlight&) = default;
};

// A built-in teaching position for one motif.
struct MotifExample {
    MotifName motif;
    QString fen;
    QStringList keySquares;
    QString explanation;
};

// The display name of a motif ("knightFork" -> "Knight Fork") until the motif catalog provides
// its own.
QString motifDisplayName(const MotifName& motif);

enum class ResearchDestination { browser, pdf, video };

namespace ResearchDestinations {
// None unless the scheme is http or https, the host is present and the URL carries no user name
// or password; then pdf for a ".pdf" path, video for a hosted video link or a media file, else
// browser.
std::optional<ResearchDestination> forURL(const QUrl& url);
}  // namespace ResearchDestinations

struct ResearchSource {
    QString title;
    QUrl url;
    QString summary;
    bool contentWasRead = false;
};

}  // namespace velmora
