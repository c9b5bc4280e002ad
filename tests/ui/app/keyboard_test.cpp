// The window without a mouse, followed as a screen reader follows it: the
// accessible object that has the keyboard focus, its role, name, value and state.

#include "tests/ui/app/page_fixture.h"

#include "codec/qt_text.h"

#include "ui/controls/map_chip.h"
#include "ui/panel/settings_panel.h"
#include "ui/theme/theme.h"

#include <QAccessible>
#include <QApplication>
#include <QCoreApplication>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <functional>

namespace corvane::test {
namespace {

class Keyboard : public PageTest {
protected:
    void SetUp() override {
        waitForFirstSource();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        page().panel().openButton().setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), &page().panel().openButton());
    }

    static QAccessibleInterface& focused() {
        QWidget* widget = QApplication::focusWidget();
        if (!widget) throw std::runtime_error("nothing has the focus");
        return *QAccessible::queryAccessibleInterface(widget);
    }
    static QString said(QAccessibleInterface& iface) { return iface.text(QAccessible::Name); }

    // Events run between keys, as between a user's key presses: rows shown or
    // hidden by the last key are laid out before the next one moves the focus.
    static void press(Qt::Key key) {
        QTest::keyClick(QApplication::focusWidget(), key);
        QCoreApplication::processEvents();
    }

    /// Whether the focused control stands inside the panel's visible rows (or outside the scrolling rows).
    bool inView() {
        SettingsPanel& panel = page().panel();
        QWidget* widget = QApplication::focusWidget();
        if (!panel.widget()->isAncestorOf(widget)) return true;
        const QRect shown(widget->mapTo(panel.viewport(), QPoint(0, 0)), widget->size());
        return panel.viewport()->rect().contains(shown);
    }

    /// Tabs on until the focus is on the object of `role` and `name`; false when not met in a round.
    bool tabTo(QAccessible::Role role, const QString& name) {
        for (int i = 0; i < 60; ++i) {
            press(Qt::Key_Tab);
            if (focused().role() == role && said(focused()) == name) {
                EXPECT_TRUE(inView()) << name.toStdString() << " has the focus out of view";
                return true;
            }
        }
        return false;
    }
};

// The panel is walked top to bottom, every control on the way, shown ones
// only; in the smallest window the rows scroll to show the one with the focus.
TEST_F(Keyboard, TabWalksThePanelInTheOrderItShowsIt) {
    window.resize(1024, 680);
    spin(50);
    SettingsPanel& panel = page().panel();
    ASSERT_GT(panel.verticalScrollBar()->maximum(), 0);
    QStringList walked{said(focused())};
    for (int i = 0; i < 60; ++i) {
        press(Qt::Key_Tab);
        if (QApplication::focusWidget() == &panel.openButton()) break;
        EXPECT_TRUE(inView()) << said(focused()).toStdString() << " has the focus out of view";
        walked << said(focused());
        if (said(focused()).isEmpty()) ADD_FAILURE() << "unnamed " << QApplication::focusWidget()->metaObject()->className();
    }
    // The rows of the ao kind, then the pinned section; export waits for a result and is skipped.
    const QStringList rows{"Open texture…", "Brick colour", "Brick height map", "Noise height map", "Fabric colour", "Fabric height map",
                            "AO", "Height", "Normal", "Bump", "Rough", "Cavity", "Custom", "Reset AO settings",
                            "Search radius", "Height strength", "AO intensity", "Reference quality", "Seamless / wrap edges",
                            "Invert source height", "Generate Ambient occlusion", "Generate all maps"};
    ASSERT_GE(walked.size(), rows.size());
    EXPECT_EQ(walked.mid(0, rows.size()), rows) << walked.join(u'|').toStdString();
}

TEST_F(Keyboard, ASessionSelectsAKindMovesASliderTogglesASwitchAndGenerates) {
    ASSERT_TRUE(tabTo(QAccessible::RadioButton, "Normal"));
    EXPECT_FALSE(focused().state().checked);
    press(Qt::Key_Space);
    EXPECT_EQ(state().kind(), MapKind::normal);
    EXPECT_TRUE(focused().state().checked);

    ASSERT_TRUE(tabTo(QAccessible::Slider, "Slope strength ×100"));
    const double before = state().settings(MapKind::normal).slopeStrength;
    EXPECT_EQ(focused().text(QAccessible::Value), QString::number(qRound(before * 100)) + "%");
    press(Qt::Key_PageUp);
    const double after = state().settings(MapKind::normal).slopeStrength;
    EXPECT_DOUBLE_EQ(after, before + 0.775);  // a tenth of 25..800 %
    EXPECT_EQ(focused().text(QAccessible::Value), QString::number(qRound(after * 100)) + "%");
    EXPECT_DOUBLE_EQ(focused().valueInterface()->currentValue().toDouble(), after * 100);

    ASSERT_TRUE(tabTo(QAccessible::CheckBox, "DirectX (Y−) green channel"));
    EXPECT_FALSE(focused().state().checked);
    press(Qt::Key_Space);
    EXPECT_TRUE(state().settings(MapKind::normal).directXGreen);
    EXPECT_TRUE(focused().state().checked);

    ASSERT_TRUE(tabTo(QAccessible::Button, "Generate Normal map"));
    press(Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return !worker->jobs.empty(); }));
    const BakeRequest job = readBakeJob(worker->jobs.front());
    EXPECT_EQ(job.kind, MapKind::normal);
    EXPECT_TRUE(job.settings.directXGreen);
    EXPECT_EQ(job.settings.slopeStrength, after);
}

// The six tiles are one group: the arrows move through their grid and select as they go.
TEST_F(Keyboard, ArrowsMoveAmongTheMapTilesAndSelect) {
    ASSERT_TRUE(tabTo(QAccessible::RadioButton, "AO"));
    const std::pair<Qt::Key, MapKind> steps[] = {{Qt::Key_Right, MapKind::height}, {Qt::Key_Down, MapKind::roughness},
                                                 {Qt::Key_Right, MapKind::cavity}, {Qt::Key_Right, MapKind::cavity},
                                                 {Qt::Key_Up, MapKind::normal},    {Qt::Key_Left, MapKind::height}};
    for (const auto& [key, kind] : steps) {
        press(key);
        EXPECT_EQ(state().kind(), kind);
        EXPECT_EQ(said(focused()), toQString(shortLabel(kind)));
        EXPECT_TRUE(focused().state().checked);
    }
}

// The ring shows where the keyboard is, in the theme's colour, and only there.
TEST_F(Keyboard, TheFocusedTileDrawsTheFocusRing) {
    MapChip& bump = page().panel().chip(MapKind::bump);
    const auto ringPixels = [&] {
        const QImage image = bump.grab().toImage().convertToFormat(QImage::Format_ARGB32);
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) count += image.pixel(x, y) == theme::focusRing;
        return count;
    };
    EXPECT_EQ(ringPixels(), 0);
    ASSERT_TRUE(tabTo(QAccessible::RadioButton, "Bump"));
    EXPECT_GT(ringPixels(), 2 * bump.width());
    press(Qt::Key_Tab);
    EXPECT_EQ(ringPixels(), 0);
}

// An assistive tool walking down from the window finds the pinned section's
// buttons, at every window size, as push buttons that press.
TEST_F(Keyboard, ThePinnedButtonsAreInTheAccessibilityTree) {
    const std::function<QAccessibleInterface*(QAccessibleInterface*, const QString&)> find =
        [&](QAccessibleInterface* node, const QString& name) -> QAccessibleInterface* {
        if (!node) return nullptr;
        if (node->role() == QAccessible::Button && node->text(QAccessible::Name) == name) return node;
        for (int i = 0; i < node->childCount(); ++i) {
            if (QAccessibleInterface* found = find(node->child(i), name)) return found;
        }
        return nullptr;
    };
    for (const QSize size : {QSize(1280, 800), QSize(1024, 680)}) {
        window.resize(size);
        spin(50);
        ASSERT_TRUE(page().panel().generateSectionPinned());
        QAccessibleInterface* root = QAccessible::queryAccessibleInterface(&window);
        for (const QString& name : {QStringLiteral("Generate Ambient occlusion"), QStringLiteral("Generate all maps"),
                                    QStringLiteral("Export Ambient occlusion · PNG"), QStringLiteral("Export all maps…")}) {
            QAccessibleInterface* button = find(root, name);
            ASSERT_NE(button, nullptr) << name.toStdString() << " at " << size.width();
            // Enabled, it presses; disabled (nothing to export yet) it says so.
            const bool enabled = !button->state().disabled;
            ASSERT_NE(button->actionInterface(), nullptr);
            EXPECT_EQ(button->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()), enabled);
            EXPECT_EQ(enabled, !name.startsWith(QStringLiteral("Export"))) << name.toStdString();
        }
    }
}

}  // namespace
}  // namespace corvane::test
