#include "game/PlaybackRecorder.h"

#include <QFileInfo>
#include <QMetaObject>
#include <QPointer>
#include <QVariantMap>

#include "platform/AtomicFile.h"
#include "platform/Log.h"

namespace velmora {

const char* rawValue(FlipOrientation orientation) {
    switch (orientation) {
        case FlipOrientation::white: return "white";
        case FlipOrientation::black: return "black";
        case FlipOrientation::toggle: return "toggle";
    }
    return "toggle";
}

std::optional<FlipOrientation> flipOrientationFromRaw(std::string_view raw) {
    for (FlipOrientation o : {FlipOrientation::white, FlipOrientation::black, FlipOrientation::toggle})
        if (raw == rawValue(o)) return o;
    return std::nullopt;
}

namespace {

// The dictionary a notification carries as its object, or none.
std::optional<QVariantMap> dictionaryOf(const QVariant& object) {
    if (object.metaType().id() != QMetaType::QVariantMap) return std::nullopt;
    return object.toMap();
}

std::optional<QString> stringEntry(const QVariantMap& map, const char* key) {
    auto it = map.find(QString::fromLatin1(key));
    if (it == map.end() || it->metaType().id() != QMetaType::QString) return std::nullopt;
    return it->toString();
}

}  // namespace

PlaybackRecorder& PlaybackRecorder::shared() {
    static PlaybackRecorder* recorder = new PlaybackRecorder();
    return *recorder;
}

PlaybackRecorder::PlaybackRecorder(NotificationCenter& center, QObject* parent) : QObject(parent), center_(center) {}

PlaybackRecorder::~PlaybackRecorder() {
    for (auto id : observers_) center_.removeObserver(id);
}

void PlaybackRecorder::start() {
    if (isRecording_) return;
    recordedLines_.clear();
    recordedLines_.append(QStringLiteral("STARTTIME"));
    emit recordedLinesChanged();
    isRecording_ = true;
    emit isRecordingChanged();
    for (const char* name : {NotificationName::playbackRecordEvent, NotificationName::chessGameChanged,
                             NotificationName::workspaceTogglePane, NotificationName::workspaceShowPane,
                             NotificationName::chessEngineStatusChanged, NotificationName::chessBoardFlipped}) {
        observers_.push_back(center_.addObserver(QString::fromLatin1(name), this, [this](const Notification& n) {
            // Handled on a later turn, after the posting code has finished.
            QPointer<PlaybackRecorder> self(this);
            QMetaObject::invokeMethod(
                this,
                [self, n] {
                    if (self) self->handle(n);
                },
                Qt::QueuedConnection);
        }));
    }
    VLOG_DEBUG(Log::Category::App, "[REC] started");
}

void PlaybackRecorder::stop() {
    if (!isRecording_) return;
    for (auto id : observers_) center_.removeObserver(id);
    observers_.clear();
    isRecording_ = false;
    emit isRecordingChanged();
    VLOG_DEBUGF(Log::Category::App, "[REC] stopped ({} lines)", recordedLines_.size());
}

void PlaybackRecorder::append(const QString& line) {
    if (!isRecording_) return;
    recordedLines_.append(line);
    emit recordedLinesChanged();
}

void PlaybackRecorder::handle(const Notification& n) {
    const std::optional<QVariantMap> object = dictionaryOf(n.object);
    const QString name = n.name;
    if (name == QLatin1String(NotificationName::chessBoardFlipped)) {
        append(QStringLiteral("FLIP toggle"));
        return;
    }
    if (!object) return;
    if (name == QLatin1String(NotificationName::playbackRecordEvent)) {
        const auto type = stringEntry(*object, "type");
        const auto from = stringEntry(*object, "from");
        const auto to = stringEntry(*object, "to");
        if (type == QStringLiteral("move") && from && to) append(QStringLiteral("MOVE %1 %2").arg(*from, *to));
    } else if (name == QLatin1String(NotificationName::chessGameChanged)) {
        static const std::map<QString, QString> kLines{{QStringLiteral("firstMove"), QStringLiteral("FIRST")},
                                                       {QStringLiteral("previousMove"), QStringLiteral("PREV")},
                                                       {QStringLiteral("nextMove"), QStringLiteral("NEXT")},
                                                       {QStringLiteral("lastMove"), QStringLiteral("LAST")},
                                                       {QStringLiteral("copyFEN"), QStringLiteral("COPY_FEN")},
                                                       {QStringLiteral("pasteFEN"), QStringLiteral("NOTE PASTE_FEN (clipboard)")}};
        if (const auto action = stringEntry(*object, "action"))
            if (auto it = kLines.find(*action); it != kLines.end()) append(it->second);
    } else if (name == QLatin1String(NotificationName::workspaceTogglePane) ||
               name == QLatin1String(NotificationName::workspaceShowPane)) {
        if (const auto pane = stringEntry(*object, "paneId")) append(QStringLiteral("TOGGLE_PANE ") + *pane);
    } else if (name == QLatin1String(NotificationName::chessEngineStatusChanged)) {
        const auto action = stringEntry(*object, "action");
        if (action == QStringLiteral("startAnalysis")) append(QStringLiteral("ANALYSIS START"));
        if (action == QStringLiteral("stopAnalysis")) append(QStringLiteral("ANALYSIS STOP"));
    }
}

bool PlaybackRecorder::saveRecording(const QString& path) {
    QString text;
    for (const QString& line : recordedLines_) text += line + QLatin1Char('\n');
    QString error;
    if (!writeFileAtomically(path, text.toUtf8(), &error)) {
        VLOG_ERRORF(Log::Category::App, "[REC] save failed: {}", error.toStdString());
        return false;
    }
    VLOG_DEBUGF(Log::Category::App, "[REC] saved to {}", QFileInfo(path).fileName().toStdString());
    return true;
}

void PlaybackRecorder::saveRecordingDialog(const QString& suggestedName, const SaveLocationChooser& choose) {
    if (!choose) return;
    std::optional<QString> path = choose(suggestedName);
    if (!path || path->isEmpty()) return;
    if (!path->endsWith(QStringLiteral(".playback"))) *path += QStringLiteral(".playback");
    saveRecording(*path);
}

}  // namespace velmora
