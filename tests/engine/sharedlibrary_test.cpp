/*
 * Looks up functions by name in libm to show that the library opens at the first lookup rather
 * than in the constructor, and that a failed load or lookup ends the process.
 */
#include "engine/sharedlibrary.h"

#include <gtest/gtest.h>

#include <cmath>

using engine::SharedLibrary;

TEST(SharedLibrary, OpensAtTheFirstLookupAndFindsTheFunction) {
    SharedLibrary maths("libm.so.6");
    EXPECT_FALSE(maths.isOpen());
    auto cosine = maths.Function<double (*)(double)>("cos");
    EXPECT_TRUE(maths.isOpen());
    EXPECT_DOUBLE_EQ(cosine(0.5), std::cos(0.5));
    EXPECT_EQ(maths.Symbol("cos"), reinterpret_cast<void*>(cosine));
}

TEST(SharedLibraryDeathTest, AMissingLibraryOrFunctionEndsTheProgramNamingIt) {
    // EXPECT_DEATH runs the statement in a child process, so the test itself survives.
    EXPECT_DEATH(SharedLibrary("libtramline-missing.so.0").Symbol("anything"),
                 "cannot load library libtramline-missing.so.0");
    EXPECT_DEATH(SharedLibrary("libm.so.6").Symbol("tramline_no_such_function"),
                 "cannot load function tramline_no_such_function");
}
