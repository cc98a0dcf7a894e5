// The PNG writer of cross builds without the target machine's libpng: tarvelo_render built
// there writes raw frames only, which is all that comparing frames needs.
#include "png_writer.h"

#include <cerrno>

bool WriteIndexedPng(const char *, int, int, const std::uint8_t *)
{
    errno = ENOSYS;
    return false;
}
