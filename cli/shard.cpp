/*
 * Splits a batch into parts that separate runs can work out alone: parseShard yields an index
 * below its count, and inShard compares it with a hash of the file name modulo that count.
 */
#include "cli/shard.h"

#include "cli/argument_parser.h"

#include <QFileInfo>

#include <algorithm>
#include <cstdint>

namespace corvane::cli {

namespace {

[[noreturn]] void refuse(const QString& value) {
    throw UsageError(QStringLiteral("--shard expects INDEX/COUNT with 0 <= INDEX < COUNT, got '%1'").arg(value).toStdString());
}

int digitsValue(const QString& digits, const QString& whole) {
    // toInt alone would take a sign or outer spaces, as in "+1"; a number too large for int leaves
    // ok false and is refused as well.
    const bool onlyDigits =
        !digits.isEmpty() && std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    bool ok = false;
    const int value = onlyDigits ? digits.toInt(&ok) : 0;
    if (!ok) refuse(whole);
    return value;
}

// FNV-1a, then a 64-bit finaliser so that names differing in their last
// character spread over all shards.
std::uint64_t nameHash(const QByteArray& bytes) {
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (const char c : bytes) {
        // Without the cast a non-ASCII byte would be sign-extended where char is signed, and
        // machines could disagree on an input's shard.
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ull;
    }
    hash ^= hash >> 33;
    hash *= 0xff51afd7ed558ccdull;
    hash ^= hash >> 33;
    hash *= 0xc4ceb9fe1a85ec53ull;
    hash ^= hash >> 33;
    return hash;
}

}  // namespace

Shard parseShard(const QString& value) {
    const qsizetype slash = value.indexOf(QLatin1Char('/'));
    if (slash < 0) refuse(value);
    Shard shard;
    shard.index = digitsValue(value.left(slash), value);
    shard.count = digitsValue(value.mid(slash + 1), value);
    // Digits carry no sign, so index is never negative: "3/4" passes, "4/4" and "0/0" do not.
    if (shard.count < 1 || shard.index >= shard.count) refuse(value);
    return shard;
}

bool inShard(const QString& input, const Shard& shard) {
    if (shard.count <= 1) return true;
    const std::uint64_t hash = nameHash(QFileInfo(input).fileName().toUtf8());
    return hash % static_cast<std::uint64_t>(shard.count) == static_cast<std::uint64_t>(shard.index);
}

}  // namespace corvane::cli
