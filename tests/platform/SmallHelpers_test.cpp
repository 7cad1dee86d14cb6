#include "platform/ColorHex.h"
#include "platform/PanePDFExportText.h"
#include "platform/ResourceBundleLocator.h"

#include "TestHome.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace velmora;
namespace PDF = velmora::PanePDFExportSupport;

TEST(ColorHex, Forms) {
    struct Case {
        QString text;
        Color color;
    };
    const Case cases[] = {
        {"#FFF", Color::rgba(255, 255, 255, 255)},     {"FFFFFF", Color::rgba(255, 255, 255, 255)},
        {"FFFFFFFF", Color::rgba(255, 255, 255, 255)}, {"#80FF0000", Color::rgba(255, 0, 0, 128)},
        {"12345G", Color::rgba(1, 0x23, 0x45, 255)},   {"#12", Color::rgba(1, 1, 0, 1)},
        {"", Color::rgba(1, 1, 0, 1)},                 {"  #0a0B0c;", Color::rgba(10, 11, 12, 255)},
    };
    for (const auto& c : cases) EXPECT_EQ(colorFromHex(c.text), c.color) << c.text.toStdString();
}

TEST(IntegerTextFieldDraft, Values) {
    struct Case {
        QString draft;
        qint64 maximum;
        std::optional<qint64> value;
    };
    const Case cases[] = {
        {"", 100, std::nullopt}, {"abc", 100, std::nullopt}, {"007", 100, 7},
        {"1,234", 10000, 1234},  {"-5", 100, 5},             {"99999999999999999999999", 5000, 5000},
        {"7", 5, 5},             {QString::fromUtf8("١٢"), 100, 12}, // Arabic-Indic digits
    };
    for (const auto& c : cases) EXPECT_EQ(IntegerTextFieldDraft::nonNegativeValue(c.draft, c.maximum), c.value) << c.draft.toStdString();
}

TEST(PanePDFExportSupport, FilenameStemAndSuggestedName) {
    EXPECT_EQ(PDF::sanitizedFilenameStem("  Hello, World!  ", "report"), "Hello_World");
    EXPECT_EQ(PDF::sanitizedFilenameStem(QString::fromUtf8("Schöne Grüße"), "x"), QString::fromUtf8("Schöne_Grüße"));
    EXPECT_EQ(PDF::sanitizedFilenameStem(QString::fromUtf8("a__b 😀 c"), "x"), "a_b_c");
    EXPECT_EQ(PDF::sanitizedFilenameStem(" _ _ ", "fallback"), "fallback");
    EXPECT_EQ(PDF::sanitizedFilenameStem("", "fallback"), "fallback");
    EXPECT_EQ(PDF::sanitizedFilenameStem("../../etc/passwd", "x"), "etc_passwd");

    EXPECT_EQ(PDF::suggestedPDFName("Report.PdF"), "Report.PdF");
    EXPECT_EQ(PDF::suggestedPDFName("Report"), "Report.pdf");
    EXPECT_EQ(PDF::suggestedPDFName("Report.pdf.txt"), "Report.pdf.txt.pdf");
}

TEST(PanePDFExportSupport, SectionsAndMotifGuide) {
    EXPECT_EQ(PDF::section("T", {" ", "", "\n"}), "T");
    EXPECT_EQ(PDF::section("T", {"  a ", "b"}), "T\na\nb");

    MotifMetadata minimal;
    minimal.name = "Fork";
    EXPECT_EQ(PDF::motifMetadataGuideText(minimal, "Summary", "White", "Black"), "Summary");
    minimal.shortDescription = "One piece attacks two.";
    EXPECT_EQ(PDF::motifMetadataGuideText(minimal, "Summary", "White", "Black"), "Summary\nOne piece attacks two.");

    MotifMetadata m = minimal;
    m.whatItIs = "  ";
    m.whyItMatters = "Wins material.";
    m.benefitingSidePlans = {" Look for forks ", " "};
    m.references = {{"Forks 101", "https://example.org/f", MotifMetadata::Reference::SourceType::video,
                     MotifMetadata::Reference::QualityTier::supplemental, ""}};
    EXPECT_EQ(PDF::motifMetadataGuideText(m, "Summary", "White", "Black"),
              QString::fromUtf8("Summary\nOne piece attacks two.\n\nWhy it matters\nWins material.\n\nWhite plans\n- Look for forks"
                                "\n\nLearn more\n- Forks 101 (Supplemental • Video):  • https://example.org/f"));
}

TEST(PanePDFExportSupport, FormatIntegerFollowsLocale) {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(PDF::formatInteger(1234567), "1,234,567");
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(PDF::formatInteger(-1234567), "-1.234.567");
    QLocale::setDefault(QLocale::system());
}

TEST(ResourceBundleLocator, DevelopmentFolders) {
    velmora::testing::TestHome home;
    const QString saved = QDir::currentPath();
    home.touch("checkout/data/Themes/board.PNG");
    home.touch("checkout/data/Themes/pieces.png");
    home.touch("checkout/data/NAGTable");
    home.mkdir("checkout/src");
    for (const QString& cwd : {home.sub("checkout"), home.sub("checkout/src")}) {
        ASSERT_TRUE(QDir::setCurrent(cwd));
        EXPECT_EQ(ResourceBundleLocator::url("NAGTable"), home.sub("checkout/data/NAGTable")) << cwd.toStdString();
        const auto pngs = ResourceBundleLocator::urls("PNG", "Themes");
        ASSERT_TRUE(pngs);
        EXPECT_EQ(pngs->size(), 2) << "extension compared without case";
    }
    EXPECT_FALSE(ResourceBundleLocator::url("missing", "json"));
    EXPECT_FALSE(ResourceBundleLocator::urls("nothing-has-this"));

    // The guide appears once its PDF can be found.
    EXPECT_TRUE(GuideDocumentOpener::availablePDFGuides().isEmpty());
    home.touch("checkout/src/WebsiteAssets/REPERTOIRE_BUILDER_GUIDE.pdf", "%PDF");
    const auto guides = GuideDocumentOpener::availablePDFGuides();
    ASSERT_EQ(guides.size(), 1);
    EXPECT_EQ(guides[0].title, "Zuvezozira Diroriz Guide");
    QDir::setCurrent(saved);
}
