#pragma once
// Pane content: the registry that turns a pane's kind into its view, the host widget that holds a
// pane's view for the pane's whole life, and the cache that keeps one host per pane id so that a
// pane moved, tabbed or detached is re-parented, never rebuilt.

#include "panes/PaneContentKinds.h"
#include "panes/PaneModel.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>

namespace velmora::workspace {

class Workspace;

struct PaneViewRequest {
    const PaneState& pane;
    const PanePresentationContext& context;
    Workspace& workspace;
};
using PaneViewFactory = std::function<QWidget*(const PaneViewRequest&)>;

// Kind -> view. Kinds whose views are not built yet show a placeholder naming the pane.
class PaneViewRegistry {
public:
    // Replaces the placeholder of a kind by its view. For "engineVsEngine" the view is shown
    // while a game runs; "No active game" otherwise.
    void registerView(const QString& kind, PaneViewFactory factory);
    bool hasView(const QString& kind) const { return factories_.count(kind) > 0; }
    // The known kinds that still show a placeholder.
    QStringList placeholderKinds() const;
    // The content of a pane: its kind's view, a placeholder, or the unknown-kind view.
    QWidget* createContent(const PaneViewRequest& request, const QString& unknownMessage) const;

private:
    std::map<QString, PaneViewFactory> factories_;
};

// A calm centred text in the secondary colour: the placeholder of a pane not built yet
// (its title over notBuiltCaption(), the title following the pane's), and the empty state of a pane without a subject (a title and a caption).
class PanePlaceholder final : public QWidget {
    Q_OBJECT
public:
    PanePlaceholder(Workspace& workspace, QString title, QString subtitle = {}, QWidget* parent = nullptr);
    static const QString& notBuiltCaption();
    void setTitle(const QString& title);
    QString title() const { return title_; }
    QString subtitle() const { return subtitle_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Workspace& workspace_;
    QString title_;
    QString subtitle_;
};

// A question mark above "Unknown pane: <kind>" (or the detached window's wording).
class UnknownPaneView final : public QWidget {
    Q_OBJECT
public:
    UnknownPaneView(Workspace& workspace, QString message, QWidget* parent = nullptr);
    void setMessage(const QString& message);
    QString message() const { return message_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Workspace& workspace_;
    QString message_;
};

// The host of one pane's view. It lives as long as the pane and moves between the dock, tab
// groups and detached windows.
class PaneContentView final : public QWidget {
    Q_OBJECT
public:
    PaneContentView(Workspace& workspace, const PaneState& pane, const PanePresentationContext& context,
                    const QString& unknownMessage, QWidget* parent = nullptr);

    const QString& paneId() const { return paneId_; }
    // The kind (trimmed) the view was made for.
    const QString& kind() const { return kind_; }
    QWidget* content() const { return content_; }
    const PanePresentationContext& presentationContext() const { return context_; }

    // Brings the host up to date with the pane's record and where it is shown.
    void present(const PaneState& pane, const PanePresentationContext& context, const QString& unknownMessage);

signals:
    void presentationContextChanged(const velmora::PanePresentationContext& context);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild(const PaneState& pane, const QString& unknownMessage);

    Workspace& workspace_;
    QString paneId_;
    QString kind_;
    QString storedKind_;
    bool engineGame_ = false;
    PanePresentationContext context_;
    QPointer<QWidget> content_;
};

// One host per pane id. Views not shown anywhere are kept on a hidden shelf.
class PaneViewCache final : public QObject {
    Q_OBJECT
public:
    explicit PaneViewCache(Workspace& workspace);
    ~PaneViewCache() override;

    // The pane's host, created on first use (and again only if the pane's kind changes).
    PaneContentView* view(const PaneState& pane, const PanePresentationContext& context, const QString& unknownMessage);
    PaneContentView* existing(const QString& paneId) const;
    // Puts a host back on the shelf when it is still inside the holder.
    void releaseFrom(PaneContentView* view, const QWidget* holder);
    // Every host inside the holder goes back to the shelf.
    void releaseAllFrom(const QWidget* holder);
    // How many hosts were ever created.
    int createdCount() const { return created_; }

private:
    void park(PaneContentView* view);

    Workspace& workspace_;
    std::unique_ptr<QWidget> shelf_;
    std::map<QString, QPointer<PaneContentView>> views_;
    int created_ = 0;
};

} // namespace velmora::workspace
