// No window icon: a web page's tab takes the page's own icon instead.
#include "window_icon.h"

const std::uint32_t *TarveloWindowIcon(void)
{
    return nullptr;
}
