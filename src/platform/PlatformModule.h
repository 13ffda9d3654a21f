#pragma once
// The app's modules: libraries of its own beside the app (libhc_<name>.so), each holding a service
// on a library that the app does not link (Qt Bluetooth, Qt Multimedia, ZXing, Qt TextToSpeech,
// QtKeychain, pcsc-lite, QtWebEngine), loaded the first time the service is used so that starting
// the app loads none of them.
//
// A module exports two C functions: kModuleVersionEntry, answering the module version text of the
// build it belongs to (HC_DEFINE_MODULE_VERSION below), and its own entry. It takes what it shares
// with the app (base classes, the serial queue, the logging categories) from the app itself, which
// exports those symbols (src/app-exports.list); it carries no copy of the app's libraries.
//
// Modules are looked for only relative to the app's own file, never in the current folder or a
// search path: in the app's folder (the build folder), else in "../lib/homecare" from it (an
// installed app in <prefix>/bin, its modules in <prefix>/lib/homecare).
//
// A module file is loaded only when it is trusted (TrustedFile.h): owned by the user the app runs
// as or by root and writable by nobody else (neither others nor a group that holds anyone but the
// user; itself, or the file its link leads to), reached through folders and links nobody else may
// change.
// That is judged before loading, since a library's constructors run as it loads.
//
// Loading is all or nothing: a module that is missing, is not trusted, is no library, lacks a library it
// needs or a symbol of the app (all symbols are resolved at once), answers another version, or lacks its
// entry is not used, and the reason says which. A loaded module stays loaded to the end of the
// process.
#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>

class QLibrary;

namespace hc {

inline constexpr const char* kModuleVersionEntry = "hc_module_version";
using ModuleVersionFunction = const char* (*)();

// The version text of this build's modules: the app's version and the revision of the interfaces
// between the app and its modules (raised whenever one of them changes).
const char* moduleVersion();

// The folders a module is looked for in, in order: `folder` alone when it is not empty, else the
// app's folder and "../lib/homecare" from it.
QStringList moduleFolders(const QString& folder = QString());

struct LoadedModule
{
    QFunctionPointer entry = nullptr; // null when the module cannot be used
    QString path;                     // the file that was (or would have been) loaded
    QString error;                    // why it cannot be used: "module ... not found", ...
};

// Loads the module file `fileName` from moduleFolders(folder) and resolves `entryName`. With
// checkVersion, the module's kModuleVersionEntry must answer moduleVersion(). Any thread.
LoadedModule loadModule(const QString& folder, const char* fileName, const char* entryName,
                        bool checkVersion = true);

// One module, loaded on the first api() call of any thread (later calls wait for that load and
// then answer at once): the table of functions that its entry answers, or null with the reason in
// error(). Entry is `const Api* (*)()`.
template <typename Api> class ModuleSlot
{
public:
    ModuleSlot(QString folder, const char* fileName, const char* entryName)
        : m_folder(std::move(folder)), m_fileName(fileName), m_entryName(entryName)
    {
    }

    const Api* api() const
    {
        std::call_once(m_once, [this] {
            const LoadedModule loaded = loadModule(m_folder, m_fileName, m_entryName);
            m_error = loaded.error;
            if (loaded.entry) {
                m_api = reinterpret_cast<const Api* (*)()>(loaded.entry)();
                if (!m_api)
                    m_error = QStringLiteral("%1 answers no services").arg(loaded.path);
            }
        });
        return m_api;
    }
    // Why api() is null (after api() was called).
    QString error() const { return m_error; }

private:
    const QString m_folder;
    const char* const m_fileName;
    const char* const m_entryName;
    mutable std::once_flag m_once;
    mutable const Api* m_api = nullptr;
    mutable QString m_error;
};

} // namespace hc

// The version text: HC_PROJECT_VERSION (the project's version, which the build defines for the
// files that use this) and the revision of the interfaces between the app and its modules.
#define HC_MODULE_INTERFACE_REVISION "1"
#define HC_MODULE_VERSION_TEXT HC_PROJECT_VERSION "/" HC_MODULE_INTERFACE_REVISION

// In one source file of each module: the version function the app checks.
#define HC_DEFINE_MODULE_VERSION()                                                                           \
    extern "C" Q_DECL_EXPORT const char* hc_module_version()                                                 \
    {                                                                                                        \
        return HC_MODULE_VERSION_TEXT;                                                                       \
    }
