#pragma once

// Recycling of the large arrays bakes allocate. A fresh 64 MB field costs
// its page faults the first time each page is written, on every bake; a
// re-bake of one kind allocates the very same sizes again, so the arrays of
// the last bake, once freed, serve the next one. Off (limit 0) unless a
// caller that re-bakes asks for it: the command-line baker keeps nothing.

#include <cstddef>
#include <memory>

namespace corvane {

/// Keeps freed arrays of at least 1 MiB, up to `bytes` in all (the oldest go
/// first); 0 turns recycling off and frees what is kept.
void setBufferCacheLimit(std::size_t bytes);
std::size_t bufferCacheLimit();
/// Bytes of freed arrays kept for reuse now.
std::size_t cachedBufferBytes();
/// Frees every kept array (a new source has other sizes).
void dropCachedBuffers();

namespace detail {

/// Room for an array of `bytes`, handed back to the cache when the last
/// owner lets go; none when arrays of that size are not recycled. The
/// memory is uninitialised, and may hold an earlier array's values.
std::shared_ptr<void> recycledBlock(std::size_t bytes);

}  // namespace detail

}  // namespace corvane
