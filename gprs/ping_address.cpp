#include "gprs/ping_address.h"

#include <arpa/inet.h>

#include <string>

namespace modemdiag {

namespace {

bool IsLetterOrDigit(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool IsHostName(std::string_view name) {
    if (name.ends_with('.')) name.remove_suffix(1);  // the root's dot of a full name
    if (name.empty() || name.size() > 253) return false;
    while (true) {
        const auto dot = name.find('.');
        const std::string_view label = name.substr(0, dot);
        if (label.empty() || label.size() > 63) return false;
        if (label.front() == '-' || label.back() == '-') return false;
        for (char c : label) {
            if (!IsLetterOrDigit(c) && c != '-') return false;
        }
        if (dot == std::string_view::npos) return true;
        name.remove_prefix(dot + 1);
    }
}

// An IPv6 literal, with a zone ("fe80::1%eth0") of letters, digits, '-', '_' and '.'.
bool IsIpv6(std::string_view text) {
    const auto percent = text.find('%');
    if (percent != std::string_view::npos) {
        const std::string_view zone = text.substr(percent + 1);
        if (zone.empty()) return false;
        for (char c : zone) {
            if (!IsLetterOrDigit(c) && c != '-' && c != '_' && c != '.') return false;
        }
        text = text.substr(0, percent);
    }
    in6_addr parsed{};
    return inet_pton(AF_INET6, std::string(text).c_str(), &parsed) == 1;
}

}  // namespace

bool IsPingAddress(std::string_view address) {
    if (address.empty() || address.find('\0') != std::string_view::npos) return false;
    in_addr v4{};
    if (inet_pton(AF_INET, std::string(address).c_str(), &v4) == 1) return true;
    return IsHostName(address) || IsIpv6(address);
}

}  // namespace modemdiag
