#pragma once

// An OpenEXR file written into memory, for the map writer and the benchmarks
// that make OpenEXR sources.

#include <ImfIO.h>

#include <QByteArray>

#include <cstdint>
#include <cstring>

namespace corvane {

/// The file grows in memory as the library writes it.
class OpenExrMemoryOutput : public Imf::OStream {
public:
    explicit OpenExrMemoryOutput(const char* name = "map") : Imf::OStream(name) {}

    void write(const char c[], int n) override {
        const auto end = static_cast<qsizetype>(position_) + n;
        if (end > bytes_.size()) bytes_.resize(end);
        std::memcpy(bytes_.data() + position_, c, static_cast<std::size_t>(n));
        position_ = static_cast<std::uint64_t>(end);
    }
    std::uint64_t tellp() override { return position_; }
    void seekp(std::uint64_t position) override { position_ = position; }

    /// The bytes written, once the library's file is closed.
    QByteArray take() { return std::move(bytes_); }

private:
    QByteArray bytes_;
    std::uint64_t position_ = 0;
};

}  // namespace corvane
