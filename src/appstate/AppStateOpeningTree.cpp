// The repertoire tree shared between the repertoire builder, the board and training, and its
// index of nodes by position, rebuilt off the GUI thread whenever the tree is replaced.
#include <QtConcurrent>

#include "appstate/AppStateInternal.h"

namespace velmora {

void AppState::setOpeningTreeBuiltModel(std::shared_ptr<const OTBFileModel> model) {
    openingTreeBuiltModel_ = std::move(model);
    emit propertyChanged(QStringLiteral("openingTreeBuiltModel"));
    ++openingTreeBuiltModelRevision_;
    rebuildOpeningTreeOverlayNodeIndex();
    bumpOpeningTreeUpdateCounter();
}

void AppState::bumpOpeningTreeUpdateCounter() {
    ++openingTreeUpdateCounter_;
    emit propertyChanged(QStringLiteral("openingTreeUpdateCounter"));
}

void AppState::rebuildOpeningTreeOverlayNodeIndex() {
    if (overlayIndexCancel_) {
        overlayIndexCancel_->store(true);
        overlayIndexCancel_.reset();
    }
    openingTreeOverlayNodeIndicesByFenKey_.reset();
    if (!openingTreeBuiltModel_) return;
    auto model = openingTreeBuiltModel_;  // the nodes are shared, never copied or changed
    const std::uint64_t revision = openingTreeBuiltModelRevision_;
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    overlayIndexCancel_ = cancel;
    QPointer<AppState> self(this);
    QThreadPool::globalInstance()->start([self, model, revision, cancel] {
        auto index = OpeningTreeRanking::makeOverlayNodeIndex(model->nodes, [&] { return cancel->load(); });
        if (!index || cancel->load()) return;
        auto shared = std::make_shared<const OpeningTreeRanking::NodeIndex>(std::move(*index));
        QMetaObject::invokeMethod(
            qApp,
            [self, shared, revision, cancel] {
                // A tree replaced meanwhile makes this index stale: it is dropped.
                if (!self || cancel->load() || self->openingTreeBuiltModelRevision_ != revision) return;
                self->openingTreeOverlayNodeIndicesByFenKey_ = shared;
                self->overlayIndexCancel_.reset();
                ++self->openingTreeOverlayIndexRevision_;
                emit self->propertyChanged(QStringLiteral("openingTreeOverlayIndexRevision"));
            },
            Qt::QueuedConnection);
    });
}

}  // namespace velmora
