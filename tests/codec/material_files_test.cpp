/*
 * Writes glTF and USD materials from one set of textures with awkward names, then reads back the
 * provenance and checks how the names were quoted. The inputs come from two builders, and a helper
 * puts the bytes on disk because the text reader takes a path. The last test gives the same reader
 * broken files and expects no text from them.
 */
#include "codec/material/gltf_material.h"
#include "codec/material/usd_material.h"
#include "codec/writers/file_text.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace corvane {
namespace {

// A provenance with every character a text escape must carry.
Provenance awkwardProvenance() {
    Provenance provenance;
    // Quotes, backslashes and line breaks need escapes in JSON and in USD strings, @ delimits USD
    // asset paths, and é is more than one byte in UTF-8.
    provenance.source = SourceIdentity{QStringLiteral("b\"r\\i\nck@é.png"), 12, 34};
    provenance.recipe = R"({"export":{"namePattern":"{source}\"\\"}})";
    return provenance;
}

MaterialTextures awkwardTextures() {
    MaterialTextures textures;
    textures.name = QStringLiteral("9 bricks é");
    textures.baseColour = QStringLiteral("a b@c.png");
    textures.normalOpenGL = QStringLiteral("n#%.png");
    textures.roughness = QStringLiteral("r.png");
    textures.occlusion = QStringLiteral("o.png");
    textures.height = QStringLiteral("h.png");
    textures.orm = QStringLiteral("orm.png");
    textures.metalness = 0.25;
    return textures;
}

QString written(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    QFile file(dir.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    // The file is closed, and its bytes flushed, when the helper returns, so the path can go
    // straight to a reader.
    return file.fileName();
}

// The provenance comes back from both kinds of material file exactly, as -u
// compares it; names the formats quote are quoted, not cut.
TEST(MaterialFiles, CarryTheProvenanceAndQuoteAwkwardNames) {
    QTemporaryDir dir;
    const Provenance provenance = awkwardProvenance();
    const QByteArray gltf = gltfMaterial(awkwardTextures(), provenance);
    const QByteArray usd = usdMaterial(awkwardTextures(), provenance);
    EXPECT_EQ(readFileText(written(dir, QStringLiteral("m.gltf"), gltf), kProvenanceKeyword), provenanceJson(provenance));
    EXPECT_EQ(readFileText(written(dir, QStringLiteral("m.usda"), usd), kProvenanceKeyword), provenanceJson(provenance));

    const QJsonObject json = QJsonDocument::fromJson(gltf).object();
    QStringList uris;
    for (const QJsonValue image : json[QStringLiteral("images")].toArray()) uris << image[QStringLiteral("uri")].toString();
    // Space, @, # and % become %20, %40, %23 and %25. The packed file takes the place of the
    // separate roughness and occlusion images, and the height map is not referenced.
    EXPECT_EQ(uris, (QStringList{"a%20b%40c.png", "orm.png", "n%23%25.png"}));
    EXPECT_EQ(json[QStringLiteral("materials")][0][QStringLiteral("name")].toString(), QStringLiteral("9 bricks é"));
    // The name contains an @, which would end a path set between single @ signs, so the triple
    // form is needed.
    EXPECT_TRUE(usd.contains("asset inputs:file = @@@a b@c.png@@@"));
    // The prefix keeps the name from starting with a digit, and é becomes one underscore, not one
    // per byte.
    EXPECT_TRUE(usd.contains("defaultPrim = \"Material_9_bricks__\""));  // a prim name takes letters, digits and _
    EXPECT_TRUE(usd.contains("float inputs:metallic = 0.25"));
}

// Whatever a file beside the maps holds, the reader answers or says nothing.
TEST(MaterialFiles, HostileTextsGiveNothingRatherThanAGuess) {
    QTemporaryDir dir;
    const QByteArray cases[] = {
        "{", "{\"asset\":{\"extras\":{\"Corvane settings\":7}}}", "{\"asset\":[]}",
        "#usda 1.0\n", "#usda 1.0\nstring \"Corvane settings\" = \"abc", "#usda 1.0\nstring \"Corvane settings\" = \"\\x4",
        "#usda 1.0\nstring \"Corvane settings\" = \"\\xZZ\"", "#usda 1.0\nstring \"Corvane settings\" = \"\\",
    };
    int n = 0;
    for (const QByteArray& bytes : cases) {
        SCOPED_TRACE(bytes.toStdString());
        // The names f0 to f7 have no extension, so the content is all the reader can go by.
        EXPECT_FALSE(readFileText(written(dir, QStringLiteral("f%1").arg(n++), bytes), kProvenanceKeyword));
    }
}

}  // namespace
}  // namespace corvane
