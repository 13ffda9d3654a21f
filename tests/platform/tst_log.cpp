#include "platform/Log.h"

#include <QtTest>

class TestLog : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void maskHidesEverySecret()
    {
        QCOMPARE(hc::maskSecret(QString()), QString());
        QCOMPARE(hc::maskSecret(QStringLiteral("123456")), QStringLiteral("****"));
        QCOMPARE(hc::maskSecret(QStringLiteral("1")), QStringLiteral("****"));
    }
};

QTEST_GUILESS_MAIN(TestLog)
#include "tst_log.moc"
