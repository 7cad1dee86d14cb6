#include "RendererFixture.h"

#include "notation/GamePaneHTMLRenderer.h"
#include "notation/PaneExportTexts.h"
#include "chess/PGNDate.h"

using namespace velmora;
using namespace velmora::notation;
using namespace velmora::notation::testing;

TEST(GamePaneHTMLRenderer, GoldenPageWithEscapingAndAnchors) {
    auto f = fixtureFromPGN("{Intro & <tag>} 1. e4 $1 {It's \"best\"} e5 2. Nf3 (2. Nc3 {Vienna}) 2... Nc6 *");
    f.input.expandAllVariations = true;
    for (auto& line : f.input.variations) line.id = *Uuid::fromString("00000000-0000-0000-0000-000000000001");
    f.context.variationSignatures.clear();
    GamePaneExportDocument doc;
    doc.title = "Club match & training <A>";
    doc.metadataLines = {"1/2/24 \u2022 Club \u2022 2 moves", "O'Neil vs \"Smith\""};
    doc.fen = "8/8/8/8/8/8/8/K6k w - - 0 1";
    doc.body = resolveColors(f.render(), NotationPalette::defaultLight());
    const std::string html = GamePaneHTMLRenderer(doc).render();
    expectGolden("escaped_page.html", html);
    EXPECT_NE(html.find("<title>Club match &amp; training &lt;A&gt;</title>"), std::string::npos);
    EXPECT_NE(html.find("<h1>Club match &amp; training &lt;A&gt;</h1>"), std::string::npos);
}

TEST(GamePaneHTMLRenderer, EdgeTable) {
    GamePaneExportDocument doc;
    doc.title = "T";
    const std::string empty = GamePaneHTMLRenderer(doc).render();
    EXPECT_NE(empty.find("<p class=\"is-empty\"></p>"), std::string::npos);
    EXPECT_NE(empty.find("type=\"application/json\">[]</script>"), std::string::npos);
    EXPECT_EQ(empty.find("class=\"fen\""), std::string::npos);
    doc.fen = "";
    EXPECT_NE(GamePaneHTMLRenderer(doc).render().find("<div class=\"fen\"></div>"), std::string::npos);

    NotationRun bold;
    bold.text = "x";
    bold.bold = true;
    bold.pointSize = 20;
    EXPECT_EQ(GamePaneHTMLRenderer::inlineStyle(bold), "font-weight:600;font-size:16.0px");
    bold.bold = false;
    bold.pointSize = 9;
    bold.color = ColorRole::explicitColor;
    bold.explicitColor = {1, 0, 0, 0.5};
    EXPECT_EQ(GamePaneHTMLRenderer::inlineStyle(bold), "color:rgba(255, 0, 0, 0.500);font-size:10.0px");
    EXPECT_EQ(GamePaneHTMLRenderer::cssColor({0.2, 0.4, 0.6, 1}), "#336699");
    EXPECT_EQ(GamePaneHTMLRenderer::paragraphStyleCSS(ParagraphIndent{24, 36}), "padding-left:24.0px;text-indent:-12.0px");
    EXPECT_EQ(GamePaneHTMLRenderer::paragraphStyleCSS(ParagraphIndent{0, 12}), "text-indent:-12.0px");
    EXPECT_EQ(GamePaneHTMLRenderer::exportMetadataJSON({{"a", "move", 1, std::string("</script>"), std::nullopt, "u"}})
                  .find("</script>"),
              std::string::npos);

    // two runs with the same move link: the second has no id, the JSON lists it once
    NotationText body;
    NotationRun a;
    a.text = "e";
    a.link = "velmora://jump?ply=1&var=nil";
    body.append(a);
    a.text = "4";
    body.append(a);
    std::vector<ExportAnchorMetadata> anchors;
    const std::string html = GamePaneHTMLRenderer(doc).renderBodyHTML(body, anchors);
    EXPECT_EQ(anchors.size(), 1u);
    EXPECT_EQ(html.find("<a id=\"move-1-mainline\""), html.rfind("<a id=\"move-1-mainline\""));
    EXPECT_NE(html.find("<a href=\"#move-1-mainline\""), std::string::npos);
    // a fold marker gives no anchor and is written as a span
    NotationText fold;
    NotationRun m;
    m.text = " x ";
    m.link = "varctl://toggle?key=k";
    fold.append(m);
    anchors.clear();
    EXPECT_NE(GamePaneHTMLRenderer(doc).renderBodyHTML(fold, anchors).find("<span>"), std::string::npos);
    EXPECT_TRUE(anchors.empty());
}

TEST(PaneExportTexts, FileNamesTable) {
    EXPECT_EQ(sanitizedFileNameComponent("  Carlsen,  Magnus  "), "Carlsen__Magnus");
    EXPECT_EQ(sanitizedFileNameComponent("***"), "___");
    EXPECT_EQ(sanitizedFileNameComponent("   "), "Game");
    ChessGame g;
    g.white = "Carlsen, Magnus";
    g.black = "   ";
    g.date = *parsePGNDate("2024.03.05");
    EXPECT_EQ(suggestedExportFileName(g, ".pdf"), "Carlsen__Magnus_vs_Black.pdf");
    EXPECT_EQ(suggestedCompleteReviewPDFFileName(std::nullopt), "Complete_Review.pdf");
    // PGN names keep commas; blanks become underscores; a path separator or control character never survives
    EXPECT_EQ(suggestedPGNFileName(g, false), "Carlsen,_Magnus_vs____.pgn");
    g.white = "../../etc/passwd\x01";
    g.black = "";
    EXPECT_EQ(suggestedPGNFileName(g, true), ".._.._etc_passwd__vs_Black_2024-03-05.pgn");
}

TEST(PaneExportTexts, NamesTitlesAndPrintHeader) {
    EXPECT_EQ(formatPlayerName("Nepomniachtchi, Ian Alex"), (std::vector<std::string>{"Ian", "Alex", "Nepomniachtchi"}));
    EXPECT_EQ(formatPlayerName("Ding  Liren"), (std::vector<std::string>{"Ding", "Liren"}));
    EXPECT_EQ(formatPlayerName("Smith,"), (std::vector<std::string>{"Smith"}));
    ChessGame g;
    g.white = "A";
    g.black = "B";
    g.result = GameResult::draw;
    g.blackElo = 2500;
    g.site = "Oslo";
    g.eco = "C20";
    EXPECT_EQ(exportTitle(g), "A vs B  1/2-1/2");
    EXPECT_EQ(exportPlayersLine(g), "A vs B (2500)");
    EXPECT_NE(exportDateEventMovesLine(g, 2).find(" \u2022 1 moves"), std::string::npos);
    const auto h = printHeader(g);
    EXPECT_EQ(h.title, "A vs B");
    EXPECT_EQ(h.details.front(), "Oslo");
    EXPECT_EQ(h.details[2], "Result: 1/2-1/2");
    EXPECT_EQ(h.details[3], "Black Elo: 2500");
    EXPECT_EQ(h.details[4], "C20");
    const auto pages = printPageRects(2.5 * 700, 700);
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages.back(), (std::pair<double, double>{0, 350}));
    EXPECT_EQ(exportFEN("[FEN \"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1\"]\n\n*"), std::nullopt);
    EXPECT_EQ(exportFEN("[FEN \"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 2\"]\n\n*").has_value(), true);
}

TEST(PaneExportTexts, PrintColoursAndHeadings) {
    struct Row {
        std::optional<RGBA> in;
        RGBA want;
    } rows[] = {
        {std::nullopt, {0.17, 0.17, 0.19, 1}},  {RGBA{1, 0, 0, 1}, {0.57, 0.18, 0.19, 1}},
        {RGBA{0.8, 0.8, 0.8, 1}, {0.43, 0.42, 0.41, 1}}, {RGBA{0, 0, 0, 1}, {0.17, 0.17, 0.19, 1}},
        {RGBA{0.6, 0.2, 1.0, 1}, {0.17, 0.17, 0.19, 1}}, {RGBA{0.2, 0.6, 0.3, 1}, {0.18, 0.39, 0.24, 1}},
    };
    for (const auto& r : rows) EXPECT_EQ(printBodyColor(r.in), r.want);
    EXPECT_EQ(commentHeadingRange("  plans: push"), (std::pair<std::size_t, std::size_t>{2, 6}));
    EXPECT_EQ(commentHeadingRange("Ideas Summary: x"), (std::pair<std::size_t, std::size_t>{0, 14}));
    EXPECT_FALSE(commentHeadingRange("Nothing here"));
    EXPECT_TRUE(isHeadingLine("Plans:\n"));
    EXPECT_FALSE(isHeadingLine("12. e4 e5:"));
    EXPECT_FALSE(isHeadingLine(std::string(80, 'a') + ":"));
    EXPECT_EQ(commentEditorTitle(false, true, false), "Insert Preceding Comment");
    EXPECT_EQ(commentEditorTitle(true, false, true), "Edit Intro Comment");
}
