// How the programs open their devices: a default device is never created, a path named by a
// variable is opened as fopen opens it.
#include "devices.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "test_support.h"

namespace {

TEST(Regressions, OpenForWritingCreatesOnlyWhenAllowed) {
    fbtest::TempDir dir;
    const std::string existing = dir.file("existing");
    struct Regression {
        const char* what;
        std::string path;
        bool may_create;
        bool opens;
        bool exists_after;
    };
    const Regression cases[] = {
        {"a missing default device is not created", dir.file("fb0"), false, false, false},
        {"a missing named path is created", dir.file("named"), true, true, true},
        {"an existing file opens and is emptied, as with fopen", existing, false, true, true},
        {"a character device opens", "/dev/null", false, true, true},
        {"a path in a missing directory fails either way", dir.file("no/fb0"), true, false, false},
    };
    for (const auto& c : cases) {
        // Rewritten before each case, so the row that opens it meets text longer than it writes:
        // without truncation, "new" over "old contents" would read back as "new contents".
        fbtest::write_file(existing, "old contents");
        FILE* f = fbdemo_open_for_writing(c.path.c_str(), "wb", c.may_create);
        EXPECT_EQ(f != nullptr, c.opens) << c.what;
        if (f != nullptr) {
            EXPECT_GE(std::fputs("new", f), 0) << c.what;
            std::fclose(f);
        }
        // Checked where opening failed too: for fb0 both opens and exists_after are false, so a
        // call that returned null but left a new file behind would fail here.
        EXPECT_EQ(std::filesystem::exists(c.path), c.exists_after) << c.what;
        // Just the row for the existing file is read back; /dev/null, for one, discards what is
        // written.
        if (c.path == existing) {
            EXPECT_EQ(fbtest::read_file(existing), "new") << c.what;
        }
    }
}

}  // namespace
