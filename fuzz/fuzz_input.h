// How the fuzz targets read their input: records cut at a separator byte, so that a mutation
// that inserts or removes bytes moves one record's boundary only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace modemdiag::fuzz {

// Never part of a record; a modem's line noise loses this one byte value.
inline constexpr char kRecordSeparator = '\xff';

inline std::vector<std::string_view> Records(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string_view> records;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (std::size_t at = 0; at <= text.size();) {
        const std::size_t end = text.find(kRecordSeparator, at);
        if (end == std::string_view::npos) {
            records.push_back(text.substr(at));
            break;
        }
        records.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return records;
}

// Reports a broken promise of the code under test: the fuzzer counts it as a crash.
[[noreturn]] void Fault(const std::string& what);

}  // namespace modemdiag::fuzz
