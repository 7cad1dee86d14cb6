#include "ui/workspace/PaneContentView.h"

#include "panes/PaneManager.h"
#include "panes/WorkspaceEnvironment.h"
#include "ui/workspace/Workspace.h"
#include "ui/workspace/WorkspaceStyle.h"

#include <QPainter>
#include <QResizeEvent>

namespace velmora::workspace {

using Role = WorkspaceEnvironment::ColorRole;

namespace {
const QString kEngineVsEngine = QStringLiteral("engineVsEngine");
const QString kDbFavorites = QStringLiteral("dbFavorites");
} // namespace

const QString& PanePlaceholder::notBuiltCaption() {
    static const QString caption = QStringLiteral("This pane is not part of this build yet");
    return caption;
}

// ---- registry -------------------------------------------------------------------------------------

void PaneViewRegistry::registerView(const QString& kind, PaneViewFactory factory) { factories_[kind] = std::move(factory); }

QStringList PaneViewRegistry::placeholderKinds() const {
    QStringList out;
    for (const QString& kind : PaneContentRegistry::knownKinds())
        if (kind != kDbFavorites && !hasView(kind)) out << kind;
    return out;
}

QWidget* PaneViewRegistry::createContent(const PaneViewRequest& request, const QString& unknownMessage) const {
    Workspace& ws = request.workspace;
    const QString kind = PaneContentRegistry::normalizedKind(request.pane.kind);
    if (kind == kDbFavorites) return new PanePlaceholder(ws, QStringLiteral("Database Favorites (deprecated)"));
    if (kind == kEngineVsEngine && !ws.environment().hasEngineVsEngineGame())
        return new PanePlaceholder(ws, QStringLiteral("No active game"),
                                   QStringLiteral("Use Game \u2192 Play Engine vs Engine... to start"));
    if (!PaneContentRegistry::knownKinds().contains(kind)) return new UnknownPaneView(ws, unknownMessage);
    if (auto it = factories_.find(kind); it != factories_.end())
        if (QWidget* view = it->second(request)) return view;
    return new PanePlaceholder(ws, request.pane.title, PanePlaceholder::notBuiltCaption());
}

// ---- placeholders ---------------------------------------------------------------------------------

PanePlaceholder::PanePlaceholder(Workspace& workspace, QString title, QString subtitle, QWidget* parent)
    : QWidget(parent), workspace_(workspace), title_(std::move(title)), subtitle_(std::move(subtitle)) {
    setAccessibleName(title_);
}

void PanePlaceholder::setTitle(const QString& title) {
    if (title == title_) return;
    title_ = title;
    setAccessibleName(title_);
    update();
}

void PanePlaceholder::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QColor secondary = roleColor(workspace_.environment(), Role::textSecondary);
    const double scale = workspace_.environment().interfaceFontScale();
    const QFont titleFont = uiFont(13 * scale);
    const QFont captionFont = uiFont(11 * scale);
    const QFontMetrics tm(titleFont), cm(captionFont);
    const int spacing = subtitle_.isEmpty() ? 0 : 6;
    const int total = tm.height() + (subtitle_.isEmpty() ? 0 : spacing + cm.height());
    int y = (height() - total) / 2;
    p.setPen(secondary);
    p.setFont(titleFont);
    p.drawText(QRect(8, y, width() - 16, tm.height()), Qt::AlignCenter, tm.elidedText(title_, Qt::ElideRight, width() - 16));
    if (!subtitle_.isEmpty()) {
        y += tm.height() + spacing;
        p.setFont(captionFont);
        p.drawText(QRect(8, y, width() - 16, cm.height()), Qt::AlignCenter,
                   cm.elidedText(subtitle_, Qt::ElideRight, width() - 16));
    }
}

UnknownPaneView::UnknownPaneView(Workspace& workspace, QString message, QWidget* parent)
    : QWidget(parent), workspace_(workspace), message_(std::move(message)) {
    setAccessibleName(message_);
}

void UnknownPaneView::setMessage(const QString& message) {
    if (message == message_) return;
    message_ = message;
    setAccessibleName(message_);
    update();
}

void UnknownPaneView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor secondary = roleColor(workspace_.environment(), Role::textSecondary);
    const QFont headline = uiFont(13, QFont::DemiBold);
    const QFontMetrics fm(headline);
    const int icon = 48, spacing = 8;
    const int total = icon + spacing + fm.height();
    const int top = (height() - total) / 2;
    symbolIcon(Symbol::questionmarkCircle, secondary, icon).paint(&p, QRect((width() - icon) / 2, top, icon, icon));
    p.setPen(secondary);
    p.setFont(headline);
    p.drawText(QRect(8, top + icon + spacing, width() - 16, fm.height()), Qt::AlignCenter,
               fm.elidedText(message_, Qt::ElideRight, width() - 16));
}

// ---- host ------------------------------------------------------------------------------------------

PaneContentView::PaneContentView(Workspace& workspace, const PaneState& pane, const PanePresentationContext& context,
                                 const QString& unknownMessage, QWidget* parent)
    : QWidget(parent), workspace_(workspace), paneId_(pane.id), context_(context) {
    setObjectName(QStringLiteral("paneContent:") + pane.id);
    rebuild(pane, unknownMessage);
    connect(&workspace_.environment(), &WorkspaceEnvironment::engineVsEngineGameChanged, this, [this] {
        if (kind_ != kEngineVsEngine) return;
        if (const auto pane = workspace_.paneManager().pane(paneId_)) rebuild(*pane, {});
    });
    connect(&workspace_.environment(), &WorkspaceEnvironment::paletteChanged, this, [this] {
        if (content_) content_->update();
    });
}

void PaneContentView::rebuild(const PaneState& pane, const QString& unknownMessage) {
    kind_ = PaneContentRegistry::normalizedKind(pane.kind);
    storedKind_ = pane.kind;
    engineGame_ = workspace_.environment().hasEngineVsEngineGame();
    if (content_) content_->deleteLater();
    content_ = workspace_.registry().createContent(PaneViewRequest{pane, context_, workspace_}, unknownMessage);
    content_->setParent(this);
    content_->setGeometry(rect());
    content_->show();
}

void PaneContentView::present(const PaneState& pane, const PanePresentationContext& context, const QString& unknownMessage) {
    const bool kindChanged = pane.kind != storedKind_;
    const bool gameChanged = kind_ == kEngineVsEngine && engineGame_ != workspace_.environment().hasEngineVsEngineGame();
    const bool contextChanged =
        context.paneID != context_.paneID || context.dockSlot != context_.dockSlot || context.isDetached != context_.isDetached;
    context_ = context;
    if (kindChanged || gameChanged) {
        rebuild(pane, unknownMessage);
    } else if (auto* unknown = qobject_cast<UnknownPaneView*>(content_.data())) {
        unknown->setMessage(unknownMessage);
    } else if (auto* placeholder = qobject_cast<PanePlaceholder*>(content_.data());
               placeholder && placeholder->subtitle() == PanePlaceholder::notBuiltCaption()) {
        placeholder->setTitle(pane.title);
    }
    if (contextChanged) emit presentationContextChanged(context_);
}

void PaneContentView::resizeEvent(QResizeEvent* event) {
    if (content_) content_->setGeometry(QRect(QPoint(0, 0), event->size()));
}

// ---- cache -----------------------------------------------------------------------------------------

PaneViewCache::PaneViewCache(Workspace& workspace) : workspace_(workspace), shelf_(std::make_unique<QWidget>()) {
    shelf_->setObjectName(QStringLiteral("paneShelf"));
}

PaneViewCache::~PaneViewCache() = default;

PaneContentView* PaneViewCache::existing(const QString& paneId) const {
    auto it = views_.find(paneId);
    return it == views_.end() ? nullptr : it->second.data();
}

PaneContentView* PaneViewCache::view(const PaneState& pane, const PanePresentationContext& context,
                                     const QString& unknownMessage) {
    QPointer<PaneContentView>& slot = views_[pane.id];
    if (!slot) {
        slot = new PaneContentView(workspace_, pane, context, unknownMessage, shelf_.get());
        slot->hide();
        ++created_;
    } else {
        slot->present(pane, context, unknownMessage);
    }
    return slot;
}

void PaneViewCache::park(PaneContentView* view) {
    if (!view || view->parentWidget() == shelf_.get()) return;
    view->hide();
    view->setParent(shelf_.get());
}

void PaneViewCache::releaseFrom(PaneContentView* view, const QWidget* holder) {
    if (view && holder && holder->isAncestorOf(view)) park(view);
}

void PaneViewCache::releaseAllFrom(const QWidget* holder) {
    for (auto& [id, view] : views_)
        if (view && holder->isAncestorOf(view)) park(view);
}

} // namespace velmora::workspace
