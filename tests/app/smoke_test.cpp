#include <gtest/gtest.h>

// Keeps the test tree non-empty until the areas bring their own tests.
TEST(Smoke, Builds) { SUCCEED(); }
