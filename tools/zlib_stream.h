// A zlib stream (RFC 1950) around one deflate block with the fixed Huffman codes (RFC 1951).
#ifndef TOOLS_ZLIB_STREAM_H
#define TOOLS_ZLIB_STREAM_H

#include <cstddef>
#include <cstdint>
#include <vector>

// Compresses the bytes; the only matches sought are runs of the previous byte (distance
// 1), which is what filtered image rows of a few flat colours consist of.
std::vector<std::uint8_t> ZlibCompress(const std::uint8_t *data, std::size_t size);

#endif
