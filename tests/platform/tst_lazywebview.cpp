// The app's web-view factory when the web engine module is missing or damaged: an inert web view
// and one clear error, never a crash. (Loading the real module is checked by running the app.)
#include "platform/ui/LazyWebViewFactory.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

using namespace hc::ui;

class TestLazyWebView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void unusableModuleGivesInertViews_data()
    {
        QTest::addColumn<QByteArray>("contents"); // empty: no module file at all
        QTest::addColumn<QString>("error");
        QTest::newRow("missing") << QByteArray() << QStringLiteral("not found");
        QTest::newRow("not a library") << QByteArray("not a shared object") << QStringLiteral("cannot load");
    }

    void unusableModuleGivesInertViews()
    {
        QFETCH(QByteArray, contents);
        QFETCH(QString, error);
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
            QRegularExpression(QStringLiteral("web engine: .*%1.*web pages stay empty").arg(error)));
        WebView* first = factory.create(&parent);
        WebView* second = factory.create(&parent);
        QVERIFY(qobject_cast<FakeWebView*>(first));
        QVERIFY(qobject_cast<FakeWebView*>(second));
        QCOMPARE(first->widget()->parentWidget(), &parent);
        WebRequest request;
        request.url = QUrl(QStringLiteral("https://example.invalid/"));
        first->load(request);
        QCOMPARE(first->url(), QUrl(QStringLiteral("https://example.invalid/")));
    }
};

QTEST_MAIN(TestLazyWebView)
#include "tst_lazywebview.moc"
