/*
 * Checks how texts become whole numbers and image sizes, and how sizes become text again, by
 * running tables of inputs against expected results. A row pairs an input with its outcome, a
 * PrintTo beside its type names that row in failure messages, and one parameterized test body
 * serves the rows of its tables. The number tables hold three readers to a shared expectation,
 * while the lenient and strict size parsers have separate tables because they part ways on damaged
 * input. The last suite runs from size to text and feeds the result back through both parsers. The
 * tests share no changing state, so their order does not matter.
 */
#include "SizeText.h"

#include "TestSupport.h"

#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <ostream>

using pelmaro::ImageSize;
using testing_support::errorMessageOf;
using testing_support::u8;

namespace pelmaro {
// GoogleTest finds this by argument-dependent lookup, so it has to sit in the namespace of
// ImageSize. Elsewhere it would be passed over and a failed comparison would show raw bytes
// instead of "128,160".
inline void PrintTo(const ImageSize& size, std::ostream* out) {
    *out << size.width << "," << size.height;
}
} // namespace pelmaro

namespace {

constexpr qint32 int32Min = std::numeric_limits<qint32>::min();
constexpr qint32 int32Max = std::numeric_limits<qint32>::max();

// ---------------------------------------------------------------------------
// Whole numbers

struct NumberCase {
    // UTF-16 literals let the tables hold characters beyond ASCII. The text is read up to its
    // terminating NUL, so a row cannot carry a NUL inside it.
    const char16_t* text;
    std::optional<qint32> value; // nothing: not a whole number
};

void PrintTo(const NumberCase& c, std::ostream* out) {
    *out << '"' << QString::fromUtf16(c.text).toStdString() << '"';
}

class WholeNumber : public ::testing::TestWithParam<NumberCase> {};

// The three readers agree: the value, or nothing / the error / 0.
TEST_P(WholeNumber, ReadsTheValueOrRejectsTheText) {
    const NumberCase& c = GetParam();
    const QString text = QString::fromUtf16(c.text);

    // Compares two optionals, so a rejected text and a text that reads as 0 stay distinct here.
    // The lenient check below cannot tell them apart: "0" and "$G" both give 0 there.
    EXPECT_EQ(pelmaro::readWholeNumber(u8(text)), c.value);
    EXPECT_EQ(pelmaro::lenientWholeNumber(u8(text)), c.value.value_or(0));
    if (c.value) {
        EXPECT_EQ(pelmaro::strictWholeNumber(u8(text)), *c.value);
    } else {
        // The expected message is joined piece by piece and not filled in with arg(), so a percent
        // sign in the text would stand for itself.
        EXPECT_EQ(errorMessageOf([&] { pelmaro::strictWholeNumber(u8(text)); }),
                  QStringLiteral("'") + text + QStringLiteral("' is not a valid integer value"));
    }
}

// The limits are tried on both sides: 2147483647 reads, 2147483648 does not. 4294967296 is 2^32,
// which a reader that kept just the low 32 bits would turn into 0. Leading zeros do not count
// towards overflow.
INSTANTIATE_TEST_SUITE_P(
    Decimal, WholeNumber,
    ::testing::Values(NumberCase{u"0", 0}, NumberCase{u"12", 12}, NumberCase{u" 12", 12},
                      NumberCase{u"\t12", 12}, NumberCase{u"\n\r 12", 12},
                      NumberCase{u"\x01 12", 12}, // every character up to ' ' is a blank
                      NumberCase{u"+7", 7}, NumberCase{u"-7", -7}, NumberCase{u"-0", 0},
                      NumberCase{u"007", 7}, NumberCase{u"000000000000000000001", 1},
                      NumberCase{u"2147483647", int32Max}, NumberCase{u"-2147483648", int32Min},
                      NumberCase{u"2147483648", std::nullopt},
                      NumberCase{u"-2147483649", std::nullopt},
                      NumberCase{u"4294967296", std::nullopt},
                      NumberCase{u"99999999999999999999", std::nullopt}));

// Hexadecimal digits give a 32-bit pattern, which is then taken as signed: $FFFFFFFF is -1 and its
// negation 1. $80000000 is the minimum, and negating it wraps round to the minimum again.
// $100000000 needs a 33rd bit and is rejected, not cut to 0.
INSTANTIATE_TEST_SUITE_P(
    Hexadecimal, WholeNumber,
    ::testing::Values(NumberCase{u"$1F", 31}, NumberCase{u"$1f", 31}, NumberCase{u"0x1f", 31},
                      NumberCase{u"x10", 16}, NumberCase{u"X10", 16}, NumberCase{u"0X10", 16},
                      NumberCase{u"  $10", 16}, NumberCase{u"+$10", 16}, NumberCase{u"-$10", -16},
                      NumberCase{u"-0x10", -16}, NumberCase{u"$aBcDeF", 0xABCDEF},
                      NumberCase{u"$0000000001", 1}, NumberCase{u"$7FFFFFFF", int32Max},
                      NumberCase{u"$80000000", int32Min}, NumberCase{u"-$80000000", int32Min},
                      NumberCase{u"$FFFFFFFF", -1}, NumberCase{u"-$FFFFFFFF", 1},
                      NumberCase{u"$100000000", std::nullopt},
                      NumberCase{u"$1000000000000000F", std::nullopt}));

// Blanks may lead but not trail or follow the sign, a sign may stand once and before the prefix,
// and a prefix needs a digit after it. The prefix must come directly after the sign: "0x10" reads
// as 16, but "00x10" is rejected.
INSTANTIATE_TEST_SUITE_P(
    Malformed, WholeNumber,
    ::testing::Values(NumberCase{u"", std::nullopt}, NumberCase{u"   ", std::nullopt},
                      NumberCase{u"+", std::nullopt}, NumberCase{u"-", std::nullopt},
                      NumberCase{u"$", std::nullopt}, NumberCase{u"x", std::nullopt},
                      NumberCase{u"0x", std::nullopt}, NumberCase{u"-$", std::nullopt},
                      NumberCase{u"12 ", std::nullopt}, NumberCase{u"1 2", std::nullopt},
                      NumberCase{u"- 5", std::nullopt}, NumberCase{u"+-5", std::nullopt},
                      NumberCase{u"--5", std::nullopt}, NumberCase{u"1e3", std::nullopt},
                      NumberCase{u"12x", std::nullopt}, NumberCase{u"32x5", std::nullopt},
                      NumberCase{u"00x10", std::nullopt}, NumberCase{u"0$10", std::nullopt},
                      NumberCase{u"$$10", std::nullopt}, NumberCase{u"$-10", std::nullopt},
                      NumberCase{u"0x-5", std::nullopt}, NumberCase{u"$G", std::nullopt},
                      NumberCase{u"12.0", std::nullopt}, NumberCase{u"Unknown", std::nullopt},
                      NumberCase{u"\u0663", std::nullopt},       // ARABIC-INDIC DIGIT THREE
                      NumberCase{u"\uFF11\uFF12", std::nullopt}, // fullwidth "12"
                      NumberCase{u"\u00A012", std::nullopt}));   // a no-break space is no blank

// The message quotes the untrimmed input: " 12 " fails for its trailing blank, yet the leading
// blank, which reading allows, is quoted too. The "%1%2" text would come out changed if a later
// arg() call treated it as placeholders.
TEST(StrictWholeNumber, QuotesTheTextAsGiven) {
    EXPECT_EQ(errorMessageOf([] { pelmaro::strictWholeNumber(u8(QStringLiteral("32x5"))); }),
              QStringLiteral("'32x5' is not a valid integer value"));
    EXPECT_EQ(errorMessageOf([] { pelmaro::strictWholeNumber(u8(QString())); }),
              QStringLiteral("'' is not a valid integer value"));
    EXPECT_EQ(errorMessageOf([] { pelmaro::strictWholeNumber(u8(QStringLiteral(" 12 "))); }),
              QStringLiteral("' 12 ' is not a valid integer value"));
    EXPECT_EQ(errorMessageOf([] { pelmaro::strictWholeNumber(u8(QStringLiteral("%1%2"))); }),
              QStringLiteral("'%1%2' is not a valid integer value"));
}

// ---------------------------------------------------------------------------
// Size texts

struct LenientSizeCase {
    // There is no error field, since a part that cannot be read counts as 0 and the other part is
    // kept.
    const char16_t* text;
    ImageSize size;
};

void PrintTo(const LenientSizeCase& c, std::ostream* out) {
    *out << '"' << QString::fromUtf16(c.text).toStdString() << '"';
}

class LenientSizeText : public ::testing::TestWithParam<LenientSizeCase> {};

TEST_P(LenientSizeText, SplitsAtTheFirstLowerCaseX) {
    const LenientSizeCase& c = GetParam();
    EXPECT_EQ(pelmaro::parseSizeTextLeniently(u8(QString::fromUtf16(c.text))), c.size);
}

// The split comes before any number is read, so "0x10" is 0 by 10 and not hexadecimal 16. "12xx10"
// splits into "12" and "x10", giving 12 by 16. "12x34x56" leaves "34x56" as the height, which is
// no number and gives 0. An upper-case X never splits, so "0X10x5" has the width 16.
INSTANTIATE_TEST_SUITE_P(
    Table, LenientSizeText,
    ::testing::Values(LenientSizeCase{u"128x160", {128, 160}}, LenientSizeCase{u"Unknown", {0, 0}},
                      LenientSizeCase{u"", {0, 0}}, LenientSizeCase{u"176x", {176, 0}},
                      LenientSizeCase{u"x220", {0, 220}}, LenientSizeCase{u"x", {0, 0}},
                      LenientSizeCase{u"12x34x56", {12, 0}}, LenientSizeCase{u" 12x 34", {12, 34}},
                      LenientSizeCase{u"12 x34", {0, 34}}, LenientSizeCase{u"176X220", {0, 0}},
                      LenientSizeCase{u"0x10", {0, 10}},
                      // without an "x" the whole text is the height
                      LenientSizeCase{u"220", {0, 220}}, LenientSizeCase{u"$10", {0, 16}},
                      LenientSizeCase{u"X10", {0, 16}},
                      // the parts are whole numbers in their own right
                      LenientSizeCase{u"$Ax$B", {10, 11}}, LenientSizeCase{u"0X10x5", {16, 5}},
                      LenientSizeCase{u"12xx10", {12, 16}}, LenientSizeCase{u"128x-96", {128, -96}},
                      LenientSizeCase{u"-1x-2", {-1, -2}}, LenientSizeCase{u"big", {0, 0}},
                      LenientSizeCase{u"9999999999x5", {0, 5}}));

struct StrictSizeCase {
    const char16_t* text;
    // Left empty and not compared in rows that expect an error.
    ImageSize size;
    const char16_t* error; // nullptr: no error
};

void PrintTo(const StrictSizeCase& c, std::ostream* out) {
    *out << '"' << QString::fromUtf16(c.text).toStdString() << '"';
}

class StrictSizeText : public ::testing::TestWithParam<StrictSizeCase> {};

TEST_P(StrictSizeText, ReadsBothPartsOrNamesTheFailingOne) {
    const StrictSizeCase& c = GetParam();
    const QString text = QString::fromUtf16(c.text);
    if (c.error) {
        EXPECT_EQ(errorMessageOf([&] { pelmaro::parseSizeTextStrictly(u8(text)); }),
                  QString::fromUtf16(c.error));
    } else {
        EXPECT_EQ(pelmaro::parseSizeTextStrictly(u8(text)), c.size);
    }
}

// Unlike the lenient parser, this one gives 0 by 0 for "220" instead of taking it as the height.
// In "axb" both parts are bad but 'a' is named, which shows the width is read first; "12x34 " gets
// past its width and fails on '34 '.
INSTANTIATE_TEST_SUITE_P(
    Table, StrictSizeText,
    ::testing::Values(
        StrictSizeCase{u"128x160", {128, 160}, nullptr},
        StrictSizeCase{u" 12x 34", {12, 34}, nullptr}, StrictSizeCase{u"0x10", {0, 10}, nullptr},
        StrictSizeCase{u"$Ax$B", {10, 11}, nullptr},
        StrictSizeCase{u"128x-96", {128, -96}, nullptr},
        // no lower-case "x": no size, whatever the text
        StrictSizeCase{u"Unknown", {0, 0}, nullptr}, StrictSizeCase{u"", {0, 0}, nullptr},
        StrictSizeCase{u"176X220", {0, 0}, nullptr}, StrictSizeCase{u"220", {0, 0}, nullptr},
        StrictSizeCase{u"big", {0, 0}, nullptr},
        // a failing part is quoted; the width is read first
        StrictSizeCase{u"176x", {}, u"'' is not a valid integer value"},
        StrictSizeCase{u"x220", {}, u"'' is not a valid integer value"},
        StrictSizeCase{u"12x34x56", {}, u"'34x56' is not a valid integer value"},
        StrictSizeCase{u"12 x34", {}, u"'12 ' is not a valid integer value"},
        StrictSizeCase{u"12x34 ", {}, u"'34 ' is not a valid integer value"},
        StrictSizeCase{u"axb", {}, u"'a' is not a valid integer value"},
        StrictSizeCase{u"12x2147483648", {}, u"'2147483648' is not a valid integer value"}));

struct SizeTextOfCase {
    ImageSize size;
    const char16_t* text;
};

// Prints the size and not the text, because here the size is the input.
void PrintTo(const SizeTextOfCase& c, std::ostream* out) {
    *out << c.size.width << "," << c.size.height;
}

class SizeTextOf : public ::testing::TestWithParam<SizeTextOfCase> {};

// The text, and reading it back gives the size again.
TEST_P(SizeTextOf, WritesDecimalWithSigns) {
    const SizeTextOfCase& c = GetParam();
    const QString text = QString::fromStdString(pelmaro::sizeTextOf(c.size.width, c.size.height));
    EXPECT_EQ(text, QString::fromUtf16(c.text));
    EXPECT_EQ(pelmaro::parseSizeTextLeniently(u8(text)), c.size);
    EXPECT_EQ(pelmaro::parseSizeTextStrictly(u8(text)), c.size);
}

// The "0x0" row would look like a hexadecimal prefix to a number reader, but the size parsers
// split it first. The last row takes both ends of the 32-bit range; the minimum has no positive
// counterpart, so writing it by negating first would overflow.
INSTANTIATE_TEST_SUITE_P(
    Table, SizeTextOf,
    ::testing::Values(SizeTextOfCase{{128, 160}, u"128x160"},
                      SizeTextOfCase{{128, -96}, u"128x-96"}, SizeTextOfCase{{-1, -2}, u"-1x-2"},
                      SizeTextOfCase{{0, 0}, u"0x0"},
                      SizeTextOfCase{{int32Min, int32Max}, u"-2147483648x2147483647"}));

} // namespace
