// The process figures the start-up and soak benchmarks print: they read this very process.
#include "platform/ProcessMemory.h"

#include <QThread>
#include <QtTest>

#include <memory>
#include <vector>

using namespace hc;

class TestProcessMemory : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void figuresOfThisProcess()
    {
        const std::optional<qint64> anonymous = ProcessMemory::anonymousKb();
        const std::optional<qint64> resident = ProcessMemory::residentKb();
        QVERIFY(anonymous && *anonymous > 0);
        // Loose bound: with 40000 kB anonymous, resident must be at least 20000 kB.
        QVERIFY(resident && *resident >= *anonymous / 2);

        // 16 MB written grows both by about that much.
        std::vector<char> block(16 * 1024 * 1024, 1);
        // The vector is filled with 1, so its pages are written; 15 × 1024 kB instead of 16 MB
        // leaves 1 MB of slack.
        QVERIFY(ProcessMemory::anonymousKb().value_or(0) >= *anonymous + 15 * 1024);
        QVERIFY(ProcessMemory::residentKb().value_or(0) >= *resident + 15 * 1024);
        // Reading the block keeps it in use past both measurements.
        QVERIFY(block.back() == 1);
    }

    void threadsOfThisProcess()
    {
        const qint64 before = ProcessMemory::threads().value_or(0);
        QVERIFY(before >= 1);
        std::unique_ptr<QThread> thread(QThread::create([] { QThread::msleep(200); }));
        thread->start();
        // The thread sleeps 200 ms, so it is still alive when counted here.
        QCOMPARE(ProcessMemory::threads().value_or(0), before + 1);
        thread->wait();
    }
};

QTEST_GUILESS_MAIN(TestProcessMemory)
#include "tst_process_memory.moc"
