/*
 * Checks keyName on keys from 0 to 127, including a sharp: octaves start at C, so 60 is C4.
 */
#include <gtest/gtest.h>

#include "core/Transcription.h"

namespace {

TEST(KeyName, NamesKeysWithTheirOctave) {
    const std::vector<std::pair<int, std::string>> cases = {
        {0, "C-1"}, {21, "A0"}, {55, "G3"}, {60, "C4"}, {61, "C#4"}, {69, "A4"}, {127, "G9"}};
    for (const auto& [key, name] : cases) EXPECT_EQ(keyName(key), name);
}

} // namespace
