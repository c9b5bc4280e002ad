// Hostile bytes for the decoder and the recipe reader, and hostile command
// lines for the argument parser: every seed under seeds/, then a bounded number of mutations of
// each, drawn from a fixed random sequence so that a failure repeats. Run
// under AddressSanitizer and UndefinedBehaviorSanitizer by
// tools/sanitizer-check; CORVANE_FUZZ_RUNS=N asks for N mutations per seed.
#include "cli/argument_parser.h"
#include "cli/output_layout.h"
#include "codec/codec_error.h"
#include "codec/file_set.h"
#include "codec/image_decoder.h"
#include "codec/image_formats.h"
#include "codec/writers/png_writer.h"
#include "codec/printable_text.h"
#include "pipeline/setting_limits.h"
#include "pipeline/style_presets.h"
#include "recipe/recipe.h"
#include "studio/source_image.h"
#include "tests/support/openexr_files.h"
#include "tests/support/test_images.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <random>
#include <sys/stat.h>

namespace corvane {
namespace {

// Mutations per seed, 300 unless the environment says otherwise. Text that is no number reads as 0
// and a negative number is raised to 0; the unmodified seeds are then still tested.
int runsPerSeed() {
    const char* asked = std::getenv("CORVANE_FUZZ_RUNS");
    return asked ? std::max(0, std::atoi(asked)) : 300;
}

// Gives each seed its own random sequence, tied to its name and not to its position in the list.
// The hash is written out because std::hash promises no particular value, and a failure has to
// repeat elsewhere.
std::uint64_t nameHash(const QString& name) {
    std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
    // The cast to an unsigned byte matters for names outside ASCII: where char is signed, a
    // negative one would be extended and flip the upper bits of the hash too.
    for (const char c : name.toUtf8()) hash = (hash ^ static_cast<std::uint8_t>(c)) * 1099511628211ull;
    return hash;
}

// Byte-level mutations, weighted towards the header where sizes and offsets live.
class ByteMutator {
public:
    ByteMutator(std::uint64_t seed, const std::vector<QByteArray>& others) : rng_(seed), others_(others) {}

    // Applies one to four random steps to a copy. It stops as soon as the bytes are empty, since
    // position() would then divide by zero. The generator runs on from call to call, so
    // reproducing mutation n means making the calls before it as well.
    QByteArray mutate(QByteArray bytes) {
        const int steps = 1 + static_cast<int>(rng_() % 4);
        for (int i = 0; i < steps && !bytes.isEmpty(); ++i) step(bytes);
        return bytes;
    }

private:
    qsizetype position(const QByteArray& bytes) {
        // Half the draws fall in the first 64 bytes and the other half anywhere, so a large file
        // still has its header hit often. The bytes must not be empty.
        const qsizetype span = rng_() % 2 ? std::min<qsizetype>(bytes.size(), 64) : bytes.size();
        return static_cast<qsizetype>(rng_() % static_cast<std::uint64_t>(span));
    }

    void step(QByteArray& bytes) {
        // Values near the limits of signed and unsigned fields. The first five fit in one byte,
        // and the single-byte case below draws from those alone.
        static constexpr std::array<std::uint32_t, 12> kNumbers{0,      1,          0x7f,       0x80,       0xff,      0x7fff,
                                                                0x8000, 0xffff,     1000001,    8192,       0x7fffffff, 0xffffffff};
        const qsizetype at = position(bytes);
        // Eight equally likely outcomes. Writing a number has two of them, so it happens twice as
        // often as each other kind.
        switch (rng_() % 8) {
            case 0:
                bytes[at] = static_cast<char>(bytes[at] ^ (1 << (rng_() % 8)));
                break;
            case 1:
                bytes[at] = static_cast<char>(kNumbers[rng_() % 5]);
                break;
            case 2:
            case 3: {  // a 16- or 32-bit number in either byte order
                // For 0x7fff at width 4, big-endian order writes 00 00 7f ff and little-endian ff
                // 7f 00 00. At width 2 just the low 16 bits are used, so 0x7fffffff becomes ff ff.
                const std::uint32_t value = kNumbers[rng_() % kNumbers.size()];
                const int width = rng_() % 2 ? 2 : 4;
                const bool bigEndian = rng_() % 2;
                // The number may start near the end, in which case the bytes that do not fit are
                // dropped and the array does not grow.
                for (int b = 0; b < width && at + b < bytes.size(); ++b) {
                    const int shift = 8 * (bigEndian ? width - 1 - b : b);
                    bytes[at + b] = static_cast<char>((value >> shift) & 0xff);
                }
                break;
            }
            case 4:
                // The position can be 0, which empties the array; the loop in mutate() then ends.
                bytes.truncate(at);
                break;
            case 5:
                // Qt clips a removal that reaches past the end, so the length needs no check. The
                // same holds for mid() in the next case.
                bytes.remove(at, static_cast<qsizetype>(1 + rng_() % 16));
                break;
            case 6:
                // Repeats 1 to 32 bytes of the file at another place, which shifts what follows
                // and makes stored offsets point wrongly.
                bytes.insert(at, bytes.mid(position(bytes), static_cast<qsizetype>(1 + rng_() % 32)));
                break;
            default: {  // the tail of another seed
                // Joins the start of this file to the end of another, or of itself, as the seed is
                // in the list too. The list must not be empty. Since its size takes part in the
                // draw, adding a seed file changes the later mutations of the others.
                const QByteArray& other = others_[rng_() % others_.size()];
                if (!other.isEmpty()) bytes = bytes.left(at) + other.mid(static_cast<qsizetype>(rng_() % other.size()));
                break;
            }
        }
    }

    std::mt19937_64 rng_;
    // Held by reference, so the list has to outlive the mutator and stay unchanged while it is
    // used.
    const std::vector<QByteArray>& others_;
};

// The root folder is a string set by the build. An empty name gives the root itself, which the
// argument parser's test relies on.
QDir seedFolder(const char* name) { return QDir(QStringLiteral(CORVANE_FUZZ_SEEDS)).filePath(QString::fromUtf8(name)); }

// A decode either gives a consistent image the writer can write, or a
// CodecError. Anything else, a crash or a sanitizer report fails.
void expectDecodedOrRefused(const QByteArray& bytes, const QString& fileName, const std::string& what) {
    // A small budget keeps every claimed size cheap to refuse or decode.
    const MemoryBudget budget{16ull << 20, 0};
    // A failed ASSERT leaves this function but not the test that called it, so the callers wrap
    // each call in ASSERT_NO_FATAL_FAILURE. Exceptions other than CodecError are not caught and
    // fail the test.
    try {
        const DecodedImage image = decodeImageBytes(bytes, budget, fileName);
        ASSERT_GT(image.width, 0) << what;
        ASSERT_GT(image.height, 0) << what;
        ASSERT_LE(image.width, kMaxPngSide) << what;
        ASSERT_LE(image.height, kMaxPngSide) << what;
        // The sides are widened before they are multiplied, so the expected size cannot overflow
        // int.
        ASSERT_EQ(image.rgba.size(), std::size_t(image.width) * std::size_t(image.height) * 4) << what;
    } catch (const CodecError& e) {
        ASSERT_FALSE(e.reason().isEmpty()) << what;
    }
    // The size a batch plans by, from the file's first 64 KiB alone.
    if (const std::optional<QSize> claimed = claimedImageSize(bytes.left(64 * 1024), fileName)) {
        // Having no claimed size is an accepted answer; a size that is given must be one a PNG can
        // have.
        ASSERT_GT(claimed->width(), 0) << what;
        ASSERT_GT(claimed->height(), 0) << what;
        ASSERT_LE(claimed->width(), kMaxPngSide) << what;
        ASSERT_LE(claimed->height(), kMaxPngSide) << what;
    }
}

TEST(Fuzz, TheDecoderTakesEverySeedAndItsMutations) {
    const QDir folder = seedFolder("images");
    std::vector<QByteArray> seeds;
    QStringList names = folder.entryList(QDir::Files, QDir::Name);
    // A missing or nearly empty folder would make the loops below pass without testing much.
    ASSERT_GE(names.size(), 10) << folder.path().toStdString();
    // Every format the codec reads meets mutated bytes.
    for (const ImageFormat& format : readableImageFormats()) {
        // A format counts as covered when one seed's extension, in lower case, is among the
        // format's own, so adding a format without a seed fails here.
        const bool seeded = std::any_of(names.begin(), names.end(), [&](const QString& name) {
            return format.extensions.contains(QFileInfo(name).suffix().toLower());
        });
        EXPECT_TRUE(seeded) << "no seed of " << format.name.toStdString() << " in " << folder.path().toStdString();
    }
    // The bytes are read in the order of the names, so one index serves both lists below.
    for (const QString& name : names) seeds.push_back(test::readFileBytes(folder.filePath(name)));
    const int runs = runsPerSeed();
    for (std::size_t s = 0; s < seeds.size(); ++s) {
        const std::string seedName = names[static_cast<qsizetype>(s)].toStdString();
        const QString& fileName = names[static_cast<qsizetype>(s)];
        // The seed itself is tried before its mutations, so a failure there is not mistaken for
        // one that needs damaged bytes.
        ASSERT_NO_FATAL_FAILURE(expectDecodedOrRefused(seeds[s], fileName, seedName));
        ByteMutator mutator(nameHash(names[static_cast<qsizetype>(s)]), seeds);
        // Each mutation starts from the original seed again. Damage does not pile up over the
        // runs, which would soon leave bytes refused at the first check.
        for (int run = 0; run < runs; ++run) {
            ASSERT_NO_FATAL_FAILURE(
                expectDecodedOrRefused(mutator.mutate(seeds[s]), fileName, seedName + " mutation " + std::to_string(run)));
        }
    }
}

// Header-level mutations of an OpenEXR file: the attributes whose claims
// size the library's tables and buffers (windows, channels, compression,
// tiles, line order, part type, chunk count, values with sizes inside them)
// and the version's flags, each set to values from the edges; the offset
// table follows the header's change of length, so that the chunks still
// count. Now and then a byte mutation on top.
class ExrHeaderMutator {
public:
    // The byte mutator gets a different seed derived from the same number, so the two generators
    // do not draw the same sequence in step.
    ExrHeaderMutator(std::uint64_t seed, const std::vector<QByteArray>& others) : rng_(seed), bytes_(seed ^ 0x9e3779b97f4a7c15ull, others) {}

    // Makes one to three header edits, then in one case of four a byte mutation. If an edit throws
    // because the header no longer parses, its assignment does not happen, so the file keeps the
    // edits made before it.
    QByteArray mutate(QByteArray file) {
        const int steps = 1 + static_cast<int>(rng_() % 3);
        try {
            for (int i = 0; i < steps; ++i) file = step(file);
        } catch (const std::runtime_error&) {
            // A header the edits no longer parse: the bytes as they are.
        }
        return rng_() % 4 == 0 ? bytes_.mutate(file) : file;
    }

private:
    // Draws a number from the table and in one case of five negates it, half of the time
    // subtracting one more. The largest entry can thus become −2147483648, the lowest 32-bit
    // value, without overflowing.
    std::int32_t edge() {
        static constexpr std::array<std::int32_t, 16> kEdges{0,     1,     2,       3,          15,          16,          63,         64,
                                                             4096,  65535, 65536,   65537,      999999,      1000000,     1 << 30,    0x7fffffff};
        const std::int32_t value = kEdges[rng_() % kEdges.size()];
        return rng_() % 5 == 0 ? -value - static_cast<std::int32_t>(rng_() % 2) : value;
    }
    // Writes the low 32 bits, lowest byte first, as OpenEXR stores its integers. The conversion to
    // unsigned makes the shifts of negative values well defined: −1 gives four bytes of ff.
    QByteArray le32(std::int64_t value) {
        QByteArray out;
        for (int b = 0; b < 4; ++b) out.append(static_cast<char>((static_cast<std::uint64_t>(value) >> (8 * b)) & 0xff));
        return out;
    }
    QByteArray window() {
        // Two draws in three leave the corner at 0, so many windows are odd in their size alone.
        const std::int32_t minX = rng_() % 3 ? 0 : edge(), minY = rng_() % 3 ? 0 : edge();
        // The far corner is inclusive, hence the −1: from 0, an edge of 16 gives 0 to 15, and an
        // edge of 0 gives −1, an empty window. The sum is made in 64 bits and clamped, because two
        // large edges would overflow int in the test itself.
        return test::exrBox(minX, minY, static_cast<int>(std::clamp<std::int64_t>(std::int64_t{minX} + edge() - 1, INT32_MIN, INT32_MAX)),
                            static_cast<int>(std::clamp<std::int64_t>(std::int64_t{minY} + edge() - 1, INT32_MIN, INT32_MAX)));
    }
    // Builds a channel list of zero to five entries: a name with its final zero, the pixel type,
    // four bytes of zero, then the sampling in x and y. One more zero ends the list. Names may
    // repeat and come in no order, which a regular file would not have.
    QByteArray channels() {
        static const std::vector<std::string> kNames{"A", "B", "G", "R", "Y", "Z", "RY", "BY", "depth.Z", std::string(40, 'c')};
        QByteArray out;
        const int count = static_cast<int>(rng_() % 6);
        for (int c = 0; c < count; ++c) {
            const std::string& name = kNames[rng_() % kNames.size()];
            out.append(name.c_str(), static_cast<qsizetype>(name.size() + 1));
            // Five times in six the type is one of the valid 0 to 2, so the reader often gets past
            // this entry to the ones after it. The sampling rates below favour 1 for the same
            // reason.
            out += le32(rng_() % 6 ? static_cast<std::int64_t>(rng_() % 3) : edge());
            out += le32(0);
            out += le32(rng_() % 4 ? 1 : edge());
            out += le32(rng_() % 4 ? 1 : edge());
        }
        out.append('\0');
        return out;
    }
    // Makes one edit, chosen from twelve. Eleven set a single attribute through the helper, which
    // throws on a header it cannot parse; the last changes the version field directly.
    QByteArray step(const QByteArray& file) {
        switch (rng_() % 12) {
            case 0: return test::withExrAttribute(file, {"dataWindow", "box2i", window()});
            case 1: return test::withExrAttribute(file, {"displayWindow", "box2i", window()});
            case 2: return test::withExrAttribute(file, {"channels", "chlist", channels()});
            case 3: return test::withExrAttribute(file, {"compression", "compression", QByteArray(1, static_cast<char>(rng_() % 12))});
            case 4: {
                // The low half of the byte is the level mode and the high half the rounding mode,
                // each drawn from 0 to 2. Draws of 2 and 1 give 0x12. The rounding mode 2 lies
                // outside the format.
                const QByteArray mode(1, static_cast<char>(rng_() % 3 | (rng_() % 3) << 4));
                return test::withExrAttribute(file, {"tiles", "tiledesc", le32(edge()) + le32(edge()) + mode});
            }
            case 5: return test::withExrAttribute(file, {"lineOrder", "lineOrder", QByteArray(1, static_cast<char>(rng_() % 4))});
            case 6: {
                static const char* kTypes[] = {"scanlineimage", "tiledimage", "deepscanline", "deeptile", "image"};
                return test::withExrAttribute(file, {"type", "string", kTypes[rng_() % std::size(kTypes)]});
            }
            case 7: return test::withExrAttribute(file, {"chunkCount", "int", le32(edge())});
            case 8: return test::withExrAttribute(file, {"preview", "preview", le32(edge()) + le32(edge()) + QByteArray(static_cast<int>(rng_() % 17), 'p')});
            // The claimed width and height are drawn independently of the 0 to 16 bytes that
            // follow, so the claim seldom matches the data.
            case 9: return test::withExrAttribute(file, {"names", "stringvector", le32(edge()) + "name"});
            // Claims a string length from the edges and then supplies just four characters.
            case 10: {
                static const char* kSized[] = {"float", "int", "box2i", "v2f", "idmanifest", "floatvector", "opaque-of-ours"};
                // Declares a type but gives it 0 to 19 bytes, so a float, for instance, may come
                // with more or fewer than its four.
                return test::withExrAttribute(file, {"extra", kSized[rng_() % std::size(kSized)], QByteArray(static_cast<int>(rng_() % 20), 'x')});
            }
            default: {  // the version's flags: tiles, long names, deep data, several parts
                QByteArray out = file;
                // Byte 5 is the second byte of the version field, after the four of the magic
                // number. Its bits 1 to 4 are the flags, so the shift stays within 1 to 4 and
                // flips one of them.
                out[5] = static_cast<char>(out[5] ^ (1 << (1 + rng_() % 4)));
                return out;
            }
        }
    }

    std::mt19937_64 rng_;
    ByteMutator bytes_;
};

// The window's road: the studio's decode of the bytes, with the budget of
// what the window keeps beside a bake.
void expectLoadedOrRefused(const QByteArray& bytes, const QString& fileName, const std::string& what) {
    try {
        // The second number of the budget is what the window keeps per pixel. It is 0 in the other
        // decodes here, so this road can refuse a size that those accept.
        const LoadedSource source = decodeSource(bytes, MemoryBudget{16ull << 20, kStudioKeptBytesPerPixel}, fileName);
        ASSERT_GT(source.picture.image.width(), 0) << what;
        // The displayed image and the raw pixels are separate members of the result, so their
        // sizes are checked against each other.
        ASSERT_EQ(source.picture.rgba.size(), std::size_t(source.picture.image.width()) * std::size_t(source.picture.image.height()) * 4) << what;
    } catch (const CodecError& e) {
        ASSERT_FALSE(e.reason().isEmpty()) << what;
    }
}

// The command line's road: the file read from its folder by name.
void expectFileDecodedOrRefused(const QString& path, const std::string& what) {
    try {
        const DecodedImage image = decodeImageFile(path, MemoryBudget{16ull << 20, 0});
        ASSERT_EQ(image.rgba.size(), std::size_t(image.width) * std::size_t(image.height) * 4) << what;
    } catch (const CodecError& e) {
        // An error from a file must read as its path, a colon and the reason, since the path is
        // how a user finds the failing input.
        ASSERT_TRUE(e.what() == (path + ": " + e.reason()).toStdString()) << what << ": " << e.what();
    }
}

TEST(Fuzz, OpenExrHeadersEditedAttributeByAttributeAreReadOrRefusedOnBothRoads) {
    const QDir folder = seedFolder("images");
    const QStringList names = folder.entryList({QStringLiteral("*.exr")}, QDir::Files, QDir::Name);
    // The filter accepts nothing but .exr files, so a renamed or missing seed would otherwise
    // reduce the test without a sign.
    ASSERT_GE(names.size(), 3) << folder.path().toStdString();
    std::vector<QByteArray> seeds;
    for (const QString& name : names) seeds.push_back(test::readFileBytes(folder.filePath(name)));
    QTemporaryDir dir;
    // The same file is overwritten in each run, and only the last one is left for the temporary
    // folder to remove.
    const QString path = dir.filePath(QStringLiteral("source.exr"));
    // Header edits reach what byte mutations seldom do: as many runs as the decoder's seeds get in all.
    const int runs = 4 * runsPerSeed();
    for (std::size_t s = 0; s < seeds.size(); ++s) {
        const std::string seedName = names[static_cast<qsizetype>(s)].toStdString();
        ExrHeaderMutator mutator(nameHash(names[static_cast<qsizetype>(s)]), seeds);
        for (int run = 0; run < runs; ++run) {
            // Both roads get the same mutated bytes, first from memory and then from disk, so a
            // failure on just one of them points at what that road does differently.
            const QByteArray file = mutator.mutate(seeds[s]);
            const std::string what = seedName + " header mutation " + std::to_string(run);
            ASSERT_NO_FATAL_FAILURE(expectLoadedOrRefused(file, QStringLiteral("source.exr"), what));
            test::writeFileBytes(path, file);
            ASSERT_NO_FATAL_FAILURE(expectFileDecodedOrRefused(path, what));
        }
    }
}

// A recipe text either reads into settings a bake accepts and writes back
// to a text that reads the same, or is refused with one line.
void expectRecipeOrRefused(const QByteArray& bytes, const std::string& what) {
    try {
        // The length is passed explicitly because mutated bytes may contain zeros, at which a
        // plain C string would end.
        const Recipe recipe = readRecipe(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
        for (MapKind kind : kAllMapKinds) {
            for (const SettingField& field : settingFields()) {
                // The member is a variant of pointers to fields of different types. Fetching the
                // double pointer from a field that is no number would throw, so those are skipped.
                if (!field.isNumber()) continue;
                ASSERT_FALSE(settingRefusal(field, recipe[kind].*std::get<double MapSettings::*>(field.member))) << what;
            }
        }
        // Writing the recipe and reading it again must give an equal one, so a setting lost or
        // rounded on the way shows up here.
        ASSERT_EQ(readRecipe(recipeJson(recipe)), recipe) << what;
    } catch (const RecipeError& e) {
        const std::string message = e.what();
        ASSERT_FALSE(message.empty()) << what;
        // The message must fit on one line, whatever line breaks the mutated text put into the
        // part it may quote.
        ASSERT_EQ(message.find('\n'), std::string::npos) << what << ": " << message;
    }
}

// Follows the same scheme as the decoder's test: each seed as it stands, then mutations that each
// start from the original again.
TEST(Fuzz, TheRecipeReaderTakesEverySeedAndItsMutations) {
    const QDir folder = seedFolder("recipes");
    std::vector<QByteArray> seeds;
    const QStringList names = folder.entryList(QDir::Files, QDir::Name);
    ASSERT_GE(names.size(), 3) << folder.path().toStdString();
    for (const QString& name : names) seeds.push_back(test::readFileBytes(folder.filePath(name)));
    const int runs = 4 * runsPerSeed();  // a read costs far less than a decode
    for (std::size_t s = 0; s < seeds.size(); ++s) {
        const std::string seedName = names[static_cast<qsizetype>(s)].toStdString();
        ASSERT_NO_FATAL_FAILURE(expectRecipeOrRefused(seeds[s], seedName));
        ByteMutator mutator(nameHash(names[static_cast<qsizetype>(s)]), seeds);
        for (int run = 0; run < runs; ++run) {
            ASSERT_NO_FATAL_FAILURE(expectRecipeOrRefused(mutator.mutate(seeds[s]), seedName + " mutation " + std::to_string(run)));
        }
    }
}

// Words the parser knows, so that mutations reach deep into it.
QStringList argumentWords() {
    // Holds options with and without values, values at and beyond their limits, file names with
    // odd dots, and unfinished placeholders. Mixing in whole words matters because random
    // characters would rarely form an option at all.
    QStringList words{"-k", "--kind", "-o", "--out", "--preset", "--set", "--histogram", "-q", "--quiet", "-h", "--help",
                      "--settings", "--save-settings", "ao.", "normal.", "x.",
                      "--version", "--", "-", "=", "in.png", "IN.PNG", "dir/in.png", ".png", "-x", "--kind=", "--set=",
                      "--name", "--name=", "{source}", "{map}", "{suffix}", "{source}_{suffix}", "{map}-map", "{",
                      "--orm", "--orm=", "--orm=0.5", "0.5", "1", "--depth16", "--base-colour", "-j", "-j1", "--threads", "--threads=",
                      "100000", "2147483647", "..png", "...png", "dir/", ".", "..", QString(250, u'n'),
                      "--shard", "--shard=", "0/2", "1/1", "4294967297/3", "--flat", "--update", "-u", "-v",
                      "--report", "--compression", "fast", "--format", "--format=", "png", "tga", "tiff", "exr",
                      "--naming", "--naming=", "plain", "engine", "polyhaven", "ambientcg", "unreal", "--material",
                      "--material=", "gltf", "usd", "gltf,usd", "--mask-map", "--mask-map=", "--mask-map=0.5"};
    // Kinds, presets and settings come from the program's own tables, so new ones join the
    // mutations by themselves. The length is passed with each name because the text need not end
    // in a zero.
    for (MapKind kind : kAllMapKinds) words << QString::fromUtf8(name(kind).data(), static_cast<qsizetype>(name(kind).size()));
    for (const StylePreset& preset : stylePresets()) words << QString::fromUtf8(preset.name.data(), static_cast<qsizetype>(preset.name.size()));
    for (const SettingField& field : settingFields()) {
        const QString fieldName = QString::fromUtf8(field.name.data(), static_cast<qsizetype>(field.name.size()));
        // Each setting appears with plausible, huge, hexadecimal and fractional values, with a
        // word in place of a number, and without a value.
        words << fieldName + "=1" << fieldName + "=true" << fieldName + "=1e300" << fieldName + "=-0x1p-3"
              << fieldName + "=256.5" << fieldName;
    }
    return words;
}

// Changes a command line word by word: inserts, replaces, removes, shortens or joins arguments, or
// adds an odd character to one. It owns its word list, so unlike the byte mutator it depends on
// nothing outside.
class ArgumentMutator {
public:
    explicit ArgumentMutator(std::uint64_t seed) : rng_(seed), words_(argumentWords()) {}

    QStringList mutate(QStringList arguments) {
        const int steps = 1 + static_cast<int>(rng_() % 4);
        // An emptied list does not end the loop, because a later step can insert a word again.
        for (int i = 0; i < steps; ++i) step(arguments);
        return arguments;
    }

private:
    void step(QStringList& arguments) {
        // Index 0 stands in for an empty list, where a remainder by the size would divide by zero.
        // Inserting there is valid; the other cases check for an empty list themselves.
        const auto at = arguments.isEmpty() ? 0 : static_cast<qsizetype>(rng_() % static_cast<std::uint64_t>(arguments.size()));
        const QString& word = words_[static_cast<qsizetype>(rng_() % static_cast<std::uint64_t>(words_.size()))];
        // Control characters, an equals sign, a dash, quotes, a backslash and characters outside
        // ASCII, among them a line separator and one that reverses the text direction. They test
        // both the parsing and the printing of messages.
        static const QString kOdd = QStringLiteral("\n\t\x1b\x7f=-\u00e9\u2028\u202e\\'\"");
        switch (rng_() % 6) {
            case 0:
                arguments.insert(at, word);
                break;
            case 1:
                if (!arguments.isEmpty()) arguments[at] = word;
                break;
            case 2:
                if (!arguments.isEmpty()) arguments.removeAt(at);
                break;
            case 3:
                if (!arguments.isEmpty()) {
                    QString& argument = arguments[at];
                    // The size plus one makes the end of the argument a possible place, and keeps
                    // the divisor above zero for an empty argument.
                    argument.insert(static_cast<qsizetype>(rng_() % static_cast<std::uint64_t>(argument.size() + 1)),
                                    kOdd[static_cast<qsizetype>(rng_() % static_cast<std::uint64_t>(kOdd.size()))]);
                }
                break;
            case 4:
                if (!arguments.isEmpty()) arguments[at] = arguments[at].left(static_cast<qsizetype>(rng_() % 8));
                // Keeps at most seven characters and possibly none, which cuts long options into
                // unknown or ambiguous ones.
                break;
            default:  // the last argument glued to another
                if (arguments.size() > 1) {
                    const QString last = arguments.takeLast();
                    // The index was drawn before the last argument was taken, so it may now be one
                    // too high and is wrapped. With three arguments and index 2, two remain and 2
                    // % 2 joins to the first. At least two are needed, or the remainder would
                    // divide by zero.
                    arguments[at % arguments.size()] += last;
                }
                break;
        }
    }

    std::mt19937_64 rng_;
    QStringList words_;
};

// A command line is either read into options a bake can run, or refused
// with one line; the layout of several inputs likewise.
void expectParsedOrRefused(const QStringList& arguments) {
    // Made printable first, so that a failure message with control characters in it does not
    // garble the terminal or log.
    const std::string what = printableText(arguments.join(QStringLiteral(" | "))).toStdString();
    try {
        const cli::ParsedArguments parsed = cli::parseArguments(arguments);
        // An action other than a bake does not use the options, so there is nothing further to
        // check.
        if (parsed.action != cli::Action::bake) return;
        const cli::BakeOptions& options = parsed.options;
        // A bake without inputs makes sense only when it saves settings to a file.
        ASSERT_TRUE(!options.inputs.isEmpty() || !options.saveSettingsPath.isEmpty()) << what;
        ASSERT_FALSE(options.kinds.empty()) << what;
        // The kinds must come out in the order of their index, whatever order the command line
        // named them in.
        ASSERT_TRUE(std::is_sorted(options.kinds.begin(), options.kinds.end(),
                                   [](MapKind a, MapKind b) { return index(a) < index(b); }))
            << what;
        for (const cli::SettingAssignment& assignment : options.assignments) {
            ASSERT_NE(assignment.field, nullptr) << what;
            ASSERT_TRUE(std::isfinite(assignment.number)) << what;
            ASSERT_FALSE(settingRefusal(*assignment.field, assignment.number)) << what;
        }
        ASSERT_TRUE(options.shard.index >= 0 && options.shard.index < options.shard.count) << what;
        // The flat plan takes a function that lists the files of an input. This one returns the
        // input itself, so the test supplies that list and each input must lead to one target.
        const std::vector<cli::InputTarget> targets =
            options.flat ? cli::planFlatTargets(options.inputs, options.outDir, [](const QString& input) { return QStringList{input}; })
                         : cli::planTargets(options.inputs, options.outDir);
        ASSERT_EQ(targets.size(), static_cast<std::size_t>(options.inputs.size())) << what;
    } catch (const cli::UsageError& e) {
        const QString line = printableText(QString::fromUtf8(e.what()));
        ASSERT_FALSE(line.isEmpty()) << what;
        // Checked after the same conversion to printable text, where no character below space and
        // no Unicode line separator may remain to break the line.
        for (const QChar c : line) ASSERT_FALSE(c.unicode() < 0x20 || c == QChar(0x2028)) << what << ": " << e.what();
    }
}

TEST(Fuzz, TheArgumentParserTakesEverySeedAndItsMutations) {
    const QByteArray seeds = test::readFileBytes(seedFolder("").filePath(QStringLiteral("arguments.txt")));
    const QList<QByteArray> lines = seeds.split('\n');
    ASSERT_GE(lines.size(), 5);
    const int runs = 4 * runsPerSeed();  // a parse costs far less than a decode
    for (const QByteArray& line : lines) {
        // The newline at the end of the file leaves an empty last piece, which is no command line.
        if (line.isEmpty()) continue;
        // Arguments are separated by tabs, so they may contain spaces, and two tabs in a row give
        // an empty argument.
        const QStringList seed = QString::fromUtf8(line).split(QLatin1Char('\t'));
        ASSERT_NO_FATAL_FAILURE(expectParsedOrRefused(seed));
        // Seeded by the text of the line, so editing or moving one line leaves the mutations of
        // the others as they were.
        ArgumentMutator mutator(nameHash(QString::fromUtf8(line)));
        for (int run = 0; run < runs; ++run) ASSERT_NO_FATAL_FAILURE(expectParsedOrRefused(mutator.mutate(seed)));
    }
}

// A journal is read from the output folder, where anyone may have put one:
// whatever it says, recovery changes nothing outside the folder and leaves no
// journal in a commit's way (finished, or set aside).
TEST(Fuzz, AJournalChangesNothingOutsideItsFolder) {
    // This name is 27 bytes long, the number written before it in the journal below. A new name
    // needs a new number.
    const QByteArray temporary = ".a.png.00000000000000aa.tmp";
    // The journal a crash between the renames of b.png and a.png leaves, with the files' real inodes.
    const auto inodeOf = [](const QString& file) {
        struct stat status{};
        const bool found = ::stat(QFile::encodeName(file).constData(), &status) == 0;
        // A file that does not exist gets the number 1, so a journal can be built without any
        // files, as for the list just below.
        return QByteArray::number(found ? static_cast<qulonglong>(status.st_ino) : 1);
    };
    // One line per file: the inode, then the temporary and the final name, each preceded by its
    // length. The staged file is looked up under its temporary name, the renamed one under its
    // final name, since that is where each is after the crash.
    const auto journalFor = [&](const QString& staged, const QString& renamed) {
        return "corvane-set 1\n" + inodeOf(staged) + " 27:" + temporary + " 5:a.png\n" + inodeOf(renamed) +
               " 27:.b.png.00000000000000bb.tmp 5:b.png\nend\n";
    };
    // The byte mutator needs at least one text to take tails from. This one differs from the real
    // journals in its inode numbers.
    const std::vector<QByteArray> others{journalFor(QString(), QString())};
    ByteMutator mutator(nameHash(QStringLiteral("journal")), others);
    const int runs = runsPerSeed();
    // Run 0 uses the intact journal, hence the <= to still get the full number of mutations.
    for (int run = 0; run <= runs; ++run) {
        // Each run needs a fresh folder, because recovery renames and removes files that the next
        // run expects in place.
        QTemporaryDir root;
        const QDir folder(root.filePath("set"));
        ASSERT_TRUE(QDir(root.path()).mkdir("set"));
        // It has the same name as the file the journal is to finish, one level up. A mutated path
        // that climbed out of the folder could overwrite it, and the check below would see that.
        test::writeFileBytes(root.filePath("a.png"), "outside");
        const QString staged = folder.filePath(QString::fromLatin1(temporary));
        test::writeFileBytes(staged, "staged");
        test::writeFileBytes(folder.filePath("b.png"), "kept");
        // Built only after both files are written, because their inode numbers do not exist
        // before.
        const QByteArray whole = journalFor(staged, folder.filePath("b.png"));
        const QByteArray journal = run == 0 ? whole : mutator.mutate(whole);
        // The name every user's writers once shared, and this user's own.
        const QString journalName = run % 2 ? QStringLiteral(".corvane-set.%1.journal").arg(::geteuid()) : QStringLiteral(".corvane-set.journal");
        test::writeFileBytes(folder.filePath(journalName), journal);
        recoverFolder(folder.path());
        const std::string what = "mutation " + std::to_string(run) + ": " + printableText(QString::fromLatin1(journal)).toStdString();
        // Hidden entries are listed too, as temporaries and journals start with a dot and would
        // otherwise go unseen if they landed here.
        ASSERT_EQ(QDir(root.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
                  (QStringList{"a.png", "set"})) << what;
        ASSERT_EQ(test::readFileBytes(root.filePath("a.png")), QByteArray("outside")) << what;
        ASSERT_FALSE(QFileInfo::exists(folder.filePath(journalName))) << what;
        // b.png had already been renamed before the crash, so recovery must leave its content
        // alone, even when the journal is damaged.
        ASSERT_EQ(test::readFileBytes(folder.filePath("b.png")), QByteArray("kept")) << what;
        // The set's files, and at most the journal set aside: no temporary, nothing else.
        for (const QString& left : folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
            ASSERT_TRUE(left == "a.png" || left == "b.png" || left.startsWith(journalName + ".set-aside.")) << what << ": " << left.toStdString();
        }
        if (run == 0) {
            // Only the intact journal has to be carried through to the end. A damaged one may be
            // finished or set aside, so whether a.png exists is left open for those runs.
            ASSERT_EQ(test::readFileBytes(folder.filePath("a.png")), QByteArray("staged"));
        }
    }
}

}  // namespace
}  // namespace corvane
