#include "platform/ui/LazyWebViewFactory.h"

#include "platform/Log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

namespace hc::ui {

LazyWebViewFactory::LazyWebViewFactory(QString moduleFolder) : m_moduleFolder(std::move(moduleFolder)) {}

// The module stays loaded to the end of the process (QLibrary's destructor does not unload it):
// web views and the engine's own objects outlive this factory (the services are dropped with the
// application object).
LazyWebViewFactory::~LazyWebViewFactory() = default;

WebView* LazyWebViewFactory::create(QWidget* parent)
{
    if (CreateWebViewFunction make = load())
        return make(parent);
    return m_fallback.create(parent);
}

CreateWebViewFunction LazyWebViewFactory::load()
{
    if (m_tried)
        return m_create;
    m_tried = true;
    // Only ever the app's own folder: never the current folder or a search path.
    const QString folder = m_moduleFolder.isEmpty() ? QCoreApplication::applicationDirPath() : m_moduleFolder;
    const QString path = QDir(folder).absoluteFilePath(QString::fromLatin1(kWebEngineModuleFile));
    if (!QFileInfo(path).isFile()) {
        qCCritical(lcPlatform).noquote() << "web engine: module" << path << "not found; web pages stay empty";
        return nullptr;
    }
    auto library = std::make_unique<QLibrary>(path);
    library->setLoadHints(QLibrary::ResolveAllSymbolsHint);
    if (!library->load()) {
        qCCritical(lcPlatform).noquote()
            << "web engine: cannot load" << path << "-" << library->errorString() << "; web pages stay empty";
        return nullptr;
    }
    auto make = reinterpret_cast<CreateWebViewFunction>(library->resolve(kWebEngineEntry));
    if (!make) {
        qCCritical(lcPlatform).noquote()
            << "web engine: no" << kWebEngineEntry << "in" << path << "; web pages stay empty";
        library->unload();
        return nullptr;
    }
    qCInfo(lcPlatform).noquote() << "web engine: loaded" << path;
    m_library = std::move(library);
    m_create = make;
    return m_create;
}

} // namespace hc::ui
