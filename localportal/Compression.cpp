/*
 * Compresses a whole text in memory, as gzip through zlib or as Brotli. Both functions reserve a
 * buffer for the largest expected result, encode in one call, cut the buffer to the length
 * produced and throw CompressionError on failure.
 */
#include "localportal/Compression.h"

#include <brotli/encode.h>
#include <zlib.h>

#include <cstdint>
#include <vector>

namespace localportal {

std::string gzipCompress(const std::string& plain) {
    z_stream stream{};
    // 15 + 16: a gzip wrapper instead of a zlib one.
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) !=
        Z_OK) {
        throw CompressionError("deflateInit2 failed");
    }
    std::string out(deflateBound(&stream, plain.size()) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.data()));
    stream.avail_in = static_cast<uInt>(plain.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    // One call must finish the stream, so anything but Z_STREAM_END counts as failure. The state
    // is freed before that check, so the throw leaks nothing.
    const int result = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    if (result != Z_STREAM_END) {
        throw CompressionError("deflate did not finish");
    }
    return out;
}

std::string brotliCompress(const std::string& plain) {
    std::size_t size = BrotliEncoderMaxCompressedSize(plain.size());
    if (size == 0) {
        size = plain.size() + 1024;
    }
    std::string out(size, '\0');
    // size goes in as the buffer's capacity and comes back as the encoded length.
    if (BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT,
                              plain.size(), reinterpret_cast<const uint8_t*>(plain.data()), &size,
                              reinterpret_cast<uint8_t*>(out.data())) != BROTLI_TRUE) {
        throw CompressionError("brotli encoding failed");
    }
    out.resize(size);
    return out;
}

} // namespace localportal
