// Reading one entry of the broker list.
#include "broker_list.h"

// Splits one broker entry into host and port. Both outputs are written only after every check has
// passed, so a refused entry leaves the caller's values as they were.
bool IsBrokerHost(const std::string &text)
{
    return !text.empty() && text.size() < 200 && text.find_first_of(" /\\\"") == std::string::npos;
}

bool ParseBrokerAddress(const std::string &text, int default_port, std::string *host, int *port)
{
    std::string name = text, digits;
    if (!text.empty() && text[0] == '[') {
        std::size_t close = text.find(']');
        if (close == std::string::npos || (close + 1 < text.size() && text[close + 1] != ':'))
            return false;
        name = text.substr(1, close - 1);
        // In "[::1]:8883" close is 4, so the name is the 3 characters from index 1 and the digits
        // start at index 6.
        digits = close + 1 < text.size() ? text.substr(close + 2) : "";
        if (close + 1 < text.size() && digits.empty())
            return false;
    } else if (std::size_t colon = text.find(':'); colon != std::string::npos) {
        if (text.find(':', colon + 1) != std::string::npos)
            return false; // an IPv6 address needs its brackets
        name = text.substr(0, colon);
        digits = text.substr(colon + 1);
        if (digits.empty())
            return false;
    }
    if (!IsBrokerHost(name) || name.find_first_of("[]") != std::string::npos)
        return false;
    long value = default_port;
    if (!digits.empty()) {
        // At most five digits keep std::stol from throwing on overflow; 99999 still passes here
        // and fails the range check below.
        if (digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos)
            return false;
        value = std::stol(digits);
    }
    // A default_port outside the range is refused here too.
    if (value < 1 || value > 65535)
        return false;
    *host = name;
    *port = int(value);
    return true;
}
