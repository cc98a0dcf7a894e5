// PNG files of palette indices: libpng packs one index per byte into four bits and compresses
// at its best level, with the VGA palette as PLTE.
#include "png_writer.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <vector>

#include "graphics.h"
#include "palette.h"

// The rows as libpng takes them, each index reduced to 0..15.
static std::vector<png_byte> IndexRows(int width, int height, const std::uint8_t *indices)
{
    std::vector<png_byte> rows(std::size_t(width) * std::size_t(height));
    for (std::size_t i = 0; i < rows.size(); i++)
        rows[i] = png_byte(indices[i] & (kColourCount - 1));
    return rows;
}

static void SetVgaPalette(png_structp png, png_infop info)
{
    png_color colours[kColourCount];
    for (int i = 0; i < kColourCount; i++) {
        colours[i].red = png_byte(kVgaPalette[i] >> 16);
        colours[i].green = png_byte(kVgaPalette[i] >> 8);
        colours[i].blue = png_byte(kVgaPalette[i]);
    }
    png_set_PLTE(png, info, colours, kColourCount);
}

// libpng reports a failure by jumping back to the setjmp below; nothing here needs unwinding.
static bool WritePng(std::FILE *file, int width, int height, std::vector<png_bytep> &row_pointers)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_compression_level(png, 9);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 4, PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    SetVgaPalette(png, info);
    png_write_info(png, info);
    png_set_packing(png);
    png_write_image(png, row_pointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool PngWriterAvailable()
{
    return true;
}

bool WriteIndexedPng(const char *path, int width, int height, const std::uint8_t *indices)
{
    std::vector<png_byte> rows = IndexRows(width, height, indices);
    std::vector<png_bytep> row_pointers(static_cast<std::size_t>(height));
    for (int y = 0; y < height; y++)
        row_pointers[std::size_t(y)] = rows.data() + std::size_t(y) * std::size_t(width);

    std::FILE *file = std::fopen(path, "wb");
    if (file == nullptr)
        return false;
    bool written = WritePng(file, width, height, row_pointers);
    return std::fclose(file) == 0 && written;
}
