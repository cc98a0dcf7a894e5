// Writing palette indices as a PNG file in the screen's 16 colours, through libpng.
#ifndef TOOLS_PNG_WRITER_H
#define TOOLS_PNG_WRITER_H

#include <cstdint>

// Writes width x height indices (row by row, top row first, each taken modulo 16) to path as
// a 4-bit indexed PNG whose palette is the VGA palette. False when the file cannot be
// written, with errno telling why where the system said.
bool WriteIndexedPng(const char *path, int width, int height, const std::uint8_t *indices);

// True where the build has libpng; without it (FUZZYFAN_BUILD_TOOLS=OFF) no PNG is written.
bool PngWriterAvailable();

#endif
