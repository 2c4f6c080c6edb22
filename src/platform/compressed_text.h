// Text kept small: gzip's form (RFC 1952, what `zcat` and `gzip -d` read) through zlib, the same bytes on
// every platform for the same text and level. Reading is bounded: a stream that would inflate past the
// largest text asked for is refused before that much memory is taken, so a small file cannot make a huge
// one (a decompression bomb).
#pragma once

#include <cstddef>
#include <string>

namespace engine {

/// The two bytes every gzip stream begins with.
inline constexpr unsigned char kGzipMagic[2] = {0x1f, 0x8b};

/// True when `bytes` begin as a gzip stream does.
bool LooksGzipped(const std::string& bytes);

/// `text` compressed in gzip's form at zlib's best level (no file name or time in the header, so the same
/// text always gives the same bytes).
std::string GzipText(const std::string& text);

/// A gzip stream inflated into `out`; "" when it was read whole, else why not ("the compressed data is
/// damaged", "it inflates to more than N bytes", "bytes follow the compressed data"). At most `mostBytes` are
/// ever held: the text grows in steps and stops at the limit. `out` is empty on a refusal.
std::string GunzipText(const std::string& bytes, std::size_t mostBytes, std::string& out);

/// True when `bytes` are one gzip stream read whole: it inflates to its end, its check of the text (CRC-32
/// and length) holds, and nothing follows it. Nothing inflated is kept, so a stream of any length is judged
/// in a small, fixed amount of memory.
bool GzipStreamWhole(const std::string& bytes);

} // namespace engine
