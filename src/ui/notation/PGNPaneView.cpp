#include "ui/notation/PGNPaneView.h"

#include <QFileDialog>
#include <QFrame>
#include <QInputDialog>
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
    model_ = std::make_unique<PGNPaneModel>(viewModel, appState, settings, *services_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 8, 10, 8);
    layout->setSpacing(8);
    players_ = new QLabel(this);
    QFont pf = players_->font();
    pf.setPointSizeF(13);
    pf.setWeight(QFont::DemiBold);
    players_->setFont(pf);
    intro_ = new QLabel(this);
    intro_->setWordWrap(true);
    intro_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    intro_->setStyleSheet(QStringLiteral("QLabel { background: rgba(127,127,127,0.10); border: 1px solid rgba(127,127,127,0.18);"
                                         " border-radius: 8px; padding: 8px; }"));
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(QStringLiteral("color: rgba(127,127,127,0.35);"));
    text_ = new NotationTextView(this);
    status_ = new QLabel(this);
    status_->setAlignment(Qt::AlignCenter);
    status_->setStyleSheet(QStringLiteral("QLabel { background: rgba(40,40,40,0.78); color: white; border-radius: 10px; padding: 4px 12px; }"));
    status_->hide();
    layout->addWidget(players_);
    layout->addWidget(intro_);
    layout->addWidget(divider);
    layout->addWidget(text_, 1);
    layout->addWidget(status_, 0, Qt::AlignHCenter);

    text_->onOpenURL = [this](const std::string& url) { model_->handlePGNLink(url); };
    statusTimer_.setSingleShot(true);
    connect(&statusTimer_, &QTimer::timeout, status_, &QLabel::hide);
    connect(model_.get(), &PGNPaneModel::statusMessageChanged, this, [this] {
        status_->setText(QString::fromStdString(model_->statusMessage().value_or("")));
        status_->show();
        statusTimer_.start(2000);
    });
    auto queueRefresh = [this] {
        if (refreshQueued_) return;
        refreshQueued_ = true;
        QTimer::singleShot(0, this, [this] {
            refreshQueued_ = false;
            refresh();
        });
    };
    connect(model_.get(), &PGNPaneModel::contentChanged, this, queueRefresh);
    for (auto signal : {&GameViewModel::variationsChanged, &GameViewModel::currentGameChanged, &GameViewModel::mainlineMovesChanged,
                        &GameViewModel::userNAGsByPlyChanged, &GameViewModel::userShortCommentsByPlyChanged,
                        &GameViewModel::isPlaybackLoadingChanged})
        connect(&vm_, signal, this, queueRefresh);
    connect(&vm_, &GameViewModel::currentPlyChanged, this, &PGNPaneView::refreshHighlight);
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
    model_->onAppearSync();
    refresh();
}

PGNPaneView::~PGNPaneView() { NotificationCenter::defaultCenter().removeObservers(this); }

void PGNPaneView::refresh() {
    last_ = model_->render();
    const NotationPalette palette = settings_.palette();
    const auto game = model_->displayedGame();
    if (game) {
        players_->setText(QString::fromStdString(displayName(game->white, "White") + "  \u2013  " + displayName(game->black, "Black")));
        players_->show();
    } else {
        players_->setText(QStringLiteral("Analysis board"));
    }
    const std::string intro = game && settings_.showPGNComments() ? PGNCommentEditor::extractIntroCommentText(game->pgn) : std::string();
    intro_->setVisible(!intro.empty());
    QString preview = QString::fromStdString(intro).simplified();
    if (preview.size() > 220) preview = preview.left(220).trimmed() + QStringLiteral("\u2026");
    intro_->setText(preview);
    QPalette pal = text_->palette();
    setAutoFillBackground(true);
    QPalette own = palette.panelBackground ? QPalette(toQColor(*palette.panelBackground)) : this->palette();
    if (palette.panelBackground) own.setColor(QPalette::Window, toQColor(*palette.panelBackground));
    setPalette(own);
    text_->setNotation(last_.text, palette);
    text_->autoScrollCurrentMoveIfNeeded(last_.scrollToken, last_.commentScrollLink);
}

void PGNPaneView::refreshHighlight() {
    moveHighlight(last_.text, last_.input, vm_.currentPly(), vm_.activeVariationId());
    text_->moveHighlight(last_.text, settings_.palette());
    text_->autoScrollCurrentMoveIfNeeded(last_.scrollToken + "|" + std::to_string(vm_.currentPly()), last_.commentScrollLink);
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
        view->setProperty("velmoraSettingsOwner", QVariant::fromValue(static_cast<void*>(settings.get())));
        return view;
    });
}

}  // namespace velmora::notation
