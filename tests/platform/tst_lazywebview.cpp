// The app's web-view factory when the web engine module is missing or damaged: one clear error
// naming the reason, and web views whose every load fails with it, never a crash or a blank page
// that never reports. (Loading the real module is checked by running the app.)
#include "platform/ui/LazyWebViewFactory.h"
#include "platform/ui/MainLoop.h"
#include "platform/ui/fake/FakeWebView.h"

#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

using namespace hc::ui;

class TestLazyWebView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { TimeScale::setFactor(0); }

    void unusableModuleFailsEveryLoad_data()
    {
        QTest::addColumn<QByteArray>("contents"); // empty: no module file at all
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing") << QByteArray() << QStringLiteral("not found");
        QTest::newRow("not a library") << QByteArray("not a shared object") << QStringLiteral("cannot load");
    }

    void unusableModuleFailsEveryLoad()
    {
        QFETCH(QByteArray, contents);
        QFETCH(QString, reason);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        if (!contents.isEmpty()) {
            QFile module(folder.filePath(QString::fromLatin1(kWebEngineModuleFile)));
            QVERIFY(module.open(QIODevice::WriteOnly));
            module.write(contents);
        }
        LazyWebViewFactory factory(folder.path());
        QWidget parent;
        // One error for the first view; later views do not try again.
        QTest::ignoreMessage(
            QtCriticalMsg,
            QRegularExpression(QStringLiteral("web engine: .*%1.*; web pages fail to load").arg(reason)));
        WebView* first = factory.create(&parent);
        WebView* second = factory.create(&parent);
        QVERIFY(first && second);
        QVERIFY(!qobject_cast<FakeWebView*>(first));
        QCOMPARE(first->widget()->parentWidget(), &parent);
        QCOMPARE(second->widget()->parentWidget(), &parent);

        // Each load fails on a later turn of the event loop, with the reason.
        for (WebView* view : {first, second}) {
            QSignalSpy started(view, &WebView::loadStarted);
            QSignalSpy finished(view, &WebView::loadFinished);
            QSignalSpy failed(view, &WebView::loadFailed);
            WebRequest request;
            request.url = QUrl(QStringLiteral("https://example.invalid/page"));
            request.method = "POST";
            request.body = "H=1&D=2&S=3";
            view->load(request);
            QCOMPARE(failed.size(), 0);
            QTRY_COMPARE(failed.size(), 1);
            QCOMPARE(failed.first().at(0).toInt(), WebView::kEngineUnavailable);
            QVERIFY(failed.first().at(1).toString().contains(reason));
            QCOMPARE(started.size(), 0);
            QCOMPARE(finished.size(), 0);
            QCOMPARE(view->url(), request.url);
        }

        // A script answers nothing, and still answers.
        bool answered = false;
        QVariant result = QStringLiteral("unset");
        first->runScript(QStringLiteral("document.title"), [&](const QVariant& value) {
            answered = true;
            result = value;
        });
        QTRY_VERIFY(answered);
        QVERIFY(!result.isValid());
    }
};

QTEST_MAIN(TestLazyWebView)
#include "tst_lazywebview.moc"
