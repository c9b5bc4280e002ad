#pragma once

#include <QString>

namespace corvane::cli {

/// One of `count` parts of a batch: --shard INDEX/COUNT.
struct Shard {
    int index = 0;
    int count = 1;
};

/// Reads "I/N" with 0 ≤ I < N, decimal digits only; raises UsageError.
Shard parseShard(const QString& value);

/// Whether `input` belongs to `shard`. The rule reads the input's file name
/// alone (its UTF-8 bytes, hashed): neither the order of the command line nor
/// the folder a machine mounts the library at changes it, so N runs with
/// I = 0 … N − 1 over the same list bake every input exactly once.
bool inShard(const QString& input, const Shard& shard);

}  // namespace corvane::cli
