// The line settings of one link: port number, rate and flow control.
#pragma once

#include <cstdint>
#include <string>

namespace modemdiag {

struct clsCOMPort {
    std::int16_t PortNo = 0;
    std::string BaudRate;
    std::int16_t FlowControl = 0;

    void SetDefault() {
        PortNo = 1;
        BaudRate = "115200";
        FlowControl = 2;
    }
};

}  // namespace modemdiag
