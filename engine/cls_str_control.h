// The receive buffer of a serial link: the text that has arrived, searched and cut by the
// reply recognisers. Positions are 1-based and 16-bit, as the recognisers count them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace modemdiag {

// Every failing operation throws ComponentError and leaves the buffer unchanged.
inline constexpr int kErrOverflow = 6;       // a position above 32767
inline constexpr int kErrInvalidCall = 5;    // "Invalid procedure call or argument"
inline constexpr int kErrTypeMismatch = 13;  // a number that is not a number

class clsStrControl {
public:
    void Append(std::string_view sData) { sStack.append(sData); }
    void Flush();
    std::int16_t FindString(std::string_view sFind) const;
    std::int16_t FindStartEndString(std::string_view sStartFind, std::string_view sEndFind) const;
    std::int16_t RevFindString(std::string_view sFind) const;
    bool IsFront(std::string_view sHeader) const;
    // Any number is taken as a whole number first, halves to the even neighbour (2.5 -> 2).
    void ShiftLeft(double iNumChar);
    // iLength is the decimal text of the length, as every caller passes it.
    std::string ReturnString(std::int16_t iStart, std::string_view iLength) const;
    std::vector<std::string> SplitStack(std::string_view sDelimiter) const;
    std::string StackData() const { return sStack; }
    std::string_view View() const { return sStack; }  // the text, without a copy
    std::int16_t StackLength() const;
    bool IsBusy() const { return sBusy == "True" || sBusy == "-1"; }

private:
    // What earlier searches learned about one searched text; text is only ever appended between
    // cuts, so a search need not look again where it could not have matched before.
    struct SearchMark {
        std::string text;
        std::size_t from = 0;                   // no occurrence starts before this index
        std::size_t found = std::string::npos;  // the first occurrence, once found
    };
    std::size_t FirstIndexOf(std::string_view sFind) const;
    void Cut(std::size_t count);  // drops the first `count` characters and keeps the marks true

    std::string sStack;
    mutable std::array<SearchMark, 16> marks_;
    mutable std::size_t marks_used_ = 0;
    mutable std::size_t next_replaced_ = 0;
    std::string sBusy;  // nothing sets it; it reads false
};

// The decimal text of a computed length, as the recognisers pass it to ReturnString.
inline std::string LengthText(int length) { return std::to_string(length); }

}  // namespace modemdiag
