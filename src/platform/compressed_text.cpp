#include "platform/compressed_text.h"

#include <algorithm>
#include <zlib.h>

namespace engine {

namespace {
// zlib's window of 32 KiB with 16 added: gzip's header and trailer instead of zlib's own.
constexpr int kGzipWindowBits = 15 + 16;
// zlib's largest memory level: a slightly smaller result for 128 KiB more while writing.
constexpr int kMemoryLevel = 9;
// The text grows by this much at a time while it inflates, so a refused stream never held more than the
// limit and this.
constexpr std::size_t kInflateStep = 64 * 1024;
} // namespace

bool LooksGzipped(const std::string& bytes) {
    return bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == kGzipMagic[0] &&
           static_cast<unsigned char>(bytes[1]) == kGzipMagic[1];
}

std::string GzipText(const std::string& text) {
    z_stream z{};
    if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, kGzipWindowBits, kMemoryLevel, Z_DEFAULT_STRATEGY) !=
        Z_OK)
        return "";
    std::string out(deflateBound(&z, text.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    // deflateBound leaves room for the whole stream: one call finishes it.
    const int status = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return status == Z_STREAM_END ? out : "";
}

std::string GunzipText(const std::string& bytes, std::size_t mostBytes, std::string& out) {
    out.clear();
    z_stream z{};
    if (inflateInit2(&z, kGzipWindowBits) != Z_OK)
        return "zlib could not start";
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = static_cast<uInt>(bytes.size());
    std::string why;
    for (;;) {
        if (out.size() - z.total_out == 0) {
            if (z.total_out >= mostBytes + 1) {
                why = "it inflates to more than " + std::to_string(mostBytes) + " bytes";
                break;
            }
            // One byte past the limit tells a text of exactly the limit from a longer one.
            out.resize(std::min(out.size() + kInflateStep, mostBytes + 1));
        }
        z.next_out = reinterpret_cast<Bytef*>(out.data() + z.total_out);
        z.avail_out = static_cast<uInt>(out.size() - z.total_out);
        const int status = inflate(&z, Z_NO_FLUSH);
        if (status == Z_STREAM_END) {
            if (z.avail_in != 0)
                why = "bytes follow the compressed data";
            break;
        }
        if (status == Z_BUF_ERROR && z.avail_in == 0) {
            why = "the compressed data ends early";
            break;
        }
        if (status != Z_OK && status != Z_BUF_ERROR) {
            why = "the compressed data is damaged";
            break;
        }
    }
    const std::size_t inflated = z.total_out;
    inflateEnd(&z);
    if (!why.empty()) {
        out.clear();
        return why;
    }
    if (inflated > mostBytes) {
        out.clear();
        return "it inflates to more than " + std::to_string(mostBytes) + " bytes";
    }
    out.resize(inflated);
    return "";
}

bool GzipStreamWhole(const std::string& bytes) {
    z_stream z{};
    if (inflateInit2(&z, kGzipWindowBits) != Z_OK)
        return false;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = static_cast<uInt>(bytes.size());
    // The text is inflated over and over into one small buffer: only the stream's end and check matter.
    unsigned char scratch[16 * 1024];
    bool whole = false;
    for (;;) {
        z.next_out = scratch;
        z.avail_out = sizeof scratch;
        const int status = inflate(&z, Z_NO_FLUSH);
        if (status == Z_STREAM_END) {
            whole = z.avail_in == 0;
            break;
        }
        // No progress is possible: the stream ends early or is damaged.
        if (status != Z_OK)
            break;
    }
    inflateEnd(&z);
    return whole;
}

} // namespace engine
