#pragma once

// Tests of one area share an executable: each tests/<area>/tst_x.cpp still ends with
// QTEST_MAIN(TestX) (or QTEST_GUILESS_MAIN, QTEST_APPLESS_MAIN), which here registers its main under
// the file's name instead of defining main(). The shared main (tests/main/TestMain.cpp) runs the
// one named on its command line, `tests_core_records tst_json [Qt Test arguments]`, or the one
// named by argv[0] (build/tests/tst_json is a link to its executable). Included by the tests'
// precompiled header, after qtest.h, so that its macros win.

#include <QtTest/qtest.h>

namespace test {

using TestMain = int (*)(int argc, char** argv);

// Records a test's main under the base name of its source file; returns true.
bool registerTestMain(const char* sourceFile, TestMain main);

} // namespace test

#ifndef QTEST_MAIN_WRAPPER
#error "qtest.h no longer defines QTEST_MAIN_WRAPPER: registering the tests' mains needs a new hook"
#endif
#undef QTEST_MAIN_WRAPPER
#define QTEST_MAIN_WRAPPER(TestObject, ...)                                                                  \
    static int quorvexTestMain(int argc, char* argv[])                                                       \
    {                                                                                                        \
        TESTLIB_SELFCOVERAGE_START(#TestObject)                                                              \
        QT_PREPEND_NAMESPACE(QTest::Internal::callInitMain)<TestObject>();                                   \
        __VA_ARGS__                                                                                          \
        TestObject tc;                                                                                       \
        QTEST_SET_MAIN_SOURCE_PATH                                                                           \
        return QTest::qExec(&tc, argc, argv);                                                                \
    }                                                                                                        \
    [[maybe_unused]] static const bool quorvexTestRegistered =                                               \
        ::test::registerTestMain(__FILE__, quorvexTestMain);
