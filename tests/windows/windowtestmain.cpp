// Runs the window tests inside the program's own application object, on the
// offscreen platform unless the caller chose another.

#include "fakes.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen"
                                                                    : qgetenv("QT_QPA_PLATFORM"));
    testing::InitGoogleTest(&argc, argv);
    FakeDialogs errors;
    zendrik::ZendrikApplication app(argc, argv, errors);
    return RUN_ALL_TESTS();
}
