// What the stage area shows: the view transitions, the caption, the
// placeholders, the strip, and images fitted over the checkerboard.

#include "tests/ui/stage/stage_fixture.h"
#include "ui/stage/lit/lit_preview.h"
#include "ui/stage/map_strip.h"
#include "ui/stage/map_thumb.h"
#include "ui/stage/stage_surface.h"
#include "ui/stage/stage_tab.h"

#include <QAccessible>
#include <QBuffer>
#include <QCoreApplication>
#include <QLabel>
#include <QPainter>

namespace corvane::test {
namespace {

using Content = stage::StageContent::Kind;

class StageViews : public StageTest {
protected:
    QString caption() { return area().findChild<QLabel*>()->text(); }

    /// Opens an image file of `size` through the open dialog and waits for it.
    void openImage(QSize size, QColor colour) {
        QImage image(size, QImage::Format_RGBA8888);
        image.fill(colour);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        dialogs->openAnswers.push_back(ScriptedDialogs::chosen(writeImage(QStringLiteral("picture.png"), png)));
        waitFor(state().pickFile());
        ASSERT_EQ(state().source()->image.size(), size);
    }
};

TEST_F(StageViews, BeforeAnySourceEverythingIsEmpty) {
    area();
    EXPECT_EQ(caption(), "Input");
    EXPECT_EQ(surface().content().kind, Content::text);
    EXPECT_EQ(surface().content().text, "Load a texture or an example");
    for (MapKind kind : kAllMapKinds) {
        EXPECT_TRUE(thumb(kind).image().isNull());
        EXPECT_EQ(thumb(kind).isSelected(), kind == MapKind::ao);
    }
    EXPECT_FALSE(litTab().isSelected());
}

// Every change of the view, made by the actions a user takes, in one session.
TEST_F(StageViews, ViewTransitionsRowByRow) {
    struct Row {
        const char* event;
        std::function<void()> act;
        StageView expected;
    };
    boot();
    const std::vector<Row> rows = {
        {"the page starts", [] {}, StageView::source},
        {"tab from source", [&] { tap(litTab()); }, StageView::lit},
        {"tab from lit, nothing baked", [&] { tap(litTab()); }, StageView::map},
        {"tab from map", [&] { tap(litTab()); }, StageView::lit},
        {"select an unbaked kind in lit", [&] { tap(thumb(MapKind::height)); }, StageView::lit},
        {"bake the selected kind alone in lit", [&] { bake(false); }, StageView::lit},
        {"tab from lit", [&] { tap(litTab()); }, StageView::map},
        {"select an unbaked kind in map", [&] { tap(thumb(MapKind::normal)); }, StageView::map},
        {"bake the selected kind alone in map", [&] { bake(false); }, StageView::map},
        {"a new source", [&] { waitFor(state().loadAsset("assets/examples/2d/noise_heightmap.png", "noise")); }, StageView::source},
        {"select an unbaked kind in source", [&] { tap(thumb(MapKind::bump)); }, StageView::source},
        {"bake the selected kind alone in source", [&] { bake(false); }, StageView::map},
        {"tab to lit", [&] { tap(litTab()); }, StageView::lit},
        {"select a baked kind from lit", [&] { tap(thumb(MapKind::bump)); }, StageView::map},
        {"tab to lit again", [&] { tap(litTab()); }, StageView::lit},
        {"bake all from lit", [&] { bake(true); }, StageView::map},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.event);
        row.act();
        ASSERT_EQ(state().view(), row.expected);
        EXPECT_EQ(litTab().isSelected(), row.expected == StageView::lit);
        const Content shown = surface().content().kind;
        EXPECT_EQ(shown == Content::lit, row.expected == StageView::lit);
        EXPECT_EQ(surface().litPreview()->isVisible(), row.expected == StageView::lit);
        // The selection is highlighted in every view, and a screen reader hears the same.
        for (MapKind kind : kAllMapKinds) EXPECT_EQ(thumb(kind).isSelected(), kind == state().kind());
        QAccessibleInterface* tab = QAccessible::queryAccessibleInterface(&litTab());
        EXPECT_EQ(tab->role(), QAccessible::PageTab);
        EXPECT_EQ(tab->state().selected, row.expected == StageView::lit);
        QAccessibleInterface* tile = QAccessible::queryAccessibleInterface(&thumb(state().kind()));
        EXPECT_EQ(tile->role(), QAccessible::RadioButton);
        EXPECT_TRUE(tile->state().selected);
        EXPECT_EQ(tile->text(QAccessible::Description), state().hasResult(state().kind()) ? "Ready" : "Not generated");
    }
}

TEST_F(StageViews, CaptionFollowsViewAndKindOnly) {
    area();
    EXPECT_EQ(caption(), "Input");
    boot();
    EXPECT_EQ(caption(), "Source · 1024 × 1024 px");
    state().setView(StageView::lit);
    EXPECT_EQ(caption(), "Lit material preview · click or drag to move the light");

    struct Row {
        MapKind kind;
        const char* caption;
    };
    const Row rows[] = {
        {MapKind::ao, "Ambient occlusion · White = exposed · Black = occluded"},
        {MapKind::height, "Height map · White = raised · Black = recessed"},
        {MapKind::normal, "Normal map · Tangent-space RGB · OpenGL Y+"},
        {MapKind::bump, "Bump map · Grayscale height for bump mapping"},
        {MapKind::roughness, "Roughness · Stylised estimate · dark = polished"},
        {MapKind::cavity, "Cavity / AO · Crevices dark · edges light"},
    };
    state().setView(StageView::map);
    for (const Row& row : rows) {
        state().selectKind(row.kind);
        EXPECT_EQ(caption(), row.caption);
    }
    // Baked or not, the caption is the same.
    state().selectKind(MapKind::cavity);
    bake(false);
    EXPECT_EQ(caption(), "Cavity / AO · Crevices dark · edges light");

    // The normal map's caption names the green channel's sense: the switch's
    // before the first bake, the shown map's after it.
    state().selectKind(MapKind::normal);
    state().setTruth(&MapSettings::directXGreen, true);
    EXPECT_EQ(caption(), "Normal map · Tangent-space RGB · DirectX Y−");
    bake(false);
    EXPECT_EQ(caption(), "Normal map · Tangent-space RGB · DirectX Y−");
    state().setTruth(&MapSettings::directXGreen, false);
    EXPECT_EQ(caption(), "Normal map · Tangent-space RGB · DirectX Y−");
    bake(false);
    EXPECT_EQ(caption(), "Normal map · Tangent-space RGB · OpenGL Y+");
}

TEST_F(StageViews, LongCaptionWrapsAndTheStageGivesWay) {
    boot();
    state().setView(StageView::view3d);
    QLabel* label = area().findChild<QLabel*>();
    const int oneLine = label->height();
    const int stageHeight = surface().height();
    area().resize(300, 700);
    QCoreApplication::processEvents();
    EXPECT_GT(label->height(), oneLine);
    EXPECT_EQ(surface().height(), stageHeight - (label->height() - oneLine));
}

TEST_F(StageViews, MapPlaceholderNamesTheSelectedKind) {
    boot();
    state().selectKind(MapKind::cavity);
    state().setView(StageView::map);
    EXPECT_EQ(surface().content().kind, Content::text);
    EXPECT_EQ(surface().content().text, "Generate Cavity / AO to see the map");
    EXPECT_EQ(caption(), "Cavity / AO · Crevices dark · edges light");
    bake(false);
    EXPECT_EQ(surface().content().kind, Content::image);
    EXPECT_EQ(surface().content().image.cacheKey(), mapImage(MapKind::cavity).cacheKey());
}

// The strip: six equal tiles 86 high, 10 from the top, 8 apart, and the two
// tabs at their natural sizes at the right, 8 apart, centred in the 108-pixel
// strip; it keeps the stage's 16-pixel margins, so the two line up.
TEST_F(StageViews, StripGeometry) {
    area(QSize(1000, 700));
    EXPECT_EQ(strip().height(), 108);
    EXPECT_EQ(strip().width(), 1000 - 2 * 16);
    EXPECT_EQ(strip().geometry().left(), 16);
    const QRect tab = litTab().geometry();
    const QRect tab3d = strip().view3dTab()->geometry();
    EXPECT_EQ(tab.size(), litTab().sizeHint());
    EXPECT_EQ(tab3d.size(), strip().view3dTab()->sizeHint());
    EXPECT_EQ(tab3d.right(), strip().width() - 1);
    EXPECT_EQ(tab.right() + 1 + 8, tab3d.left());
    EXPECT_LE(std::abs((tab.top() + tab.bottom()) - 107), 1);
    EXPECT_LE(std::abs((tab3d.top() + tab3d.bottom()) - 107), 1);
    int left = 0;
    for (MapKind kind : kAllMapKinds) {
        const QRect tile = thumb(kind).geometry();
        EXPECT_EQ(tile.top(), 10);
        EXPECT_EQ(tile.height(), 86);
        EXPECT_EQ(tile.left(), left);
        EXPECT_LE(std::abs(tile.width() - thumb(MapKind::ao).width()), 1);
        left = tile.right() + 1 + 8;
    }
    EXPECT_EQ(left, tab.left());  // the last gap before the tab is 8 as well
    // The stage keeps 16 pixels to either side.
    EXPECT_EQ(surface().geometry().left(), 16);
    EXPECT_EQ(surface().geometry().right(), 1000 - 16 - 1);
    EXPECT_EQ(surface().geometry().top(), 108);
}

TEST_F(StageViews, TappingThumbnails) {
    boot();
    state().selectKind(MapKind::height);
    bake(false);
    ASSERT_EQ(state().view(), StageView::map);
    state().setView(StageView::source);

    tap(thumb(MapKind::roughness));  // not baked: selects only
    EXPECT_EQ(state().kind(), MapKind::roughness);
    EXPECT_EQ(state().view(), StageView::source);
    EXPECT_TRUE(thumb(MapKind::roughness).isSelected());
    EXPECT_FALSE(thumb(MapKind::height).isSelected());
    EXPECT_TRUE(thumb(MapKind::roughness).image().isNull());

    tap(thumb(MapKind::height));  // baked: shows its map
    EXPECT_EQ(state().view(), StageView::map);
    EXPECT_EQ(thumb(MapKind::height).image().cacheKey(), mapImage(MapKind::height).cacheKey());
    EXPECT_EQ(surface().content().image.cacheKey(), mapImage(MapKind::height).cacheKey());
}

// A map is on show the moment the state holds it: a thumbnail or the stage
// never shows an empty well for a kind that has a result, even while the
// smooth copy of a large map is still being made.
TEST_F(StageViews, AMapIsOnShowTheMomentItIsInstalled) {
    boot();
    int checks = 0;
    QObject::connect(&state(), &StudioPageState::changed, &area(), [&] {
        for (MapKind kind : kAllMapKinds) {
            if (!state().hasResult(kind)) continue;
            ++checks;
            EXPECT_FALSE(thumb(kind).picture().picture().isNull()) << name(kind) << "'s thumbnail is empty";
        }
        if (state().view() == StageView::map && state().hasResult(state().kind())) {
            EXPECT_FALSE(surface().picture().picture().isNull()) << "the stage is empty";
        }
    });
    bake(false);                      // the first map of a kind
    ASSERT_EQ(state().view(), StageView::map);
    state().setNumber(&MapSettings::searchRadius, 8);
    bake(false);                      // a new map in place of a shown one
    bake(true);
    EXPECT_GT(checks, 6);
}

// Baking all kinds fills the thumbnails one by one, in kind order, and the
// view turns to the map only after the last.
TEST_F(StageViews, ThumbnailsFillOneByOneDuringBakeOfAll) {
    boot();
    std::vector<int> filled;
    std::vector<StageView> views;
    QObject::connect(&state(), &StudioPageState::changed, &area(), [&] {
        int count = 0;
        for (MapKind kind : kAllMapKinds) {
            if (thumb(kind).image().isNull()) break;
            EXPECT_EQ(thumb(kind).image().cacheKey(), mapImage(kind).cacheKey());
            ++count;
        }
        for (MapKind kind : kAllMapKinds) {
            if (index(kind) >= count) {
                EXPECT_TRUE(thumb(kind).image().isNull()) << "a thumbnail filled out of order";
            }
        }
        if (filled.empty() || filled.back() != count) {
            filled.push_back(count);
            views.push_back(state().view());
        }
    });
    bake(true);
    EXPECT_EQ(filled, (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
    for (std::size_t i = 0; i + 1 < views.size(); ++i) EXPECT_EQ(views[i], StageView::source) << "after " << filled[i] << " maps";
    EXPECT_EQ(state().view(), StageView::map);
    for (MapKind kind : kAllMapKinds) EXPECT_TRUE(spinUntil([&] { return thumb(kind).picture().isFinal(); }));
}

// The checkerboard: 8-pixel squares from the stage's top-left corner, the
// first one light; the outline around it.
TEST_F(StageViews, CheckerboardAndOutline) {
    area();
    const QImage shot = surface().grab().toImage();
    const QRgb light = 0xFF171C25;
    const QRgb base = 0xFF12161E;
    EXPECT_EQ(shot.pixel(20, 4), light);   // column 2, row 0
    EXPECT_EQ(shot.pixel(28, 4), base);    // column 3
    EXPECT_EQ(shot.pixel(20, 12), base);   // column 2, row 1
    EXPECT_EQ(shot.pixel(4, 20), light);   // column 0, row 2
    EXPECT_EQ(shot.pixel(300, 0), 0xFF262E3A);  // the outline
    EXPECT_EQ(shot.pixel(0, 300), 0xFF262E3A);
    EXPECT_NE(shot.pixel(0, 0), 0xFF262E3A);    // outside the rounded corner
}

// The image display rule: uniformly scaled to the largest size inside a
// 24-pixel margin, centred, enlarged as well as reduced, drawn over the checkerboard.
TEST_F(StageViews, ImagesFitInsideTheMarginCentred) {
    area();
    struct Row {
        QSize size;
        const char* what;
    };
    const Row rows[] = {{{1024, 1024}, "square, reduced"}, {{64, 16}, "wide, enlarged"}, {{12, 300}, "tall"}};
    const QColor colour(200, 40, 90);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        openImage(row.size, colour);
        waitForStagePicture();
        const QImage shot = surface().grab().toImage();
        QRect painted;
        for (int y = 0; y < shot.height(); ++y) {
            for (int x = 0; x < shot.width(); ++x) {
                if (shot.pixel(x, y) == colour.rgb()) painted |= QRect(x, y, 1, 1);
            }
        }
        const QRectF box = QRectF(surface().rect()).adjusted(24, 24, -24, -24);
        const double scale = std::min(box.width() / row.size.width(), box.height() / row.size.height());
        const QSizeF expected = QSizeF(row.size) * scale;
        EXPECT_NEAR(painted.width(), expected.width(), 1.0);
        EXPECT_NEAR(painted.height(), expected.height(), 1.0);
        EXPECT_NEAR(QRectF(painted).center().x(), box.center().x(), 1.0);
        EXPECT_NEAR(QRectF(painted).center().y(), box.center().y(), 1.0);
        EXPECT_GE(painted.left(), 24);
        EXPECT_GE(painted.top(), 24);
        // Around the image, the checkerboard.
        EXPECT_EQ(shot.pixel(4, 20), 0xFF171C25);
    }
}

}  // namespace
}  // namespace corvane::test
