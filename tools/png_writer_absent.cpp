// The PNG writer of builds without libpng: it writes no file, so tarvelo_render writes raw
// frames only, which is all that comparing frames needs.
#include "png_writer.h"

#include <cerrno>

bool PngWriterAvailable()
{
    return false;
}

bool WriteIndexedPng(const char *, int, int, const std::uint8_t *)
{
    errno = ENOSYS;
    return false;
}
