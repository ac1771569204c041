// The receive buffer: what each search and cut gives, and that a failure leaves the text alone.
#include "engine/cls_str_control.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/component_error.h"

namespace modemdiag {
namespace {

// Fills a fresh buffer through Append alone, so every row starts from the same path that received
// text takes in use.
clsStrControl BufferHolding(const std::string& text) {
    clsStrControl buffer;
    buffer.Append(text);
    return buffer;
}

// Number and Flag turn results into text so that all rows of one table can be compared as strings.
std::string Number(int value) { return std::to_string(value); }
std::string Flag(bool value) { return value ? "true" : "false"; }
// Writes split results as ['a','b'], quoting each piece so that empty pieces stay visible; no
// pieces gives "[]".
std::string Pieces(const std::vector<std::string>& pieces) {
    std::string joined = "[";
    for (std::size_t i = 0; i < pieces.size(); ++i)
        joined += (i == 0 ? "'" : ",'") + pieces[i] + "'";
    return joined + "]";
}

// Each row runs one operation on a buffer and shows its result as text; operations without a
// result show "-". The buffer's text afterwards is checked as well.
struct OperationCase {
    // Shown by SCOPED_TRACE when a row fails.
    const char* name;
    std::string stack;
    // Rows without a result use the comma operator, as in `b.ShiftLeft(1), "-"`, so the lambda
    // still returns a string.
    std::function<std::string(clsStrControl&)> operation;
    std::string result;
    // Compared with StackData after the operation, so operations that only read must leave the
    // text as it was.
    std::string stack_after;
};

// The rows set out the conventions: positions are 1-based, 0 means not found, and ShiftLeft(n)
// removes n-1 characters, so ShiftLeft(5) on "ABCDEFG" keeps "EFG". ReturnString takes its length
// as text and gives a piece only when all of it fits. The ShiftLeft argument is rounded half to
// even: 2.5 becomes 2 and removes one character, while 3.5 becomes 4 and removes three.
TEST(StrControlTest, OperationsGiveTheirResults) {
    using B = clsStrControl;
    // 32766 filler characters put "OK" at position 32767, the largest position a search still
    // reports; the failure table puts it one place further.
    const std::string last_fit = std::string(32766, 'x') + "OK";  // "OK" at 32767
    const OperationCase cases[] = {
        {"EmptyFindsNothing", "", [](B& b) { return Number(b.FindString("OK")); }, "0", ""},
        {"EmptyHasLengthZero", "", [](B& b) { return Number(b.StackLength()); }, "0", ""},
        {"EmptyReturnsEmptyPiece", "", [](B& b) { return b.ReturnString(1, "0"); }, "", ""},
        {"EmptyShiftByOneStaysEmpty", "", [](B& b) { return b.ShiftLeft(1), "-"; }, "-", ""},
        {"EmptyIsFrontOfEmptyText", "", [](B& b) { return Flag(b.IsFront("")); }, "true", ""},
        {"EmptyIsFrontOfText", "", [](B& b) { return Flag(b.IsFront("A")); }, "false", ""},
        {"EmptySplitsIntoNoPieces", "", [](B& b) { return Pieces(b.SplitStack(",")); }, "[]", ""},
        {"FindsExactText", "\r\nOK\r\n", [](B& b) { return Number(b.FindString("OK")); }, "3",
         "\r\nOK\r\n"},
        {"FindIsCaseSensitive", "OK", [](B& b) { return Number(b.FindString("ok")); }, "0", "OK"},
        {"FindGivesTheFirst", "ABAB", [](B& b) { return Number(b.FindString("A")); }, "1", "ABAB"},
        {"RevFindGivesTheLast", "ABAB", [](B& b) { return Number(b.RevFindString("A")); }, "3",
         "ABAB"},
        {"RevFindMissing", "ABAB", [](B& b) { return Number(b.RevFindString("C")); }, "0", "ABAB"},
        {"ShiftLeftRemovesTheFront", "ABCDEFG", [](B& b) { return b.ShiftLeft(5), "-"; }, "-",
         "EFG"},
        {"ShiftLeftByOneKeepsAll", "ABC", [](B& b) { return b.ShiftLeft(1), "-"; }, "-", "ABC"},
        {"ShiftLeftPastTheEndEmpties", "ABCDEFG", [](B& b) { return b.ShiftLeft(8), "-"; }, "-",
         ""},
        {"ShiftLeftFarPastTheEndEmpties", "ABCDEFG", [](B& b) { return b.ShiftLeft(9000), "-"; },
         "-", ""},
        {"ShiftLeftHalfGoesToEvenBelow", "ABCDEFG", [](B& b) { return b.ShiftLeft(2.5), "-"; }, "-",
         "BCDEFG"},
        {"ShiftLeftHalfGoesToEvenAbove", "ABCDEFG", [](B& b) { return b.ShiftLeft(3.5), "-"; }, "-",
         "DEFG"},
        {"ReturnsAllThatRemains", "ABCDEF", [](B& b) { return b.ReturnString(3, "4"); }, "CDEF",
         "ABCDEF"},
        {"NeverAPartialPiece", "ABCDEF", [](B& b) { return b.ReturnString(3, "5"); }, "", "ABCDEF"},
        {"StartPastTheEndIsEmpty", "ABCDEF", [](B& b) { return b.ReturnString(7, "0"); }, "",
         "ABCDEF"},
        {"StartBelowOneWithTooFewIsEmpty", "ABC", [](B& b) { return b.ReturnString(0, "5"); }, "",
         "ABC"},
        {"LengthTextWithBlanks", "ABCDEF", [](B& b) { return b.ReturnString(2, " 2 "); }, "BC",
         "ABCDEF"},
        {"EndMayOverlapStart", "AB", [](B& b) { return Number(b.FindStartEndString("AB", "B")); },
         "1", "AB"},
        {"EndMissing", "ABAB", [](B& b) { return Number(b.FindStartEndString("AB", "C")); }, "0",
         "ABAB"},
        {"EndOnlyBeforeStart", "BxA", [](B& b) { return Number(b.FindStartEndString("A", "B")); },
         "0", "BxA"},
        {"EndAfterStart", "xAyB", [](B& b) { return Number(b.FindStartEndString("A", "B")); }, "2",
         "xAyB"},
        {"StartMissing", "AB", [](B& b) { return Number(b.FindStartEndString("C", "B")); }, "0",
         "AB"},
        {"IsFrontMatches", "+CSQ: 1", [](B& b) { return Flag(b.IsFront("+CSQ")); }, "true",
         "+CSQ: 1"},
        {"IsFrontLongerHeader", "OK", [](B& b) { return Flag(b.IsFront("OK\r")); }, "false", "OK"},
        {"SplitDropsDelimiters", "a\r\nb\r\n\r\nc",
         [](B& b) { return Pieces(b.SplitStack("\r\n")); }, "['a','b','','c']", "a\r\nb\r\n\r\nc"},
        {"SplitKeepsTrailingEmptyPiece", "a,", [](B& b) { return Pieces(b.SplitStack(",")); },
         "['a','']", "a,"},
        {"SplitWithoutDelimiterIsOnePiece", "abc", [](B& b) { return Pieces(b.SplitStack(",")); },
         "['abc']", "abc"},
        {"SplitOnEmptyDelimiterIsOnePiece", "a,b", [](B& b) { return Pieces(b.SplitStack("")); },
         "['a,b']", "a,b"},
        {"StackDataIsACopy", "\r\nOK", [](B& b) { return b.StackData(); }, "\r\nOK", "\r\nOK"},
        {"FlushEmpties", "\r\nOK\r\n", [](B& b) { return b.Flush(), "-"; }, "-", ""},
        {"NeverSetBusyReadsFalse", "x", [](B& b) { return Flag(b.IsBusy()); }, "false", "x"},
        {"PositionUpTo32767", last_fit, [](B& b) { return Number(b.FindString("OK")); }, "32767",
         last_fit},
        {"EmptyTextFoundAtTheStart", "AB", [](B& b) { return Number(b.FindString("")); }, "1",
         "AB"},
    };
    // Each row gets a buffer of its own, so no row's cuts or search marks carry into the next.
    for (const OperationCase& c : cases) {
        SCOPED_TRACE(c.name);
        clsStrControl buffer = BufferHolding(c.stack);
        EXPECT_EQ(c.operation(buffer), c.result);
        EXPECT_EQ(buffer.StackData(), c.stack_after);
    }
}

// Each row must fail with its number and leave the buffer exactly as it was.
struct FailureCase {
    const char* name;
    std::string stack;
    std::function<void(clsStrControl&)> operation;
    int error_number;
};

TEST(StrControlTest, FailuresLeaveTheBufferUnchanged) {
    using B = clsStrControl;
    // One more filler character than the last successful case, so the search must fail with an
    // overflow rather than give a position.
    const std::string beyond = std::string(32767, 'x') + "OK";  // "OK" at 32768
    const FailureCase cases[] = {
        {"ShiftLeftToZero", "ABC", [](B& b) { b.ShiftLeft(0); }, kErrInvalidCall},
        {"ShiftLeftNegative", "ABC", [](B& b) { b.ShiftLeft(-3); }, kErrInvalidCall},
        {"ShiftLeftHalfRoundsToZero", "ABC", [](B& b) { b.ShiftLeft(0.5); }, kErrInvalidCall},
        {"ShiftLeftNotANumber", "ABC", [](B& b) { b.ShiftLeft(std::nan("")); }, kErrTypeMismatch},
        {"ShiftLeftBeyondAWholeNumber", "ABC", [](B& b) { b.ShiftLeft(1e12); }, kErrOverflow},
        {"NegativeLength", "ABCDEF", [](B& b) { b.ReturnString(1, "-1"); }, kErrInvalidCall},
        {"NegativeLengthPastTheEnd", "ABC", [](B& b) { b.ReturnString(9, "-1"); }, kErrInvalidCall},
        {"StartBelowOneWithEnoughLeft", "ABCDEF", [](B& b) { b.ReturnString(0, "2"); },
         kErrInvalidCall},
        {"StartBelowOneOnEmptyBuffer", "", [](B& b) { b.ReturnString(0, "0"); }, kErrInvalidCall},
        {"LengthNotANumber", "ABCDEF", [](B& b) { b.ReturnString(1, "two"); }, kErrTypeMismatch},
        {"LengthEmptyText", "ABCDEF", [](B& b) { b.ReturnString(1, ""); }, kErrTypeMismatch},
        {"LengthWithTrailingJunk", "ABCDEF", [](B& b) { b.ReturnString(1, "2x"); },
         kErrTypeMismatch},
        {"LengthBeyondAWholeNumber", "ABCDEF", [](B& b) { b.ReturnString(1, "99999999999"); },
         kErrOverflow},
        {"FindBeyond32767", beyond, [](B& b) { b.FindString("OK"); }, kErrOverflow},
        {"RevFindBeyond32767", beyond, [](B& b) { b.RevFindString("OK"); }, kErrOverflow},
        {"StartEndBeyond32767", beyond, [](B& b) { b.FindStartEndString("OK", "K"); },
         kErrOverflow},
        {"LengthBeyond32767", std::string(32768, 'x'), [](B& b) { b.StackLength(); }, kErrOverflow},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        clsStrControl buffer = BufferHolding(c.stack);
        // A row that returns normally is reported, and one that throws something other than
        // ComponentError escapes and fails the test. In both the passing and the failing case, the
        // text is checked again afterwards.
        try {
            c.operation(buffer);
            ADD_FAILURE() << "no failure";
        } catch (const ComponentError& error) {
            EXPECT_EQ(error.number, c.error_number);
        }
        EXPECT_EQ(buffer.StackData(), c.stack);
    }
}

TEST(StrControlTest, TakesTheSignalFieldOutOfAReply) {
    clsStrControl buffer = BufferHolding("AT+CSQ\r\n+CSQ: 17,99\r\nOK");
    // Stored in std::int16_t, the type whose largest value is the 32767 limit tested above.
    const std::int16_t p = buffer.FindString("+CSQ:");
    // "AT+CSQ\r\n" is 8 characters, so "+CSQ:" starts at 9.
    EXPECT_EQ(p, 9);
    // 9 + 6 = 15 removes 14 characters, the echoed command and "+CSQ: ", leaving the two numbers
    // at the front.
    buffer.ShiftLeft(p + 6);
    EXPECT_TRUE(buffer.IsFront("17,99"));
    const std::int16_t c = buffer.FindString(",");
    EXPECT_EQ(c, 3);
    // With the comma at 3, the field before it is 3 - 1 = 2 characters long, so "17" is taken
    // starting from position 1.
    EXPECT_EQ(buffer.ReturnString(1, LengthText(c - 1)), "17");
}

TEST(StrControlTest, FindsAReplyThatArrivedInPieces) {
    clsStrControl buffer;
    buffer.Append("O");
    // A partial match at the end gives 0; the same search must still succeed once the rest
    // arrives.
    EXPECT_EQ(buffer.FindString("OK"), 0);
    buffer.Append("K");
    EXPECT_EQ(buffer.FindString("OK"), 1);
    buffer.Append("\r");
    EXPECT_EQ(buffer.StackData(), "OK\r");
}

// Searches start where the last search of the same text stopped, less its length: text split
// across that mark is still found, and cuts and flushes move the mark with the text.
TEST(StrControlTest, FindsTextSplitAcrossTheSearchedUpToMark) {
    clsStrControl buffer;
    buffer.Append("xx+CL");
    // Each search records how far it looked, and the next search of the same text starts that far
    // back less the text's length; this step tests a match split across that mark.
    EXPECT_EQ(buffer.FindString("+CLIP: 1"), 0);
    buffer.Append("IP: ");
    EXPECT_EQ(buffer.FindString("+CLIP: 1"), 0);
    buffer.Append("1\r\n");
    EXPECT_EQ(buffer.FindString("+CLIP: 1"), 3);
    buffer.ShiftLeft(2);  // one character gone: the occurrence moves with the text
    // After one character is removed from "xx+CLIP: 1\r\n", the match moves from 3 to 2 rather
    // than being looked for again from the start.
    EXPECT_EQ(buffer.FindString("+CLIP: 1"), 2);
    buffer.ShiftLeft(3);  // the occurrence is cut: the next one is looked for
    // Removing two more characters leaves "CLIP: 1\r\n" with no match, so the earlier find must
    // not be reported again.
    EXPECT_EQ(buffer.FindString("+CLIP: 1"), 0);
    buffer.Append("+CLIP: 1");
    // The nine characters left put the appended copy at 10.
    EXPECT_EQ(buffer.FindString("+CLIP: 1"), 10);
    buffer.Flush();
    buffer.Append("+CLIP: 1");
    // Flush also resets the mark, so the new copy is found at 1 and not beyond old text.
    EXPECT_EQ(buffer.FindString("+CLIP: 1"), 1);
}

// Every search gives what a search of the whole text gives, whatever appends, cuts and
// flushes came before: a seeded random walk over a small alphabet, with overlapping texts.
TEST(StrControlTest, SearchesAgreeWithAWholeTextSearch) {
    // Overlapping and repeated texts such as "ABABAB" and "AAAA" test matches that begin inside
    // the part already searched; the long text can only match once it has grown across many
    // appends.
    const std::vector<std::string> texts = {"OK",   "O", "KO", "OKO", "+C",     "+CMT:",
                                            "AAAA", "A", "AB", "BA",  "ABABAB", "Zolv test message",
                                            "\r"};
    const std::string alphabet = "OKAB+CMT:\r";
    // A fixed seed makes every run take the same steps, so the step number in a failure message
    // can be used to reproduce it.
    std::uint32_t state = 12345;
    // A linear congruential step; shifting out the low eight bits drops the bits that repeat with
    // the shortest period before the modulo.
    const auto next = [&state](std::uint32_t bound) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % bound;
    };
    clsStrControl buffer;
    std::string model;
    for (int step = 0; step < 20000; ++step) {
        // Out of 100, 55 append a piece of 0 to 5 characters, 7 cut, 1 flushes and 37 search, so
        // text builds up between searches.
        const std::uint32_t op = next(100);
        if (op < 55) {
            std::string piece;
            for (std::uint32_t n = next(6); n > 0; --n) piece += alphabet[next(alphabet.size())];
            buffer.Append(piece);
            model += piece;
        } else if (op < 62) {
            const std::uint32_t start = 1 + next(8);
            buffer.ShiftLeft(start);
            // The model mirrors ShiftLeft's rule of removing start-1 characters, capped at its
            // length, since cutting past the end empties the buffer.
            model.erase(0, std::min<std::size_t>(start - 1, model.size()));
        } else if (op < 63) {
            buffer.Flush();
            model.clear();
        } else {
            const std::string& text = texts[next(texts.size())];
            const std::size_t at = model.find(text);
            // An empty buffer finds nothing, even the empty text; otherwise the model's 0-based
            // position becomes 1-based.
            const int expected = model.empty() || at == std::string::npos ? 0 : int(at) + 1;
            ASSERT_EQ(buffer.FindString(text), expected)
                << "step " << step << ": '" << text << "' in '" << model << "'";
        }
        // Cutting 200 characters once the text passes 300 keeps positions far below the 32767
        // limit, so no search throws an overflow.
        if (model.size() > 300) {
            buffer.ShiftLeft(201);
            model.erase(0, 200);
        }
    }
}

}  // namespace
}  // namespace modemdiag
