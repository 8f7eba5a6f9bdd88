// The tests that mount test drives need root. Without it the whole program
// reports itself skipped to CTest (exit code 77) instead of passing with
// nothing run.
#include <gtest/gtest.h>

#include <stdio.h>
#include <unistd.h>

#include "scratch_drive.h"

int main(int argc, char **argv)
{
    if (geteuid() != 0) {
        puts("skipped: these tests mount test drives, which needs root");
        return 77;
    }
    if (!test::ScratchDrive("1m").mounted()) {
        puts("skipped: this machine does not let root mount a test tmpfs");
        return 77;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
