#pragma once
// A pane model over a real game model and an in-memory application state, with scripted answers
// to the pane's questions (alerts, the comment editor, save panels) and real file writes.
#include <QCoreApplication>

#include <optional>
#include <string>
#include <vector>

#include "game/InMemoryGameHosts.h"
#include "notation/pane/PGNPaneModel.h"
#include "platform/AtomicFile.h"

namespace velmora::notation::testing {

class PlainSettings : public NotationPaneSettings {
public:
    NotationRenderSettings render;
    bool comments = true;
    NotationRenderSettings renderSettings() const override { return render; }
    bool showPGNComments() const override { return comments; }
    NotationPalette palette() const override { return NotationPalette::defaultLight(); }
};

// Answers every question from queues and writes files for real.
class ScriptedServices : public PaneServices {
public:
    std::vector<std::string> alerts;
    std::vector<int> alertAnswers;
    std::optional<std::string> editorAnswer;
    std::vector<std::string> editorTitles;
    std::optional<std::string> panelAnswer;
    std::vector<std::string> panelNames;

    int alert(AlertStyle, const std::string& message, const std::string& informative, const std::vector<std::string>&) override {
        alerts.push_back(message + "|" + informative);
        if (alertAnswers.empty()) return 0;
        const int a = alertAnswers.front();
        alertAnswers.erase(alertAnswers.begin());
        return a;
    }
    std::vector<std::string> editorTexts;
    std::optional<std::string> editComment(const std::string& title, const std::string& text) override {
        editorTitles.push_back(title);
        editorTexts.push_back(text);
        return editorAnswer;
    }
    std::optional<std::string> savePanel(const std::string& name, const std::string&, const std::optional<std::string>&) override {
        panelNames.push_back(name);
        return panelAnswer;
    }
    std::optional<std::string> writePDF(const GamePaneExportDocument&, const std::string& path) override {
        return writeFile(path, "%PDF-1.4\n");
    }
    std::optional<std::string> writeFile(const std::string& path, const std::string& bytes) override {
        QString error;
        if (writeFileAtomically(QString::fromStdString(path), QByteArray::fromStdString(bytes), &error)) return std::nullopt;
        return error.toStdString();
    }
    std::optional<std::string> pdfFolder(std::string*) override { return std::string("/tmp"); }
};

struct Pane {
    InMemoryGameAppState app;
    GameViewModel vm{&app};
    PlainSettings settings;
    ScriptedServices services;
    PGNPaneModel model{vm, app, settings, services};

    explicit Pane(const std::string& pgn) {
        ChessGame g;
        g.white = "White Player";
        g.black = "Black Player";
        g.pgn = pgn;
        app.displayMode = BoardDisplayMode::active;
        app.active = g;
        app.activeDatabaseOpen = false;
        app.reload = [this](const ChessGame& game) { vm.loadForPlayback(game); };
        vm.loadForPlayback(g);
        model.handleGameLoaded(g, false);
    }
    std::string pgn() const { return app.active->pgn; }
};

inline QCoreApplication& app() {
    static int argc = 1;
    static char arg0[] = "test";
    static char* argv[] = {arg0, nullptr};
    static QCoreApplication a(argc, argv);
    return a;
}

}  // namespace velmora::notation::testing
