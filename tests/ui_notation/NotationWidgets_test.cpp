#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QPrinter>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include "game/InMemoryGameHosts.h"
#include "notation/NotationLinks.h"
#include "notation/PaneExportTexts.h"
#include "ui/notation/GamePanePDFRenderer.h"
#include "ui/notation/GamePrintView.h"
#include "ui/notation/NotationTextView.h"
#include "ui/notation/PGNPaneView.h"

using namespace velmora;
using namespace velmora::notation;

namespace {

void app() {}

QString run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

NotationText sampleText(int moves) {
    NotationText t;
    for (int i = 1; i <= moves; ++i) {
        NotationRun n;
        n.text = std::to_string((i + 1) / 2) + ".\u00A0";
        n.pointSize = 13;
        if (i % 2) t.append(n);
        NotationRun m;
        m.text = i % 2 ? "Nf3" : "Nc6";
        m.pointSize = 13;
        m.bold = true;
        m.link = PGNLinkBuilder::jumpLink(i, std::nullopt, std::nullopt);
        t.append(m);
        NotationRun sep;
        sep.text = " ";
        sep.pointSize = 13;
        t.append(sep);
    }
    return t;
}

class PlainSettings : public NotationPaneSettings {
public:
    NotationRenderSettings renderSettings() const override { return {}; }
    bool showPGNComments() const override { return true; }
    NotationPalette palette() const override { return NotationPalette::defaultLight(); }
};

}  // namespace

TEST(NotationTextView, ClickOnGlyphRectAndTwoPixelsOutside) {
    app();
    NotationTextView view;
    view.resize(600, 300);
    view.show();
    view.setNotation(sampleText(8), NotationPalette::defaultLight());
    QApplication::processEvents();
    const std::string link = PGNLinkBuilder::jumpLink(3, std::nullopt, std::nullopt);
    const auto rect = view.linkRect(link);
    ASSERT_TRUE(rect);
    std::vector<std::string> opened;
    view.onOpenURL = [&](const std::string& url) { opened.push_back(url); };
    struct Row {
        QPointF point;
        std::optional<std::string> want;
    } rows[] = {
        {rect->center(), link},
        {QPointF(rect->center().x(), rect->top() - 2), link},
        {QPointF(rect->center().x(), rect->bottom() + 2), link},
        {QPointF(rect->center().x(), rect->bottom() + 40), std::nullopt},  // below the text's last line
        {QPointF(590, rect->center().y()), std::nullopt},                   // blank end of the line
    };
    for (const auto& r : rows) EXPECT_EQ(view.linkAt(r.point), r.want) << r.point.x() << "," << r.point.y();
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, rect->center().toPoint());
    ASSERT_EQ(opened.size(), 1u);  // one click, one delivery
    EXPECT_EQ(opened[0], link);
    EXPECT_FALSE(view.textCursor().hasSelection());
    const auto hit = view.contextHitAt(QPointF(rect->right() + 1, rect->center().y()));
    ASSERT_TRUE(hit);
}

TEST(NotationTextView, HighlightUpdateMatchesARebuild) {
    app();
    NotationTextView a, b;
    NotationText t = sampleText(6);
    a.setNotation(t, NotationPalette::defaultLight());
    t.runs[1].highlight = true;
    a.moveHighlight(t, NotationPalette::defaultLight());
    b.setNotation(t, NotationPalette::defaultLight());
    EXPECT_EQ(a.document()->toHtml(), b.document()->toHtml());
}

TEST(GamePanePDFRenderer, LetterPagesAndFooter) {
    app();
    QTemporaryDir dir;
    GamePaneExportDocument doc;
    doc.title = "Empty";
    const QString path = dir.filePath("empty.pdf");
    ASSERT_FALSE(GamePanePDFRenderer(doc).write(path));
    const QString info = run("pdfinfo", {path});
    EXPECT_TRUE(info.contains("612 x 792")) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression("Pages:\\s+1\\n"))) << info.toStdString();
    EXPECT_TRUE(run("pdftotext", {path, "-"}).contains("Page 1 of 1"));

    // an unwritable place fails with the renderer's message and leaves the old file
    const QString blocked = dir.filePath("missing/out.pdf");
    EXPECT_EQ(GamePanePDFRenderer(doc).write(blocked), QStringLiteral("Could not create the PDF context."));
}

TEST(GamePanePDFRenderer, LongGamePaginatesWithoutOrphanedHeading) {
    app();
    GamePaneExportDocument doc;
    doc.title = "Long";
    doc.metadataLines = {"line one", "  ", "line two"};
    for (int i = 0; i < 40; ++i) {
        NotationRun heading;
        heading.text = "Plans:\n";
        doc.body.append(heading);
        NotationRun blankLine;
        blankLine.text = "\n";
        doc.body.append(blankLine);
        NotationRun para;
        para.text = "";
        for (int k = 0; k < 12; ++k) para.text += "12. e4 e5 13. Nf3 Nc6 14. Bb5 a6 15. Ba4 ";
        para.text += "\n";
        doc.body.append(para);
    }
    GamePanePDFRenderer r(doc);
    ASSERT_GT(r.pages().size(), 3u);
    for (std::size_t p = 0; p < r.pages().size(); ++p) {
        const QStringList lines = r.pageText(p).split('\n', Qt::SkipEmptyParts);
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_NE(lines.last().trimmed(), "Plans:") << "page " << p + 1 << " ends with a heading";
        EXPECT_LE(r.pages()[p].bottom - r.pages()[p].top, r.availableHeight(p) + 0.5);
    }
    QTemporaryDir dir;
    const QString path = dir.filePath("long.pdf");
    ASSERT_FALSE(r.write(path));
    const QString text = run("pdftotext", {path, "-"});
    EXPECT_TRUE(text.contains(QStringLiteral("Page %1 of %1").arg(r.pages().size()))) << text.left(200).toStdString();
}

TEST(GamePrintView, PrintsToAPDFFile) {
    app();
    ChessGame g;
    g.white = "";
    g.black = "Black Player";
    g.pgn = "[White \"\"]\n[Black \"Black Player\"]\n\n1. e4 e5 2. Nf3 Nc6 *";
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("print.pdf"));
    printer.setPageSize(QPageSize(QPageSize::Letter));
    const int pages = printGame(g, boardSnapshot(kStandardStartFEN, 400, true), printer);
    EXPECT_EQ(pages, 1);
    const QString text = run("pdftotext", {dir.filePath("print.pdf"), "-"});
    EXPECT_TRUE(text.contains("White vs Black Player")) << text.toStdString();
    EXPECT_TRUE(text.contains("1. e4 e5 2. Nf3 Nc6")) << text.toStdString();
}

TEST(PGNPaneView, ShowsARealAnnotatedGame) {
    app();
    QFile f(QStringLiteral(VELMORA_TESTDATA) +
            "/pgn/tricky/pychess-lichess-studies/lichess_study_charles-xii-at-bender_by_gbtami_2016.08.15.pgn");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const std::string file = f.readAll().toStdString();
    ChessGame g;
    g.white = "Samuel Loyd";
    g.black = "Study";
    g.pgn = file.substr(0, file.find("\n\n[Event"));
    InMemoryGameAppState state;
    state.displayMode = BoardDisplayMode::active;
    state.active = g;
    GameViewModel vm(&state);
    vm.loadForPlayback(g);
    PlainSettings settings;
    PGNPaneView view(vm, state, settings);
    view.resize(520, 560);
    view.show();
    view.model().handlePGNLink(PGNLinkBuilder::jumpLink(3, std::nullopt, std::nullopt));
    // unfold every variation for the picture
    for (const auto& line : vm.variations()) view.model().expandVariationPath(line.id);
    QApplication::processEvents();
    view.refresh();
    QApplication::processEvents();
    const QImage image = view.grab().toImage();
    const QString out = QStringLiteral(VELMORA_SOURCE_DIR) + "/build/notation_pane_offscreen.png";
    if (QDir(QStringLiteral(VELMORA_SOURCE_DIR) + "/build").exists()) image.save(out);
    const std::string shown = view.textView().toPlainText().toStdString();
    EXPECT_NE(shown.find("Rxg3"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Excellent!"), std::string::npos) << shown;
    EXPECT_NE(shown.find("\u25BE"), std::string::npos) << shown;

    // a step changes only the highlight, and the result equals a rebuild
    vm.jumpTo(2);
    QApplication::processEvents();
    NotationTextView fresh;
    fresh.setNotation(view.model().render().text, settings.palette());
    EXPECT_EQ(view.textView().document()->toHtml(), fresh.document()->toHtml());
}

namespace {

class RatedSettings : public PlainSettings {
public:
    double interfaceFontScale() const override { return 1; }
};

QAction* findAction(QMenu* menu, const QString& path) {
    const QStringList parts = path.split(QLatin1Char('>'));
    for (int i = 0; i < parts.size(); ++i) {
        QAction* found = nullptr;
        for (QAction* a : menu->actions())
            if (a->text() == parts[i]) found = a;
        if (!found) return nullptr;
        if (i + 1 == parts.size()) return found;
        menu = found->menu();
        if (!menu) return nullptr;
    }
    return nullptr;
}

}  // namespace

TEST(PGNPaneView, HeaderIntroCardAndMoveMenu) {
    app();
    ChessGame g;
    g.white = "Carlsen, Magnus";
    g.black = "Nepomniachtchi, Ian";
    g.whiteElo = 2855;
    g.blackElo = 2782;
    g.result = GameResult::whiteWins;
    g.pgn = "[Event \"WCh\"]\n[White \"Carlsen, Magnus\"]\n[Black \"Nepomniachtchi, Ian\"]\n[Result \"1-0\"]\n\n"
            "{Overview: A long positional squeeze that ends in the longest decisive game of any world championship "
            "match, won after nearly eight hours of play.\n\nKey moments: The queen trade and the pawn break on move 40.\n\n"
            "- Carlsen keeps pressing in a drawn ending\n\n- Black cracks under the pressure\n\n1. d4 Nf6 2. Nf3 d5 3. g3}"
            " 1. d4 {A calm start.} Nf6 2. Nf3 d5 3. g3 e6 (3... Bf5 4. Bg2 e6 {The Slav set-up}) 4. Bg2 $1 Be7 5. O-O O-O 1-0";
    InMemoryGameAppState state;
    state.displayMode = BoardDisplayMode::active;
    state.active = g;
    GameViewModel vm(&state);
    vm.loadForPlayback(g);
    RatedSettings settings;
    PGNPaneView view(vm, state, settings);
    view.resize(520, 620);
    view.show();
    vm.jumpTo(6);
    QApplication::processEvents();

    const QString players = view.header().playersLabel()->text();
    EXPECT_TRUE(players.contains("Magnus Carlsen") && players.contains("(2855)") && players.contains("Ian Nepomniachtchi"))
        << players.toStdString();
    // The opening of the position shown (6 plies in), code and name.
    const auto opening = view.model().openingInfo(g, std::nullopt);
    ASSERT_TRUE(opening);
    EXPECT_EQ(view.header().openingLabel()->text().toStdString(), opening->eco + " \u00B7 " + opening->opening);

    // The card: preview with "Show More", then the sections, then the icon, then back.
    ASSERT_TRUE(view.introCard().isVisible());
    EXPECT_EQ(view.introCard().toggleButton()->text(), "Show More");
    EXPECT_TRUE(view.introCard().previewLabel()->text().startsWith("A long positional squeeze"));
    view.introCard().toggleButton()->click();
    QApplication::processEvents();
    EXPECT_EQ(view.model().introCommentDisplayMode(), IntroCommentDisplayMode::expanded);
    EXPECT_TRUE(view.introCard().sectionsArea()->isVisible());
    EXPECT_LE(view.introCard().sectionsArea()->height(), 260);
    view.grab().toImage().save(QStringLiteral(VELMORA_SOURCE_DIR) + "/build/notation_pane_header_offscreen.png");
    view.introCard().toggleButton()->click();
    QApplication::processEvents();
    EXPECT_TRUE(view.introCard().iconButton()->isVisible());
    view.introCard().iconButton()->click();
    EXPECT_EQ(view.model().introCommentDisplayMode(), IntroCommentDisplayMode::expanded);

    // The move menu: a right-click on 4. Bg2 offers its symbols; an AI entry says why it is off.
    const auto hit = contextHit(PGNLinkBuilder::jumpLink(7, std::nullopt, std::nullopt));
    ASSERT_TRUE(hit);
    std::unique_ptr<QMenu> menu(view.buildMoveContextMenu(*hit));
    QAction* good = findAction(menu.get(), "Set Symbol>!  Good move");
    ASSERT_TRUE(good);
    good->trigger();
    EXPECT_TRUE(vm.isNAGSet(1, 7));
    QAction* ai = findAction(menu.get(), "AI>Annotate (Append)");
    ASSERT_TRUE(ai);
    EXPECT_FALSE(ai->isEnabled());
    EXPECT_FALSE(ai->toolTip().isEmpty());

    // Following the line shows the "VAR" row; "Mainline" leaves it.
    for (const auto& line : vm.variations()) view.model().handlePGNLink(PGNLinkBuilder::jumpLink(line.startPly + 1, line.id, std::nullopt));
    QApplication::processEvents();
    EXPECT_TRUE(view.header().mainlineButton()->isVisible());
    view.grab().toImage().save(QStringLiteral(VELMORA_SOURCE_DIR) + "/build/notation_pane_variation_offscreen.png");
    view.header().mainlineButton()->click();
    QApplication::processEvents();
    EXPECT_FALSE(vm.activeVariationId());
    EXPECT_FALSE(view.header().mainlineButton()->isVisible());
}
