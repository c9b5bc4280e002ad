#include "tests/support/format_files.h"
#include "tests/support/test_images.h"
#include "tests/studio/studio_fixture.h"

#include "codec/image_decoder.h"
#include "codec/memory_budget.h"
#include "studio/example_assets.h"

#include <QGuiApplication>
#include <QSemaphore>

#include <sys/stat.h>

namespace corvane::test {
namespace {

class Loading : public StudioTest {};

// ARGB32 stores the alpha channel, so a translucent colour survives into the encoded PNG. The
// memory budget test relies on that when it counts four decoded bytes per pixel.
QImage filled(QSize size, QRgb colour) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

// The real assets, except that reading `held` waits until release().
class HeldAssets : public AssetStore {
public:
    // The gate starts with no permits, so the first read of `held` blocks until release() is
    // called, whichever thread reads it.
    HeldAssets(std::shared_ptr<AssetStore> real, QString held) : real_(std::move(real)), held_(std::move(held)) {}
    // Paths other than `held` go straight through. The wait ends after 20 seconds even without a
    // permit and the read then goes on, so a forgotten release() slows a test instead of hanging
    // it.
    QByteArray read(const QString& path) const override {
        if (path == held_) gate_.tryAcquire(1, 20000);
        return real_->read(path);
    }
    // Adds one permit, which lets one held read through; a second read of the same path would wait
    // again. Calling it before the read is fine, since the permit is kept.
    void release() { gate_.release(); }

private:
    std::shared_ptr<AssetStore> real_;
    QString held_;
    // Mutable because read() is const in the interface, yet taking a permit changes the semaphore.
    mutable QSemaphore gate_;
};

TEST_F(Loading, StartsWithTheInitialValues) {
    StudioPageState& s = state();
    EXPECT_FALSE(s.source().has_value());
    EXPECT_EQ(s.sourceName(), "No file loaded");
    EXPECT_EQ(s.sourceInfo(), "");
    EXPECT_EQ(s.status(), "Ready.");
    EXPECT_EQ(s.kind(), MapKind::ao);
    EXPECT_EQ(s.view(), StageView::source);
    EXPECT_FALSE(s.busy());
    EXPECT_FALSE(s.histogram());
    EXPECT_FALSE(s.litProgram().has_value());
    EXPECT_EQ(s.lightPos(), QPointF(300, 100));
    EXPECT_EQ(s.litFactorA(), 2.0);
    EXPECT_EQ(s.litFactorB(), 0.6);
    EXPECT_EQ(s.litFactorC(), 1.0);
    for (MapKind kind : kAllMapKinds) {
        EXPECT_EQ(s.settings(kind), MapSettings::defaults(kind));
        // Joined with ||, so a single leftover among the three is enough to fail the check for
        // that kind.
        EXPECT_FALSE(s.output(kind).result || s.output(kind).image || s.output(kind).pixels);
    }
}

// The studio keeps what its host's shader check answers; the check itself
// needs OpenGL and is the interface's (tested with the stage).
class AnsweringShaders : public ShaderLoader {
public:
    // `source` gives a program made of the asset's own bytes, `nothing` an empty optional, and
    // `failure` an exception, which covers the three ways a load can end.
    enum class Answer { source, nothing, failure };
    explicit AnsweringShaders(Answer answer) : answer_(answer) {}
    std::optional<LitProgram> load(const AssetStore& assets, const QString& path) override {
        // Recorded before the answer is chosen, so a load that throws or returns nothing still
        // leaves its path here.
        paths << path;
        if (answer_ == Answer::failure) throw std::runtime_error("the shader check failed");
        if (answer_ == Answer::nothing) return std::nullopt;
        return LitProgram{assets.read(path)};
    }
    QStringList paths;

private:
    Answer answer_;
};

TEST_F(Loading, FirstStartLoadsTheShaderAndTheFirstExample) {
    auto shaders = std::make_shared<AnsweringShaders>(AnsweringShaders::Answer::source);
    services.shaders = shaders;
    waitFor(state().boot());
    // The whole list is compared, so a status announced for the shader, or any extra step in
    // between, would fail here.
    EXPECT_EQ(statuses, (QStringList{"Loading Example · brick colour…", "Texture loaded. Ready to generate."}));
    // The name used at boot has a small b, while the example's button name, checked further down,
    // is "Brick colour".
    EXPECT_EQ(state().sourceName(), "Example · brick colour");
    EXPECT_EQ(state().sourceInfo(), "1024 × 1024 px");
    EXPECT_EQ(state().view(), StageView::source);
    ASSERT_TRUE(state().histogram());
    // The histogram is scaled to its tallest bar, which must come out at exactly 100.
    EXPECT_EQ(*std::max_element(state().histogram()->begin(), state().histogram()->end()), 100);
    EXPECT_EQ(shaders->paths, QStringList{"shaders/lit_preview.frag"});
    ASSERT_TRUE(state().litProgram().has_value());
    EXPECT_EQ(state().litProgram()->fragmentSource, services.assets->read("shaders/lit_preview.frag"));
}

// A shader that does not build, or a check that fails, leaves the program absent and the start goes on.
TEST_F(Loading, AShaderThatDoesNotBuildIsSwallowedAtStart) {
    for (auto answer : {AnsweringShaders::Answer::nothing, AnsweringShaders::Answer::failure}) {
        services.shaders = std::make_shared<AnsweringShaders>(answer);
        // A fresh page for each answer, built after the loader is replaced, so that no program or
        // status carries over from the round before.
        StudioPageState page(services);
        waitFor(page.boot());
        EXPECT_FALSE(page.litProgram().has_value());
        EXPECT_EQ(page.status(), "Texture loaded. Ready to generate.");
    }
}

TEST_F(Loading, EveryExampleLoadsUnderItsButtonName) {
    for (const ExampleAsset& example : exampleAssets()) {
        waitFor(state().loadAsset(QString::fromUtf8(example.path), example.displayName()));
        EXPECT_EQ(state().sourceName(), example.displayName());
        EXPECT_EQ(state().sourceInfo(), "1024 × 1024 px");
    }
    // These two lines pin positions as well as texts: moving the first or third entry of the
    // example table breaks them.
    EXPECT_EQ(exampleAssets()[0].displayName(), "Example · Brick colour");
    EXPECT_EQ(exampleAssets()[2].buttonText(), "Noise height map");
}

TEST_F(Loading, PickedFileIsNamedByItsFileName) {
    const QString path = writeImage("one pixel.png", encodeWithQt(QImage(1, 1, QImage::Format_RGB32)));
    dialogs->openAnswers.push_back(ScriptedDialogs::chosen(path));
    waitFor(state().pickFile());
    EXPECT_EQ(statuses, (QStringList{"Loading one pixel.png…", "Texture loaded. Ready to generate."}));
    EXPECT_EQ(state().sourceName(), "one pixel.png");
    EXPECT_EQ(state().sourceInfo(), "1 × 1 px");
}

// A TGA without the 2.0 footer has no signature: the window hands the codec
// the file's name, as the command-line baker does, and both read the same pixels.
TEST_F(Loading, AnOlderTgaLoadsByItsNameAsInTheBaker) {
    // The sides differ, so a reader that swapped width and height would be caught by the size
    // text.
    const Pixels pixels = patternPixels(5, 3);
    const QString path = writeImage("old.tga", tgaFile(pixels, 5, 3, {}));
    dialogs->openAnswers.push_back(ScriptedDialogs::chosen(path));
    waitFor(state().pickFile());
    ASSERT_EQ(state().status(), "Texture loaded. Ready to generate.");
    EXPECT_EQ(state().sourceInfo(), "5 × 3 px");
    EXPECT_EQ(state().source()->rgba.toVector(), pixels);
    EXPECT_EQ(state().source()->rgba.toVector(), decodeImageFile(path).rgba.toVector());
}

TEST_F(Loading, CancelledOpenDialogChangesNothing) {
    loadBrick();
    // Counted after the brick has loaded, so any announcement made by the cancelled dialog shows
    // as a difference.
    const int before = announcements;
    dialogs->openAnswers.push_back(ScriptedDialogs::cancelled());
    waitFor(state().pickFile());
    EXPECT_EQ(announcements, before);
    EXPECT_EQ(state().status(), "Texture loaded. Ready to generate.");
}

// A failed load says so and keeps everything the user had.
TEST_F(Loading, FailedLoadsReportTheReasonAndKeepThePreviousSource) {
    loadBrick();
    bake(false);
    // A QImage copy shares its pixel buffer, so this keeps the old buffer alive for the pointer
    // comparison at the end.
    const QImage shown = state().source()->image;
    struct Case {
        const char* fileName;
        QByteArray bytes;
        const char* expectedStatus;
    };
    const Case cases[] = {
        {"corrupt.png", QByteArrayLiteral("\x89PNG\r\n\x1a\n garbage"), "Could not load corrupt.png: unsupported or corrupt image"},
        // The window reads sources with the same checks as the command line.
        {"cut.bmp", noiseImage(16, 16, 3, "bmp").left(400), "Could not load cut.bmp: truncated or corrupt image"},
        {"logo.svg", nestedUseSvg(3), "Could not load logo.svg: vector images are not supported; export a raster image"},
        {"empty.gif", QByteArray(), "Could not load empty.gif: unsupported or corrupt image"},
    };
    for (const Case& c : cases) {
        dialogs->openAnswers.push_back(ScriptedDialogs::chosen(writeImage(c.fileName, c.bytes)));
        waitFor(state().pickFile());
        // Only the start is compared, leaving room for detail after the reason; the full status is
        // printed on a mismatch.
        EXPECT_TRUE(state().status().startsWith(c.expectedStatus)) << state().status().toStdString();
    }
    dialogs->openAnswers.push_back(ScriptedDialogs::chosen(tempPath("gone.png")));
    waitFor(state().pickFile());
    EXPECT_TRUE(state().status().startsWith("Could not load gone.png: ")) << state().status().toStdString();

    // A FIFO nobody writes to would hold the read forever.
    const QString fifo = tempPath("pipe.png");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    dialogs->openAnswers.push_back(ScriptedDialogs::chosen(fifo));
    waitFor(state().pickFile());
    EXPECT_EQ(state().status(), "Could not load pipe.png: not a regular file");

    waitFor(state().loadAsset("assets/examples/2d/missing.png", "Example · Missing"));
    EXPECT_EQ(state().status(), "Could not load Example · Missing: no such asset: assets/examples/2d/missing.png");

    EXPECT_EQ(state().sourceName(), "Example · Brick colour");
    // Compares addresses, not pixels: the page must still hold the very same buffer, so even an
    // identical picture decoded again would fail.
    EXPECT_TRUE(state().source()->image.constBits() == shown.constBits());
    EXPECT_TRUE(state().hasResult(MapKind::ao));
    EXPECT_EQ(state().view(), StageView::map);
}

// Of two loads started close together, the one asked for last wins, even when
// the earlier one finishes later; the earlier one's outcome is dropped unseen.
TEST_F(Loading, OnlyTheLatestLoadIsAdopted) {
    // The held load would succeed in the first round and fail in the second, so both a late source
    // and a late error message must be dropped.
    for (const char* earlier : {"assets/examples/2d/fabric_colour.png", "assets/examples/2d/missing.png"}) {
        SCOPED_TRACE(earlier);
        auto assets = std::make_shared<HeldAssets>(services.assets, QString::fromUtf8(earlier));
        services.assets = assets;
        StudioPageState page(services);
        // Stays blocked in its read while the next load is started and finishes, which fixes the
        // order without relying on timing.
        QFuture<void> first = page.loadAsset(QString::fromUtf8(earlier), QStringLiteral("Example · Earlier"));
        waitFor(page.loadAsset("assets/examples/2d/noise_heightmap.png", "Example · Noise height map"));
        const QImage adopted = page.source()->image;
        assets->release();
        // The checks below mean something only once the overtaken load has really ended, so it is
        // released and waited for first.
        waitFor(first);
        EXPECT_EQ(page.sourceName(), "Example · Noise height map");
        // Copies of a QImage share a cache key and a newly decoded one gets another, so equal keys
        // show that the source was not replaced.
        EXPECT_EQ(page.source()->image.cacheKey(), adopted.cacheKey());
        EXPECT_EQ(page.status(), "Texture loaded. Ready to generate.");
        // Puts the plain store back, so the next round does not wrap this round's held one.
        services.assets = defaultStudioServices(dialogs).assets;
    }
}

// The window keeps every kind's result and map beside the source, so a source
// that fits one bake but not six kept maps is refused before it is decoded.
TEST_F(Loading, ASourceIsRefusedWhenSixKeptMapsWouldNotFit) {
    std::uint64_t available = 0;
    // `available` is captured by reference, so the test can change the limit between loads while
    // the page keeps the same service.
    services.memoryBudget = [&available](std::uint64_t kept) { return MemoryBudget{available, kept}; };
    const QString path = writeImage("wide.png", encodeWithQt(filled(QSize(64, 32), qRgba(90, 120, 30, 200))));
    constexpr std::uint64_t decoderBytesPerPixel = 4;  // Qt decodes this PNG as ARGB32

    // One byte short of the need. The image has 64 × 32 = 2048 pixels, so the decoder's share
    // alone is 2048 × 4 = 8192 bytes, with the kept maps counted on top.
    available = bakeMemoryNeeded(64, 32, decoderBytesPerPixel, kStudioKeptBytesPerPixel) - 1;  // a bake fits, six maps do not
    dialogs->openAnswers.push_back(ScriptedDialogs::chosen(path));
    waitFor(state().pickFile());
    EXPECT_TRUE(state().status().startsWith("Could not load wide.png: image too large to bake: 64 × 32 px needs "))
        << state().status().toStdString();
    EXPECT_FALSE(state().source().has_value());

    // Exactly the needed amount is accepted, so the limit is inclusive.
    available = bakeMemoryNeeded(64, 32, decoderBytesPerPixel, kStudioKeptBytesPerPixel);
    dialogs->openAnswers.push_back(ScriptedDialogs::chosen(path));
    waitFor(state().pickFile());
    EXPECT_EQ(state().status(), "Texture loaded. Ready to generate.");
}

TEST_F(Loading, AnimatedGifLoadsItsFirstFrame) {
    const std::vector<QRgb> palette{qRgb(255, 0, 0), qRgb(0, 0, 255), qRgb(0, 255, 0), qRgb(0, 0, 0)};
    // Two frames of 2 × 1 pixels given as palette indices: the first is all red, the second all
    // blue. Reading the wrong frame would give 0, 0, 255, 255 for each pixel.
    const QByteArray gif = animatedGif(2, 1, palette, {{0, 0}, {1, 1}});
    dialogs->openAnswers.push_back(ScriptedDialogs::chosen(writeImage("anim.gif", gif)));
    waitFor(state().pickFile());
    ASSERT_TRUE(state().source().has_value());
    const Bytes& rgba = state().source()->rgba;
    EXPECT_EQ(rgba.toVector(), (std::vector<std::uint8_t>{255, 0, 0, 255, 255, 0, 0, 255}));
}

// Source pixels are read exactly as the command-line baker reads a file: premultiplied RGBA8.
TEST_F(Loading, SourcePixelsArePremultipliedRgba) {
    QImage straight(1, 1, QImage::Format_RGBA8888);
    straight.setPixelColor(0, 0, QColor(200, 100, 50, 128));
    dialogs->openAnswers.push_back(ScriptedDialogs::chosen(writeImage("alpha.png", encodeWithQt(straight))));
    waitFor(state().pickFile());
    const auto px = state().source()->rgba.toVector();
    // Stops here on a wrong size, since the lines below index four bytes.
    ASSERT_EQ(px.size(), 4u);
    EXPECT_EQ(px[3], 128);
    // Each channel is multiplied by 128 / 255: 200 becomes about 100.4, 100 about 50.2 and 50
    // about 25.1. The tolerance of 1 allows for rounding either way.
    EXPECT_NEAR(px[0], 100, 1);
    EXPECT_NEAR(px[1], 50, 1);
    EXPECT_NEAR(px[2], 25, 1);
}

TEST_F(Loading, ANewSourceClearsEveryMapAndKeepsKindAndSettings) {
    loadBrick();
    bake(true);
    state().selectKind(MapKind::normal);
    state().setNumber(&MapSettings::blurRadius, 7.5);
    // Taken before the new source loads, because that load drops the page's maps.
    const QImage oldMap = state().output(MapKind::normal).image->image;
    const Histogram oldHistogram = state().histogram();
    waitFor(state().loadAsset("assets/examples/2d/noise_heightmap.png", "Example · Noise height map"));
    EXPECT_NE(state().histogram(), oldHistogram);  // a new array, so views repaint its bars
    for (MapKind kind : kAllMapKinds) {
        EXPECT_FALSE(state().output(kind).result || state().output(kind).image || state().output(kind).pixels) << name(kind);
    }
    EXPECT_EQ(state().view(), StageView::source);
    EXPECT_EQ(state().kind(), MapKind::normal);
    EXPECT_EQ(state().settings(MapKind::normal).blurRadius, 7.5);
    EXPECT_EQ(state().status(), "Texture loaded. Ready to generate.");
    EXPECT_FALSE(oldMap.isNull());  // the test's own copy; the state dropped its reference
}

}  // namespace
}  // namespace corvane::test
