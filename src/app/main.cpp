// Entry point. The application shell (window, intro screen, session start) is not built yet:
// for now the program starts Qt, installs the desktop platform services, reports its version and
// ends.
//
//   homecare --encode-hidden TEXT   prints the encoded form of TEXT for hidden-values.json
#include "net/HiddenString.h"
#include "platform/DesktopPlatform.h"

#include <QApplication>
#include <QTextStream>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("homecare"));

    const QStringList arguments = QApplication::arguments();
    if (arguments.size() == 3 && arguments.at(1) == QLatin1String("--encode-hidden")) {
        QTextStream(stdout) << hc::encodeHiddenString(arguments.at(2)) << '\n';
        return 0;
    }

    const QString error = hc::DesktopPlatform::install();
    if (!error.isEmpty()) {
        QTextStream(stderr) << "homecare: configuration error: " << error << '\n';
        return 2;
    }
    QTextStream(stdout) << "homecare " << QStringLiteral(PROJECT_VERSION_TEXT)
                        << ": the application shell is not built yet; see README.md\n";
    return 0;
}
