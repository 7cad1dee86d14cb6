#pragma once
// The live status of one long file load: its phase with the whole seconds since it began, and a
// warning once it has reported no progress for 15 seconds. Refreshed once a second.
#include <QLabel>
#include <QTimer>
#include <QWidget>

#include <memory>

#include "browser/FileLoadWatch.h"

namespace velmora {

class FileLoadStatusView : public QWidget {
    Q_OBJECT
public:
    explicit FileLoadStatusView(std::shared_ptr<FileLoadWatch> activity, QWidget* parent = nullptr);
    // The two lines for a moment of the load (the second empty when no warning is due).
    static std::pair<QString, QString> lines(const FileLoadWatch::Snapshot& snapshot);
    void refresh();
    QString statusText() const;
    QString warningText() const;

private:
    std::shared_ptr<FileLoadWatch> activity_;
    QLabel* status_;
    QLabel* warning_;
    QTimer timer_;
};

}  // namespace velmora
