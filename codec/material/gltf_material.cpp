/*
 * Builds one self-contained glTF 2.0 document: a textured square whose geometry is packed into a
 * single buffer and embedded as base64, while the images stay outside and are named by relative
 * URI. The constant tables go into the buffer first, then the views and accessors that describe
 * it, then the material and its textures, and last the object that ties them together. These parts
 * refer to one another by array position alone, so the order in which tables, accessors and
 * textures are appended is part of the output.
 */
#include "codec/material/gltf_material.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <cstdint>

namespace corvane {

namespace {

// glTF's numbers for the component types, buffer targets and sampler modes.
constexpr int kFloat = 5126;
constexpr int kUnsignedShort = 5123;
constexpr int kArrayBuffer = 34962;
constexpr int kElementArrayBuffer = 34963;
constexpr int kLinear = 9729;
constexpr int kLinearMipmapLinear = 9987;
constexpr int kRepeat = 10497;

// The plane's corners: the image's top-left at −X −Z, so that with +Y up the
// image reads as it does on screen, seen from above with −Z away.
constexpr float kPositions[4][3] = {{-0.5f, 0, -0.5f}, {0.5f, 0, -0.5f}, {0.5f, 0, 0.5f}, {-0.5f, 0, 0.5f}};
constexpr float kNormals[4][3] = {{0, 1, 0}, {0, 1, 0}, {0, 1, 0}, {0, 1, 0}};
// Tangent +X (growing u), w = 1: normal × tangent = −Z, towards the image's
// top, where an OpenGL-style map's green points.
constexpr float kTangents[4][4] = {{1, 0, 0, 1}, {1, 0, 0, 1}, {1, 0, 0, 1}, {1, 0, 0, 1}};
// glTF's UVs start at the image's top-left.
constexpr float kUvs[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
// Counter-clockwise seen from +Y.
constexpr std::uint16_t kIndices[6] = {0, 3, 2, 0, 2, 1};

// The byte range of one table inside the shared buffer, without the padding that may follow it.
struct View {
    int offset;
    int length;
};

// Taking the array by reference keeps its length in the type, so sizeof(data) covers the whole
// table; through a pointer it would be the size of the pointer.
template <class T, std::size_t N>
View append(QByteArray& buffer, const T (&data)[N]) {
    // Taken before the copy, while the buffer's size is still the offset at which this table will
    // start.
    const View view{static_cast<int>(buffer.size()), static_cast<int>(sizeof(data))};
    // The zero bytes added after the copy keep the next table on a four-byte boundary, which glTF
    // asks of vertex data. The present tables take 48, 48, 64, 32 and 12 bytes, so none of them
    // needs padding.
    buffer.append(reinterpret_cast<const char*>(data), sizeof(data));
    while (buffer.size() % 4 != 0) buffer.append('\0');
    return view;
}

QJsonArray numbers(std::initializer_list<double> values) {
    QJsonArray array;
    for (double v : values) array.append(v);
    return array;
}

}  // namespace

QByteArray gltfMaterial(const MaterialTextures& textures, const Provenance& provenance) {
    QByteArray buffer;
    // Braced initialisers run left to right, so the tables land in the order written, at offsets
    // 0, 48, 96, 160 and 192, and the buffer ends at 204 bytes. A view's index here is the number
    // its accessor passes below.
    const View views[] = {append(buffer, kPositions), append(buffer, kNormals), append(buffer, kTangents),
                          append(buffer, kUvs), append(buffer, kIndices)};
    QJsonArray bufferViews;
    for (std::size_t i = 0; i < std::size(views); ++i) {
        // The last view is the one marked as indices, the others as vertex data. A table appended
        // after kIndices would take over that mark, so new vertex tables belong before it.
        bufferViews.append(QJsonObject{{QStringLiteral("buffer"), 0},
                                       {QStringLiteral("byteOffset"), views[i].offset},
                                       {QStringLiteral("byteLength"), views[i].length},
                                       {QStringLiteral("target"), i + 1 == std::size(views) ? kElementArrayBuffer : kArrayBuffer}});
    }
    // The count is in elements, not bytes: 4 for a table of four VEC3 corners, 6 for the indices.
    // Each view holds one tightly packed table, so neither an offset within the view nor a stride
    // is written.
    const auto accessor = [](int view, int type, int count, const char* kind) {
        return QJsonObject{{QStringLiteral("bufferView"), view},
                           {QStringLiteral("componentType"), type},
                           {QStringLiteral("count"), count},
                           {QStringLiteral("type"), QLatin1String(kind)}};
    };
    QJsonObject position = accessor(0, kFloat, 4, "VEC3");
    // glTF requires these bounds on the position accessor. They are typed by hand and must follow
    // any change to kPositions.
    position.insert(QStringLiteral("min"), numbers({-0.5, 0, -0.5}));
    position.insert(QStringLiteral("max"), numbers({0.5, 0, 0.5}));
    // The primitive below names these by position: 0 to 3 are its attributes and 4 its indices.
    const QJsonArray accessors{position, accessor(1, kFloat, 4, "VEC3"), accessor(2, kFloat, 4, "VEC4"),
                               accessor(3, kFloat, 4, "VEC2"), accessor(4, kUnsignedShort, 6, "SCALAR")};

    // One image and texture per file; the ORM file serves two slots.
    QJsonArray images;
    QJsonArray gltfTextures;
    // Each call adds one image and one texture, so the two arrays grow together and the index just
    // added is size() - 1. Calling it twice for one file would list that file twice.
    const auto textureOf = [&](const QString& fileName) {
        // A file name may hold characters that mean something in a URI: "a b#1.png" becomes
        // "a%20b%231.png". The encoded text is pure ASCII, so reading it as Latin-1 loses nothing.
        images.append(QJsonObject{{QStringLiteral("uri"), QString::fromLatin1(QUrl::toPercentEncoding(fileName))}});
        gltfTextures.append(QJsonObject{{QStringLiteral("source"), images.size() - 1}, {QStringLiteral("sampler"), 0}});
        return QJsonObject{{QStringLiteral("index"), gltfTextures.size() - 1}};
    };
    QJsonObject pbr;
    QJsonObject material{{QStringLiteral("name"), textures.name}};
    if (!textures.baseColour.isEmpty()) pbr.insert(QStringLiteral("baseColorTexture"), textureOf(textures.baseColour));
    if (!textures.orm.isEmpty()) {
        // Both slots share the one texture index: glTF takes occlusion from red, roughness from
        // green and metalness from blue. The metallic factor is left out, and its default of 1
        // passes the blue channel on unscaled.
        const QJsonObject orm = textureOf(textures.orm);
        pbr.insert(QStringLiteral("metallicRoughnessTexture"), orm);
        material.insert(QStringLiteral("occlusionTexture"), orm);
    } else {
        // Without the packed file the constant has to be written, because glTF's default of 1
        // would make the surface fully metallic. The separate occlusion and roughness names are
        // not used here, so roughness stays at glTF's default.
        pbr.insert(QStringLiteral("metallicFactor"), textures.metalness);
    }
    if (!textures.normalOpenGL.isEmpty()) material.insert(QStringLiteral("normalTexture"), textureOf(textures.normalOpenGL));
    // Inserted only once it is filled: QJsonObject is a value type, so later changes to pbr would
    // not reach the material.
    material.insert(QStringLiteral("pbrMetallicRoughness"), pbr);

    const QJsonObject primitive{
        {QStringLiteral("attributes"), QJsonObject{{QStringLiteral("POSITION"), 0},
                                                   {QStringLiteral("NORMAL"), 1},
                                                   {QStringLiteral("TANGENT"), 2},
                                                   {QStringLiteral("TEXCOORD_0"), 3}}},
        {QStringLiteral("indices"), 4},
        {QStringLiteral("material"), 0},
    };
    // The provenance goes in as one string of JSON text rather than as a nested object, because
    // materialFileText accepts only a string there. The buffer's byteLength counts the decoded
    // bytes, 204, not the 272 base64 characters.
    QJsonObject gltf{
        {QStringLiteral("asset"),
         QJsonObject{{QStringLiteral("version"), QStringLiteral("2.0")},
                     {QStringLiteral("generator"), QString::fromLatin1(softwareText())},
                     {QStringLiteral("extras"), QJsonObject{{QLatin1String(kProvenanceKeyword),
                                                             QString::fromUtf8(provenanceJson(provenance))}}}}},
        {QStringLiteral("scene"), 0},
        {QStringLiteral("scenes"), QJsonArray{QJsonObject{{QStringLiteral("nodes"), QJsonArray{0}}}}},
        {QStringLiteral("nodes"), QJsonArray{QJsonObject{{QStringLiteral("name"), textures.name}, {QStringLiteral("mesh"), 0}}}},
        {QStringLiteral("meshes"), QJsonArray{QJsonObject{{QStringLiteral("name"), textures.name},
                                                          {QStringLiteral("primitives"), QJsonArray{primitive}}}}},
        {QStringLiteral("materials"), QJsonArray{material}},
        {QStringLiteral("accessors"), accessors},
        {QStringLiteral("bufferViews"), bufferViews},
        {QStringLiteral("buffers"),
         QJsonArray{QJsonObject{{QStringLiteral("byteLength"), buffer.size()},
                                {QStringLiteral("uri"), QStringLiteral("data:application/octet-stream;base64,") +
                                                            QString::fromLatin1(buffer.toBase64())}}}},
    };
    // glTF does not allow these arrays to be empty, so a material without textures leaves out all
    // three. Sampler 0, which textureOf writes into each texture, is the single one added here.
    if (!images.isEmpty()) {
        gltf.insert(QStringLiteral("images"), images);
        gltf.insert(QStringLiteral("textures"), gltfTextures);
        gltf.insert(QStringLiteral("samplers"), QJsonArray{QJsonObject{{QStringLiteral("magFilter"), kLinear},
                                                                       {QStringLiteral("minFilter"), kLinearMipmapLinear},
                                                                       {QStringLiteral("wrapS"), kRepeat},
                                                                       {QStringLiteral("wrapT"), kRepeat}}});
    }
    return QJsonDocument(gltf).toJson(QJsonDocument::Indented);
}

}  // namespace corvane
