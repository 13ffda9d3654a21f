#include "platform/PlatformModule.h"

#include "platform/TrustedFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QMutex>

#include <memory>
#include <vector>

namespace hc {

namespace {

// The modules that loaded and fit, kept to the end of the process (and reachable, so that leak
// checkers do not count them).
void keepLoaded(std::unique_ptr<QLibrary> library)
{
    static QMutex mutex;
    static std::vector<std::unique_ptr<QLibrary>> kept;
    QMutexLocker lock(&mutex);
    kept.push_back(std::move(library));
}

} // namespace

const char* moduleVersion()
{
    return HC_MODULE_VERSION_TEXT;
}

QStringList moduleFolders(const QString& folder)
{
    if (!folder.isEmpty())
        return {folder};
    const QString app = QCoreApplication::applicationDirPath();
    return {app, QDir::cleanPath(app + QStringLiteral("/../lib/homecare"))};
}

LoadedModule loadModule(const QString& folder, const char* fileName, const char* entryName, bool checkVersion)
{
    LoadedModule result;
    const QString name = QString::fromLatin1(fileName);
    const QStringList folders = moduleFolders(folder);
    for (const QString& candidate : folders) {
        const QString path = QDir(candidate).absoluteFilePath(name);
        if (QFileInfo(path).isFile()) {
            result.path = path;
            break;
        }
    }
    if (result.path.isEmpty()) {
        result.path = QDir(folders.value(0)).absoluteFilePath(name);
        result.error = QStringLiteral("module %1 not found (looked in %2)")
                           .arg(name, folders.join(QStringLiteral(", ")));
        return result;
    }
    // Judged before loading: its constructors run as soon as it is loaded, before any check of
    // its version could refuse it.
    if (const std::optional<QString> why = untrustedReason(result.path, TrustedOwner::UserOrRoot);
        !why || !why->isEmpty()) {
        result.error = QStringLiteral("%1 is not loaded: %2")
                           .arg(result.path, why.value_or(QStringLiteral("it is gone")));
        return result;
    }
    // Never unloaded: the module's code and objects live to the end of the process (the QLibrary
    // of a module that fits is kept, see keepLoaded; deleting a QLibrary does not unload it).
    auto* library = new QLibrary(result.path);
    library->setLoadHints(QLibrary::ResolveAllSymbolsHint);
    if (!library->load()) {
        result.error = QStringLiteral("cannot load %1 - %2").arg(result.path, library->errorString());
        delete library;
        return result;
    }
    // A module that loaded but does not fit stays mapped: unloading could take libraries with it
    // that have set up state of their own by now.
    const auto fail = [&](const QString& error) {
        result.error = error;
        delete library;
        return result;
    };
    if (checkVersion) {
        auto version = reinterpret_cast<ModuleVersionFunction>(library->resolve(kModuleVersionEntry));
        if (!version)
            return fail(QStringLiteral("%1 is not a module of this app (no version)").arg(result.path));
        const char* answered = version();
        if (!answered || qstrcmp(answered, moduleVersion()) != 0)
            return fail(QStringLiteral("%1 is of another version (%2, the app's is %3)")
                            .arg(result.path, QString::fromLatin1(answered ? answered : "none"),
                                 QString::fromLatin1(moduleVersion())));
    }
    result.entry = library->resolve(entryName);
    if (!result.entry)
        return fail(QStringLiteral("no %1 in %2").arg(QString::fromLatin1(entryName), result.path));
    keepLoaded(std::unique_ptr<QLibrary>(library));
    return result;
}

} // namespace hc
