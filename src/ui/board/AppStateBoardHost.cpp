#include "ui/board/AppStateBoardHost.h"

#include <QApplication>
#include <QPalette>

#include "appstate/AppState.h"
#include "platform/UserDefaults.h"

namespace velmora {

namespace {

QColor fromRGBA(const RGBAColor& c) {
    return QColor::fromRgbF(float(c.r), float(c.g), float(c.b), float(std::clamp(c.a, 0.0, 1.0)));
}

std::optional<Side> sideOf(const std::optional<PositionFeatures::Side>& s) { return s; }

std::vector<std::string> texts(const QStringList& list) {
    std::vector<std::string> out;
    for (const auto& s : list) out.push_back(s.toStdString());
    return out;
}

BoardMotifSelection selectionOf(const CurrentPositionMotifOverlaySelection& s) {
    BoardMotifSelection out;
    out.motif = s.motif.toStdString();
    out.title = s.title.toStdString();
    out.keySquares = texts(s.keySquares);
    out.keySquaresRich = s.keySquaresRich;
    for (const auto& p : s.keyPieces) out.keyPieces.push_back({p.kind.toStdString(), p.square.toStdString(), p.role.toStdString()});
    out.benefitingSide = sideOf(s.benefitingSide);
    out.sufferingSide = sideOf(s.sufferingSide);
    return out;
}

}  // namespace

AppStateBoardHost::AppStateBoardHost(AppState& appState, QObject* parent) : BoardHost(parent), app_(appState) {
    connect(&app_, &AppState::propertyChanged, this, &BoardHost::changed);
}

bool AppStateBoardHost::isDark() const { return app_.effectiveAppearanceMode() == AppearanceMode::dark; }

std::optional<QColor> AppStateBoardHost::defaultRoleColor(const QString& role, bool dark) {
    if (role == QLatin1String("boardLightSquare")) return dark ? QColor(200, 190, 172) : QColor(238, 226, 203);
    if (role == QLatin1String("boardDarkSquare")) return dark ? QColor(125, 96, 74) : QColor(170, 128, 94);
    if (role == QLatin1String("moveHighlight")) return QColor(232, 178, 58);
    if (role == QLatin1String("legalMoveDot")) return dark ? QColor(10, 10, 10, 110) : QColor(20, 30, 40, 90);
    if (role == QLatin1String("boardPanelBackground")) return dark ? QColor(38, 38, 40) : QColor(236, 236, 236);
    return std::nullopt;
}

std::optional<QColor> AppStateBoardHost::roleColor(const QString& role) const {
    const ThemeOverrides& overrides = app_.themeOverrides();
    const auto& table = isDark() ? overrides.dark : overrides.light;
    if (auto it = table.find(role); it != table.end()) return fromRGBA(it->second);
    return defaultRoleColor(role, isDark());
}

bool AppStateBoardHost::isBoardFlipped() const { return app_.isBoardFlipped(); }
bool AppStateBoardHost::isPositionSetupMode() const { return app_.isPositionSetupMode(); }
bool AppStateBoardHost::showBoardCoordinates() const { return app_.showBoardCoordinates(); }
bool AppStateBoardHost::useCircularMoveIndicator() const { return app_.useCircularMoveIndicator(); }
bool AppStateBoardHost::showCapturedPieces() const { return app_.showCapturedPieces(); }
double AppStateBoardHost::boardIndicatorScale() const { return app_.boardIndicatorScale(); }
double AppStateBoardHost::boardRightReserve() const { return app_.boardRightReserve(); }
bool AppStateBoardHost::showPreviousMoveHighlight() const { return app_.showPreviousMoveHighlight(); }
bool AppStateBoardHost::showPreviousMoveArrow() const { return app_.showPreviousMoveArrow(); }
QString AppStateBoardHost::pieceSet() const { return rawValue(app_.pieceSet()); }
QString AppStateBoardHost::pieceStyle() const { return rawValue(app_.pieceStyle()); }
double AppStateBoardHost::pieceScale() const { return app_.pieceScale(); }
bool AppStateBoardHost::showPieceSizeOverlay() const { return app_.showPieceSizeOverlay(); }
std::optional<QString> AppStateBoardHost::lightSquareTexture() const { return app_.boardLightSquareTexture(); }
std::optional<QString> AppStateBoardHost::darkSquareTexture() const { return app_.boardDarkSquareTexture(); }

BoardMarkModifier AppStateBoardHost::markModifier() const {
    const QString v = UserDefaults::standard().string(QString::fromLatin1(kMarkModifierKey), QStringLiteral("alt"));
    if (v == QLatin1String("meta")) return BoardMarkModifier::meta;
    if (v == QLatin1String("alt+shift")) return BoardMarkModifier::altShift;
    return BoardMarkModifier::alt;
}

std::optional<QColor> AppStateBoardHost::paletteColor(BoardColorRole role) const {
    switch (role) {
    case BoardColorRole::boardLightSquare: return roleColor(QStringLiteral("boardLightSquare"));
    case BoardColorRole::boardDarkSquare: return roleColor(QStringLiteral("boardDarkSquare"));
    case BoardColorRole::moveHighlight: return roleColor(QStringLiteral("moveHighlight"));
    case BoardColorRole::legalMoveDot: return roleColor(QStringLiteral("legalMoveDot"));
    }
    return std::nullopt;
}

QColor AppStateBoardHost::surroundPanelColor() const {
    if (auto fixed = fixedColor(app_.boardSurroundColor())) return fromRGBA(*fixed);
    return roleColor(QStringLiteral("boardPanelBackground")).value_or(QColor(0, 0, 0));
}

QColor AppStateBoardHost::surroundLabelColor() const {
    const auto option = app_.boardSurroundColor();
    const bool lightSurround = option == BoardSurroundColorOption::white || option == BoardSurroundColorOption::lightGray ||
                               option == BoardSurroundColorOption::slate ||
                               (option == BoardSurroundColorOption::appearance && !isDark());
    return lightSurround ? QColor(60, 60, 67, 153) : QColor(255, 255, 255, 178);
}

QColor AppStateBoardHost::primaryColor() const { return isDark() ? QColor(235, 235, 240) : QColor(29, 29, 31); }
bool AppStateBoardHost::showBestMoveArrows() const { return app_.showBestMoveArrows(); }
bool AppStateBoardHost::showBookMoveChips() const { return app_.showBookMoveChips(); }
bool AppStateBoardHost::trainingIsActive() const { return app_.trainingIsActive(); }

// The opening books and the repertoire tree do not hand their moves to the board yet.
std::vector<BoardMoveOverlay> AppStateBoardHost::bookMoveOverlays(const ChessBoard&) const { return {}; }
std::vector<BoardMoveOverlay> AppStateBoardHost::openingTreeBookMoveOverlays(const ChessBoard&) const { return {}; }

void AppStateBoardHost::publishChipSnapshot(const std::vector<BoardMoveOverlay>& chips,
                                            const std::map<std::string, BoardChipContent>& displayStates,
                                            const std::map<std::string, int>& agentIndex) {
    QVariantList list;
    for (const auto& c : chips)
        list.push_back(QVariantMap{{QStringLiteral("from"), QString::fromStdString(c.from.notation())},
                                   {QStringLiteral("to"), QString::fromStdString(c.to.notation())},
                                   {QStringLiteral("source"), int(c.source)},
                                   {QStringLiteral("text"), c.primaryContent.displayString()}});
    QVariantMap states;
    for (const auto& [k, v] : displayStates) states.insert(QString::fromStdString(k), v.displayString());
    QVariantMap index;
    for (const auto& [k, v] : agentIndex) index.insert(QString::fromStdString(k), v);
    app_.setChipOverlaySnapshotOverlays(list);
    app_.setChipOverlaySnapshotDisplayStates(states);
    app_.setChipOverlaySnapshotAgentIndex(index);
}

void AppStateBoardHost::clearChipSnapshot() {
    if (!app_.chipOverlaySnapshotOverlays().isEmpty()) app_.setChipOverlaySnapshotOverlays({});
    if (!app_.chipOverlaySnapshotDisplayStates().isEmpty()) app_.setChipOverlaySnapshotDisplayStates({});
    if (!app_.chipOverlaySnapshotAgentIndex().isEmpty()) app_.setChipOverlaySnapshotAgentIndex({});
}

bool AppStateBoardHost::isLiveLichessGameInProgress() const { return app_.isLiveLichessGameInProgress(); }
double AppStateBoardHost::pieceOptionMoveAnalysisSeconds() const { return app_.pieceOptionMoveAnalysisSeconds(); }
bool AppStateBoardHost::planModeEnabled() const { return app_.planModeEnabled(); }
void AppStateBoardHost::setPlanModeEnabled(bool on) { app_.setPlanModeEnabled(on); }
bool AppStateBoardHost::planShowRepertoireFlow() const { return app_.planShowRepertoireFlow(); }
void AppStateBoardHost::setPlanShowRepertoireFlow(bool on) { app_.setPlanShowRepertoireFlow(on); }
bool AppStateBoardHost::planShowVariationsAsPlan() const { return app_.planShowVariationsAsPlan(); }
void AppStateBoardHost::setPlanShowVariationsAsPlan(bool on) { app_.setPlanShowVariationsAsPlan(on); }
bool AppStateBoardHost::planRepertoireFlowShowAllPieces() const { return app_.planRepertoireFlowShowAllPieces(); }
void AppStateBoardHost::setPlanRepertoireFlowShowAllPieces(bool on) { app_.setPlanRepertoireFlowShowAllPieces(on); }
bool AppStateBoardHost::planShowMoveNumbers() const { return app_.planShowMoveNumbers(); }
double AppStateBoardHost::planChipOpacity() const { return app_.planChipOpacity(); }
bool AppStateBoardHost::planShowImportantSquares() const { return app_.planShowImportantSquares(); }
std::vector<ChessSquare> AppStateBoardHost::planImportantSquares() const { return app_.planImportantSquares(); }
void AppStateBoardHost::setPlanImportantSquares(std::vector<ChessSquare> squares) {
    app_.setPlanImportantSquares(std::move(squares));
}

void AppStateBoardHost::publishPlanOverlayTracks(const std::vector<PlanPieceTrack>& tracks) {
    std::vector<AppState::PlanOverlaySnapshotTrack> out;
    for (const auto& t : tracks) {
        AppState::PlanOverlaySnapshotTrack s;
        s.id = QString::fromStdString(t.id);
        s.startSquare = t.startSquare;
        s.piece = t.piece;
        for (const auto& step : t.steps) s.steps.push_back(step.square);
        if (t.capturedAt) s.capturedAt = t.capturedAt->ply;
        if (t.finalStep) s.finalStep = t.finalStep->ply;
        s.hasFutureAction = t.hasFutureAction;
        s.variationColorIndex = t.variationColorIndex;
        s.variationId = t.variationId;
        out.push_back(std::move(s));
    }
    app_.setPlanOverlaySnapshotTracks(std::move(out));
}

bool AppStateBoardHost::showSelectedMotifOverlay() const { return app_.showSelectedMotifOverlay(); }
bool AppStateBoardHost::showCommentCorrespondingSquares() const { return app_.showCommentCorrespondingSquares(); }

std::optional<Uuid> AppStateBoardHost::currentGameKey() const {
    if (app_.boardDisplayMode() == BoardDisplayMode::scratch) return app_.scratchGame().id;
    if (auto game = app_.activeGame()) return game->id;
    return std::nullopt;
}

// The games' stored motif data is not read by the board yet.
std::optional<BoardMotifInstance> AppStateBoardHost::selectedMotifInstance() const { return std::nullopt; }

std::vector<BoardMotifSelection> AppStateBoardHost::currentPositionMotifSelections(const std::string& fen, int ply) const {
    std::vector<BoardMotifSelection> out;
    for (const auto& s : app_.currentPositionMotifOverlays(QString::fromStdString(fen), ply, currentGameKey()))
        out.push_back(selectionOf(s));
    return out;
}

std::optional<BoardStrategicSelection> AppStateBoardHost::selectedStrategicSignal() const {
    const auto& s = app_.selectedStrategicSignalOverlay();
    if (!s) return std::nullopt;
    return BoardStrategicSelection{s->gameID, s->positionPly, s->positionFEN.toStdString(), s->signalID.toStdString(),
                                   texts(s->keySquares)};
}

}  // namespace velmora
