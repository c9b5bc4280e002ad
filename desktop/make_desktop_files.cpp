// Writes the files a desktop needs to know Corvane, at build time:
//   icons SVG OUT_DIR SIZE...   OUT_DIR/SIZExSIZE/apps/ID.png for each size, from the logo
//   entry TEMPLATE OUT          the .desktop entry, its MimeType from the codec's readable formats
//   mime-types                  each readable format with the MIME types the entry gives it
#include "codec/image_formats.h"
#include "product/product_info.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QMimeDatabase>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

namespace {

int fail(const QString& message) {
    std::fprintf(stderr, "make_desktop_files: %s\n", qPrintable(message));
    return 1;
}

int writeIcons(const QString& svgPath, const QString& outDir, const QStringList& sizes) {
    QSvgRenderer renderer(svgPath);
    if (!renderer.isValid()) return fail(svgPath + QStringLiteral(": not a valid SVG"));
    for (const QString& sizeText : sizes) {
        const int size = sizeText.toInt();
        if (size <= 0) return fail(QStringLiteral("bad icon size ") + sizeText);
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(0, 0, size, size));
        painter.end();
        const QString dir = QStringLiteral("%1/%2x%2/apps").arg(outDir).arg(size);
        const QString path = dir + QLatin1Char('/') + QString::fromUtf8(corvane::product::kDesktopId) + QStringLiteral(".png");
        if (!QDir().mkpath(dir) || !image.save(path, "PNG")) return fail(QStringLiteral("cannot write ") + path);
    }
    return 0;
}

// The MIME types of each format the codec reads: its record's own, or the
// desktop database's names for its extensions.
QStringList mimeTypesOf(const corvane::ImageFormat& format) {
    if (!format.mimeTypes.isEmpty()) return format.mimeTypes;
    const QMimeDatabase database;
    QStringList types;
    for (const QString& extension : format.extensions) {
        const QMimeType type = database.mimeTypeForFile(QStringLiteral("x.") + extension, QMimeDatabase::MatchExtension);
        if (!type.isDefault() && !types.contains(type.name())) types << type.name();
    }
    return types;
}

QString mimeTypes() {
    QStringList types;
    for (const corvane::ImageFormat& format : corvane::readableImageFormats()) {
        for (const QString& type : mimeTypesOf(format)) {
            if (!types.contains(type)) types << type;
        }
    }
    return types.join(u';') + QLatin1Char(';');
}

// "NAME: TYPE;TYPE" per format, for the test that the entry names each.
int printMimeTypes() {
    for (const corvane::ImageFormat& format : corvane::readableImageFormats()) {
        std::printf("%s: %s\n", qPrintable(format.name), qPrintable(mimeTypesOf(format).join(u';')));
    }
    return 0;
}

int writeEntry(const QString& templatePath, const QString& outPath) {
    QFile in(templatePath);
    if (!in.open(QIODevice::ReadOnly)) return fail(templatePath + QStringLiteral(": ") + in.errorString());
    QString text = QString::fromUtf8(in.readAll());
    text.replace(QStringLiteral("%MIME_TYPES%"), mimeTypes());
    QFile out(outPath);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(text.toUtf8()) < 0) {
        return fail(outPath + QStringLiteral(": ") + out.errorString());
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");  // painting an image needs no display
    QGuiApplication application(argc, argv);
    const QStringList args = application.arguments().mid(1);
    if (args.size() >= 3 && args[0] == QStringLiteral("icons")) return writeIcons(args[1], args[2], args.mid(3));
    if (args.size() == 3 && args[0] == QStringLiteral("entry")) return writeEntry(args[1], args[2]);
    if (args.size() == 1 && args[0] == QStringLiteral("mime-types")) return printMimeTypes();
    return fail(QStringLiteral("usage: make_desktop_files icons SVG OUT_DIR SIZE... | entry TEMPLATE OUT | mime-types"));
}
