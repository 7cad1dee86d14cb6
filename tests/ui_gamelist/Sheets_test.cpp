// The ECO picker, the header search form and the two motif pickers, driven as a person would.
#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimeZone>
#include <QToolButton>

#include <gtest/gtest.h>

#include <ctime>

#include "ui/gamelist/ECOFilterSheet.h"
#include "ui/gamelist/HeaderSearchView.h"
#include "ui/gamelist/MotifSheets.h"
#include "ui/gamelist/MotifToggleList.h"
#include "GameListTestSupport.h"

using namespace velmora;

namespace {

using M = MotifInstance::Motif;

// An ECO sheet over a text the test owns, with every callback recorded.
struct EcoRig {
    QString text;
    std::vector<QStringList> applied;
    int resets = 0;
    std::unique_ptr<ECOFilterSheet> sheet;

    explicit EcoRig(QString initial = {}, bool constant = false) : text(std::move(initial))
    {
        ECOFilterSheet::Binding binding =
            constant ? ECOFilterSheet::constant(text)
                     : ECOFilterSheet::Binding{[this] { return text; }, [this](const QString& t) { text = t; }};
        sheet = std::make_unique<ECOFilterSheet>(
            binding, [this](const QStringList& codes) { applied.push_back(codes); }, [this] { ++resets; });
        sheet->show();
    }
    void type(const QString& keys) { QTest::keyClicks(sheet->manualField(), keys); }
};

TEST(ECOFilterSheet, QuickButtonsAndApply)
{
    EcoRig rig;
    EXPECT_FALSE(rig.sheet->applyButton()->isEnabled());
    QTest::mouseClick(rig.sheet->quickButton("All B"), Qt::LeftButton);
    QTest::mouseClick(rig.sheet->quickButton("All D"), Qt::LeftButton);
    QTest::mouseClick(rig.sheet->quickButton("Semi-Slav"), Qt::LeftButton);
    EXPECT_EQ(rig.sheet->section(3)->countLabel()->text(), "100/100");
    EXPECT_EQ(rig.sheet->summaryLabel()->text(), "200 ECO codes selected");
    QTest::mouseClick(rig.sheet->applyButton(), Qt::LeftButton);
    ASSERT_EQ(rig.applied.size(), 1u);
    EXPECT_EQ(rig.applied[0].size(), 200);
    EXPECT_TRUE(rig.applied[0].contains("B00") && rig.applied[0].contains("D99"));
    EXPECT_FALSE(rig.sheet->isVisible());
    EXPECT_EQ(rig.sheet->result(), QDialog::Accepted);
}

TEST(ECOFilterSheet, TypedCodesEditTheCallersTextAndHighlightChips)
{
    EcoRig rig;
    rig.type("c65");
    EXPECT_EQ(rig.text, "c65");  // edited as the user types
    ECOCategorySection* c = rig.sheet->section(2);
    EXPECT_TRUE(c->chip(65)->isHighlighted());
    EXPECT_FALSE(c->chip(65)->isSelected());
    EXPECT_EQ(c->countLabel()->text(), "0/100");
    EXPECT_EQ(rig.sheet->summaryLabel()->text(), "0 ECO codes selected");
    // Clicking the typed chip selects it; "Apply" then hands it over twice.
    QTest::mouseClick(c->chip(65), Qt::LeftButton);
    EXPECT_TRUE(c->chip(65)->isSelected());
    rig.type(", hello,z99");
    QTest::keyClick(rig.sheet->manualField(), Qt::Key_Return);
    ASSERT_EQ(rig.applied.size(), 1u);
    EXPECT_EQ(rig.applied[0], (QStringList{"C65", "C65", "HELLO", "Z99"}));
    EXPECT_EQ(rig.text, "c65, hello,z99");  // the text itself is not rewritten
}

TEST(ECOFilterSheet, CancelEscapeAndResets)
{
    {
        EcoRig rig;
        rig.type("C65");
        QTest::keyClick(rig.sheet.get(), Qt::Key_Escape);
        EXPECT_FALSE(rig.sheet->isVisible());
        EXPECT_TRUE(rig.applied.empty());
        EXPECT_EQ(rig.resets, 0);
        EXPECT_EQ(rig.text, "C65");  // the caller's text already reads C65
    }
    {
        EcoRig rig;
        QTest::mouseClick(rig.sheet->quickButton("All A"), Qt::LeftButton);
        rig.type("e20");
        QTest::mouseClick(rig.sheet->titleResetButton(), Qt::LeftButton);
        EXPECT_TRUE(rig.sheet->isVisible());
        EXPECT_TRUE(rig.sheet->selection().isEmpty());
        EXPECT_EQ(rig.text, "");
        EXPECT_FALSE(rig.sheet->applyButton()->isEnabled());
        EXPECT_FALSE(rig.sheet->titleResetButton()->isEnabled());
        QTest::mouseClick(rig.sheet->resetFilterButton(), Qt::LeftButton);
        EXPECT_EQ(rig.resets, 1);
        EXPECT_TRUE(rig.applied.empty());
        EXPECT_FALSE(rig.sheet->isVisible());
    }
    {
        // A binding that ignores writes keeps its text: typing has no effect.
        EcoRig rig("", true);
        rig.type("C65");
        EXPECT_EQ(rig.sheet->manualText(), "");
        EXPECT_FALSE(rig.sheet->applyButton()->isEnabled());
    }
}

TEST(ECOFilterSheet, RangeFields)
{
    EcoRig rig;
    ECOCategorySection* d = rig.sheet->section(3);
    QLineEdit* from = d->rangeFrom();
    QLineEdit* to = d->rangeTo();
    from->clear();
    QTest::keyClicks(from, "12");
    QTest::keyClicks(from, "3");
    EXPECT_EQ(from->text(), "23");
    QTest::keyClicks(from, "x");
    EXPECT_EQ(from->text(), "23");
    from->setText("07");
    to->setText("03");
    EXPECT_FALSE(d->addRangeButton()->isEnabled());
    EXPECT_FALSE(d->clearRangeButton()->isEnabled());
    from->setText("42");
    to->setText("42");
    QTest::mouseClick(d->addRangeButton(), Qt::LeftButton);
    EXPECT_EQ(rig.sheet->selection().codes(), QStringList{"D42"});
    EXPECT_TRUE(d->clearRangeButton()->isEnabled());
    to->clear();
    EXPECT_FALSE(d->addRangeButton()->isEnabled());
    // Collapsing keeps the selection.
    QTest::mouseClick(d->headerButton(), Qt::LeftButton);
    EXPECT_FALSE(d->isExpanded());
    EXPECT_FALSE(d->chip(42)->isVisible());
    EXPECT_EQ(d->countLabel()->text(), "1/100");
}

struct FormRig {
    std::vector<QVariantMap> submitted;
    std::unique_ptr<HeaderSearchView> form;
    FormRig()
    {
        form = std::make_unique<HeaderSearchView>([this](const QVariantMap& p) { submitted.push_back(p); });
        form->show();
    }
};

TEST(HeaderSearchView, OkResetAndCancel)
{
    {
        FormRig rig;
        QTest::mouseClick(rig.form->okButton(), Qt::LeftButton);
        ASSERT_EQ(rig.submitted.size(), 1u);
        EXPECT_EQ(rig.submitted[0].keys(), (QStringList{"requireVariations", "results"}));
        EXPECT_FALSE(rig.form->isVisible());
    }
    {
        FormRig rig;
        QTest::keyClicks(rig.form->field("whiteName"), "Carlsen");
        QTest::keyClicks(rig.form->field("whiteEloMin"), "+1500");
        QTest::keyClicks(rig.form->field("blackEloMin"), "1500 ");
        QTest::keyClicks(rig.form->field("ecoCodes"), "c65, ,C67,");
        rig.form->toggle("0-1")->setChecked(false);
        rig.form->toggle("\u00bd-\u00bd")->setChecked(false);
        rig.form->toggle("Variations")->setChecked(true);
        QTest::keyClick(rig.form->field("whiteName"), Qt::Key_Return);  // Return is "OK"
        ASSERT_EQ(rig.submitted.size(), 1u);
        const QVariantMap& p = rig.submitted[0];
        EXPECT_EQ(p["whiteName"], "Carlsen");
        EXPECT_EQ(p["whiteEloMin"], qint64(1500));
        EXPECT_FALSE(p.contains("blackEloMin"));
        EXPECT_EQ(p["ecoCodes"].toStringList(), (QStringList{"c65", "", "C67"}));
        EXPECT_EQ(p["results"].toStringList(), (QStringList{"1-0", "*"}));
        EXPECT_EQ(p["requireVariations"], true);
    }
    {
        FormRig rig;
        QTest::keyClicks(rig.form->field("event"), "Olympiad");
        QTest::mouseClick(rig.form->resetButton(), Qt::LeftButton);
        ASSERT_EQ(rig.submitted.size(), 1u);
        EXPECT_EQ(rig.submitted[0], (QVariantMap{{"action", "resetFilter"}}));
    }
    {
        FormRig rig;
        QTest::keyClicks(rig.form->field("event"), "Olympiad");
        QTest::mouseClick(rig.form->cancelButton(), Qt::LeftButton);
        EXPECT_TRUE(rig.submitted.empty());
        EXPECT_FALSE(rig.form->isVisible());
    }
}

// The picked day at UTC midnight, whatever the time zone of the machine.
TEST(HeaderSearchView, DatesAreCalendarDays)
{
    const QByteArray zone = qgetenv("TZ");
    for (const char* tz : {"Asia/Tokyo", "America/Los_Angeles"}) {
        qputenv("TZ", tz);
        tzset();
        FormRig rig;
        rig.form->toggle("From date")->click();
        EXPECT_TRUE(rig.form->dateFromEdit()->isVisible());
        rig.form->toggle("To date")->setChecked(true);
        rig.form->dateToEdit()->setDate(QDate(2024, 3, 10));
        rig.form->submit();
        ASSERT_EQ(rig.submitted.size(), 1u);
        EXPECT_EQ(rig.submitted[0]["dateFrom"].toDateTime(), QDateTime(QDate(1970, 1, 1), QTime(0, 0), QTimeZone::utc())) << tz;
        EXPECT_EQ(rig.submitted[0]["dateTo"].toDateTime(), QDateTime(QDate(2024, 3, 10), QTime(0, 0), QTimeZone::utc())) << tz;
        EXPECT_EQ(rig.submitted[0]["dateTo"].toDateTime().toSecsSinceEpoch(), 1710028800) << tz;
    }
    if (zone.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", zone);
    tzset();
}

TEST(HeaderSearchView, EcoPickerWritesTheField)
{
    FormRig rig;
    ECOFilterSheet* eco = rig.form->openECOFilter();
    QTest::mouseClick(eco->section(0)->chip(0), Qt::LeftButton);
    QTest::mouseClick(eco->section(1)->chip(1), Qt::LeftButton);
    QTest::mouseClick(eco->applyButton(), Qt::LeftButton);
    EXPECT_EQ(rig.form->field("ecoCodes")->text(), "A00,B01");

    // The field's codes show in the picker as typed codes; "Reset Filter" empties the field.
    eco = rig.form->openECOFilter();
    EXPECT_EQ(eco->manualText(), "A00,B01");
    EXPECT_TRUE(eco->section(0)->chip(0)->isHighlighted());
    QTest::mouseClick(eco->resetFilterButton(), Qt::LeftButton);
    EXPECT_EQ(rig.form->field("ecoCodes")->text(), "");
    EXPECT_TRUE(rig.submitted.empty());
}

TEST(HeaderSearchView, MotifPickerAndTheMotifRow)
{
    FormRig rig;
    EXPECT_EQ(rig.form->motifCountLabel()->text(), "None");
    EXPECT_FALSE(rig.form->motifCaptionLabel()->isVisible());
    MotifSelectionSheet* picker = rig.form->openMotifPicker();
    for (M m : {M::zugzwang, M::greekGift, M::maroczyBind}) picker->list()->itemFor(m)->setCheckState(Qt::Checked);
    QTest::mouseClick(picker->doneButton(), Qt::LeftButton);
    EXPECT_EQ(rig.form->motifCountLabel()->text(), "3 motifs");
    EXPECT_TRUE(rig.form->motifCountLabel()->font().bold());
    EXPECT_EQ(rig.form->motifCaptionLabel()->text(), QString::fromUtf8("Greek Gift, Mar\u00f3czy Bind, Zugzwang"));
    rig.form->submit();
    ASSERT_EQ(rig.submitted.size(), 1u);
    EXPECT_EQ(rig.submitted[0]["motifs"].toStringList(), (QStringList{"greekGift", "maroczyBind", "zugzwang"}));
}

TEST(MotifSelectionSheet, WorkingCopy)
{
    std::set<M> caller{M::pin, M::fork};
    auto open = [&] {
        auto sheet = std::make_unique<MotifSelectionSheet>(caller, [&](const std::set<M>& s) { caller = s; });
        sheet->show();
        return sheet;
    };
    {
        auto sheet = open();
        MotifToggleList* list = sheet->list();
        EXPECT_EQ(list->motifCount(), 75);
        EXPECT_FALSE(list->sectionTitles().contains("Imbalances"));
        EXPECT_EQ(list->sectionTitles().first(), "Tactics & Attacks");
        int on = 0;
        for (M m : MotifInstance::allMotifs()) on += list->itemFor(m)->checkState() == Qt::Checked ? 1 : 0;
        EXPECT_EQ(on, 2);
        EXPECT_EQ(list->itemFor(M::pin)->checkState(), Qt::Checked);
        // On and off again, then Clear All and Cancel: the caller's set is untouched.
        list->itemFor(M::zugzwang)->setCheckState(Qt::Checked);
        list->itemFor(M::zugzwang)->setCheckState(Qt::Unchecked);
        QTest::mouseClick(sheet->clearAllButton(), Qt::LeftButton);
        EXPECT_EQ(list->itemFor(M::pin)->checkState(), Qt::Unchecked);
        QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
        EXPECT_EQ(caller, (std::set<M>{M::pin, M::fork}));
    }
    {
        auto sheet = open();
        QTest::mouseClick(sheet->clearAllButton(), Qt::LeftButton);
        QTest::keyClick(sheet.get(), Qt::Key_Return);  // Return is "Done"
        EXPECT_TRUE(caller.empty());
    }
}

TEST(MotifFilterView, ReportsOnApplyAndReset)
{
    std::vector<std::pair<std::vector<M>, MotifFilterScope>> reports;
    auto open = [&] {
        auto v = std::make_unique<MotifFilterView>([&](const std::vector<M>& m, MotifFilterScope s) { reports.emplace_back(m, s); });
        v->show();
        return v;
    };
    {
        auto v = open();
        EXPECT_EQ(v->mode(), MotifFilterScope::all);
        EXPECT_EQ(v->scopeButton(MotifFilterScope::current)->text(), "Current filter");
        QTest::mouseClick(v->applyButton(), Qt::LeftButton);
    }
    {
        auto v = open();
        QTest::mouseClick(v->scopeButton(MotifFilterScope::current), Qt::LeftButton);
        v->list()->itemFor(M::pin)->setCheckState(Qt::Checked);
        QTest::mouseClick(v->resetButton(), Qt::LeftButton);
    }
    {
        auto v = open();
        v->list()->itemFor(M::fork)->setCheckState(Qt::Checked);
        QTest::mouseClick(v->cancelButton(), Qt::LeftButton);
    }
    {
        auto v = open();  // a new presentation starts with nothing ticked
        EXPECT_EQ(v->list()->itemFor(M::fork)->checkState(), Qt::Unchecked);
        for (M m : {M::rookLift, M::fork, M::rookLift, M::fork}) {
            auto* item = v->list()->itemFor(m);
            item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
        }
        v->list()->itemFor(M::zugzwang)->setCheckState(Qt::Checked);
        v->list()->itemFor(M::pin)->setCheckState(Qt::Checked);
        QTest::keyClick(v.get(), Qt::Key_Return);
    }
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_TRUE(reports[0].first.empty());
    EXPECT_EQ(reports[0].second, MotifFilterScope::all);
    EXPECT_TRUE(reports[1].first.empty());
    EXPECT_EQ(reports[1].second, MotifFilterScope::current);
    EXPECT_EQ(reports[2].first, (std::vector<M>{M::pin, M::zugzwang}));
}

}  // namespace
