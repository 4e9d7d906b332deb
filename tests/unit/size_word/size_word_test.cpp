// The show's reading of a size word: "%i" of formatted input, saturated at 32 bits.
#include "size_word.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

namespace {

std::optional<int32_t> read(const std::string& word) {
    int32_t v = -7;
    if (!fbdemo_read_size(word.c_str(), &v)) {
        EXPECT_EQ(v, -7) << "a word that is no number changed the value: " << word;
        return std::nullopt;
    }
    return v;
}

TEST(SizeWord, ReadsAsPercentIDoes) {
    struct Case {
        const char* word;
        std::optional<int32_t> value;
    };
    const Case cases[] = {
        {"1280", 1280},
        {"01280", 10},  // octal up to the 8
        {"0x500", 1280},
        {"0X500", 1280},
        {"0x", 0},
        {"0", 0},
        {"-0", 0},
        {"+12", 12},
        {"-12", -12},
        {"1280px", 1280},
        {"0777", 511},
        {"08", 0},
        {"0x1g", 1},
        {" \t\n\v\f\r12", 12},
        {"2147483647", INT32_MAX},
        {"2147483648", INT32_MAX},
        {"0xffffffff", INT32_MAX},
        {"-2147483648", INT32_MIN},
        {"-2147483649", INT32_MIN},
        {"99999999999999999999999", INT32_MAX},
        {"-99999999999999999999999", INT32_MIN},
        {"abc", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"+", std::nullopt},
        {"+-5", std::nullopt},
        {"'1280'", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(read(c.word), c.value) << '"' << c.word << '"';
        // Within 32 bits the C library's own "%i" agrees.
        int v = 0;
        if (c.value && *c.value != INT32_MAX && *c.value != INT32_MIN) {
            ASSERT_EQ(std::sscanf(c.word, "%i", &v), 1) << c.word;
            EXPECT_EQ(v, *c.value) << c.word;
        }
    }
}

// Regression: the launcher once read a word of n digits in time that grew as n cubed (4,000
// digits took 15 s); a word of 10^5 digits, as long as one setting may be, is read whole.
TEST(SizeWord, LongWordsSaturate) {
    EXPECT_EQ(read(std::string(100000, '9')), INT32_MAX);
    EXPECT_EQ(read("-" + std::string(100000, '7')), INT32_MIN);
    EXPECT_EQ(read(std::string(100000, '0') + "1280"), 10);  // octal up to the 8
    EXPECT_EQ(read(std::string(100000, '0') + "17"), 15);
}

}  // namespace
