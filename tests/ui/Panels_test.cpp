#include "platform/FileDialogDirectoryManager.h"
#include "platform/UserDefaults.h"
#include "ui/DialogSeams.h"
#include "ui/OpenPanelPresenter.h"
#include "ui/PanePDFExportDialog.h"

#include "../platform/TestHome.h"

#include <QFileDialog>

#include <gtest/gtest.h>

using namespace velmora;
using velmora::testing::TestHome;

namespace {

// Answers every file dialog with the given paths (none = cancel) and remembers how it looked.
struct PanelAnswer {
    std::optional<QStringList> answer;
    QString directory;
    QStringList nameFilters;
    QFileDialog::FileMode mode = QFileDialog::AnyFile;
    QFileDialog::AcceptMode accept = QFileDialog::AcceptOpen;
    QStringList preselected;
    int calls = 0;

    PanelAnswer() {
        DialogSeams::setFileDialogHandler([this](QFileDialog& d) {
            ++calls;
            directory = d.directory().absolutePath();
            nameFilters = d.nameFilters();
            mode = d.fileMode();
            accept = d.acceptMode();
            preselected = d.selectedFiles();
            return answer;
        });
    }
    ~PanelAnswer() { DialogSeams::setFileDialogHandler(nullptr); }
};

} // namespace

TEST(OpenPanelPresenter, RemembersFolderOfPurpose) {
    TestHome home;
    PanelAnswer panel;
    const QString a = home.mkdir("A");
    const QString file = home.touch("A/games.pgn");
    panel.answer = QStringList{file};
    const QList<FileContentType> pgn{FileContentType::fromExtension("pgn")};

    EXPECT_EQ(OpenPanelPresenter::shared().presentOpenPanel(pgn, false, false, true), QStringList{file});
    EXPECT_EQ(panel.directory, home.sub("Documents/Velmora/Databases")) << "inferred purpose: database";
    EXPECT_EQ(panel.nameFilters.join(' '), "*.pgn");
    EXPECT_EQ(panel.mode, QFileDialog::ExistingFile);

    OpenPanelPresenter::shared().presentOpenPanel(pgn, false, false, true);
    OpenPanelPresenter::shared().presentOpenPanel(pgn, false, false, true);
    EXPECT_EQ(panel.directory, a) << "chosen twice: preferred";
    EXPECT_FALSE(OpenPanelPresenter::shared().isPresenting());
}

TEST(OpenPanelPresenter, CancelRecordsNothing) {
    TestHome home;
    PanelAnswer panel;
    EXPECT_FALSE(OpenPanelPresenter::shared().presentOpenPanel({}, true, false, true, QString("Open a database")));
    EXPECT_FALSE(home.defaults().contains("fileDialog.lastDirectory.database"));
    EXPECT_EQ(panel.mode, QFileDialog::ExistingFiles);
}

TEST(OpenPanelPresenter, GivenStartFolderStillRecordsChoice) {
    TestHome home;
    PanelAnswer panel;
    const QString start = home.mkdir("start");
    const QString chosen = home.mkdir("books");
    panel.answer = QStringList{chosen};
    const QList<FileContentType> bin{FileContentType::fromExtension("bin")};
    OpenPanelPresenter::shared().presentOpenPanel(bin, false, true, false, std::nullopt, std::nullopt, start);
    EXPECT_EQ(panel.directory, start);
    EXPECT_TRUE(panel.nameFilters.join(' ') != "*.bin") << "folder panels get no type restriction";
    EXPECT_EQ(home.defaults().string("fileDialog.lastDirectory.openingBook"), chosen) << "a chosen folder is recorded itself";
}

TEST(OpenPanelPresenter, NoPurposeKeepsPanelDefaultAndIsNotRecorded) {
    TestHome home;
    PanelAnswer panel;
    panel.answer = QStringList{home.touch("x/file.xyz")};
    OpenPanelPresenter::shared().presentOpenPanel({FileContentType::fromExtension("xyz")}, false, false, true, QString("Pick one"));
    for (auto p : allFileDialogPurposes())
        EXPECT_FALSE(home.defaults().contains("fileDialog.lastDirectory." + fileDialogPurposeRawValue(p)));
}

TEST(OpenPanelPresenter, ReentrantCallReturnsNone) {
    TestHome home;
    std::optional<QStringList> inner = QStringList{"sentinel"};
    DialogSeams::setFileDialogHandler([&](QFileDialog&) -> std::optional<QStringList> {
        inner = OpenPanelPresenter::shared().presentOpenPanel({}, false, false, true);
        return std::nullopt;
    });
    OpenPanelPresenter::shared().presentOpenPanel({}, false, false, true);
    DialogSeams::setFileDialogHandler(nullptr);
    EXPECT_FALSE(inner);
}

TEST(PanePDFExportSupport, ChooseDestination) {
    TestHome home;
    PanelAnswer panel;
    const QString out = home.mkdir("reports") + "/Najdorf.pdf";
    panel.answer = QStringList{out};
    EXPECT_EQ(PanePDFExportSupport::chooseDestination("Najdorf", "Export the report"), out);
    EXPECT_EQ(panel.accept, QFileDialog::AcceptSave);
    EXPECT_EQ(panel.directory, home.sub("Documents/Velmora/PdfBooks"));
    ASSERT_FALSE(panel.preselected.isEmpty());
    EXPECT_TRUE(panel.preselected.first().endsWith("/Najdorf.pdf"));
    EXPECT_EQ(home.defaults().string("fileDialog.lastDirectory.pdfBook"), home.sub("reports"));

    panel.answer = std::nullopt;
    EXPECT_FALSE(PanePDFExportSupport::chooseDestination("x.PDF", "m"));
    EXPECT_TRUE(panel.preselected.first().endsWith("/x.PDF"));
}
