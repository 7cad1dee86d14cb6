#include "platform/AppMetadata.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace velmora;

namespace {
AppBundleInfo bundleWith(QVariantMap info) { return AppBundleInfo{std::move(info), {}}; }
} // namespace

TEST(AppReleaseIdentity, DisplayString) {
    const QDateTime jan5(QDate(2026, 1, 5), QTime(12, 0), Qt::LocalTime);
    struct Case {
        std::optional<QString> version, build;
        std::optional<QDateTime> date;
        QString text;
    };
    const Case cases[] = {
        {"2.1", "2.1", std::nullopt, "Version 2.1"},
        {"2.1", "57", std::nullopt, "Version 2.1 (57)"},
        {"2.1", std::nullopt, jan5, "Version 2.1"},
        {std::nullopt, "57", std::nullopt, "Build 57"},
        {std::nullopt, std::nullopt, std::nullopt, "Development Build"},
    };
    for (const auto& c : cases) EXPECT_EQ((AppReleaseIdentity{c.version, c.build, c.date}.displayString()), c.text);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ((AppReleaseIdentity{std::nullopt, std::nullopt, jan5}.displayString()), QString::fromUtf8("Development Build • Jan 5, 2026"));
    QLocale::setDefault(QLocale::system());
}

TEST(AppReleaseIdentity, FromBundleSanitisesValues) {
    const auto identity = AppReleaseIdentity::fromBundle(bundleWith({{"CFBundleShortVersionString", " 2.1\n"},
                                                                     {"CFBundleVersion", "$(CURRENT_PROJECT_VERSION)"},
                                                                     {"app_build_timestamp", "  86400.5 "}}));
    EXPECT_EQ(identity.marketingVersion, QString("2.1"));
    EXPECT_FALSE(identity.buildNumber);
    ASSERT_TRUE(identity.buildDate);
    EXPECT_EQ(identity.buildDate->toMSecsSinceEpoch(), 86400500);

    EXPECT_FALSE(AppMetadata::sanitizedInfoString("k", bundleWith({{"k", "   "}})));
    EXPECT_FALSE(AppMetadata::sanitizedInfoString("k", bundleWith({{"k", 5}})));
    EXPECT_FALSE(AppMetadata::buildDate(bundleWith({{"app_build_timestamp", "soon"}})));
    EXPECT_EQ(AppMetadata::buildDate(bundleWith({{"app_build_timestamp", 60.0}}))->toMSecsSinceEpoch(), 60000);

    const AppReleaseIdentity a{"1", "2", std::nullopt};
    AppReleaseIdentity b = a;
    EXPECT_EQ(a, b);
    b.buildDate = QDateTime::fromSecsSinceEpoch(0, Qt::UTC);
    EXPECT_NE(a, b);
}

TEST(AppMetadata, EngineSummary) {
    using E = EngineRegistryView::Engine;
    struct Case {
        EngineRegistryView registry;
        QString text;
    };
    const Case cases[] = {
        {{{{"a", "  Stockfish "}, {"b", "Lc0"}, {"c", "Komodo"}}, QString("a")}, "Stockfish + 2 more installed"},
        {{{{"a", "  Stockfish "}}, QString("a")}, "Stockfish"},
        {{{}, std::nullopt}, "No engine configured"},
        {{{E{"a", "  "}, E{"b", " Lc0 "}}, QString("a")}, " Lc0 "}, // blank default: first named, as stored
        {{{E{"a", " "}}, QString("zzz")}, "Engine configured"},
    };
    for (const auto& c : cases) EXPECT_EQ(AppMetadata::engineSummary(c.registry), c.text);
}

TEST(AppMetadata, AIModelSummary) {
    using P = AIProvider;
    struct Case {
        std::optional<AISettingsView> settings;
        QString text;
    };
    const Case cases[] = {
        {std::nullopt, "No AI model configured"},
        {AISettingsView{P::openAI, "gpt-x", " gpt-x ", "  ", std::nullopt}, "OpenAI: gpt-x"},
        {AISettingsView{P::ollama, "llama", "llava", "ocr", std::nullopt}, "Ollama: llama, llava, ocr"},
        {AISettingsView{P::lmStudio, "  ", "vision", "", std::nullopt}, "LM Studio model not configured"},
        {AISettingsView{P::direct, "ignored", "", "", QString(" ")}, "Direct (MLX): "},
        {AISettingsView{P::direct, "ignored", "", "", std::nullopt}, "Direct (MLX) model not configured"},
    };
    for (const auto& c : cases) EXPECT_EQ(AppMetadata::aiModelSummary(c.settings), c.text);
    EXPECT_EQ(AppMetadata::orderedUnique({"a", "b", "a", "c", "b"}), (QStringList{"a", "b", "c"}));
}

TEST(AppMetadata, AboutCreditsLines) {
    AppStateAccess appState;
    appState.aiSettings = [] { return AISettingsView{AIProvider::anthropic, "claude", "", "", std::nullopt}; };
    const QStringList lines = AppMetadata::aboutCredits(&appState, true).split('\n');
    ASSERT_EQ(lines.size(), 7);
    EXPECT_TRUE(lines[0].startsWith("Current build: "));
    EXPECT_EQ(lines[1], QString::fromUtf8("Latest release: Checking…"));
    EXPECT_EQ(lines[2], "Last checked: Never");
    EXPECT_EQ(lines[3], "");
    EXPECT_EQ(lines[4], "Powered by:");
    EXPECT_EQ(lines[5], "Engines: No engine configured");
    EXPECT_EQ(lines[6], "AI Models: Anthropic: claude");
    EXPECT_EQ(AppMetadata::aboutCredits(nullptr, false).split('\n')[1], "Latest release: Not checked yet");
}

// A file that does not load as an image gives way to the one in "Resources/Icons".
TEST(AppMetadata, BundledImage) {
    struct Case {
        const char* name;
        QByteArray top;   // empty: no file; "png": a 3x2 image
        QByteArray icons; // empty: no file; "png": a 5x4 image
        std::optional<QSize> size;
        std::optional<QString> path; // relative to the resources
    };
    const Case cases[] = {
        {"top level wins", "png", "png", QSize(3, 2), "velmora-icon.png"},
        {"only in Icons", "", "png", QSize(5, 4), "Resources/Icons/velmora-icon.png"},
        {"damaged top level", "not an image", "png", QSize(5, 4), "velmora-icon.png"},
        {"nothing loads", "not an image", "", std::nullopt, "velmora-icon.png"},
        {"no file", "", "", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        QDir().mkpath(dir.filePath("Resources/Icons"));
        auto place = [&](const QString& relative, const QByteArray& what, QSize size) {
            if (what.isEmpty()) return;
            if (what == "png") {
                QImage image(size, QImage::Format_ARGB32);
                image.fill(Qt::red);
                ASSERT_TRUE(image.save(dir.filePath(relative), "PNG"));
                return;
            }
            QFile f(dir.filePath(relative));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(what);
        };
        place("velmora-icon.png", c.top, QSize(3, 2));
        place("Resources/Icons/velmora-icon.png", c.icons, QSize(5, 4));
        const AppBundleInfo bundle{{}, dir.path()};
        const auto image = AppMetadata::bundledImage("velmora-icon", "png", bundle);
        EXPECT_EQ(image ? std::optional(image->size()) : std::nullopt, c.size) << c.name;
        const auto path = AppMetadata::bundledImagePath("velmora-icon", "png", bundle);
        EXPECT_EQ(path, c.path ? std::optional(dir.filePath(*c.path)) : std::nullopt) << c.name;
    }
}
