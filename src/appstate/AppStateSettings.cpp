// The settings rule (one key per setting, written on every assignment, limited values assigned
// again) and the plain settings: board, plan mode, analysis, books, training, display, PDF.
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cmath>

#include "appstate/AppStateInternal.h"

namespace velmora {
namespace {

double limited(double v, double lo, double hi) {
    // At or below the lower bound gives it, then above the upper bound gives that; NaN passes.
    if (v <= lo) v = lo;
    if (v > hi) v = hi;
    return v;
}

QVariant limitedValue(const SettingSpec& spec, const QVariant& value, double lo, double hi) {
    if (spec.kind == SettingKind::integer) {
        const double v = limited(static_cast<double>(value.toLongLong()), lo, hi);
        return QVariant(static_cast<qint64>(v));
    }
    if (spec.kind == SettingKind::real) return QVariant(limited(value.toDouble(), lo, hi));
    return value;
}

QVariant typed(const SettingSpec& spec, const QVariant& value) {
    switch (spec.kind) {
    case SettingKind::boolean: return QVariant(value.toBool());
    case SettingKind::integer: return QVariant(static_cast<qint64>(value.toLongLong()));
    case SettingKind::real: return QVariant(value.toDouble());
    case SettingKind::text: return QVariant(value.toString());
    case SettingKind::optionalText: return value.isValid() ? QVariant(value.toString()) : QVariant();
    }
    return value;
}

bool sameValue(const SettingSpec& spec, const QVariant& a, const QVariant& b) {
    if (a.isValid() != b.isValid()) return false;
    if (spec.kind == SettingKind::real) {
        const double x = a.toDouble(), y = b.toDouble();
        if (std::isnan(x) || std::isnan(y)) return false;
        return std::abs(x - y) <= 2.220446049250313e-16;
    }
    return a == b;
}

QString logText(const QVariant& v) {
    if (v.typeId() == QMetaType::Bool) return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return v.toString();
}

}  // namespace

std::optional<QString> AppState::optionalText(Setting setting) const {
    const QVariant& v = scalars_[static_cast<std::size_t>(setting)];
    if (!v.isValid()) return std::nullopt;
    return v.toString();
}

QVariant AppState::storedValue(const SettingSpec& spec) const {
    switch (spec.kind) {
    case SettingKind::boolean:
        if (auto v = store_->optBool(spec.key)) return QVariant(*v);
        break;
    case SettingKind::integer:
        if (auto v = store_->optInteger(spec.key)) return QVariant(*v);
        break;
    case SettingKind::real:
        if (auto v = store_->optDouble(spec.key)) return QVariant(*v);
        break;
    case SettingKind::text:
    case SettingKind::optionalText:
        if (auto v = store_->optString(spec.key)) return QVariant(*v);
        break;
    }
    return QVariant();
}

void AppState::readInitialValues() {
    const SettingSpec* specs = allSettingSpecs();
    for (int i = 0; i < kSettingCount; ++i) {
        const SettingSpec& spec = specs[i];
        QVariant value = spec.defaultValue;
        if (spec.load.isReadWithInitialValues()) {
            const QVariant stored = storedValue(spec);
            switch (spec.load.rule) {
            case SettingLoad::Rule::initial:
            case SettingLoad::Rule::initialThenClamped:
                if (stored.isValid()) value = stored;
                break;
            case SettingLoad::Rule::initialPositiveClamped:
                if (stored.isValid() && stored.toDouble() > 0) value = limitedValue(spec, stored, spec.load.lo, spec.load.hi);
                break;
            case SettingLoad::Rule::initialFrameSize:
                if (stored.isValid() && (stored.toLongLong() == 720 || stored.toLongLong() == 1440)) value = stored;
                break;
            default: break;
            }
        }
        scalars_[i] = value;
    }
}

void AppState::loadAssigned(std::initializer_list<Setting> settings) {
    for (Setting s : settings) loadAssigned(s);
}

void AppState::loadAssigned(Setting setting) {
    const SettingSpec& spec = settingSpec(setting);
    const QVariant stored = storedValue(spec);
    const SettingLoad& load = spec.load;
    auto withLimits = [&](const QVariant& v) { return load.hasLimits() ? limitedValue(spec, v, load.lo, load.hi) : v; };
    switch (load.rule) {
    case SettingLoad::Rule::whenPresent:
        if (stored.isValid()) assignScalar(setting, stored);
        break;
    case SettingLoad::Rule::always: assignScalar(setting, stored.isValid() ? withLimits(stored) : spec.defaultValue); break;
    case SettingLoad::Rule::positive:
        if (stored.isValid() && stored.toDouble() > 0) assignScalar(setting, withLimits(stored));
        break;
    case SettingLoad::Rule::inRange:
        if (stored.isValid() && stored.toDouble() >= load.lo && stored.toDouble() <= load.hi) assignScalar(setting, stored);
        break;
    case SettingLoad::Rule::clampedWhenPresent:
    case SettingLoad::Rule::initialThenClamped:
        if (stored.isValid()) assignScalar(setting, withLimits(stored));
        break;
    default:
        VLOG_ERROR(Log::Category::App, QStringLiteral("[AppState] %1 is not read back by assignment").arg(spec.name));
        break;
    }
}

void AppState::assignScalar(Setting setting, QVariant value) {
    const SettingSpec& spec = settingSpec(setting);
    value = typed(spec, value);
    const SettingChange& change = spec.change;
    switch (change.rule) {
    case SettingChange::Rule::clamp: value = limitedValue(spec, value, change.lo, change.hi); break;
    case SettingChange::Rule::snapFrameSize: {
        const qint64 v = value.toLongLong();
        value = QVariant(static_cast<qint64>(v <= 900 ? 720 : v <= 1260 ? 1080 : 1440));
        break;
    }
    default: break;
    }

    const bool remove = (change.rule == SettingChange::Rule::removeWhenNone && !value.isValid()) ||
                        (change.rule == SettingChange::Rule::removeWhenNoneOrEmpty &&
                         (!value.isValid() || value.toString().isEmpty()));
    if (remove) store_->remove(spec.key);
    else store_->set(spec.key, value);

    QVariant& field = scalars_[static_cast<std::size_t>(setting)];
    const bool changed = !sameValue(spec, field, value);
    field = value;
    if (change.log == SettingChange::Log::always)
        VLOG_DEBUG(Log::Category::App, QStringLiteral("AppState.") + spec.name + QLatin1Char('=') + logText(value));
    if (changed) emit propertyChanged(spec.name);
}

// ---- board and plan mode ------------------------------------------------------------------------

void AppState::setPlanImportantSquares(std::vector<ChessSquare> squares) {
    std::vector<ChessSquare> unique;
    for (const ChessSquare& s : squares)
        if (s.isOnBoard() && std::find(unique.begin(), unique.end(), s) == unique.end()) unique.push_back(s);
    std::sort(unique.begin(), unique.end(), [](const ChessSquare& a, const ChessSquare& b) { return a.notation() < b.notation(); });
    if (unique.empty()) {
        store_->remove(QStringLiteral("board_plan_important_squares"));
    } else {
        QStringList names;
        for (const ChessSquare& s : unique) names.push_back(QString::fromStdString(s.notation()));
        store_->setStringArray(QStringLiteral("board_plan_important_squares"), names);
    }
    publish(planImportantSquares_, std::move(unique), QStringLiteral("planImportantSquares"));
}

void AppState::setEngineEnabled(bool enabled) {
    if (enabled == engineEnabled_) return;
    engineEnabled_ = enabled;
    VLOG_DEBUG(Log::Category::App, QStringLiteral("AppState.engineEnabled=") + (enabled ? "true" : "false"));
    emit propertyChanged(QStringLiteral("engineEnabled"));
}

void AppState::setAnalysisDepth(int depth) {
    if (depth == analysisDepth_) return;
    analysisDepth_ = depth;
    VLOG_DEBUG(Log::Category::App, QStringLiteral("AppState.analysisDepth=%1").arg(depth));
    emit propertyChanged(QStringLiteral("analysisDepth"));
}

void AppState::resetFileImporter() {
    setShowFileImporter(false);
    fileImporterAllowedTypes.clear();
    fileImporterAllowsMultiple = false;
    fileImporterCompletion = nullptr;
    VLOG_DEBUG(Log::Category::UI, "fileImporter: state reset");
}

// ---- analysis ----------------------------------------------------------------------------------------

void AppState::loadAnalysisSettings() {
    loadAssigned({Setting::showBestMoveArrows, Setting::showSelectedMotifOverlay, Setting::showEvaluationArrows,
                  Setting::featuresAnalysisSeconds, Setting::analysisDefaultMultiPVEnabled,
                  Setting::analysisDefaultMultiPVLines, Setting::analysisSortByScore, Setting::analysisShowTablebaseHints,
                  Setting::analysisPreviewPlies, Setting::analysisArrowClearSeconds});
    migrateMultiPV();
    loadAssigned({Setting::analysisInaccuracyCp, Setting::analysisMistakeCp, Setting::analysisBlunderCp,
                  Setting::analysisIgnoreWinningCp, Setting::analysisIgnoreLosingCp,
                  Setting::motifHighCorrelationMinOwnerMoves, Setting::motifHighCorrelationMinErrors,
                  Setting::motifHighCorrelationMinErrorRate, Setting::analysisStoreOnlyMistakesDefault,
                  Setting::analysisStoreVariationsDefault, Setting::analysisRemovePrevDefault,
                  Setting::analysisRemoveVariationsDefault, Setting::analysisVariationPliesDefault,
                  Setting::analysisIncludeFeaturesDefault});
    loadAIPostCommentMode();
    loadAssigned({Setting::centipawnFilterWhite, Setting::centipawnFilterBlack});
}

void AppState::migrateMultiPV() {
    const QString whiteKey = QStringLiteral("analysis_mpv_white");
    const QString blackKey = QStringLiteral("analysis_mpv_black");
    auto inRange = [](std::optional<qint64> v) { return v && *v >= 1 && *v <= 10; };
    if (store_->contains(whiteKey) || store_->contains(blackKey)) {
        if (auto v = store_->optInteger(whiteKey); inRange(v)) setMultiPVValueWhite(*v);
        if (auto v = store_->optInteger(blackKey); inRange(v)) setMultiPVValueBlack(*v);
        return;
    }
    if (auto n = store_->optInteger(QStringLiteral("analysis_mpv_lines")); inRange(n)) {
        setMultiPVValueWhite(*n);
        setMultiPVValueBlack(*n);
        VLOG_DEBUG(Log::Category::App, QStringLiteral("Migrated legacy Multi-PV setting (%1) to per-side settings").arg(*n));
    }
}

void AppState::loadAIPostCommentMode() {
    if (auto raw = store_->optString(QStringLiteral("analysis_ai_post_comment_mode")))
        if (auto mode = analysisAIPostCommentModeFromRaw(*raw)) {
            setAnalysisAIPostCommentMode(*mode);
            return;
        }
    if (auto flag = store_->optBool(QStringLiteral("analysis_generate_ai_error_comments")))
        setAnalysisAIPostCommentMode(*flag ? AnalysisAIPostCommentMode::errors : AnalysisAIPostCommentMode::none);
}

void AppState::setAnalysisAIPostCommentMode(AnalysisAIPostCommentMode mode) {
    store_->setString(QStringLiteral("analysis_ai_post_comment_mode"), rawValue(mode));
    publish(analysisAIPostCommentMode_, mode, QStringLiteral("analysisAIPostCommentMode"));
    const bool errors = mode == AnalysisAIPostCommentMode::errors;
    if (analysisGenerateAIErrorComments() != errors) setAnalysisGenerateAIErrorComments(errors);
}

AnalysisErrorThresholds AppState::analysisErrorThresholds() const {
    AnalysisErrorThresholds t;
    t.inaccuracyCp = analysisInaccuracyCp();
    t.mistakeCp = analysisMistakeCp();
    t.blunderCp = analysisBlunderCp();
    t.ignoreWinningCp = analysisIgnoreWinningCp();
    t.ignoreLosingCp = analysisIgnoreLosingCp();
    return t;
}

// ---- books and training --------------------------------------------------------------------------------

void AppState::loadBookSettings() {
    loadAssigned(Setting::bookMoveApprovalThreshold);
    const QString all = QStringLiteral("book_show_chips");
    const QString white = QStringLiteral("book_show_chips_white");
    const QString black = QStringLiteral("book_show_chips_black");
    if (!store_->contains(white) && !store_->contains(black) && store_->contains(all)) {
        if (auto b = store_->optBool(all)) {
            setShowWhiteBookMoveChips(*b);
            setShowBlackBookMoveChips(*b);
            setShowBookMoveChips(*b);
        }
    } else {
        if (auto b = store_->optBool(white)) setShowWhiteBookMoveChips(*b);
        if (auto b = store_->optBool(black)) setShowBlackBookMoveChips(*b);
        if (auto b = store_->optBool(all)) setShowBookMoveChips(*b);
    }
    loadAssigned({Setting::openingBookAutoSwitchTabBySide, Setting::ctgGamePercentageThreshold,
                  Setting::ctgPerformancePercentageThreshold, Setting::ctgMinimumGameCount});
}

void AppState::setTrainingSettings(TrainingSettings settings) {
    writeJSON(QStringLiteral("training_settings"), settings.toJSON());
    publish(trainingSettings_, std::move(settings), QStringLiteral("trainingSettings"));
}

void AppState::loadTrainingSettings() {
    const auto data = store_->optData(QStringLiteral("training_settings"));
    if (!data) return;
    const auto parsed = json_read::parse(*data);
    if (!parsed) return;
    try {
        setTrainingSettings(TrainingSettings::fromJSON(*parsed));
    } catch (const std::exception&) {
        return;  // the defaults stay; the stored value is replaced by the next change
    }
    VLOG_DEBUG(Log::Category::App, QStringLiteral("Restored training settings: trainerReplyMode=%1, maxDepth=%2")
                                       .arg(QLatin1String(rawValue(trainingSettings_.trainerReplyMode)))
                                       .arg(trainingSettings_.maxDepth));
}

void AppState::requestOpeningTreeAutoLoadRepertoire(const QString& path) {
    const QString trimmed = path.trimmed();
    if (trimmed.isEmpty()) return;
    const std::uint64_t generation = ++treeRequestGeneration_;
    if (openingTreeAutoLoadRepertoirePath_ == trimmed) {
        setOpeningTreeAutoLoadRepertoirePath(QString());
        // After one turn of the event loop the watchers see the path again; a newer request made
        // meanwhile wins.
        QTimer::singleShot(0, this, [this, trimmed, generation] {
            if (generation == treeRequestGeneration_) setOpeningTreeAutoLoadRepertoirePath(trimmed);
        });
        return;
    }
    setOpeningTreeAutoLoadRepertoirePath(trimmed);
}

// ---- PDF and shared holders ---------------------------------------------------------------------------

void AppState::loadPDFSettings() {
    if (auto raw = store_->optString(QStringLiteral("pdf_lastOpenedURL"))) {
        const QUrl url(*raw, QUrl::StrictMode);
        if (url.isValid() && !url.scheme().isEmpty()) setLastOpenedPdfURL(url);
    }
    loadAssigned(Setting::lastPdfPageIndex);
}

void AppState::setLastOpenedPdfURL(std::optional<QUrl> url) {
    if (url) store_->setString(QStringLiteral("pdf_lastOpenedURL"), url->toString(QUrl::FullyEncoded));
    else store_->remove(QStringLiteral("pdf_lastOpenedURL"));
    publish(lastOpenedPdfURL_, std::move(url), QStringLiteral("lastOpenedPdfURL"));
}

void AppState::setPendingPDFOpen(std::optional<QUrl> url, std::optional<int> pageIndex) {
    publish(pendingPDFOpenURL_, std::move(url), QStringLiteral("pendingPDFOpenURL"));
    publish(pendingPDFOpenPageIndex_, pageIndex, QStringLiteral("pendingPDFOpenPageIndex"));
}

void AppState::setAnalysisSelectedEngineID(std::optional<QUuid> id) {
    publish(analysisSelectedEngineID_, id, QStringLiteral("analysisSelectedEngineID"));
}

void AppState::setVideoNarrationCommentLevel(NarrationCommentLevel level) {
    store_->setString(QStringLiteral("video_narration_comment_level"), rawValue(level));
    publish(videoNarrationCommentLevel_, level, QStringLiteral("videoNarrationCommentLevel"));
}

}  // namespace velmora
