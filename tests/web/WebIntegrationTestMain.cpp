#include "MessageLoop.h"

#include <cstring>
#include <gtest/gtest.h>

namespace levrin::web
{
int runHostForKillTest();
}

int main (int argc, char** argv)
{
    // The kill test starts this program again as a host to be killed.
    if (argc > 1 && std::strcmp (argv[1], "--host-for-kill-test") == 0)
        return levrin::web::runHostForKillTest();

    testing::InitGoogleTest (&argc, argv);
    return levrin::web::test::runWithMessageLoop ([] { return RUN_ALL_TESTS(); });
}
