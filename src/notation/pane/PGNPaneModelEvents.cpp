// The notation pane model's header facts (intro card, players, opening), its move context menu,
// the AI job and narration reactions, speech during playback and the status banner.
#include "notation/pane/PGNPaneModel.h"

#include <QUuid>

#include <utility>

#include "annotations/GText.h"
#include "annotations/PGNCommentEditor.h"
#include "notation/NotationLinks.h"
#include "notation/PaneExportTexts.h"
#include "notation/PGNPaneScanners.h"
#include "notation/pane/OpeningLine.h"
#include "pgn/ECOClassifier.h"
#include "pgn/PGNPlayback.h"
#include "platform/Clock.h"
#include "platform/Log.h"

namespace velmora::notation {

namespace {

// A dictionary of the notification's object, or none.
std::optional<QVariantMap> objectMap(const QVariant& object) {
    if (object.typeId() == QMetaType::QVariantMap) return object.toMap();
    if (object.typeId() == QMetaType::QVariantHash) {
        QVariantMap map;
        const QVariantHash hash = object.toHash();
        for (auto it = hash.begin(); it != hash.end(); ++it) map.insert(it.key(), it.value());
        return map;
    }
    return std::nullopt;
}

std::optional<int> integerEntry(const QVariantMap& map, const char* key) {
    const QVariant v = map.value(QString::fromLatin1(key));
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return v.toInt();
    default:
        return std::nullopt;
    }
}

// (completed, total) when both are integers.
std::optional<PGNPaneModel::Progress> progressOf(const QVariant& object) {
    const auto map = objectMap(object);
    if (!map) return std::nullopt;
    const auto completed = integerEntry(*map, "completed"), total = integerEntry(*map, "total");
    if (!completed || !total) return std::nullopt;
    return PGNPaneModel::Progress{*completed, *total};
}

std::vector<std::string> withoutCheckMarks(std::vector<std::string> sans) {
    for (auto& san : sans) std::erase_if(san, [](char c) { return c == '+' || c == '#'; });
    return sans;
}

}  // namespace

// ---- intro comment card -------------------------------------------------------------------------

void PGNPaneModel::setIntroCommentDisplayMode(IntroCommentDisplayMode mode) {
    if (introCommentDisplayMode_ == mode) return;
    introCommentDisplayMode_ = mode;
    emit paneStateChanged();
}

std::optional<IntroCommentPresentationModel> PGNPaneModel::introCommentPresentation() const {
    if (!settings_.showPGNComments()) return std::nullopt;
    if (app_.boardDisplayMode() == BoardDisplayMode::scratch) return notation::introCommentPresentation(app_.scratchGame().pgn);
    const auto game = displayedGame();
    if (!game) return std::nullopt;
    return notation::introCommentPresentation(game->pgn);
}

void PGNPaneModel::deleteIntroComment() {
    vm_.removeIntroComment();
    setIntroCommentDisplayMode(IntroCommentDisplayMode::preview);
    emit contentChanged();
}

// ---- players and opening ------------------------------------------------------------------------

std::optional<OpeningLabel> PGNPaneModel::openingInfoFromLoadedRepertoirePosition() const {
    const auto model = settings_.openingTreeBuiltModel();
    if (!model) return std::nullopt;
    return openingInfoFromRepertoire(*model, vm_.board().toFEN());
}

std::optional<std::string> PGNPaneModel::splitFileOpeningNameForCurrentMainlinePosition(const std::optional<std::string>& expected) const {
    const auto model = settings_.openingTreeBuiltModel();
    return RepertoireSplitResolver::splitFileOpeningNameForLoadedPosition(model.get(), settings_.openingTreeBuiltModelSourcePath(),
                                                                          vm_.board().toFEN(), currentBoardMatchesDisplayedMainline(),
                                                                          expected);
}

std::optional<OpeningLabel> PGNPaneModel::openingInfo(const ChessGame& game, const std::optional<std::vector<std::string>>& sanMoves) const {
    std::vector<std::string> sans;
    if (sanMoves && !sanMoves->empty()) {
        sans = *sanMoves;
    } else if (app_.boardDisplayMode() != BoardDisplayMode::scratch) {
        const auto shown = moves();
        const int n = std::clamp(vm_.currentPly(), 0, int(shown.size()));
        for (int i = 0; i < n; ++i) sans.push_back(shown[std::size_t(i)].notation);
    } else {
        for (const auto& m : vm_.board().moveHistory()) sans.push_back(m.notation);
    }
    sans = withoutCheckMarks(std::move(sans));
    const auto repertoire = openingInfoFromLoadedRepertoirePosition();
    const auto derived = velmora::openingInfo(game, sans.empty() ? std::nullopt : std::optional(sans), OpeningLookupMode::enhanced);
    auto named = [&](OpeningLabel label) {
        if (auto split = splitFileOpeningNameForCurrentMainlinePosition(label.opening)) label.opening = *split;
        return label;
    };
    if (const auto preferred = preferDisplayOpeningInfo(derived, repertoire)) return named(*preferred);
    std::optional<ECOClassifier::ECOOpening> eco = sans.empty() ? std::nullopt : ECOClassifier::classify(sans);
    if (!eco) {
        std::vector<std::string> fromText;
        for (const auto& m : PGNPlayback::moves(game.pgn)) fromText.push_back(m.notation);
        eco = ECOClassifier::classify(withoutCheckMarks(std::move(fromText)));
    }
    if (!eco) return std::nullopt;
    return named(OpeningLabel{text::toUpper(eco->code), eco->name});
}

bool PGNPaneModel::currentBoardMatchesDisplayedMainline() const {
    if (vm_.activeVariation()) return false;
    const auto shown = moves();
    const int n = std::min(int(shown.size()), vm_.currentPly());
    const std::string expected = vm_.currentPly() >= 0 && n > 0 ? shown[std::size_t(n - 1)].fen
                                                                : vm_.initialFEN().value_or(kStandardStartFEN);
    auto reduced = [](std::string_view fen) {
        const auto f = fenFields(fen);
        return f.size() >= 3 ? f[0] + " " + f[1] + " " + f[2] : std::string(fen);
    };
    return reduced(expected) == reduced(vm_.board().toFEN());
}

int PGNPaneModel::displayedPlyCount(const ChessGame& game) const {
    const auto shown = moves();
    if (!shown.empty()) return int(shown.size());
    if (!PGNPaneScanners::hasRecordedMovetext(game.pgn)) return 0;
    if (game.cachedPlyCount && *game.cachedPlyCount > 0) return int(*game.cachedPlyCount);
    if (!game.moves.empty()) return int(game.moves.size());
    return int(cache_.moves.size());
}

void PGNPaneModel::exitVariation() {
    const auto line = vm_.activeVariation();
    vm_.setActiveVariation(std::nullopt);
    if (line) vm_.jumpTo(std::max(vm_.linePly(line->startPly) - 1, 0));
    emit contentChanged();
}

// ---- move context menu --------------------------------------------------------------------------

PGNPaneModel::MoveContext PGNPaneModel::resolvedMoveContext(bool inVariation, const std::optional<Uuid>& variationId,
                                                            const std::optional<std::string>& variationSignature) const {
    std::optional<Uuid> resolved;
    if (variationId)
        for (const auto& l : vm_.variations())
            if (l.id == *variationId) resolved = variationId;
    if (!resolved && variationSignature) resolved = vm_.resolveVariationId(*variationSignature);
    if (inVariation) return {true, resolved};
    return {resolved.has_value(), resolved};
}

std::vector<MenuItemDescriptor> PGNPaneModel::moveContextMenu(int ply, bool inVariation, const std::optional<Uuid>& variationId,
                                                              const std::optional<std::string>& variationSignature) const {
    const MoveContext c = resolvedMoveContext(inVariation, variationId, variationSignature);
    return MoveContextMenuFactory::menu(ply, c.inVariation, c.variationId, vm_, menuServices_);
}

std::string PGNPaneModel::precedingCommentForMenu(int ply, const MoveContext& c) const {
    const bool gameLayout = app_.boardDisplayMode() != BoardDisplayMode::scratch && displayedGame().has_value();
    if (gameLayout && c.inVariation && c.variationId) {
        const auto game = settings_.showPGNComments() ? displayedGame() : app_.currentGame();
        for (const auto& line : vm_.variations()) {
            if (line.id != *c.variationId || !game) continue;
            const int offset = std::max(0, ply - line.startPly);
            if (const auto path = vm_.variationPathElements(line.id); path && !path->empty())
                return PGNCommentEditor::extractPrecedingCommentInVariation(game->pgn, *path, offset);
            return PGNCommentEditor::extractPrecedingCommentInVariation(
                game->pgn, line.startPly, line.moves.empty() ? std::string() : line.moves.front().notation, offset);
        }
    }
    return prefillPrecedingComment(ply);
}

void PGNPaneModel::routeMoveContextAction(int ply, bool inVariation, const std::optional<Uuid>& variationId,
                                          const std::optional<std::string>& variationSignature, const MoveContextAction& action) {
    const MoveContext c = resolvedMoveContext(inVariation, variationId, variationSignature);
    using Kind = MoveContextAction::Kind;
    auto edit = [&](bool preceding, bool replace, std::string textIn) {
        EditorContext ctx;
        ctx.ply = ply;
        ctx.inVariation = c.inVariation;
        ctx.variationId = c.variationId;
        ctx.preceding = preceding;
        ctx.replaceExisting = replace;
        ctx.text = std::move(textIn);
        editComment(std::move(ctx));
    };
    const bool introPly = !c.inVariation && ply == 0;
    switch (action.kind) {
    case Kind::editComment:
        if (introPly) beginIntroCommentEditing(prefillIntroComment());
        else edit(false, true, prefillTrailingComment(ply, c.inVariation, c.variationId));
        return;
    case Kind::editPrecedingComment:
        edit(true, true, precedingCommentForMenu(ply, c));
        return;
    case Kind::editIntroComment:
        if (!c.inVariation) beginIntroCommentEditing(prefillIntroComment());
        return;
    case Kind::insertComment:
        if (introPly) beginIntroCommentEditing({});
        else edit(false, true, {});
        return;
    case Kind::insertPrecedingComment:
        edit(true, false, {});
        return;
    case Kind::insertIntroComment:
        if (!c.inVariation) beginIntroCommentEditing({});
        return;
    default:
        break;
    }
    MoveContextActionDispatcher::dispatch(
        ply, c.inVariation, c.variationId, action, vm_, menuServices_,
        [this](const std::string& title, const std::string& message, const std::function<void()>& run) {
            if (services_.alert(PaneServices::AlertStyle::informational, title, message, {"Remove", "Cancel"}) == 0) run();
        });
    emit contentChanged();
}

// ---- status banner ------------------------------------------------------------------------------

void PGNPaneModel::later(int ms, std::function<void()> run) {
    Clock::instance().singleShot(std::chrono::milliseconds(ms), this, std::move(run));
}

void PGNPaneModel::setStatusVisible(bool visible) {
    if (isShowingStatusMessage_ == visible) return;
    isShowingStatusMessage_ = visible;
    emit statusMessageChanged();
}

void PGNPaneModel::showStatusMessage(const std::string& message, bool autoHide) {
    statusMessage_ = message;
    isShowingStatusMessage_ = true;
    emit statusMessageChanged();
    // Not cancelled by a later message: it hides whatever shows then.
    if (autoHide) later(2000, [this] { setStatusVisible(false); });
}

// ---- AI jobs and narration ----------------------------------------------------------------------

void PGNPaneModel::handlePGNTranslateProgress(const QVariant& object) {
    const auto p = progressOf(object);
    if (!p) return;
    translationProgress_ = *p;
    isTranslating_ = true;
    emit paneStateChanged();
}

void PGNPaneModel::handlePGNTranslateCompleted(const QVariant& object) {
    if (const auto p = progressOf(object)) {
        translationProgress_ = *p;
        emit paneStateChanged();
    }
    later(1200, [this] {
        isTranslating_ = false;
        emit paneStateChanged();
    });
}

void PGNPaneModel::handlePGNTranslateCancelled() {
    isTranslating_ = false;
    emit paneStateChanged();
}

void PGNPaneModel::handleAIErrorsProgress(const QVariant& object) {
    const auto p = progressOf(object);
    if (!p) return;
    aiErrorsProgress_ = *p;
    if (p->completed == 0) showStatusMessage("Generating AI mistake comments\u2026", false);
    isAnnotatingAIErrors_ = true;
    emit paneStateChanged();
}

void PGNPaneModel::handleAIErrorsCompleted(const QVariant& object) {
    if (const auto p = progressOf(object)) aiErrorsProgress_ = *p;
    showStatusMessage("AI comments added", true);
    emit paneStateChanged();
    later(1200, [this] {
        isAnnotatingAIErrors_ = false;
        emit paneStateChanged();
    });
}

void PGNPaneModel::handleAIErrorsCancelled(const QVariant& object) {
    if (const auto p = progressOf(object)) aiErrorsProgress_ = *p;
    isAnnotatingAIErrors_ = false;
    showStatusMessage("AI comments cancelled", true);
    emit paneStateChanged();
}

void PGNPaneModel::handleAIErrorsFailed(const QVariant& object) {
    std::string message = "AI comments stopped for safety";
    if (const auto map = objectMap(object)) {
        if (const auto p = progressOf(object)) aiErrorsProgress_ = *p;
        const QVariant reason = map->value(QStringLiteral("reason"));
        if (reason.typeId() == QMetaType::QString && !reason.toString().trimmed().isEmpty())
            message = "AI comments stopped: " + reason.toString().toStdString();
    }
    showStatusMessage(message, true);
    isAnnotatingAIErrors_ = false;
    emit paneStateChanged();
}

void PGNPaneModel::handleAINarrationCommentsAdded(const QVariant& object) {
    const auto map = objectMap(object);
    if (!map) return;
    const QVariant value = map->value(QStringLiteral("gameId"));
    std::optional<Uuid> id;
    if (value.typeId() == QMetaType::QUuid) id = Uuid::fromString(value.toUuid().toString(QUuid::WithoutBraces).toStdString());
    else if (value.typeId() == QMetaType::QString) id = Uuid::fromString(value.toString().toStdString());
    const auto game = displayedGame();
    if (!id || !game || game->id != *id) return;
    narrationScrollToken_ = Uuid::random();
    emit paneStateChanged();
}

void PGNPaneModel::handleDeleteDuplicateVariationsCommand() {
    const int n = vm_.removeDuplicateVariationsFromPGN();
    VLOG_DEBUG(Log::Category::UI, "[PGN] Delete Duplicate Variations result: " + std::to_string(n));
    showStatusMessage(n < 1 ? std::string("No duplicate variations found") : std::to_string(n) + " duplicate variation(s) removed", true);
    emit contentChanged();
}

// ---- speech -------------------------------------------------------------------------------------

void PGNPaneModel::speakMoveIfNeeded(int ply) {
    const SpeechSettings st = settings_.speechSettings();
    if (!vm_.isPlaying() || ply < 1 || !st.speakMovesDuringPGNPlayback) return;
    if (!speech_) {
        static bool told = false;
        if (!std::exchange(told, true)) VLOG_DEBUG(Log::Category::UI, "[PGN] No speech output on this system: moves are not read aloud");
        return;
    }
    const auto line = vm_.moveList(GameViewModel::MoveAnnotationContext::currentSelection(), vm_.currentPly());
    if (int(line.size()) < ply) return;
    const bool scratch = app_.boardDisplayMode() == BoardDisplayMode::scratch;
    std::optional<ChessGame> game = displayedGame();
    const std::string numberText = game ? game->pgn : scratch ? app_.scratchGame().pgn : std::string();
    const int first = initialFullmoveNumber(numberText, false, std::nullopt);

    std::vector<SpeechSegment> segments;
    if (ply % 2 != 0) segments.push_back({std::to_string(first + (ply - 1) / 2) + ", ", st.ttsRateAnnotation});
    std::string move = line[std::size_t(ply - 1)].uiNotation();
    if (st.ttsAutoFormatSAN) move = formatAnnotationForSpeech(move, st.ttsSpellAllSquareFiles);
    move = sanitizeForTTS(move, st.ttsIgnoreCodeBlocks);
    if (!move.empty()) segments.push_back({move, st.ttsRateAnnotation});

    // The comment of the move spoken: a move of a variation line has its own (never the main
    // line's comment of the same ply).
    std::string comment;
    if (game) {
        const GameVariationLine* owner = nullptr;
        int offset = 0;
        for (auto l = vm_.activeVariation(); l;) {
            const int start = vm_.linePly(l->startPly);
            if (ply >= start && ply - start < int(l->moves.size())) {
                offset = ply - start;
                for (const auto& v : vm_.variations())
                    if (v.id == l->id) owner = &v;
                break;
            }
            std::optional<GameVariationLine> parent;
            if (l->parentId)
                for (const auto& v : vm_.variations())
                    if (v.id == *l->parentId) parent = v;
            l = parent;
        }
        if (owner) {
            if (const auto path = vm_.variationPathElements(owner->id); path && !path->empty())
                comment = PGNCommentEditor::extractTrailingCommentInVariation(game->pgn, *path, offset);
        } else {
            const auto map = GameModelCommentParsers::parseMainlineCommentsByPly(game->pgn);
            if (auto it = map.find(ply); it != map.end())
                for (const auto& c : it->second) comment += (comment.empty() ? "" : " ") + c;
        }
    }
    if (std::string verbal = extractVerbalAnnotation(comment); !verbal.empty()) segments.push_back({verbal, st.ttsRateText});
    if (!segments.empty()) speech_->speak(segments, st.ttsVoiceIdentifier);
}

}  // namespace velmora::notation
