// How long a network exchange may take: a silent server must never hold a lookup thread for long.
#pragma once

#include <chrono>

namespace quenby {

struct NetLimits {
    std::chrono::milliseconds connect { 5000 };
    std::chrono::milliseconds total { 10000 }; // the whole exchange, connection included
};

} // namespace quenby
