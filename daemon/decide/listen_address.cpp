// Checking the metrics' listen address: numbers only, so that no name is looked up.
#include "listen_address.h"

#include <arpa/inet.h>
#include <cstdlib>
#include <cstring>

// host is filled before the address and the port are checked, so its content counts only when the
// result is true; *port is written only then.
bool ParseListenAddress(const char *listen, char *host, std::size_t host_size, int *port)
{
    // The last colon is the one before the port, since an IPv6 address has colons of its own:
    // "[::1]:9101" splits into "[::1]" and "9101".
    const char *colon = std::strrchr(listen, ':');
    if (!colon || colon == listen)
        return false;
    const char *begin = listen, *end = colon;
    if (*begin == '[') {
        if (end[-1] != ']')
            return false;
        begin++;
        end--;
    }
    std::size_t length = std::size_t(end - begin);
    // A length equal to host_size is refused too, because the terminating zero needs a byte.
    if (length == 0 || length >= host_size)
        return false;
    std::memcpy(host, begin, length);
    host[length] = 0;
    unsigned char address[16];
    bool numeric = inet_pton(AF_INET, host, address) == 1 ||
                   (listen[0] == '[' && inet_pton(AF_INET6, host, address) == 1);
    if (!numeric)
        return false;
    char *port_end = nullptr;
    // strtol clamps a number too large for long, so the range test refuses that as well.
    long value = std::strtol(colon + 1, &port_end, 10);
    if (colon[1] == 0 || *port_end != 0 || value < 1 || value > 65535)
        return false;
    *port = int(value);
    return true;
}

bool IsLoopbackHost(const char *host)
{
    unsigned char address[16];
    if (inet_pton(AF_INET, host, address) == 1)
        return address[0] == 127;
    static const unsigned char kLoopback6[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    return inet_pton(AF_INET6, host, address) == 1 && std::memcmp(address, kLoopback6, 16) == 0;
}
