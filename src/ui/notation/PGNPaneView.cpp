#include "ui/notation/PGNPaneView.h"

#include <QFileDialog>
#include <QFrame>
#include <QInputDialog>
#include <QMenu>
#include <QPrinter>
#include <QVBoxLayout>

#include "annotations/PGNCommentEditor.h"
#include "appstate/AppState.h"
#include "notation/PaneExportTexts.h"
#include "platform/AtomicFile.h"
#include "platform/NotificationCenter.h"
#include "platform/VelmoraFolderRole.h"
#include "ui/DialogSeams.h"
#include "ui/notation/GamePanePDFRenderer.h"
#include "ui/notation/GamePrintView.h"
#include "ui/workspace/PaneContentView.h"

namespace velmora::notation {

// ---- settings ----------------------------------------------------------------------------------

NotationRenderSettings AppStateNotationSettings::renderSettings() const {
    NotationRenderSettings s;
    s.fontScale = app_.pgnFontScale();
    s.indentUnit = app_.pgnIndentUnitPoints();
    s.hangingIndentMultiplier = app_.pgnHangingIndentMultiplier();
    s.bulletOffset = app_.pgnBulletOffsetPoints();
    s.boldMainline = app_.pgnBoldMainline();
    s.boldVariations = app_.pgnBoldVariations();
    s.boldComments = app_.pgnBoldComments();
    s.mainlinePrefixBlackWithEllipsis = app_.pgnMainlinePrefixBlackWithEllipsis();
    s.variationBlackEllipsisInsteadOfNumber = app_.pgnVariationBlackEllipsisInsteadOfNumber();
    return s;
}

bool AppStateNotationSettings::showPGNComments() const { return app_.showPGNComments(); }

double AppStateNotationSettings::interfaceFontScale() const { return app_.interfaceFontScale(); }

SpeechSettings AppStateNotationSettings::speechSettings() const {
    SpeechSettings s;
    s.speakMovesDuringPGNPlayback = app_.speakMovesDuringPGNPlayback();
    return s;
}

std::shared_ptr<const OTBFileModel> AppStateNotationSettings::openingTreeBuiltModel() const { return app_.openingTreeBuiltModel(); }

std::optional<std::string> AppStateNotationSettings::openingTreeBuiltModelSourcePath() const {
    const auto url = app_.openingTreeBuiltModelSourceURL();
    if (!url || !url->isLocalFile()) return std::nullopt;
    return url->toLocalFile().toStdString();
}

std::optional<std::string> DesktopMoveContextServices::aiUnavailableReason() const {
    return std::string("AI commentary is not available in this version.");
}

void DesktopMoveContextServices::warn(const std::string& message, const std::string& informative) {
    DialogSeams::AlertRequest r;
    r.icon = QMessageBox::Warning;
    r.messageText = QString::fromStdString(message);
    r.informativeText = QString::fromStdString(informative);
    r.buttons << QStringLiteral("OK");
    DialogSeams::showAlert(r, parent_);
}

NotationPalette AppStateNotationSettings::palette() const {
    const bool dark = app_.effectiveAppearanceMode() == AppearanceMode::dark;
    NotationPalette p = dark ? NotationPalette::defaultDark() : NotationPalette::defaultLight();
    const auto& overrides = dark ? app_.themeOverrides().dark : app_.themeOverrides().light;
    auto apply = [&](const velmora::ColorRole& role, std::optional<RGBA>& slot) {
        if (auto it = overrides.find(role); it != overrides.end()) slot = RGBA{it->second.r, it->second.g, it->second.b, it->second.a};
    };
    apply(ColorRoles::pgnMainline, p.mainline);
    apply(ColorRoles::pgnVariation, p.variation);
    apply(ColorRoles::pgnComment, p.comment);
    apply(ColorRoles::pgnNAG, p.nag);
    apply(QStringLiteral("moveHighlight"), p.moveHighlight);
    apply(QStringLiteral("textPrimary"), p.textPrimary);
    apply(QStringLiteral("panelBackground"), p.panelBackground);
    return p;
}

// ---- services -----------------------------------------------------------------------------------

int DesktopPaneServices::alert(AlertStyle style, const std::string& message, const std::string& informative,
                               const std::vector<std::string>& buttons) {
    DialogSeams::AlertRequest r;
    r.icon = style == AlertStyle::critical ? QMessageBox::Critical
             : style == AlertStyle::warning ? QMessageBox::Warning
                                            : QMessageBox::Information;
    r.messageText = QString::fromStdString(message);
    r.informativeText = QString::fromStdString(informative);
    for (const auto& b : buttons) r.buttons << QString::fromStdString(b);
    return DialogSeams::showAlert(r, parent_);
}

std::optional<std::string> DesktopPaneServices::editComment(const std::string& title, const std::string& text) {
    bool ok = false;
    const QString result = QInputDialog::getMultiLineText(parent_, QString::fromStdString(title), QString(),
                                                          QString::fromStdString(text), &ok);
    if (!ok) return std::nullopt;
    return result.toStdString();
}

std::optional<std::string> DesktopPaneServices::savePanel(const std::string& suggestedName, const std::string& extension,
                                                          const std::optional<std::string>& directory) {
    QFileDialog dialog(parent_);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QString::fromStdString(extension));
    dialog.setNameFilter(QStringLiteral("*.") + QString::fromStdString(extension));
    if (directory) dialog.setDirectory(QString::fromStdString(*directory));
    dialog.selectFile(QString::fromStdString(suggestedName));
    const auto chosen = DialogSeams::runFileDialog(dialog);
    if (!chosen || chosen->isEmpty()) return std::nullopt;
    return chosen->first().toStdString();
}

std::optional<std::string> DesktopPaneServices::writePDF(const GamePaneExportDocument& document, const std::string& path) {
    if (auto error = GamePanePDFRenderer(document).write(QString::fromStdString(path))) return error->toStdString();
    return std::nullopt;
}

std::optional<std::string> DesktopPaneServices::writeFile(const std::string& path, const std::string& bytes) {
    QString error;
    if (writeFileAtomically(QString::fromStdString(path), QByteArray::fromStdString(bytes), &error)) return std::nullopt;
    return error.toStdString();
}

std::optional<std::string> DesktopPaneServices::pdfFolder(std::string* error) {
    QString e;
    const auto folder = FolderRoles::effectiveVelmoraFolderURL(VelmoraFolderRole::pdfs, &e);
    if (!folder) {
        if (error) *error = e.toStdString();
        return std::nullopt;
    }
    return folder->toStdString();
}

// ---- the pane -----------------------------------------------------------------------------------

PGNPaneView::PGNPaneView(GameViewModel& viewModel, GameAppState& appState, NotationPaneSettings& settings, QWidget* parent)
    : QWidget(parent), vm_(viewModel), settings_(settings) {
    services_ = std::make_unique<DesktopPaneServices>(this);
    menuServices_ = std::make_unique<DesktopMoveContextServices>(this);
    model_ = std::make_unique<PGNPaneModel>(viewModel, appState, settings, *services_);
    model_->setMoveContextServices(menuServices_.get());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 8);
    layout->setSpacing(8);
    header_ = new PaneHeader(this);
    intro_ = new IntroCommentCard(this);
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(QStringLiteral("color: rgba(127,127,127,0.30);"));
    text_ = new NotationTextView(this);
    status_ = new QLabel(this);
    status_->setAlignment(Qt::AlignCenter);
    status_->setStyleSheet(QStringLiteral("QLabel { background: rgba(40,40,40,0.78); color: white; border-radius: 10px; padding: 4px 12px; }"));
    status_->hide();
    layout->addWidget(header_);
    layout->addWidget(intro_);
    layout->addWidget(divider);
    layout->addWidget(text_, 1);
    layout->addWidget(status_, 0, Qt::AlignHCenter);

    text_->onOpenURL = [this](const std::string& url) { model_->handlePGNLink(url); };
    text_->contextMenuBuilder = [this](const ContextHit& hit) { return buildMoveContextMenu(hit); };
    header_->onExitVariation = [this] { model_->exitVariation(); };
    header_->onIntroMode = [this](IntroCommentDisplayMode mode) { model_->setIntroCommentDisplayMode(mode); };
    header_->onDeleteIntro = [this] { model_->deleteIntroComment(); };
    intro_->onModeChange = [this](IntroCommentDisplayMode mode) { model_->setIntroCommentDisplayMode(mode); };
    connect(model_.get(), &PGNPaneModel::statusMessageChanged, this, &PGNPaneView::showStatus);
    auto queueRefresh = [this] {
        if (refreshQueued_) return;
        refreshQueued_ = true;
        QTimer::singleShot(0, this, [this] {
            refreshQueued_ = false;
            refresh();
        });
    };
    connect(model_.get(), &PGNPaneModel::contentChanged, this, queueRefresh);
    connect(model_.get(), &PGNPaneModel::paneStateChanged, this, [this] {
        refreshHeader();
        if (model_->narrationScrollToken() && model_->narrationScrollToken() != lastNarrationToken_) {
            lastNarrationToken_ = model_->narrationScrollToken();
            text_->scrollToBottom();
        }
    });
    for (auto signal : {&GameViewModel::variationsChanged, &GameViewModel::currentGameChanged, &GameViewModel::mainlineMovesChanged,
                        &GameViewModel::userNAGsByPlyChanged, &GameViewModel::userShortCommentsByPlyChanged,
                        &GameViewModel::isPlaybackLoadingChanged})
        connect(&vm_, signal, this, queueRefresh);
    connect(&vm_, &GameViewModel::currentPlyChanged, this, &PGNPaneView::refreshHighlight);
    connect(&vm_, &GameViewModel::currentPlyChanged, this, [this] { model_->speakMoveIfNeeded(vm_.currentPly()); });
    connect(&vm_, &GameViewModel::activeVariationIdChanged, this, &PGNPaneView::refreshHighlight);
    if (auto* app = dynamic_cast<AppState*>(&appState))
        connect(app, &AppState::propertyChanged, this, queueRefresh);
    auto& center = NotificationCenter::defaultCenter();
    center.addObserver(QString::fromLatin1(NotificationName::chessGameChanged), this, [this](const Notification& n) {
        const QVariantMap map = n.object.toMap();
        if (map.contains(QStringLiteral("action"))) model_->handleChessGameChanged(map.value(QStringLiteral("action")).toString().toStdString());
    });
    center.addObserver(QString::fromLatin1(NotificationName::gameLoaded), this, [this](const Notification&) {
        model_->refreshCachedMainlineFromCurrentGame();
    });
    const std::pair<const char*, std::function<void(const Notification&)>> jobs[] = {
        {"pgnTranslateProgress", [this](const Notification& n) { model_->handlePGNTranslateProgress(n.object); }},
        {"pgnTranslateCompleted", [this](const Notification& n) { model_->handlePGNTranslateCompleted(n.object); }},
        {"pgnTranslateCancelled", [this](const Notification&) { model_->handlePGNTranslateCancelled(); }},
        {"aiErrorAnnotationProgress", [this](const Notification& n) { model_->handleAIErrorsProgress(n.object); }},
        {"aiErrorAnnotationCompleted", [this](const Notification& n) { model_->handleAIErrorsCompleted(n.object); }},
        {"aiErrorAnnotationCancelled", [this](const Notification& n) { model_->handleAIErrorsCancelled(n.object); }},
        {"aiErrorAnnotationFailed", [this](const Notification& n) { model_->handleAIErrorsFailed(n.object); }},
        {"aiNarrationCommentsAdded", [this](const Notification& n) { model_->handleAINarrationCommentsAdded(n.object); }},
        {"deleteDuplicateVariations", [this](const Notification&) { model_->handleDeleteDuplicateVariationsCommand(); }},
    };
    for (const auto& [name, handler] : jobs) center.addObserver(QString::fromLatin1(name), this, handler);
    model_->onAppearSync();
    refresh();
}

PGNPaneView::~PGNPaneView() { NotificationCenter::defaultCenter().removeObservers(this); }

QMenu* PGNPaneView::buildMoveContextMenu(const ContextHit& hit) {
    auto* menu = new QMenu(this);
    menu->setToolTipsVisible(true);
    const auto descriptors = model_->moveContextMenu(hit.ply, hit.isInVariation, hit.variationId, hit.variationSignature);
    std::function<void(QMenu*, const std::vector<MenuItemDescriptor>&)> add = [&](QMenu* into, const std::vector<MenuItemDescriptor>& items) {
        for (const auto& d : items) {
            if (d.isSeparator) {
                into->addSeparator();
                continue;
            }
            if (d.children) {
                add(into->addMenu(QString::fromStdString(d.title)), *d.children);
                continue;
            }
            QAction* action = into->addAction(QString::fromStdString(d.title));
            action->setEnabled(d.enabled);
            action->setCheckable(d.state != MenuItemDescriptor::State::off);
            action->setChecked(d.state == MenuItemDescriptor::State::on);
            if (!d.unavailableReason.empty()) action->setToolTip(QString::fromStdString(d.unavailableReason));
            if (!d.action) continue;
            connect(action, &QAction::triggered, this, [this, hit, chosen = *d.action] {
                model_->routeMoveContextAction(hit.ply, hit.isInVariation, hit.variationId, hit.variationSignature, chosen);
            });
        }
    };
    add(menu, descriptors);
    return menu;
}

void PGNPaneView::showStatus() {
    status_->setText(QString::fromStdString(model_->statusMessage().value_or("")));
    status_->setVisible(model_->isShowingStatusMessage());
}

void PGNPaneView::refreshHeader() {
    const double scale = settings_.interfaceFontScale();
    const auto game = last_.gameLayout ? model_->displayedGame() : std::nullopt;
    if (game) {
        PaneHeader::Players p;
        p.white = formatPlayerName(displayName(game->white, "White"));
        p.black = formatPlayerName(displayName(game->black, "Black"));
        p.whiteElo = game->whiteElo;
        p.blackElo = game->blackElo;
        p.result = resultToken(game->result);
        header_->setPlayers(p, scale);
        const auto opening = model_->openingInfo(*game, std::nullopt);
        header_->setOpening(opening ? std::optional<std::string>(opening->eco + " \u00B7 " + opening->opening) : std::nullopt);
    } else {
        header_->setPlayers(std::nullopt, scale);
        header_->setOpening(std::nullopt);
    }
    header_->setVariationIndicator(vm_.activeVariationId().has_value());
    std::string jobs;
    auto count = [](const PGNPaneModel::Progress& p) { return " " + std::to_string(p.completed) + "/" + std::to_string(p.total); };
    if (model_->isTranslating()) jobs = "Translating comments" + count(model_->translationProgress());
    if (model_->isAnnotatingAIErrors())
        jobs += (jobs.empty() ? "" : " \u00B7 ") + std::string("AI mistake comments") + count(model_->aiErrorsProgress());
    header_->setJobs(jobs);
    const auto card = model_->introCommentPresentation();
    header_->setIntroMenu(card.has_value() && game.has_value(), model_->introCommentDisplayMode());
    intro_->setVisible(card.has_value());
    if (card) intro_->show(*card, model_->introCommentDisplayMode(), scale, settings_.renderSettings().fontScale);
}

void PGNPaneView::refresh() {
    last_ = model_->render();
    const NotationPalette palette = settings_.palette();
    setAutoFillBackground(true);
    QPalette own = palette.panelBackground ? QPalette(toQColor(*palette.panelBackground)) : this->palette();
    if (palette.panelBackground) own.setColor(QPalette::Window, toQColor(*palette.panelBackground));
    setPalette(own);
    refreshHeader();
    text_->setNotation(last_.text, palette);
    text_->autoScrollCurrentMoveIfNeeded(last_.scrollToken, last_.commentScrollLink);
}

void PGNPaneView::refreshHighlight() {
    moveHighlight(last_.text, last_.input, vm_.currentPly(), vm_.activeVariationId());
    text_->moveHighlight(last_.text, settings_.palette());
    text_->autoScrollCurrentMoveIfNeeded(last_.scrollToken + "|" + std::to_string(vm_.currentPly()), last_.commentScrollLink);
    refreshHeader();  // the opening follows the shown position
}

bool PGNPaneView::printCurrentGame(QPrinter& printer) {
    const auto game = model_->gameToPrint();
    if (!game) return false;
    const QImage board = boardSnapshot(vm_.board().toFEN(), 400, true);
    return printGame(*game, board, printer) > 0;
}

void registerNotationPaneView(workspace::PaneViewRegistry& registry, GameViewModel& viewModel, AppState& appState) {
    auto settings = std::make_shared<AppStateNotationSettings>(appState);
    registry.registerView(QStringLiteral("pgn"), [&viewModel, &appState, settings](const workspace::PaneViewRequest&) -> QWidget* {
        auto* view = new PGNPaneView(viewModel, appState, *settings);
        view->model().setSpeechService(appState.speechService());
        view->setProperty("velmoraSettingsOwner", QVariant::fromValue(static_cast<void*>(settings.get())));
        return view;
    });
}

}  // namespace velmora::notation
