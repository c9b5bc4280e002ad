/*
 * Guesses from a file name or from pixel statistics whether an image is a normal map, and from the
 * name whether it is DirectX style. Both name tests share one splitter, which compares each
 * finished word in lower case, so the word lists must be lower case too. The pixel test is
 * independent of the names and rests on averages over a sample.
 */
#include "pipeline/normal_map_guess.h"

#include "pipeline/numeric.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <string>

namespace corvane {

namespace {

bool isLetter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }
bool isSmall(char c) { return std::islower(static_cast<unsigned char>(c)) != 0; }
bool isCapital(char c) { return std::isupper(static_cast<unsigned char>(c)) != 0; }

// True when a word of the name (without its extension) is one of `words`.
template <std::size_t N>
bool nameHoldsWord(std::string_view fileName, const std::array<std::string_view, N>& words) {
    // The extension is no word of the name.
    if (const auto dot = fileName.rfind('.'); dot != std::string_view::npos && dot > 0) fileName = fileName.substr(0, dot);
    std::string word;
    // Runs one step past the end so that the last word is compared as well.
    for (std::size_t i = 0; i <= fileName.size(); ++i) {
        const bool end = i == fileName.size();
        const char c = end ? '\0' : fileName[i];
        // A run of capitals stays whole: "rockNRM" gives "rock" and "nrm", but "NRMMap" gives the
        // single word "nrmmap", which matches nothing.
        const bool splits = end || !isLetter(c) || (isCapital(c) && i > 0 && isSmall(fileName[i - 1]));
        if (splits) {
            if (std::find(words.begin(), words.end(), word) != words.end()) return true;
            word.clear();
        }
        if (!end && isLetter(c)) word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return false;
}

}  // namespace

bool nameSaysNormalMap(std::string_view fileName) {
    static constexpr std::array<std::string_view, 4> kWords{"normal", "nrm", "nor", "norm"};
    return nameHoldsWord(fileName, kWords);
}

bool nameSaysDirectX(std::string_view fileName) {
    static constexpr std::array<std::string_view, 1> kWords{"dx"};
    // "DirectX" would split in two at its capital X: looked for as letters instead.
    std::string lower(fileName);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The letter search covers the whole name, extension included.
    return nameHoldsWord(fileName, kWords) || lower.find("directx") != std::string::npos;
}

bool pixelsLookLikeNormalMap(ByteView rgba, int width, int height) {
    const std::size_t n = detail::pixelCount(width, height);
    if (n == 0 || rgba.size() < 4 * n) return false;
    // 1024 × 1024 pixels give a step of 16 and 65,536 samples; below 131,072 pixels the step is 1
    // and every pixel is read.
    const std::size_t step = std::max<std::size_t>(1, n / 65536);
    double sumX = 0, sumY = 0, sumZ = 0, sumLengthError = 0;
    std::size_t count = 0;
    for (std::size_t i = 0; i < n; i += step) {
        const double x = 2.0 * rgba[4 * i] / 255 - 1;
        const double y = 2.0 * rgba[4 * i + 1] / 255 - 1;
        const double z = 2.0 * rgba[4 * i + 2] / 255 - 1;
        sumX += x;
        sumY += y;
        sumZ += z;
        // The absolute value keeps vectors that are too long from cancelling ones that are too
        // short.
        sumLengthError += std::abs(std::sqrt(x * x + y * y + z * z) - 1);
        ++count;
    }
    const double c = static_cast<double>(count);
    return sumLengthError / c <= 0.1 && sumZ / c >= 0.75 && std::abs(sumX / c) <= 0.1 && std::abs(sumY / c) <= 0.1;
}

}  // namespace corvane
