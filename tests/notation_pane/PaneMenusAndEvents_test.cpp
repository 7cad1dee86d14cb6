// The move context menu and its dispatch, intro comment clicks re-routed to the first move, the
// AI job and narration reactions with the status banner (in virtual time), and speech during
// playback.
#include <QUuid>

#include <gtest/gtest.h>

#include "PaneFixture.h"
#include "notation/NotationLinks.h"
#include "pgn/PGNPlayback.h"
#include "platform/Clock.h"

using namespace velmora;
using namespace velmora::notation;
using namespace velmora::notation::testing;

namespace {

const MenuItemDescriptor& entry(const std::vector<MenuItemDescriptor>& menu, const std::string& path) {
    const std::vector<MenuItemDescriptor>* level = &menu;
    const MenuItemDescriptor* found = nullptr;
    std::size_t start = 0;
    while (true) {
        const std::size_t slash = path.find('>', start);
        const std::string name = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        found = nullptr;
        for (const auto& d : *level)
            if (d.title == name) found = &d;
        if (!found) throw std::runtime_error("no menu entry " + path);
        if (slash == std::string::npos) return *found;
        level = &*found->children;
        start = slash + 1;
    }
}

struct VirtualTime {
    ManualClock clock;
    VirtualTime() { Clock::setInstance(&clock); }
    ~VirtualTime() { Clock::setInstance(nullptr); }
};

QVariant progress(int completed, int total) {
    return QVariantMap{{"completed", completed}, {"total", total}};
}

class RecordingSpeech : public SpeechService {
public:
    std::vector<std::vector<SpeechSegment>> spoken;
    void speak(const std::vector<SpeechSegment>& sequence, const std::optional<std::string>&) override { spoken.push_back(sequence); }
};

std::string texts(const std::vector<SpeechSegment>& segments) {
    std::string out;
    for (const auto& s : segments) out += "[" + s.text + "]";
    return out;
}

const std::string kLines = "[Event \"t\"]\n\n1. e4 {Best by test} e5 (1... c5 {Sharp} 2. Nf3) 2. Nf3 *";

}  // namespace

TEST(MoveContextMenu, EntriesFollowTheMoveAndTheModel) {
    app();
    Pane pane(kLines);
    const auto& vm = pane.vm;
    ASSERT_FALSE(vm.variations().empty());
    const Uuid line = vm.variations().front().id;

    const auto ply1 = MoveContextMenuFactory::menu(1, false, std::nullopt, vm, nullptr);
    ASSERT_EQ(ply1.size(), 6u);
    EXPECT_EQ(entry(ply1, "Set Symbol").children->size(), 29u);
    struct Row {
        const char* name;
        std::vector<MenuItemDescriptor> menu;
        const char* path;
        bool enabled;
    } rows[] = {
        {"main line ply 1: intro entries", ply1, "Insert>Intro Comment", true},
        {"main line ply 1: edit intro", ply1, "Comment>Edit Intro Comment\u2026", true},
        {"main line: no variation to remove", ply1, "Remove>Variation", false},
        {"main line: next moves", ply1, "Remove>Next Moves", true},
        {"main line: no promotion", ply1, "Promote Variation", false},
        {"ply 2: no intro", MoveContextMenuFactory::menu(2, false, std::nullopt, vm, nullptr), "Remove>Intro Comment", false},
        {"a line's move", MoveContextMenuFactory::menu(2, true, line, vm, nullptr), "Promote Variation", true},
        {"a line's move at ply 1: no intro", MoveContextMenuFactory::menu(1, true, line, vm, nullptr), "Insert>Intro Comment", false},
        {"a line without id", MoveContextMenuFactory::menu(2, true, std::nullopt, vm, nullptr), "Comment>Edit\u2026", false},
        {"a line that is gone", MoveContextMenuFactory::menu(2, true, Uuid::random(), vm, nullptr), "Remove>Variation", false},
        {"no AI here", ply1, "AI>Annotate (Append)", false},
    };
    for (const auto& r : rows) EXPECT_EQ(entry(r.menu, r.path).enabled, r.enabled) << r.name;
    EXPECT_FALSE(entry(ply1, "AI>Rewrite/Translate").unavailableReason.empty());
    EXPECT_EQ(*entry(ply1, "Remove>Next Moves").action, MoveContextAction::of(MoveContextAction::Kind::removeNextMoves));
}

TEST(MoveContextMenu, DispatchTogglesAndAsksBeforeDeleting) {
    app();
    Pane pane(kLines);
    auto& vm = pane.vm;
    auto route = [&](int ply, MoveContextAction a) { pane.model.routeMoveContextAction(ply, false, std::nullopt, std::nullopt, a); };

    route(1, MoveContextAction::of(MoveContextAction::Kind::toggleZugzwang));
    route(2, MoveContextAction::of(MoveContextAction::Kind::toggleZugzwang));
    EXPECT_TRUE(vm.isNAGSet(27, 1));
    EXPECT_TRUE(vm.isNAGSet(26, 2));
    auto novelty = MoveContextAction::of(MoveContextAction::Kind::addShortComment);
    novelty.label = "Novelty";
    route(3, novelty);
    EXPECT_EQ(entry(pane.model.moveContextMenu(3, false, std::nullopt, std::nullopt), "Set Symbol>N Novelty").state,
              MenuItemDescriptor::State::on);
    route(3, novelty);
    EXPECT_FALSE(vm.hasShortComment("Novelty", 3));

    // Declined: nothing deleted; agreed: the main line ends after ply 2.
    pane.services.alertAnswers = {1};
    route(2, MoveContextAction::of(MoveContextAction::Kind::removeNextMoves));
    EXPECT_EQ(PGNPlayback::moves(pane.pgn()).size(), 3u);
    pane.services.alertAnswers = {0};
    route(2, MoveContextAction::of(MoveContextAction::Kind::removeNextMoves));
    EXPECT_EQ(PGNPlayback::moves(pane.pgn()).size(), 2u);
    EXPECT_EQ(pane.services.alerts.back(), "Delete next moves?|This will remove mainline moves after ply 2.");

    // The edit commands open the editor; an AI command without a service does nothing.
    pane.services.editorAnswer = std::nullopt;
    route(1, MoveContextAction::of(MoveContextAction::Kind::editComment));
    ASSERT_FALSE(pane.services.editorTexts.empty());
    EXPECT_EQ(pane.services.editorTexts.back(), "Best by test");
    const std::string before = pane.pgn();
    route(1, MoveContextAction::of(MoveContextAction::Kind::aiAnnotateAppend));
    EXPECT_EQ(pane.pgn(), before);
}

TEST(LinkDispatch, IntroClicksThatRepeatTheFirstMoveEditThatComment) {
    app();
    struct Row {
        const char* name;
        std::string pgn;
        std::string title, text;
    } rows[] = {
        {"a plain intro", "[Event \"t\"]\n\n{Hello} 1. e4 {Best} e5 *", "Edit Intro Comment", "Hello"},
        {"the intro repeats the move's comment", "[Event \"t\"]\n\n{Best  move} 1. e4 {best move} e5 *", "Edit Comment", "best move"},
        {"a repertoire intro", "[Event \"t\"]\n\n{[%repertoire] Other} 1. e4 {Best} e5 *", "Edit Comment", "Best"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        Pane pane(r.pgn);
        pane.services.editorAnswer = std::nullopt;
        EXPECT_EQ(pane.model.handlePGNLink("cmt://edit?ply=0&var=nil&kind=post"), PGNPaneModel::LinkResult::handled);
        ASSERT_EQ(pane.services.editorTitles.size(), 1u);
        EXPECT_EQ(pane.services.editorTitles[0], r.title);
        EXPECT_EQ(pane.services.editorTexts[0], r.text);
    }
    // A comment that is only a clock opens nothing.
    Pane clock("[Event \"t\"]\n\n1. e4 {[%clk 0:10:00]} e5 *");
    EXPECT_EQ(clock.model.handlePGNLink("cmt://edit?ply=1&var=nil&kind=post"), PGNPaneModel::LinkResult::handled);
    EXPECT_TRUE(clock.services.editorTitles.empty());
}

TEST(PaneEvents, JobProgressAndTheStatusBanner) {
    app();
    VirtualTime time;
    Pane pane(kLines);
    auto& m = pane.model;

    m.handleAIErrorsProgress(progress(0, 10));
    EXPECT_EQ(m.statusMessage(), "Generating AI mistake comments\u2026");
    EXPECT_TRUE(m.isAnnotatingAIErrors());
    m.handleAIErrorsProgress(progress(4, 10));
    time.clock.advance(std::chrono::seconds(5));
    EXPECT_TRUE(m.isShowingStatusMessage());  // the first report's message stays
    EXPECT_EQ(m.aiErrorsProgress(), (PGNPaneModel::Progress{4, 10}));
    m.handleAIErrorsProgress(QVariant(QStringLiteral("not a dictionary")));
    EXPECT_EQ(m.aiErrorsProgress(), (PGNPaneModel::Progress{4, 10}));

    m.handleAIErrorsCompleted(progress(10, 10));
    EXPECT_EQ(m.statusMessage(), "AI comments added");
    time.clock.advance(std::chrono::milliseconds(1199));
    EXPECT_TRUE(m.isAnnotatingAIErrors());
    time.clock.advance(std::chrono::milliseconds(1));
    EXPECT_FALSE(m.isAnnotatingAIErrors());

    // Two messages 1.5 s apart: the banner goes 2 s after the first.
    m.handleDeleteDuplicateVariationsCommand();
    EXPECT_EQ(m.statusMessage(), "No duplicate variations found");
    time.clock.advance(std::chrono::milliseconds(1500));
    m.handleAIErrorsFailed(QVariantMap{{"reason", QStringLiteral("  ")}});
    EXPECT_EQ(m.statusMessage(), "AI comments stopped for safety");
    time.clock.advance(std::chrono::milliseconds(500));
    EXPECT_FALSE(m.isShowingStatusMessage());
    m.handleAIErrorsFailed(QVariantMap{{"reason", QStringLiteral(" quota ")}});
    EXPECT_EQ(m.statusMessage(), "AI comments stopped:  quota ");

    m.handlePGNTranslateProgress(progress(1, 3));
    EXPECT_TRUE(m.isTranslating());
    m.handlePGNTranslateCompleted(QVariant());
    time.clock.advance(std::chrono::milliseconds(1200));
    EXPECT_FALSE(m.isTranslating());
    EXPECT_EQ(m.translationProgress(), (PGNPaneModel::Progress{1, 3}));

    // Narration for another game leaves the token; for the shown game it changes it.
    m.handleAINarrationCommentsAdded(QVariantMap{{"gameId", QUuid::createUuid()}});
    EXPECT_FALSE(m.narrationScrollToken());
    m.handleAINarrationCommentsAdded(QVariantMap{{"gameId", QString::fromStdString(pane.app.active->id.uuidString())}});
    EXPECT_TRUE(m.narrationScrollToken());
}

TEST(PaneEvents, MovesSpokenDuringPlaybackOnly) {
    app();
    VirtualTime time;
    Pane pane("[Event \"t\"]\n\n1. e4 {A blunder} e5 (1... c5 2. Nf3 {An excellent reply}) 2. Nf3 {Good move indeed} *");
    RecordingSpeech speech;
    pane.model.setSpeechService(&speech);
    const auto step = std::chrono::milliseconds(qint64(pane.vm.playbackDelay() * 1000));
    pane.vm.jumpTo(1);
    pane.model.speakMoveIfNeeded(1);
    EXPECT_TRUE(speech.spoken.empty());  // stepping by hand

    pane.vm.jumpTo(0);
    pane.vm.togglePlay();  // plays ply 1
    ASSERT_TRUE(pane.vm.isPlaying());
    pane.model.speakMoveIfNeeded(pane.vm.currentPly());
    ASSERT_EQ(speech.spoken.size(), 1u);
    EXPECT_EQ(texts(speech.spoken[0]), "[1, ][e4][A blunder]");
    time.clock.advance(step);  // ply 2: no number
    ASSERT_EQ(pane.vm.currentPly(), 2);
    pane.model.speakMoveIfNeeded(2);
    EXPECT_EQ(texts(speech.spoken.back()), "[e5]");
    time.clock.advance(step);
    pane.model.speakMoveIfNeeded(3);
    EXPECT_EQ(texts(speech.spoken.back()), "[2, ][Knight f3][Good move indeed]");
    pane.vm.stopPlay();

    // In a line the move speaks its own comment, never the main line's of that ply.
    for (const auto& line : pane.vm.variations())
        if (!line.moves.empty() && line.moves.front().notation == "c5") pane.vm.setActiveVariation(line);
    ASSERT_TRUE(pane.vm.activeVariationId());
    pane.vm.jumpTo(2);
    pane.vm.togglePlay();
    ASSERT_EQ(pane.vm.currentPly(), 3);
    pane.model.speakMoveIfNeeded(3);
    EXPECT_EQ(texts(speech.spoken.back()), "[2, ][Knight f3][An excellent reply]");
    pane.vm.stopPlay();
}
