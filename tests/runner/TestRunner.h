#pragma once
// The test files of one folder (tests/<area>/tst_<name>.cpp) are built into one executable,
// tests_<area>; `tests_<area> tst_<name> [QTest arguments]` runs that file's test class as the file's
// own executable would (CTest runs each so, under the file's name). An executable holding a single
// test file runs it without the name.
//
// This header comes first in every test file (the tests' precompiled header includes it): it turns
// the file's QTEST_MAIN, QTEST_GUILESS_MAIN or QTEST_APPLESS_MAIN into a main of the file's own,
// registered under the file's name, that sets up the same application and runs the class the same
// way. Names a test file defines outside an anonymous namespace must not clash with another file
// of its folder (the link, and gold's ODR check, tell).
#include "TestRegistry.h"

#include <QtTest>

#undef QTEST_MAIN_WRAPPER
// The registration's name carries the class's name: in a unity build several test files share one
// translation unit (and one anonymous namespace), and their test classes' names differ.
#define QTEST_MAIN_WRAPPER(TestObject, ...)                                                                  \
    namespace {                                                                                              \
    int hcTestMain_##TestObject(int argc, char* argv[])                                                      \
    {                                                                                                        \
        TESTLIB_SELFCOVERAGE_START(#TestObject)                                                              \
        QT_PREPEND_NAMESPACE(QTest::Internal::callInitMain)<TestObject>();                                   \
        __VA_ARGS__                                                                                          \
        TestObject tc;                                                                                       \
        QTEST_SET_MAIN_SOURCE_PATH                                                                           \
        return QTest::qExec(&tc, argc, argv);                                                                \
    }                                                                                                        \
    [[maybe_unused]] const bool hcTestAdded_##TestObject =                                                   \
        ::hc::testrunner::add(__FILE__, &hcTestMain_##TestObject);                                           \
    }
