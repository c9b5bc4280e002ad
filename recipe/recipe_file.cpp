#include "recipe/recipe_file.h"

#include "codec/atomic_file.h"
#include "codec/codec_error.h"
#include "codec/source_file.h"

namespace corvane {

Recipe readRecipeFile(const QString& path) {
    QByteArray bytes;
    try {
        // A regular file only, as for sources: a FIFO would hold the read
        // forever. Settings are a few KiB: a larger file is refused by its
        // size, before a sparse 3 GB one is read whole.
        bytes = readSmallFile(path, kMostRecipeFileBytes);
    } catch (const CodecError& e) {
        throw RecipeError(e.reason().toStdString());
    }
    return readRecipe(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

void writeRecipeFile(const QString& path, const Recipe& recipe) {
    const std::string json = recipeJson(recipe);
    writeFileAtomically(path, QByteArrayView(json.data(), static_cast<qsizetype>(json.size())));
}

}  // namespace corvane
