/*
 * Passes each accessibility notice to the observer a test installed, if any, and then to Qt.
 */
#include "widgets/ScreenReader.h"

#include <QAccessible>

namespace ScreenReader {

namespace {
std::function<void(QAccessibleEvent*)>& observer()
{
    // A function-local static is built on first use, whatever the order of static initialisation.
    static std::function<void(QAccessibleEvent*)> installed;
    return installed;
}
} // namespace

void notify(QAccessibleEvent* event)
{
    if (observer())
        observer()(event);
    QAccessible::updateAccessibility(event);
}

void setObserverForTesting(std::function<void(QAccessibleEvent*)> handler)
{
    observer() = std::move(handler);
}

} // namespace ScreenReader
