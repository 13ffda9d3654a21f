/*
 * Keeps one dimmed view in a file-level QPointer, made on first use and then reused; if it is
 * destroyed, the pointer reads null and the next add makes a new one. Adds and removes fade its
 * background colour, and a generation number in a dynamic property decides whether a finished fade
 * may still hide it.
 */
#include "ui/DimmedView.h"

#include "platform/ui/Animator.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

#include <QPointer>
#include <QVariant>

namespace hc::DimmedView {

namespace {
QPointer<ui::View> g_shared;
const char* const kGeneration = "hcDimGeneration";

// Each add and remove starts a new generation, so that the end of an older fade does nothing.
int nextGeneration(ui::View* view)
{
    // A new view has no such property, so toInt() gives 0 and the first generation is 1.
    const int generation = view->property(kGeneration).toInt() + 1;
    view->setProperty(kGeneration, generation);
    return generation;
}
} // namespace

ui::View* shared()
{
    return g_shared;
}

ui::View* addToWindow(ui::Window* window)
{
    if (!g_shared) {
        g_shared = new ui::View;
        g_shared->setObjectName(QStringLiteral("dimmedView"));
        ui::setTag(g_shared, kTag);
        g_shared->setGeometry(ui::mainScreenBounds());
    }
    ui::View* view = g_shared;
    // Bumping the generation voids the pending hide of an earlier remove, so an add right after a
    // remove keeps the view shown.
    const int generation = nextGeneration(view);
    Q_UNUSED(generation);
    view->setBackgroundColor(Qt::transparent);
    if (window)
        window->addSubview(view);
    view->show();
    ui::Animation(0.3).backgroundColor(view, ui::backdropColor(0.8)).start();
    return view;
}

void removeFromWindow(ui::Window* window)
{
    if (!window)
        return;
    auto* view = qobject_cast<ui::View*>(window->viewWithTag(kTag));
    if (!view)
        return;
    for (QWidget* child : view->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        ui::removeFromSuperview(child);
    const int generation = nextGeneration(view);
    QPointer<ui::View> guard = view;
    ui::Animation(0.3).backgroundColor(view, Qt::transparent).start([guard, generation] {
        if (guard && guard->property(kGeneration).toInt() == generation)
            guard->hide();
    });
}

void showIn(ui::Window* window, QWidget* view)
{
    ui::View* dimmed = addToWindow(window);
    if (!view)
        return;
    view->setParent(dimmed);
    // Integer centring: for example, a 285 x 440 view on a 375 x 667 dimmed view lands at (45,
    // 113).
    view->move((dimmed->width() - view->width()) / 2, (dimmed->height() - view->height()) / 2);
    view->show();
}

} // namespace hc::DimmedView
