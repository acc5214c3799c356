/*
 * Parses the test framework's flags, then runs every test through runWithMessageLoop.
 */
#include "MessageLoop.h"

#include <gtest/gtest.h>

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    return levrin::web::test::runWithMessageLoop ([] { return RUN_ALL_TESTS(); });
}
