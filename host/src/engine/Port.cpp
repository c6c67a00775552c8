#include "rack/engine/Port.hpp"

#include <cmath>

#include "rack/string.hpp"

namespace rack::engine {

float Port::getVoltageRMS() const {
    if (channels == 0) return 0.f;
    if (channels == 1) return std::fabs(voltages[0]);
    float sum = 0.f;
    for (int c = 0; c < channels; c++) sum += voltages[c] * voltages[c];
    return std::sqrt(sum);
}

std::string PortInfo::getName() {
    if (name.empty()) return string::f("#%d", portId + 1);
    return name;
}

std::string PortInfo::getFullName() {
    std::string s = getName();
    if (!string::endsWith(s, "input") && !string::endsWith(s, "output")) {
        s += (type == Port::INPUT) ? " input" : " output";
    }
    return s;
}

}  // namespace rack::engine
