#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    application.setQuitOnLastWindowClosed(false);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// Under AddressSanitizer: the application object is never destroyed, in the
// program as in these tests (workers may still be inside it when its main
// loop ends), so what it holds would all count as leaked. Memory errors are
// still checked; an ASAN_OPTIONS that names detect_leaks overrides this.
extern "C" const char* __asan_default_options() {
    return "detect_leaks=0";
}
