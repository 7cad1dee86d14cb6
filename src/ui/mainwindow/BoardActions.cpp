#include "ui/mainwindow/BoardActions.h"

#include "appstate/AppState.h"
#include "chess/ChessPosition.h"
#include "game/GameViewModel.h"
#include "pgn/PositionValidator.h"
#include "platform/Log.h"
#include "ui/DialogSeams.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>

namespace velmora {

namespace {
using Cat = Log::Category;

void warn(const QString& message, const QString& informative) {
    DialogSeams::AlertRequest alert;
    alert.icon = QMessageBox::Warning;
    alert.messageText = message;
    alert.informativeText = informative;
    DialogSeams::showAlert(alert);
}
} // namespace

BoardActions::BoardActions(AppState& appState, GameViewModel& game, AnalysisHooks analysis, QObject* parent)
    : QObject(parent), app_(appState), game_(game), analysis_(std::move(analysis)) {
    recorder_ = [](const QUrl& output) {
        VLOG_ERROR(Cat::UI, QStringLiteral("[WORKSPACE] Window recording is not available in this build: ") + output.toLocalFile());
        warn(QStringLiteral("Window Recording Not Available"),
             QStringLiteral("Recording the Velmora window comes with the video export, which this build does not have yet."));
    };
}

void BoardActions::startEngineAnalysisFromCurrentBoard() {
    VLOG_DEBUG(Cat::UI, QStringLiteral("[WORKSPACE] Start Engine Analysis requested via notification"));
    if (!analysis_.available()) {
        VLOG_ERROR(Cat::UI, QStringLiteral("[WORKSPACE] Engine analysis is not available in this build"));
        return;
    }
    const std::string fen = game_.board().toFEN();
    std::optional<ChessPosition> position;
    try {
        position.emplace(fen);
    } catch (const std::exception&) {
        position.emplace(game_.board());
    }
    // The engine driver refuses positions no engine can take (missing kings and the like); the
    // analysis model shows that refusal.
    analysis_.analyze(*position);
}

void BoardActions::stopEngineAnalysis() {
    VLOG_DEBUG(Cat::UI, QStringLiteral("[WORKSPACE] Stop Engine Analysis requested via notification"));
    if (analysis_.stop) analysis_.stop();
}

void BoardActions::startPositionSetupFromCurrentBoard() {
    const QString fen = QString::fromStdString(game_.board().toFEN());
    app_.setIsPositionSetupMode(true);
    app_.setBoardDisplayMode(BoardDisplayMode::scratch);
    game_.exitPlaybackMode();
    game_.clearCurrentGame();
    AppState::SetupSession session;
    session.originalFEN = fen;
    session.workingFEN = fen;
    session.castlingRights = game_.board().castlingRights();
    session.enPassantTarget = game_.board().enPassantTarget();
    app_.setSetupSession(session);
}

void BoardActions::copyCurrentFENToPasteboard() {
    const QString fen = QString::fromStdString(game_.board().toFEN());
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(fen);
    VLOG_DEBUG(Cat::UI, QStringLiteral("[WORKSPACE] Copied FEN to clipboard: ") + fen);
}

bool BoardActions::pasteFENFromPasteboard() {
    const QString text = QGuiApplication::clipboard()->text();
    if (text.isEmpty()) return false;
    VLOG_DEBUG(Cat::UI, QStringLiteral("[WORKSPACE] Paste FEN requested: ") + text);
    std::vector<std::string> problems;
    try {
        const ChessBoard board{text.toStdString()};
        // A position the set-up validator refuses never reaches the board (nor an engine from it).
        problems = PositionValidator::validate(board);
    } catch (const std::exception&) {
        VLOG_ERROR(Cat::UI, QStringLiteral("[WORKSPACE] Invalid FEN in clipboard: ") + text);
        warn(QStringLiteral("Invalid FEN"),
             QStringLiteral("The clipboard does not hold a FEN position:\n") + text.left(200));
        return false;
    }
    if (!problems.empty()) {
        QStringList lines;
        for (const std::string& p : problems) lines << QString::fromStdString(p);
        VLOG_ERROR(Cat::UI, QStringLiteral("[WORKSPACE] Position in clipboard refused: ") + lines.join(QStringLiteral("; ")));
        warn(QStringLiteral("Position Not Loaded"),
             QStringLiteral("The pasted position cannot be played from:\n") + lines.join(QStringLiteral("\n")));
        return false;
    }
    app_.setBoardDisplayMode(BoardDisplayMode::scratch);
    game_.exitPlaybackMode();
    game_.clearCurrentGame();
    const std::vector<std::string> refused = game_.loadPosition(text.toStdString());
    if (!refused.empty()) {
        VLOG_ERROR(Cat::UI, QStringLiteral("[WORKSPACE] Position in clipboard refused: ") + QString::fromStdString(refused.front()));
        return false;
    }
    game_.setMainlineMoves({});
    VLOG_DEBUG(Cat::UI, QStringLiteral("[WORKSPACE] Pasted FEN successfully"));
    return true;
}

void BoardActions::setShowBoardVideoExport(bool show) {
    if (show == showVideoExport_) return;
    showVideoExport_ = show;
    emit showBoardVideoExportChanged(show);
}

void BoardActions::applyBoardVideoExportRequest(const QVariantMap& request) {
    const QString mode = request.value(QStringLiteral("mode")).toString();
    if (mode == QLatin1String("Batch Export") || mode == QLatin1String("Record Live")) videoConfig_.mode = mode;
    const QString capture = request.value(QStringLiteral("capture")).toString();
    if (capture == QLatin1String("Board Only") || capture == QLatin1String("Velmora Window")) videoConfig_.liveCaptureTarget = capture;
}

void BoardActions::handleBoardVideoExportRequest(const QVariant& object) {
    if (object.typeId() == QMetaType::QVariantMap) applyBoardVideoExportRequest(object.toMap());
    setShowBoardVideoExport(true);
}

void BoardActions::handleBoardVideoStartAppWindowRecording(const QVariant& object) {
    if (object.typeId() != QMetaType::QUrl) return;
    const QUrl url = object.toUrl();
    setShowBoardVideoExport(false);
    QPointer<BoardActions> self(this);
    QTimer::singleShot(200, this, [self, url] {
        if (self && self->recorder_) self->recorder_(url);
    });
}

} // namespace velmora
