// The cost of one press of "New Password" as fields pile up: CPU time of the
// whole process for the handler and the layout and repaint that follow it,
// until the event queue is empty. Prints "press FIELDS MEDIAN_MS" for each
// field count, then "field_kb KB", the resident memory one field costs.
#include "main_window.h"
#include "resident_memory.h"

#include <QApplication>
#include <QEventLoop>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

namespace {

double cpuMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// Under X the window system answers a resize later; a short wait in the
// event loop, asleep when there is nothing to do, lets that answer and the
// repaint it brings land inside the measurement.
void letTheWindowSystemAnswer()
{
    QEventLoop loop;
    QTimer::singleShot(15, &loop, &QEventLoop::quit);
    loop.exec();
}

double timedPress(MainWindow& top)
{
    const double start = cpuMilliseconds();
    top.myButton();
    letTheWindowSystemAnswer();
    return cpuMilliseconds() - start;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    const auto top = std::make_unique<MainWindow>();
    top->show();
    if (!QTest::qWaitForWindowExposed(top.get()))
        return 1;
    letTheWindowSystemAnswer();

    constexpr int samples = 31;
    const long startKilobytes = residentKilobytes();
    int fields = 0;
    for (const int count : {10, 100, 1000, 10000}) {
        for (; fields < count; ++fields) {
            top->myButton();
            QCoreApplication::processEvents();
        }
        std::vector<double> costs;
        for (int i = 0; i < samples; ++i, ++fields)
            costs.push_back(timedPress(*top));
        std::nth_element(costs.begin(), costs.begin() + samples / 2, costs.end());
        std::printf("press %d %.4f\n", count, costs[samples / 2]);
        std::fflush(stdout);
    }
    std::printf("field_kb %.3f\n", double(residentKilobytes() - startKilobytes) / fields);
    return 0;
}
