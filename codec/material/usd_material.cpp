/*
 * Writes a USD text layer by joining strings: a square mesh bound to a material whose shader
 * network reads the texture files. For each texture present, one step adds both an input line for
 * the surface shader and a reader prim for that input to connect to. The two texts are collected
 * first and then placed into the fixed frame of the layer, so prim names and paths in the pieces
 * must agree with those in the frame.
 */
#include "codec/material/usd_material.h"

#include <QString>

namespace corvane {

namespace {

// A usda string: backslashes, quotes and control characters escaped.
QByteArray usdString(const QByteArray& text) {
    QByteArray out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            // Always two digits, since usdLayerString reads exactly two: a newline, hexadecimal a,
            // is padded to \x0a. The unsigned cast keeps the bytes of non-ASCII UTF-8, which are
            // negative where char is signed, from being taken for control characters.
            out += "\\x" + QByteArray::number(static_cast<unsigned char>(c), 16).rightJustified(2, '0');
        } else {
            out += c;
        }
    }
    return out + '"';
}

// An asset path beside the layer: a bare name, which USD's resolver looks
// for next to the layer first (and which simple readers take as it is). A
// name holding '@' takes USD's triple-quoted form.
QByteArray assetPath(const QString& fileName) {
    const QByteArray path = fileName.toUtf8();
    return path.contains('@') ? "@@@" + path + "@@@" : '@' + path + '@';
}

// A prim name from the source's: letters, digits and underscores, not led by a digit.
QByteArray primName(const QString& name) {
    // Each UTF-16 unit outside the plain set becomes one underscore, so "Oak 2" gives "Oak_2".
    // Different sources can therefore share a prim name.
    QByteArray out;
    for (const QChar c : name) {
        const bool plain = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
        out += plain ? static_cast<char>(c.unicode()) : '_';
    }
    // "2x" becomes "Material_2x", and an empty name becomes "Material_", so the result is never
    // empty and never starts with a digit.
    if (out.isEmpty() || (out[0] >= '0' && out[0] <= '9')) out.prepend("Material_");
    return out;
}

// One UsdUVTexture reading `fileName` at the plane's st, in `colourSpace`.
QByteArray textureReader(const QByteArray& name, const QString& fileName, const char* colourSpace,
                         const QByteArray& outputs, const QByteArray& scaleAndBias = {}) {
    // The outputs and scaleAndBias texts are inserted as they stand, so callers pass whole lines
    // with indentation and newline. The relative path to StReader resolves because the readers are
    // written as its siblings inside the Material prim.
    return "        def Shader \"" + name + "\"\n        {\n"
           "            uniform token info:id = \"UsdUVTexture\"\n"
           "            asset inputs:file = " + assetPath(fileName) + "\n"
           "            float2 inputs:st.connect = <../StReader.outputs:result>\n"
           "            token inputs:sourceColorSpace = \"" + colourSpace + "\"\n"
           "            token inputs:wrapS = \"repeat\"\n"
           "            token inputs:wrapT = \"repeat\"\n" +
           scaleAndBias + outputs + "        }\n\n";
}

}  // namespace

QByteArray usdMaterial(const MaterialTextures& textures, const Provenance& provenance) {
    const QByteArray root = primName(textures.name);
    // The absolute path of the Material prim defined in the layer below. The binding and the
    // connections to the shaders are built from it, so renaming that prim means changing this too.
    const QByteArray material = "/" + root + "/Material";
    // These two grow together: every connection added to surfaceInputs needs the reader of the
    // same name in readers, or it would point at a prim that does not exist.
    QByteArray surfaceInputs;
    QByteArray readers;
    if (!textures.baseColour.isEmpty()) {
        surfaceInputs += "            color3f inputs:diffuseColor.connect = <" + material + "/BaseColor.outputs:rgb>\n";
        readers += textureReader("BaseColor", textures.baseColour, "sRGB", "            float3 outputs:rgb\n");
    }
    if (!textures.roughness.isEmpty()) {
        surfaceInputs += "            float inputs:roughness.connect = <" + material + "/Roughness.outputs:r>\n";
        // Raw keeps the stored numbers as they are; read as sRGB, a mid grey would come out as a
        // much lower roughness.
        readers += textureReader("Roughness", textures.roughness, "raw", "            float outputs:r\n");
    }
    // Written whether or not there are textures, as metalness is a constant in this layer; the
    // packed file is not read here. With 'g' and six digits, 0 is written as "0" and 0.5 as "0.5".
    surfaceInputs += "            float inputs:metallic = " + QByteArray::number(textures.metalness, 'g', 6) + "\n";
    if (!textures.normalOpenGL.isEmpty()) {
        // The scale and bias below turn a flat texel of about (0.5, 0.5, 1) into (0, 0, 1),
        // straight out of the plane. The fourth component keeps scale 1 and bias 0, so alpha is
        // unchanged.
        surfaceInputs += "            normal3f inputs:normal.connect = <" + material + "/Normal.outputs:rgb>\n";
        // Encoded 0 to 1; the surface wants −1 to 1.
        readers += textureReader("Normal", textures.normalOpenGL, "raw", "            float3 outputs:rgb\n",
                                 "            float4 inputs:scale = (2, 2, 2, 1)\n"
                                 "            float4 inputs:bias = (-1, -1, -1, 0)\n");
    }
    if (!textures.occlusion.isEmpty()) {
        surfaceInputs += "            float inputs:occlusion.connect = <" + material + "/Occlusion.outputs:r>\n";
        readers += textureReader("Occlusion", textures.occlusion, "raw", "            float outputs:r\n");
    }
    // Stays empty without a height map, and the Material then declares no displacement output.
    QByteArray displacementOutput;
    if (!textures.height.isEmpty()) {
        // Value × 0.05 − 0.025: black gives −0.025, middle grey 0 and white 0.025 metres. Changing
        // the scale means changing the bias to minus half of it, or the relief shifts off the
        // plane.
        surfaceInputs += "            float inputs:displacement.connect = <" + material + "/Height.outputs:r>\n";
        // Heights 0 to 1 on a 1 m plane: a twentieth of its width at most, centred on the plane.
        readers += textureReader("Height", textures.height, "raw", "            float outputs:r\n",
                                 "            float4 inputs:scale = (0.05, 0.05, 0.05, 1)\n"
                                 "            float4 inputs:bias = (-0.025, -0.025, -0.025, 0)\n");
        displacementOutput = "        token outputs:displacement.connect = <" + material + "/PreviewSurface.outputs:displacement>\n";
    }
    // The opening "#usda " is what looksLikeMaterialFile and materialFileText test for, and the
    // spacing of the customLayerData line is what the reader searches for. The corners run
    // counter-clockwise seen from +Z, matching the normals, and the UVs are listed in the same
    // corner order.
    return "#usda 1.0\n(\n"
           "    customLayerData = {\n"
           "        string \"" + QByteArray(kProvenanceKeyword) + "\" = " + usdString(provenanceJson(provenance)) + "\n"
           "    }\n"
           "    defaultPrim = \"" + root + "\"\n"
           "    doc = " + usdString(softwareText()) + "\n"
           "    metersPerUnit = 1\n"
           "    upAxis = \"Z\"\n"
           ")\n\n"
           "def Xform \"" + root + "\" (\n    kind = \"component\"\n)\n{\n"
           "    def Mesh \"Plane\" (\n        prepend apiSchemas = [\"MaterialBindingAPI\"]\n    )\n    {\n"
           "        float3[] extent = [(-0.5, -0.5, 0), (0.5, 0.5, 0)]\n"
           "        int[] faceVertexCounts = [4]\n"
           "        int[] faceVertexIndices = [0, 1, 2, 3]\n"
           "        rel material:binding = <" + material + ">\n"
           "        normal3f[] normals = [(0, 0, 1), (0, 0, 1), (0, 0, 1), (0, 0, 1)] (\n"
           "            interpolation = \"vertex\"\n        )\n"
           "        point3f[] points = [(-0.5, -0.5, 0), (0.5, -0.5, 0), (0.5, 0.5, 0), (-0.5, 0.5, 0)]\n"
           // USD's st starts at the image's bottom-left: its top is +Y.
           "        texCoord2f[] primvars:st = [(0, 0), (1, 0), (1, 1), (0, 1)] (\n"
           "            interpolation = \"vertex\"\n        )\n"
           "        uniform token subdivisionScheme = \"none\"\n"
           "    }\n\n"
           "    def Material \"Material\"\n    {\n"
           "        token outputs:surface.connect = <" + material + "/PreviewSurface.outputs:surface>\n" +
           displacementOutput + "\n"
           "        def Shader \"PreviewSurface\"\n        {\n"
           "            uniform token info:id = \"UsdPreviewSurface\"\n" +
           surfaceInputs +
           "            token outputs:surface\n"
           "            token outputs:displacement\n"
           "        }\n\n"
           "        def Shader \"StReader\"\n        {\n"
           "            uniform token info:id = \"UsdPrimvarReader_float2\"\n"
           "            token inputs:varname = \"st\"\n"
           "            float2 outputs:result\n"
           "        }\n\n" +
           readers +
           "    }\n}\n";
}

}  // namespace corvane
