/*
 * Checks the codec's table of readable image formats: the file extensions and display names it
 * offers, and that each entry assigned to Qt has a Qt reader available at run time.
 */
#include "codec/image_formats.h"

#include <QImageReader>

#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(CodecFormats, ListsTheTextureFormatsAndNothingTheCodecRefuses) {
    const QStringList extensions = readableImageExtensions();
    for (const char* expected : {"png", "jpg", "jpeg", "bmp", "gif", "tga", "psd", "hdr", "pic"}) {
        EXPECT_TRUE(extensions.contains(QLatin1String(expected))) << expected;
    }
    for (const char* refused : {"svg", "svgz", "mng"}) EXPECT_FALSE(extensions.contains(QLatin1String(refused))) << refused;
    // removeDuplicates returns how many entries it dropped, so zero means no extension is listed
    // twice; it changes a list, so it runs on a copy.
    EXPECT_EQ(QStringList(extensions).removeDuplicates(), 0);
    EXPECT_TRUE(readableImageFormatNames().startsWith(QStringLiteral("PNG, JPEG, TGA, PSD")));

    // Every format said to come from Qt has a reader in this process.
    const QList<QByteArray> qtReaders = QImageReader::supportedImageFormats();
    for (const ImageFormat& format : readableImageFormats()) {
        if (format.decoder == ImageDecoderKind::qt) {
            EXPECT_TRUE(qtReaders.contains(format.qtFormat)) << format.name.toStdString();
        }
    }
}

}  // namespace
}  // namespace corvane
