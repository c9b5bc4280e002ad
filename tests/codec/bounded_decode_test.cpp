// Files whose header claims far more than they hold, or that make a
// decoder's own bookkeeping explode, are refused before the decoder works
// for them; Qt's bare "Unable to read image data" gets the same lead as the
// other refusals; the float rule covers alpha as well as colour.
#include "codec/codec_error.h"
#include "codec/image_decoder.h"
#include "codec/image_formats.h"
#include "tests/support/format_files.h"
#include "tests/support/test_images.h"

#include <QBuffer>
#include <QFile>
#include <QFloat16>
#include <QImageWriter>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sys/resource.h>

namespace corvane {
namespace {

QString reasonOf(const std::function<void()>& decode) {
    try {
        decode();
    } catch (const CodecError& e) {
        return e.reason();
    }
    return QStringLiteral("(decoded)");
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif

std::uint64_t addressSpaceInUse() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmSize:")) return line.mid(7).trimmed().split(' ').first().toULongLong() * 1024;
    }
    return 0;
}

TEST(CodecBounds, APicClaimingMoreRowsThanItsBytesIsRefusedBeforeItsBuffer) {
    // 16000 × 16000 in 270 bytes: the decoder would make and fill a 1 GB
    // buffer before finding the file short.
    if (kAddressSanitizer) GTEST_SKIP() << "an address-space limit cannot be tried under AddressSanitizer";
    const QByteArray pic = test::picWithClaimedSize(test::picFile(test::patternPixels(3, 2), 3, 2), 16000, 16000);
    ASSERT_LT(pic.size(), 300);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_AS, &saved), 0);
    const rlimit limit{static_cast<rlim_t>(addressSpaceInUse() + (512ull << 20)), saved.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_AS, &limit), 0);
    const QString reason = reasonOf([&] { decodeImageBytes(pic, MemoryBudget{64ull << 30, 0}); });
    setrlimit(RLIMIT_AS, &saved);
    EXPECT_EQ(reason, QStringLiteral("truncated or corrupt image"));
    // Whole files of each packet kind still load.
    EXPECT_EQ(decodeImageBytes(test::picFile(test::patternPixels(40, 30), 40, 30)).width, 40);
}

TEST(CodecBounds, APngChunkClaimingMoreThanTheFileIsRefusedBeforeAnyBuffer) {
    // A tiny PNG whose text chunk claims 1 GiB: the readers would allocate
    // the claim before finding the file short.
    if (kAddressSanitizer) GTEST_SKIP() << "an address-space limit cannot be tried under AddressSanitizer";
    const QByteArray whole = test::noisePng(4, 4, 4);
    QByteArray claim = whole.left(33);                       // signature and IHDR
    claim.append(QByteArray("\x40\x00\x00\x00tEXtComment\0x", 15));  // 1 GiB claimed, 7 bytes there
    claim.append(whole.mid(33));                             // the pixels and IEND after it
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_AS, &saved), 0);
    const rlimit limit{static_cast<rlim_t>(addressSpaceInUse() + (512ull << 20)), saved.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_AS, &limit), 0);
    const QString reason = reasonOf([&] { decodeImageBytes(claim, MemoryBudget{64ull << 30, 0}); });
    const QString cut = reasonOf([&] { decodeImageBytes(whole.left(whole.size() - 20), MemoryBudget{64ull << 30, 0}); });
    setrlimit(RLIMIT_AS, &saved);
    EXPECT_EQ(reason, QStringLiteral("truncated or corrupt image"));
    EXPECT_EQ(cut, QStringLiteral("truncated or corrupt image"));
    EXPECT_EQ(decodeImageBytes(whole).width, 4);
}

TEST(CodecBounds, AJpegOfThousandsOfEmptySegmentsIsRefusedBeforeLibjpegReadsIt) {
    // libjpeg's time grows with the square of the saved segments (60,000
    // take most of a minute); real files carry a few dozen.
    const QByteArray jpeg = test::noiseImage(8, 8, 3, "jpg");
    const auto withSegments = [&](int count) {
        QByteArray segments;
        for (int i = 0; i < count; ++i) segments.append("\xFF\xE1\x00\x02", 4);  // empty APP1
        return QByteArray(jpeg).insert(2, segments);
    };
    EXPECT_EQ(decodeImageBytes(withSegments(990)).width, 8);  // beside the writer's own JFIF segment
    EXPECT_EQ(reasonOf([&] { decodeImageBytes(withSegments(1001)); }),
              QStringLiteral("unsupported or corrupt image: more than 1000 marker segments before the picture"));
    EXPECT_TRUE(reasonOf([&] { decodeImageBytes(withSegments(60000)); }).startsWith(QStringLiteral("unsupported")));
}

TEST(CodecBounds, QtsBareReadFailureLeadsWithTheCommonReasonAndTheFormats) {
    // Whole, its chunks all there, but the compressed pixels damaged halfway.
    QByteArray png = test::noisePng(64, 64, 4);
    for (qsizetype i = png.size() / 2; i < png.size() / 2 + 64; ++i) png[i] = static_cast<char>(png[i] ^ 0x5a);
    const QString reason = reasonOf([&] { decodeImageBytes(png); });
    EXPECT_EQ(reason, QStringLiteral("unsupported or corrupt image (Unable to read image data; formats read: ") +
                          readableImageFormatNames() + u')');
}

TEST(CodecFloatData, TheFloatRuleCoversAlphaBeforePremultiplying) {
    // Half floats as a float TIFF holds them; an alpha of +inf is 1 by the
    // rule, where a conversion through premultiplied values makes NaN of it.
    struct Case {
        const char* name;
        float rgba[4];
        test::Pixels expected;
    };
    const Case cases[] = {
        {"alpha +inf", {0.27f, 0.486f, 0.0157f, INFINITY}, {69, 124, 4, 255}},
        {"alpha above 1", {1.0f, 0.5f, 0.0f, 3.5f}, {255, 128, 0, 255}},
        {"alpha one half", {1.0f, 0.5f, 0.25f, 0.5f}, {128, 64, 32, 128}},
        {"alpha NaN", {1.0f, 0.5f, 0.25f, NAN}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage half(1, 1, QImage::Format_RGBA16FPx4);
        auto* samples = reinterpret_cast<qfloat16*>(half.bits());
        for (int i = 0; i < 4; ++i) samples[i] = qfloat16(c.rgba[i]);
        QByteArray tiff;
        QBuffer buffer(&tiff);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(QImageWriter(&buffer, "tiff").write(half));
        EXPECT_EQ(decodeImageBytes(tiff).rgba.toVector(), c.expected);
    }
}

}  // namespace
}  // namespace corvane
