// The receive buffer's searches and cuts, with the 16-bit positions the recognisers count in.
#include "engine/cls_str_control.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "base/component_error.h"

namespace modemdiag {
namespace {

constexpr std::int64_t kMaxPosition = std::numeric_limits<std::int16_t>::max();

[[noreturn]] void ThrowOverflow() { throw ComponentError(kErrOverflow, "Overflow"); }
[[noreturn]] void ThrowInvalidCall() {
    throw ComponentError(kErrInvalidCall, "Invalid procedure call or argument");
}
[[noreturn]] void ThrowTypeMismatch() { throw ComponentError(kErrTypeMismatch, "Type mismatch"); }

// A 0-based index found by std::string as the 1-based position the callers see; 0 for "none".
std::int16_t Position(std::size_t index) {
    if (index == std::string::npos) return 0;
    if (static_cast<std::int64_t>(index) + 1 > kMaxPosition) ThrowOverflow();
    return static_cast<std::int16_t>(index + 1);
}

// A number taken as a whole number the way the classic runtime converts it: halves go to the
// even neighbour (2.5 -> 2, 3.5 -> 4), and anything beyond a 32-bit whole number overflows.
std::int64_t WholeNumberOf(double value) {
    if (std::isnan(value)) ThrowTypeMismatch();
    const double rounded = std::nearbyint(value);  // the default rounding mode is to even
    if (rounded < std::numeric_limits<std::int32_t>::min() ||
        rounded > std::numeric_limits<std::int32_t>::max()) {
        ThrowOverflow();
    }
    return static_cast<std::int64_t>(rounded);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Decimal text such as "2", " 12 ", "-1" or "2.5"; nullopt when it is not a number at all.
std::optional<double> DecimalValue(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    double value = 0;
    double scale = 0;  // 0 before the decimal point, then the weight of the next digit
    bool has_digit = false;
    for (const char c : text) {
        if (c == '.' && scale == 0) {
            scale = 0.1;
        } else if (IsDigit(c)) {
            has_digit = true;
            if (scale == 0) {
                value = value * 10 + (c - '0');
            } else {
                value += scale * (c - '0');
                scale /= 10;
            }
        } else {
            return std::nullopt;
        }
    }
    if (!has_digit) return std::nullopt;
    return negative ? -value : value;
}

}  // namespace

void clsStrControl::Flush() {
    sStack.clear();
    for (std::size_t i = 0; i < marks_used_; ++i) {
        marks_[i].from = 0;
        marks_[i].found = std::string::npos;
    }
}

// The recognisers search the same few texts on every receive event of a growing buffer: each
// search starts where the last one of the same text could not have matched yet (where it stopped,
// less the text's length), so the receive handling stays linear in the bytes received. Searching
// the whole text each time costs a run with a settings query of 51 answers a fifth more
// instructions (engine_run_bench: +19 % with one-line answers, +24 % with 600-byte ones; its
// figures may lose 10 % at most).
std::size_t clsStrControl::FirstIndexOf(std::string_view sFind) const {
    if (sFind.empty()) return 0;
    SearchMark* mark = nullptr;
    for (std::size_t i = 0; i < marks_used_ && mark == nullptr; ++i) {
        if (marks_[i].text == sFind) mark = &marks_[i];
    }
    if (mark == nullptr) {
        const std::size_t slot = marks_used_ < marks_.size() ? marks_used_++ : next_replaced_++;
        next_replaced_ %= marks_.size();
        mark = &marks_[slot];
        mark->text.assign(sFind);
        mark->from = 0;
        mark->found = std::string::npos;
    }
    if (mark->found != std::string::npos) return mark->found;
    const std::size_t at = sStack.find(sFind, mark->from);
    if (at != std::string::npos) {
        mark->found = at;
    } else if (sStack.size() >= sFind.size()) {
        mark->from = std::max(mark->from, sStack.size() - sFind.size() + 1);
    }
    return at;
}

void clsStrControl::Cut(std::size_t count) {
    count = std::min(count, sStack.size());
    sStack.erase(0, count);
    for (std::size_t i = 0; i < marks_used_; ++i) {
        SearchMark& mark = marks_[i];
        if (mark.found != std::string::npos && mark.found >= count) {
            mark.found -= count;
        } else if (mark.found != std::string::npos) {
            // The first occurrence is cut away; the next one starts after its first character.
            mark.from = mark.found + 1 > count ? mark.found + 1 - count : 0;
            mark.found = std::string::npos;
        } else {
            mark.from = mark.from > count ? mark.from - count : 0;
        }
    }
}

std::int16_t clsStrControl::FindString(std::string_view sFind) const {
    // An empty text is found at the start of any text but an empty one, as the classic search
    // reports it.
    if (sStack.empty()) return 0;
    return Position(FirstIndexOf(sFind));
}

std::int16_t clsStrControl::FindStartEndString(std::string_view sStartFind,
                                               std::string_view sEndFind) const {
    const std::int16_t p = FindString(sStartFind);
    if (p == 0) return 0;
    // The 0-based index p is the 1-based position p + 1: the end text may overlap the start.
    return sStack.find(sEndFind, static_cast<std::size_t>(p)) == std::string::npos ? 0 : p;
}

std::int16_t clsStrControl::RevFindString(std::string_view sFind) const {
    if (sStack.empty()) return 0;
    if (sFind.empty()) return StackLength();  // the classic backward search starts at the end
    return Position(sStack.rfind(sFind));
}

bool clsStrControl::IsFront(std::string_view sHeader) const { return sStack.starts_with(sHeader); }

void clsStrControl::ShiftLeft(double iNumChar) {
    const std::int64_t start = WholeNumberOf(iNumChar);
    if (start < 1) ThrowInvalidCall();
    if (static_cast<std::uint64_t>(start) > sStack.size()) {
        Flush();
    } else {
        Cut(static_cast<std::size_t>(start - 1));
    }
}

std::string clsStrControl::ReturnString(std::int16_t iStart, std::string_view iLength) const {
    // The length is checked before anything else: a bad argument fails wherever it points.
    const std::optional<double> value = DecimalValue(iLength);
    if (!value) ThrowTypeMismatch();
    const std::int64_t length = WholeNumberOf(*value);
    if (length < 0) ThrowInvalidCall();

    const auto stack_length = static_cast<std::int64_t>(sStack.size());
    if (iStart > stack_length) return {};
    if (stack_length - iStart + 1 < length) return {};  // never a shorter, partial piece
    if (iStart < 1) ThrowInvalidCall();
    return sStack.substr(static_cast<std::size_t>(iStart - 1), static_cast<std::size_t>(length));
}

std::vector<std::string> clsStrControl::SplitStack(std::string_view sDelimiter) const {
    std::vector<std::string> pieces;
    if (sStack.empty()) return pieces;
    if (sDelimiter.empty()) {
        pieces.push_back(sStack);
        return pieces;
    }
    std::size_t from = 0;
    for (std::size_t at = sStack.find(sDelimiter); at != std::string::npos;
         at = sStack.find(sDelimiter, from)) {
        pieces.push_back(sStack.substr(from, at - from));
        from = at + sDelimiter.size();
    }
    pieces.push_back(sStack.substr(from));
    return pieces;
}

std::int16_t clsStrControl::StackLength() const {
    if (sStack.size() > static_cast<std::size_t>(kMaxPosition)) ThrowOverflow();
    return static_cast<std::int16_t>(sStack.size());
}

}  // namespace modemdiag
