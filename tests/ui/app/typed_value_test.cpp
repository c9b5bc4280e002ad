// Typed values: a double-click on a slider's value text opens its editor,
// where every key types; Return applies as a release does, Escape cancels,
// and a value outside the range is refused with the range.

#include "tests/ui/app/page_fixture.h"

#include "pipeline/bake_job.h"
#include "ui/controls/slider.h"
#include "ui/controls/value_editor.h"
#include "ui/panel/settings_panel.h"
#include "ui/shell/menu_bar.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

namespace corvane::test {
namespace {

class TypedValue : public PageTest {
protected:
    void SetUp() override {
        buildMenuBar(window, page());
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        waitForFirstSource();
    }

    Slider& slider(SliderId id) { return page().panel().slider(id); }

    /// Double-clicks the value text and types `text` into the editor it opens.
    void typeInto(Slider& target, const QString& text) {
        page().panel().ensureWidgetVisible(&target);
        QTest::mouseDClick(&target, Qt::LeftButton, {}, target.valueTextRect().center().toPoint());
        ASSERT_NE(target.editor(), nullptr) << "no editor opened";
        ASSERT_EQ(QApplication::focusWidget(), &target.editor()->field());
        QTest::keyClicks(QApplication::focusWidget(), text);
    }
    void press(Qt::Key key) {
        QTest::keyClick(QApplication::focusWidget(), key);
        spin(10);
    }
};

TEST_F(TypedValue, ReturnAppliesAsAReleaseEscapeCancelsAndTheRangeIsKept) {
    bake(false);  // ao has a map, so a release re-bakes it
    const std::size_t jobs = worker->jobs.size();

    // Outside the editor a digit picks a map; inside it, digits and letters type.
    slider(SliderId::searchRadius).setFocus();
    QTest::keyClick(&slider(SliderId::searchRadius), Qt::Key_2);
    ASSERT_EQ(state().kind(), MapKind::height);
    QTest::keyClick(&slider(SliderId::blurRadius), Qt::Key_1);
    ASSERT_EQ(state().kind(), MapKind::ao);
    typeInto(slider(SliderId::searchRadius), QStringLiteral("3l"));
    EXPECT_EQ(state().kind(), MapKind::ao);
    EXPECT_EQ(state().view(), StageView::map);
    EXPECT_EQ(slider(SliderId::searchRadius).editor()->field().text(), QStringLiteral("3l"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("0.25 px"));
    press(Qt::Key_Return);
    EXPECT_EQ(state().settings(MapKind::ao).searchRadius, 30.25);
    EXPECT_EQ(slider(SliderId::searchRadius).editor(), nullptr);
    // Shown as typed (up to two decimals) while it stands, where a drag's value rounds.
    EXPECT_EQ(slider(SliderId::searchRadius).valueText(), QStringLiteral("30.25 px"));
    ASSERT_TRUE(spinUntil([&] { return worker->jobs.size() == jobs + 1 && !state().busy(); }));
    EXPECT_EQ(readBakeJob(worker->jobs.back()).settings.searchRadius, 30.25) << "re-baked as after a release";
    EXPECT_TRUE(state().canUndo());

    // Outside the range: refused, the editor stays open and names the range.
    typeInto(slider(SliderId::searchRadius), QStringLiteral("70"));
    press(Qt::Key_Return);
    ValueEditor* editor = slider(SliderId::searchRadius).editor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->toolTip(), QStringLiteral("From 2 to 64 px"));
    EXPECT_EQ(state().settings(MapKind::ao).searchRadius, 30.25);
    press(Qt::Key_Escape);
    EXPECT_EQ(slider(SliderId::searchRadius).editor(), nullptr);
    EXPECT_EQ(state().settings(MapKind::ao).searchRadius, 30.25);

    // A percentage is typed in the slider's units: 45 % is a height strength of 0.45.
    typeInto(slider(SliderId::heightStrength), QStringLiteral("45%"));
    press(Qt::Key_Return);
    EXPECT_DOUBLE_EQ(state().settings(MapKind::ao).heightStrength, 0.45);
    EXPECT_EQ(slider(SliderId::heightStrength).valueText(), QStringLiteral("45%"));
    typeInto(slider(SliderId::searchRadius), QStringLiteral("12,5"));
    press(Qt::Key_Return);
    EXPECT_EQ(slider(SliderId::searchRadius).valueText(), QStringLiteral("12.5 px"));
    typeInto(slider(SliderId::searchRadius), QStringLiteral("9.1234"));
    press(Qt::Key_Return);
    EXPECT_EQ(slider(SliderId::searchRadius).valueText(), QStringLiteral("9.12 px"));
    slider(SliderId::searchRadius).setFocus();
    QTest::keyClick(&slider(SliderId::searchRadius), Qt::Key_Right);
    EXPECT_EQ(slider(SliderId::searchRadius).valueText(), QStringLiteral("10 px")) << "a step rounds again";
    const std::pair<const char*, std::optional<double>> texts[] = {
        {"12.5", 12.5}, {"12,5", 12.5}, {" 7 px", 7.0}, {"1e1", 10.0}, {"", std::nullopt}, {"x", std::nullopt}, {"inf", std::nullopt},
    };
    for (const auto& [text, expected] : texts) EXPECT_EQ(ValueEditor::parse(QString::fromUtf8(text), QStringLiteral(" px")), expected) << text;
}

}  // namespace
}  // namespace corvane::test
