// Entry point. The application shell (window, intro screen, session start) is not built yet:
// for now the program starts Qt, reports its version and ends.
#include <QApplication>
#include <QTextStream>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("homecare"));
    QTextStream(stdout) << "homecare " << QStringLiteral(PROJECT_VERSION_TEXT)
                        << ": the application shell is not built yet; see README.md\n";
    return 0;
}
